#include "prices/price_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/number_text.h"
#include "market/types.h"

namespace prices {

namespace {

// `value` with `decimals` decimals, thousands grouped. A value that rounds to zero
// has no sign: "-0.00" reads like a sign error.
QString grouped_fixed(double value, int decimals) {
    char buf[400];  // the widest double written in full
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    const bool zero = std::strspn(buf + 1, "0.") == std::strlen(buf + 1);
    return group_thousands(buf[0] == '-' && zero ? buf + 1 : buf);
}

}  // namespace

QString format_price(double value) {
    if (!std::isfinite(value)) return {};
    return grouped_fixed(value, 2);
}

QString format_volume(double value) {
    if (!std::isfinite(value)) return {};
    return grouped_fixed(std::trunc(value), 0);
}

QString axis_number(double value, double step) {
    if (!std::isfinite(value)) return {};
    // The ticker's steps are 1, 2, 2.5 or 5 times a power of ten: as many decimals as
    // the step has, so that neighbouring ticks never read alike.
    int decimals = 0;
    if (std::isfinite(step) && step > 0)
        for (double scaled = step;
             decimals < 12 && std::abs(scaled - std::round(scaled)) > 1e-6 * scaled; scaled *= 10)
            ++decimals;
    return grouped_fixed(value, decimals);
}

QString last_close_text(double last_close, const QString& currency) {
    const QString value =
        std::isfinite(last_close) ? format_price(last_close) : QStringLiteral("n/a");
    return QStringLiteral("Last Close: %1 %2").arg(value, currency).trimmed();
}

bool series_has_time(const std::vector<std::int64_t>& utc_seconds,
                     const market::ExchangeClock& clock) {
    return std::any_of(utc_seconds.begin(), utc_seconds.end(), [&](std::int64_t s) {
        return clock.seconds_into_day(s) >= 60;  // an hour or a minute; seconds alone do not count
    });
}

QString format_bar_time(std::int64_t utc_seconds, const market::ExchangeClock& clock,
                        bool with_time) {
    const market::LocalTime t = clock.local_time(utc_seconds);
    char buf[40];
    if (with_time)
        std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02d:%02d", t.year, t.month, t.day, t.hour,
                      t.minute);
    else
        std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", t.year, t.month, t.day);
    return QString::fromLatin1(buf);
}

QString read_out_text(const QString& when, double close, const QString& events) {
    const QString value = std::isfinite(close) ? format_price(close) : QStringLiteral("n/a");
    QString text = QStringLiteral("%1  |  %2").arg(when, value);
    if (!events.isEmpty()) text += QStringLiteral("  |  ") + events;
    return text;
}

QString spoken_read_out(const QString& when, double close, const QString& events) {
    QString text = std::isfinite(close) ? QStringLiteral("%1, close %2").arg(when, format_price(close))
                                        : QStringLiteral("%1, no close").arg(when);
    if (!events.isEmpty()) text += QStringLiteral(", ") + events;
    return text;
}

QStringList widest_read_outs(const QString& when, double low, double high, QChar digit) {
    QStringList out;
    // The most digits come with the largest magnitude, a sign with a negative close.
    for (double close : {low, high, market::kMissing}) {
        QString text = read_out_text(when, close);
        for (QChar& c : text)
            if (c.isDigit()) c = digit;
        if (!out.contains(text)) out << text;
    }
    return out;
}

AxisSpan time_span(double first, double last, bool with_time) {
    if (last > first) {
        const double air = 0.02 * (last - first);
        return {first - air, last + air};
    }
    // A little more than a day (an hour), so that the ticks a day (an hour) before
    // and after the bar stand inside the axis with their labels.
    const double half = with_time ? 4500.0 : 108000.0;
    return {first - half, first + half};
}

AxisSpan price_span(double low, double high) {
    if (high > low) {
        const double air = 0.05 * (high - low);
        return {low - air, high + air};
    }
    const double half = low == 0 ? 1.0 : 0.05 * std::abs(low);
    return {low - half, low + half};
}

QRect hover_label_bounds(QSize area, QRect plot) {
    const QRect inset(kHoverMargin, kHoverMargin, area.width() - 2 * kHoverMargin,
                      area.height() - 2 * kHoverMargin);
    // Inside the frame line, not on it.
    const QRect inside_plot = plot.adjusted(1, 1, -1, -1);
    if (!inside_plot.isValid()) return inset;
    const QRect both = inset.intersected(inside_plot);
    return both.isValid() ? both : inset;
}

QPoint hover_label_pos(QRect bounds, QSize label, QPointF pointer) {
    // Computed from the edges, so that an inverted (too small) rectangle still puts
    // the label at its left and top.
    const int max_x = bounds.left() + bounds.width() - label.width();
    const int max_y = bounds.top() + bounds.height() - label.height();
    const int fx = static_cast<int>(std::floor(pointer.x()));
    const int fy = static_cast<int>(std::floor(pointer.y()));
    const int px = std::max(bounds.left(), std::min(max_x, fx + kHoverOffset));
    const int py = std::max(bounds.top(), std::min(max_y, fy + kHoverOffset));
    return {px, py};
}

}  // namespace prices
