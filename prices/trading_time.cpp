// SPDX-License-Identifier: GPL-3.0-or-later
#include "prices/trading_time.h"

#include <date/date.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "prices/price_format.h"

namespace prices {

namespace {

// A gap between two bars counts as a break only when it exceeds the usual spacing by at least this
// much. With daily bars (spacing 86400), a Friday-to-Monday gap of three days leaves two days over
// and adds no break. An eight-day gap leaves seven days over and adds one.
constexpr double kWeek = 7 * 86400.0;

// One candidate tick step: a calendar unit and how many of that unit one tick spans.
struct Choice {
    TickUnit unit;
    int step;
};

// From the finest to the coarsest, the steps calendar_ticks uses.
constexpr Choice kChoices[] = {
    {TickUnit::Minute, 1},  {TickUnit::Minute, 5}, {TickUnit::Minute, 15}, {TickUnit::Minute, 30},
    {TickUnit::Hour, 1},    {TickUnit::Hour, 2},   {TickUnit::Hour, 3},    {TickUnit::Hour, 6},
    {TickUnit::Hour, 12},   {TickUnit::Day, 1},    {TickUnit::Week, 1},    {TickUnit::Month, 1},
    {TickUnit::Quarter, 1}, {TickUnit::Year, 1},   {TickUnit::Year, 2},    {TickUnit::Year, 5},
    {TickUnit::Year, 10},   {TickUnit::Year, 20},  {TickUnit::Year, 50},   {TickUnit::Year, 100},
};

// Rounds toward negative infinity, where C++ `/` truncates toward zero, so instants before 1970
// fall into the right period. Example: floor_div(-1, 60) gives q = 0 with remainder -1 and
// opposite signs, so the result is -1. `b` must not be zero.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The number of the period of `c` that holds bar `i`: two bars start different
// periods exactly when their numbers differ. Minute and hour steps divide a day, so
// their periods begin at the marks calendar_ticks uses.
std::int64_t period_of(const TradingAxis& axis, std::size_t i, const Choice& c) {
    const std::int64_t local = axis.local[i];
    switch (c.unit) {
        case TickUnit::Minute:
            return floor_div(local, 60 * std::int64_t(c.step));
        case TickUnit::Hour:
            return floor_div(local, 3600 * std::int64_t(c.step));
        case TickUnit::Day:
            return market::floor_days(local);
        case TickUnit::Week:
            // Adding 3 makes each period run Monday to Sunday. Day 3 (a Sunday) gives 6 / 7 = 0,
            // and day 4 (a Monday) gives 7 / 7 = 1.
            return floor_div(market::floor_days(local) + 3, 7);  // 1970-01-01 was a Thursday
        case TickUnit::Month:
            return axis.month[i];
        case TickUnit::Quarter:
            return floor_div(axis.month[i], 3);
        case TickUnit::Year:
            // The month number divided by 12 is the year, and dividing again by the step groups
            // years. With step 10, the years 2020 to 2029 all give period 202.
            return floor_div(floor_div(axis.month[i], 12), c.step);
    }
    // Reached only for a value outside the listed units.
    return 0;
}

// The bars in [first, last) that start a period of `c`, in `at`; false when there
// would be more than `most` of them or two nearer than `room` coordinates.
bool period_starts(const TradingAxis& axis, std::size_t first, std::size_t last, const Choice& c,
                   std::size_t most, double room, std::vector<std::size_t>& at) {
    // On a false return `at` keeps a partial list; the caller either tries the next choice, which
    // clears it, or recomputes in the fallback.
    at.clear();
    if (first >= last) return true;
    // With `first` at 0 the bar is compared with itself, so the first bar of the series never
    // starts a period.
    std::int64_t before = period_of(axis, first > 0 ? first - 1 : 0, c);
    for (std::size_t i = first; i < last; ++i) {
        const std::int64_t period = period_of(axis, i, c);
        if (period == before) continue;
        before = period;
        // Coordinates equal bar indices, so `room` is measured in bars. Example: a view of width
        // 100 with most = 10 gives room 10, and starts at bars 3 and 9, only 6 apart, reject the
        // choice. Reaching `most` before a push means this start would be one too many.
        if (at.size() == most || (!at.empty() && double(i - at.back()) < room)) return false;
        at.push_back(i);
    }
    return true;
}

}  // namespace

// Works out each bar's wall-clock seconds and month once, then the median spacing, then the
// breaks; the breaks depend on the spacing, so this order matters.
TradingAxis trading_axis(const market::PriceTable& table) {
    TradingAxis axis;
    axis.clock = table.clock;
    axis.times.assign(table.date.begin(), table.date.end());
    axis.local.reserve(table.size());
    axis.month.reserve(table.size());
    for (std::int64_t t : table.date) {
        axis.local.push_back(table.clock.local_seconds(t));
        // The calendar once here, not for every bar at every replot.
        const date::year_month_day ymd{
            date::sys_days{date::days{market::floor_days(axis.local.back())}}};
        // Month number = year * 12 + (month - 1); March 2024 gives 2024 * 12 + 2 = 24290.
        axis.month.push_back(std::int32_t(int(ymd.year()) * 12 + int(unsigned(ymd.month())) - 1));
    }
    std::vector<double> steps;
    // Only strictly increasing neighbours count, so repeated or out-of-order instants do not pull
    // the median toward zero.
    for (std::size_t i = 1; i < axis.times.size(); ++i)
        if (axis.times[i] > axis.times[i - 1]) steps.push_back(axis.times[i] - axis.times[i - 1]);
    if (!steps.empty()) {
        // For an even count this takes the upper middle element: steps {60, 60, 60, 3600} give
        // index 2, which is 60.
        const auto middle = steps.begin() + std::ptrdiff_t(steps.size() / 2);
        std::nth_element(steps.begin(), middle, steps.end());
        axis.spacing = *middle;
    }
    // Reuses the median just found. With fewer than two increasing bars the spacing stays at its
    // default of one day.
    for (std::size_t i = 1; i < axis.times.size(); ++i)
        if (axis.times[i] - axis.times[i - 1] - axis.spacing >= kWeek)
            axis.breaks.push_back(double(i) - 0.5);
    return axis;
}

double to_trading(const TradingAxis& axis, double instant) {
    const std::vector<double>& t = axis.times;
    // Without bars the scale is simply the spacing; a NaN instant passes through as NaN.
    if (t.empty() || std::isnan(instant)) return instant / axis.spacing;
    // Before the first bar the coordinate goes negative in units of the spacing.
    if (instant <= t.front()) return (instant - t.front()) / axis.spacing;
    if (instant >= t.back()) return double(t.size() - 1) + (instant - t.back()) / axis.spacing;
    // t[i] <= instant < t[i + 1]
    const std::size_t i =
        std::size_t(std::upper_bound(t.begin(), t.end(), instant) - t.begin()) - 1;
    return double(i) + (instant - t[i]) / (t[i + 1] - t[i]);
}

double to_calendar(const TradingAxis& axis, double coordinate) {
    const std::vector<double>& t = axis.times;
    if (t.empty() || std::isnan(coordinate)) return coordinate * axis.spacing;
    const double last = double(t.size() - 1);
    if (coordinate <= 0) return t.front() + coordinate * axis.spacing;
    if (coordinate >= last) return t.back() + (coordinate - last) * axis.spacing;
    // The inverse of to_trading: coordinate 1.5 with times {0, 100, 400} gives 100 + 0.5 * 300 =
    // 250. Because coordinate < last, i + 1 is always a valid index.
    const double whole = std::floor(coordinate);
    const auto i = std::size_t(whole);
    return t[i] + (coordinate - whole) * (t[i + 1] - t[i]);
}

// Example: 300 bars give last = 299 and air = 5.98, so the span is [-5.98, 304.98]. Ten bars give
// air = 1, the minimum. Zero bars give [-1, 1].
AxisSpan trading_span(std::size_t bars) {
    const double last = bars > 0 ? double(bars - 1) : 0;
    const double air = std::max(1.0, 0.02 * last);
    return {-air, last + air};
}

CalendarTicks trading_ticks(const TradingAxis& axis, AxisSpan view, bool with_time, int most) {
    const std::size_t n = axis.times.size();
    // A series with no bars, or a view that is reversed, empty, NaN or infinite, gets no ticks.
    if (n == 0 || !(view.lower < view.upper) || !std::isfinite(view.lower) ||
        !std::isfinite(view.upper))
        return {};
    // `first` is the first whole coordinate in view and `last` is one past the last, both clamped
    // to the bars. For the view [-5.98, 304.98] over 300 bars this gives 0 and 300.
    const auto first = std::size_t(std::clamp(std::ceil(view.lower), 0.0, double(n)));
    const auto last = std::size_t(std::clamp(std::floor(view.upper) + 1, 0.0, double(n)));
    most = std::max(most, 1);
    // The smallest allowed distance between ticks, in coordinates. A view 311 wide with most = 10
    // gives 31.1.
    const double room = (view.upper - view.lower) / most;

    std::vector<std::size_t> at;
    const Choice* chosen = nullptr;
    for (const Choice& c : kChoices) {
        // Skips the units that compare below Day, which are the minute and hour steps in kChoices.
        if (!with_time && c.unit < TickUnit::Day) continue;
        // Choices are tried finest first, and the first one whose starts meet both limits is
        // taken.
        if (period_starts(axis, first, last, c, std::size_t(most), room, at)) {
            chosen = &c;
            break;
        }
    }
    // When nothing fits, the 100-year step is used with no count or spacing limit, so its ticks
    // may crowd.
    if (!chosen) {
        chosen = &kChoices[std::size(kChoices) - 1];
        period_starts(axis, first, last, *chosen, std::numeric_limits<std::size_t>::max(), 0, at);
    }
    CalendarTicks ticks{chosen->unit, chosen->step, {}, {}};
    for (std::size_t i : at) {
        ticks.at.push_back(double(i));
        // Each label comes from the instant of the bar that starts the period, not from the
        // calendar boundary itself.
        ticks.labels << tick_label(static_cast<std::int64_t>(axis.times[i]), axis.clock,
                                   chosen->unit);
    }
    return ticks;
}

QString tick_label(std::int64_t utc_seconds, const market::ExchangeClock& clock, TickUnit unit) {
    const market::LocalTime t = clock.local_time(utc_seconds);
    char buf[24];
    switch (unit) {
        case TickUnit::Year:
            std::snprintf(buf, sizeof buf, "%04d", t.year);
            return QString::fromLatin1(buf);
        case TickUnit::Quarter:
            // Quarter = (month - 1) / 3 + 1; May gives 4 / 3 + 1 = 2, and the label reads "2024
            // Q2".
            std::snprintf(buf, sizeof buf, "%04d Q%u", t.year, (t.month - 1) / 3 + 1);
            return QString::fromLatin1(buf);
        case TickUnit::Month:
            std::snprintf(buf, sizeof buf, "%04d-%02u", t.year, t.month);
            return QString::fromLatin1(buf);
        case TickUnit::Week:
        case TickUnit::Day:
            return format_bar_time(utc_seconds, clock, false);
        case TickUnit::Hour:
        case TickUnit::Minute:
            // The space between date and time becomes a line break, so minute and hour labels take
            // two lines.
            return format_bar_time(utc_seconds, clock, true)
                .replace(QLatin1Char(' '), QLatin1Char('\n'));
    }
    // Reached only for a value outside the listed units.
    return {};
}

}  // namespace prices
