// SPDX-License-Identifier: GPL-3.0-or-later
#include "prices/measure.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "prices/price_format.h"

namespace prices {

namespace {

// Seconds per day; a distance of at least this long is told in days.
constexpr std::int64_t kDay = 86400;

// "1 bar", "21 bars".
QString count_of(std::int64_t n, const char* one, const char* many) {
    // Only 1 takes the singular; 0 reads "0 bars".
    return QStringLiteral("%1 %2").arg(format_volume(double(n)),
                                       QLatin1String(n == 1 ? one : many));
}

// The distance between the bars: days, or under a day on a series with a time of day
// the hours and minutes between them.
QString distance(const Measure& m, bool with_time) {
    // Example: 23400 seconds gives hours 6 and minutes 30, "6 h 30 min"; under a minute reads "0
    // min".
    if (!with_time || m.seconds >= kDay) return count_of(m.days, "day", "days");
    const std::int64_t hours = m.seconds / 3600, minutes = m.seconds % 3600 / 60;
    if (hours == 0) return QStringLiteral("%1 min").arg(minutes);
    if (minutes == 0) return QStringLiteral("%1 h").arg(hours);
    return QStringLiteral("%1 h %2 min").arg(hours).arg(minutes);
}

// A change as written, with a plus where it is above zero; one that is written as
// zero ("-0.0") has no sign.
QString with_sign(QString text) {
    // A text counts as zero when it has no digit 1 to 9, so "-0.00" loses its minus and "0.00"
    // gets no plus.
    const bool zero =
        std::none_of(text.begin(), text.end(), [](QChar c) { return c >= u'1' && c <= u'9'; });
    if (zero && text.startsWith(QLatin1Char('-'))) text.remove(0, 1);
    if (!zero && !text.startsWith(QLatin1Char('-'))) text.prepend(QLatin1Char('+'));
    return text;
}

}  // namespace

std::optional<Measure> measure(const market::PriceTable& table, std::size_t from, std::size_t to) {
    // Both indices are checked before indexing, in either order of time.
    if (!table.close || from >= table.size() || to >= table.size()) return std::nullopt;
    const double a = (*table.close)[from], b = (*table.close)[to];
    if (!std::isfinite(a) || !std::isfinite(b)) return std::nullopt;
    const auto day = [&](std::size_t i) {
        return market::floor_days(table.clock.local_seconds(table.date[i]));
    };
    Measure m;
    m.change = b - a;
    // percent stays missing when the first close is zero or below, so the brackets are left out.
    if (a > 0) m.percent = m.change / a * 100;
    // The larger index less the smaller, so an unsigned subtraction never wraps.
    m.bars = from < to ? to - from : from - to;
    // Calendar days on the exchange's clock: two bars an hour apart across midnight count 1 day
    // while `seconds` counts 3600.
    m.days = std::abs(day(to) - day(from));
    m.seconds = std::abs(table.date[to] - table.date[from]);
    return m;
}

QString signed_percent(double percent) {
    if (!std::isfinite(percent)) return {};
    char buf[64];
    // One decimal rounds: -0.04 prints "-0.0", which with_sign turns into "0.0 %".
    std::snprintf(buf, sizeof buf, "%.1f", percent);
    return with_sign(QString::fromLatin1(buf)) + QStringLiteral(" %");
}

QString measure_text(const Measure& m, bool with_time) {
    QString text = with_sign(format_price(m.change));
    if (std::isfinite(m.percent)) text += QStringLiteral(" (%1)").arg(signed_percent(m.percent));
    return text + QStringLiteral(" · %1 · %2")
                      .arg(count_of(std::int64_t(m.bars), "bar", "bars"), distance(m, with_time));
}

QString spoken_measure(const Measure& m, bool with_time) {
    const QString amount = format_price(std::abs(m.change));
    QString text;
    // A change whose absolute amount is written as "0.00" reads "unchanged", and its percentage is
    // not spoken.
    if (amount == QLatin1String("0.00")) {
        text = QStringLiteral("unchanged");
    } else {
        // Amount and percentage are spoken without sign; "up" or "down" carries the direction.
        text = QStringLiteral("%1 %2").arg(QLatin1String(m.change > 0 ? "up" : "down"), amount);
        if (std::isfinite(m.percent)) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.1f", std::abs(m.percent));
            text += QStringLiteral(", %1 percent,").arg(QLatin1String(buf));
        }
    }
    return text + QStringLiteral(" over %1, %2")
                      .arg(count_of(std::int64_t(m.bars), "bar", "bars"), distance(m, with_time));
}

}  // namespace prices
