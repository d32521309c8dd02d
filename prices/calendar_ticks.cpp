// SPDX-License-Identifier: GPL-3.0-or-later
#include "prices/calendar_ticks.h"

#include <date/date.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <limits>

#include "prices/price_format.h"

namespace prices {

namespace {

constexpr std::int64_t kDay = 86400;

struct Choice {
    TickUnit unit;
    int step;
    double seconds;  // about how far apart its ticks lie
};

// From the finest to the coarsest, each step at most two and a half times the one
// before, so that the chosen one fills at least about half the room. Minute and hour
// steps divide a day, so that counted from a midnight they fall on the same marks
// every day.
constexpr Choice kChoices[] = {
    {TickUnit::Minute, 1, 60},           {TickUnit::Minute, 5, 300},
    {TickUnit::Minute, 15, 900},         {TickUnit::Minute, 30, 1800},
    {TickUnit::Hour, 1, 3600},           {TickUnit::Hour, 2, 7200},
    {TickUnit::Hour, 3, 10800},          {TickUnit::Hour, 6, 21600},
    {TickUnit::Hour, 12, 43200},         {TickUnit::Day, 1, kDay},
    {TickUnit::Day, 2, 2 * kDay},        {TickUnit::Day, 3, 3 * kDay},
    {TickUnit::Week, 1, 7 * kDay},       {TickUnit::Week, 2, 14 * kDay},
    {TickUnit::Month, 1, 30.44 * kDay},  {TickUnit::Month, 2, 60.9 * kDay},
    {TickUnit::Quarter, 1, 91.3 * kDay}, {TickUnit::Month, 6, 182.6 * kDay},
    {TickUnit::Year, 1, 365.25 * kDay},  {TickUnit::Year, 2, 730.5 * kDay},
    {TickUnit::Year, 5, 1826 * kDay},    {TickUnit::Year, 10, 3652 * kDay},
    {TickUnit::Year, 20, 7305 * kDay},   {TickUnit::Year, 50, 18262 * kDay},
    {TickUnit::Year, 100, 36525 * kDay},
};

// 1970-01-05, a Monday: every other week counts from it.
constexpr std::int64_t kFirstMonday = 4;

// Spans the calendar arithmetic below can hold (years 1 to 9999).
constexpr double kFirstInstant = -62'000'000'000.0;
constexpr double kLastInstant = 253'000'000'000.0;

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

date::year_month_day civil(std::int64_t days) {
    return date::year_month_day{date::sys_days{date::days{days}}};
}

std::int64_t seconds_of(date::year_month_day ymd) {
    return std::int64_t(date::sys_days{ymd}.time_since_epoch().count()) * kDay;
}

// The last mark of `c` at or before `local` (seconds on the wall clock).
std::int64_t mark_at_or_before(std::int64_t local, const Choice& c) {
    const std::int64_t days = market::floor_days(local);
    const date::year_month_day ymd = civil(days);
    switch (c.unit) {
        case TickUnit::Minute:
        case TickUnit::Hour: {
            const std::int64_t size =
                (c.unit == TickUnit::Minute ? 60 : 3600) * std::int64_t(c.step);
            return days * kDay + (local - days * kDay) / size * size;
        }
        case TickUnit::Day:
            break;              // days are those with bars (day_ticks)
        case TickUnit::Week: {  // back to a Monday, every other week one of kFirstMonday's
            const std::int64_t weeks = 7 * std::int64_t(c.step);
            return (kFirstMonday + floor_div(days - kFirstMonday, weeks) * weeks) * kDay;
        }
        case TickUnit::Month:
        case TickUnit::Quarter: {
            // Steps that divide a year: quarters and half years start in January.
            const unsigned per = c.unit == TickUnit::Quarter ? 3 : unsigned(c.step);
            const unsigned month = (unsigned(ymd.month()) - 1) / per * per + 1;
            return seconds_of(ymd.year() / date::month{month} / 1);
        }
        case TickUnit::Year: {
            const auto year = floor_div(int(ymd.year()), c.step) * c.step;
            return seconds_of(date::year{int(year)} / 1 / 1);
        }
    }
    return local;
}

std::int64_t next_mark(std::int64_t mark, const Choice& c) {
    switch (c.unit) {
        case TickUnit::Minute:
            return mark + 60 * std::int64_t(c.step);
        case TickUnit::Hour:
            return mark + 3600 * std::int64_t(c.step);
        case TickUnit::Day:
            break;  // days are those with bars (day_ticks)
        case TickUnit::Week:
            return mark + 7 * kDay * c.step;
        case TickUnit::Month:
            return seconds_of(civil(mark / kDay) + date::months{c.step});
        case TickUnit::Quarter:
            return seconds_of(civil(mark / kDay) + date::months{3});
        case TickUnit::Year:
            return seconds_of(civil(mark / kDay) + date::years{c.step});
    }
    return mark + kDay;
}

QString label_of(std::int64_t at, const market::ExchangeClock& clock, const Choice& c) {
    const market::LocalTime t = clock.local_time(at);
    char buf[24];
    switch (c.unit) {
        case TickUnit::Year:
            std::snprintf(buf, sizeof buf, "%04d", t.year);
            return QString::fromLatin1(buf);
        case TickUnit::Quarter:
            std::snprintf(buf, sizeof buf, "%04d Q%u", t.year, (t.month - 1) / 3 + 1);
            return QString::fromLatin1(buf);
        case TickUnit::Month:
            std::snprintf(buf, sizeof buf, "%04d-%02u", t.year, t.month);
            return QString::fromLatin1(buf);
        case TickUnit::Week:
        case TickUnit::Day:
            return format_bar_time(at, clock, false);
        case TickUnit::Hour:
        case TickUnit::Minute:
            return format_bar_time(at, clock, true).replace(QLatin1Char(' '), QLatin1Char('\n'));
    }
    return {};
}

// Whether `ticks` (ascending) are at least nine tenths of an even spread of `most`
// over the span apart.
bool spread_enough(const std::vector<double>& ticks, double span, int most) {
    for (std::size_t i = 1; i < ticks.size(); ++i)
        if (ticks[i] - ticks[i - 1] < 0.9 * span / most) return false;
    return true;
}

// The ticks of a calendar unit `c`, or false when there would be more than `most`.
bool ticks_of(const Choice& c, double lower, double upper, const market::ExchangeClock& clock,
              int most, CalendarTicks& out) {
    out = CalendarTicks{c.unit, c.step, {}, {}};
    const std::int64_t first_local =
        clock.local_seconds(static_cast<std::int64_t>(std::floor(lower)));
    for (std::int64_t mark = mark_at_or_before(first_local, c);; mark = next_mark(mark, c)) {
        // A mark the clock skips (a change forward) falls on the next one; it counts once.
        const auto at = static_cast<double>(clock.utc_seconds(mark));
        if (at > upper) break;
        if (at < lower || (!out.at.empty() && at <= out.at.back())) continue;
        if (static_cast<int>(out.at.size()) == most) return false;
        out.at.push_back(at);
    }
    for (double at : out.at) out.labels << label_of(static_cast<std::int64_t>(at), clock, c);
    return true;
}

// The ticks of every `c.step`-th day of `days` counted back from the newest, or false
// when there would be more than `most`.
bool day_ticks(const Choice& c, double lower, double upper, const std::vector<double>& days,
               const market::ExchangeClock& clock, int most, CalendarTicks& out) {
    out = CalendarTicks{c.unit, c.step, {}, {}};
    const auto first = std::lower_bound(days.begin(), days.end(), lower);
    const auto last = std::upper_bound(first, days.end(), upper);
    for (auto it = first; it != last; ++it) {
        if ((days.end() - 1 - it) % c.step != 0) continue;
        if (static_cast<int>(out.at.size()) == most) return false;
        out.at.push_back(*it);
    }
    for (double at : out.at) out.labels << label_of(static_cast<std::int64_t>(at), clock, c);
    return true;
}

}  // namespace

std::vector<double> bar_days(const std::vector<double>& xs, const market::ExchangeClock& clock) {
    std::vector<double> days;
    std::int64_t day = std::numeric_limits<std::int64_t>::min();
    for (double x : xs) {
        if (!(x >= kFirstInstant && x <= kLastInstant)) continue;
        const std::int64_t local = clock.local_seconds(static_cast<std::int64_t>(std::floor(x)));
        if (market::floor_days(local) == day) continue;
        day = market::floor_days(local);
        // Bars of a day and longer begin at a midnight already: no second look-up.
        days.push_back(local == day * kDay ? std::floor(x) : double(clock.utc_seconds(day * kDay)));
    }
    return days;
}

CalendarTicks calendar_ticks(double lower, double upper, const market::ExchangeClock& clock,
                             bool with_time, int most, const std::vector<double>& days) {
    if (!(lower < upper) || lower < kFirstInstant || upper > kLastInstant) return {};
    most = std::max(most, 1);
    const double span = upper - lower;
    CalendarTicks ticks;
    for (const Choice& c : kChoices) {
        if (!with_time && c.seconds < kDay) continue;
        if (c.unit == TickUnit::Day) {
            if (day_ticks(c, lower, upper, days, clock, most, ticks) && !ticks.at.empty() &&
                spread_enough(ticks.at, span, most))
                return ticks;
            continue;
        }
        // Choices that could not fit are not even tried: their ticks would be many.
        if (span / c.seconds > 2.0 * most + 2) continue;
        if (ticks_of(c, lower, upper, clock, most, ticks) && !ticks.at.empty() &&
            spread_enough(ticks.at, span, most))
            return ticks;
    }
    ticks_of(kChoices[std::size(kChoices) - 1], lower, upper, clock,
             std::numeric_limits<int>::max(), ticks);
    return ticks;
}

}  // namespace prices
