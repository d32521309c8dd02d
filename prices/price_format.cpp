// SPDX-License-Identifier: GPL-3.0-or-later
#include "prices/price_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "market/number_text.h"
#include "market/types.h"

namespace prices {

namespace {

QString grouped_fixed(double value, int decimals) {
    // Every number here goes through market::fixed_text, so prices, volumes and axis ticks share
    // one rounding and grouping.
    return QString::fromStdString(market::fixed_text(value, decimals));
}

}  // namespace

QString format_price(double value) {
    // A non-finite value gives an empty string, which callers test for or replace.
    if (!std::isfinite(value)) return {};
    return grouped_fixed(value, 2);
}

QString format_volume(double value) {
    if (!std::isfinite(value)) return {};
    // Truncation drops the fraction toward zero before formatting: 2500000.9 shows as "2,500,000".
    return grouped_fixed(std::trunc(value), 0);
}

QString axis_number(double value, double step) {
    if (!std::isfinite(value)) return {};
    // The ticker's steps are 1, 2, 2.5 or 5 times a power of ten: as many decimals as
    // the step has, so that neighbouring ticks never read alike.
    int decimals = 0;
    // Multiplies the step by ten until it is whole within a relative 1e-6, counting one decimal
    // per step, up to 12. A step of 2.5 becomes 25 and gives 1 decimal, 0.25 gives 2, and 500
    // gives 0. The tolerance absorbs floating error such as 0.1 × 10 not being exactly 1. A zero,
    // negative or non-finite step gives 0 decimals.
    if (std::isfinite(step) && step > 0)
        for (double scaled = step;
             decimals < 12 && std::abs(scaled - std::round(scaled)) > 1e-6 * scaled; scaled *= 10)
            ++decimals;
    return grouped_fixed(value, decimals);
}

QString axis_percent(double value, double step) {
    QString text = axis_number(value, step);
    if (text.isEmpty()) return text;
    // Zero is judged on the written text, with no digit from 1 to 9, so a value that rounds to
    // "0.0" gets no plus sign: 12.5 reads "+12.5 %" and 0.004 with a step of 0.5 reads "0.0 %".
    const bool zero =
        std::none_of(text.begin(), text.end(), [](QChar c) { return c >= u'1' && c <= u'9'; });
    if (!zero && !text.startsWith(QLatin1Char('-'))) text.prepend(QLatin1Char('+'));
    return text + QStringLiteral(" %");
}

QString last_close_text(double last_close, const QString& currency) {
    const QString value =
        std::isfinite(last_close) ? format_price(last_close) : QStringLiteral("n/a");
    // trimmed() drops the trailing space left by an empty currency, giving "Last Close: 1,234.50".
    return QStringLiteral("Last Close: %1 %2").arg(value, currency).trimmed();
}

bool series_has_time(const std::vector<std::int64_t>& utc_seconds,
                     const market::ExchangeClock& clock) {
    // A single bar with a time of day turns the time on for the whole series; an empty series
    // gives false.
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
    // Every character written is plain ASCII, so decoding as Latin-1 is enough.
    return QString::fromLatin1(buf);
}

namespace {

QString price_or_na(double value) {
    return std::isfinite(value) ? format_price(value) : QStringLiteral("n/a");
}

// "up 3.2 percent", "down 0.4 percent", "unchanged", "no value".
QString spoken_percent(double percent) {
    if (!std::isfinite(percent)) return QStringLiteral("no value");
    const QString written = signed_percent(percent);
    // A text without a leading sign reads as unchanged; otherwise the sign is dropped and so are
    // the last two characters. For example, "+3.2 %" becomes "3.2", which reads "up 3.2 percent".
    // Whether it is up or down follows the sign of `percent`, not the text.
    if (!written.startsWith(QLatin1Char('+')) && !written.startsWith(QLatin1Char('-')))
        return QStringLiteral("unchanged");
    return QStringLiteral("%1 %2 percent")
        .arg(QLatin1String(percent > 0 ? "up" : "down"), written.mid(1).chopped(2));
}

}  // namespace

QString read_out_text(const BarReading& r) {
    QString text = r.when + QStringLiteral("  |  ");
    if (r.ohlc) {
        text += QStringLiteral("open %1  high %2  low %3  close %4")
                    .arg(price_or_na(r.open), price_or_na(r.high), price_or_na(r.low),
                         price_or_na(r.close));
        // The volume is shown only in candle and bar styles and only when finite; otherwise it is
        // left out, not written "n/a".
        if (std::isfinite(r.volume)) text += QStringLiteral("  volume ") + format_volume(r.volume);
    } else {
        text += price_or_na(r.close);
    }
    if (!r.changes.empty()) {
        QStringList changes;
        for (const auto& [symbol, percent] : r.changes) {
            const QString written = signed_percent(percent);
            // A percent that signed_percent leaves empty reads "n/a".
            changes << symbol + QLatin1Char(' ') +
                           (written.isEmpty() ? QStringLiteral("n/a") : written);
        }
        text += QStringLiteral("  |  ") + changes.join(QStringLiteral("  "));
    }
    if (r.from_mark)
        text += QStringLiteral("  |  from the mark ") + measure_text(*r.from_mark, r.with_time);
    if (!r.events.isEmpty()) text += QStringLiteral("  |  ") + r.events;
    return text;
}

QString read_out_text(const QString& when, double close, const QString& events) {
    // The four {} after `false` set open, high, low and volume to 0 rather than kMissing; ohlc is
    // false, so neither reader uses them.
    return read_out_text(BarReading{when, close, false, {}, {}, {}, {}, {}, {}, false, events});
}

QString spoken_read_out(const BarReading& r) {
    QStringList parts{r.when};
    const auto value = [&parts](const char* name, double v) {
        // Each value reads "close 229.54", or "no close" when it is missing.
        parts << (std::isfinite(v)
                      ? QStringLiteral("%1 %2").arg(QLatin1String(name), format_price(v))
                      : QStringLiteral("no %1").arg(QLatin1String(name)));
    };
    if (r.ohlc) {
        value("open", r.open);
        value("high", r.high);
        value("low", r.low);
    }
    value("close", r.close);
    if (r.ohlc && std::isfinite(r.volume))
        parts << QStringLiteral("volume ") + format_volume(r.volume);
    for (const auto& [symbol, percent] : r.changes)
        parts << symbol + QLatin1Char(' ') + spoken_percent(percent);
    if (r.from_mark)
        parts << QStringLiteral("from the mark ") + spoken_measure(*r.from_mark, r.with_time);
    if (!r.events.isEmpty()) parts << r.events;
    return parts.join(QStringLiteral(", "));
}

QString spoken_read_out(const QString& when, double close, const QString& events) {
    return spoken_read_out(BarReading{when, close, false, {}, {}, {}, {}, {}, {}, false, events});
}

QStringList widest_read_outs(const BarReading& pattern, double low, double high, QChar digit) {
    QStringList out;
    // The most digits come with the largest magnitude, a sign with a negative price.
    for (double price : {low, high, market::kMissing}) {
        BarReading r = pattern;
        r.open = r.high = r.low = r.close = price;
        QString text = read_out_text(r);
        for (QChar& c : text)
            if (c.isDigit()) c = digit;
        if (!out.contains(text)) out << text;
    }
    return out;
}

AxisSpan time_span(double first, double last, bool with_time) {
    if (last > first) {
        // Adds 2 % of the span on each side: bars from 0 to 1000 give [-20, 1020].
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
        // Adds 5 % of the range on each side: closes from 100 to 200 give [95, 205].
        const double air = 0.05 * (high - low);
        return {low - air, high + air};
    }
    // A flat line at -40 gives half a width of 2 and the span [-42, -38]; abs keeps negative
    // levels working. `high` < `low` also lands here, centred on `low`.
    const double half = low == 0 ? 1.0 : 0.05 * std::abs(low);
    return {low - half, low + half};
}

QRect hover_label_bounds(QSize area, QRect plot) {
    // An 800×600 area gives the inset (16, 16, 768, 568).
    const QRect inset(kHoverMargin, kHoverMargin, area.width() - 2 * kHoverMargin,
                      area.height() - 2 * kHoverMargin);
    // Inside the frame line, not on it.
    const QRect inside_plot = plot.adjusted(1, 1, -1, -1);
    // A plot not yet laid out is invalid after shrinking, so only the margins apply.
    if (!inside_plot.isValid()) return inset;
    const QRect both = inset.intersected(inside_plot);
    // A plot that does not overlap the inset also falls back to the inset.
    return both.isValid() ? both : inset;
}

QPoint hover_label_pos(QRect bounds, QSize label, QPointF pointer) {
    // Computed from the edges, so that an inverted (too small) rectangle still puts
    // the label at its left and top.
    const int max_x = bounds.left() + bounds.width() - label.width();
    const int max_y = bounds.top() + bounds.height() - label.height();
    const int fx = static_cast<int>(std::floor(pointer.x()));
    const int fy = static_cast<int>(std::floor(pointer.y()));
    // The label is clamped first to the far edge and then to the near one, so the near edge wins.
    // With bounds from 16 to 784 and a label 200 wide, max_x is 584: a pointer at 700.6 floors to
    // 700, moves to 714 and is held at 584.
    const int px = std::max(bounds.left(), std::min(max_x, fx + kHoverOffset));
    const int py = std::max(bounds.top(), std::min(max_y, fy + kHoverOffset));
    return {px, py};
}

}  // namespace prices
