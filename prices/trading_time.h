// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Trading time: a time axis that leaves out the time without bars (nights, weekends,
// holidays), so that every bar takes the same width. Bar i of a series stands at
// coordinate i; between two bars the coordinate runs evenly through the time from
// one to the other, beyond either end in steps of the usual distance between bars.
// The views, zooming, panning and nearest-bar rules of chart_view work on these
// coordinates as they do on instants; an instant and a coordinate convert both ways,
// so a view, a pointer or an event's date keeps its place when the axis changes.

#include <QString>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "market/types.h"
#include "prices/calendar_ticks.h"
#include "prices/chart_view.h"

namespace prices {

// The trading-time axis of one series, made once when the series arrives.
struct TradingAxis {
    std::vector<double> times;        // the bars' instants (UTC seconds), ascending
    std::vector<std::int64_t> local;  // the same on the exchange's wall clock
    std::vector<std::int32_t> month;  // their months on that clock, counted from year 0
    market::ExchangeClock clock;
    // The usual distance between neighbouring bars (their median), in seconds: the
    // axis's unit beyond either end.
    double spacing = 86400;
    // Where the axis passes over a week or more without bars beyond the usual
    // distance (a thin break): halfway between the two bars, ascending.
    std::vector<double> breaks;
};

TradingAxis trading_axis(const market::PriceTable& table);

// The coordinate of an instant, and the instant of a coordinate; each undoes the
// other. Without bars, one unit is a day.
double to_trading(const TradingAxis& axis, double instant);
double to_calendar(const TradingAxis& axis, double coordinate);

// The whole series of `bars` bars in trading time: 2 % of the span as air on either
// side, at least a bar's width, so that the end bars are drawn whole.
AxisSpan trading_span(std::size_t bars);

// Ticks of the trading-time axis over `view` (coordinates), on the exchange's calendar
// as calendar_ticks makes them, but standing at bars: at the first bar of each new
// minute, hour, session (day), week, month, quarter or year, whichever unit is the
// finest whose ticks are at most `most` and no two nearer than a `most`th of the view
// (at least one unit is always chosen, the coarsest when none fits). Each is labelled
// with its bar's own time in the unit's form ("2024-03-04\n09:30" at a session start
// in an hourly unit, "2024-01-16" for the week whose Monday was a holiday). Without a
// time of day no unit finer than a day is used. The first bar of the series starts no
// period (what came before it is unknown). `at` holds coordinates.
CalendarTicks trading_ticks(const TradingAxis& axis, AxisSpan view, bool with_time, int most);

// The label of a tick at `utc_seconds` in `unit`, as the calendar axis writes it:
// "2024", "2024 Q2", "2024-04", "2024-04-15", "2024-04-15\n10:30".
QString tick_label(std::int64_t utc_seconds, const market::ExchangeClock& clock, TickUnit unit);

}  // namespace prices
