// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Pre- and post-market bars: which bars of an intraday history lie outside their day's
// regular session, and the runs of them the chart shades.

#include <QString>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "market/exchange_clock.h"
#include "market/history_span.h"
#include "market/interval.h"

namespace prices {

enum class BarHours { Regular, Pre, Post };

// Each bar's part of its day, from the regular sessions the service named (in time
// order): before its day's session pre-market, at or after its end post-market; the
// instant a session starts is that session's. A bar of a day whose session was not
// named counts as regular. Empty without sessions, and for bars of `interval` a day or
// longer, which hold whole days whatever their stamps.
std::vector<BarHours> bar_hours(const std::vector<std::int64_t>& stamps,
                                const std::vector<market::Span>& sessions,
                                const market::ExchangeClock& clock, market::Interval interval);

// The runs of bars outside the regular session, as first and last bar: a day's
// post-market and the next day's pre-market are two, the night between them none.
std::vector<std::pair<std::size_t, std::size_t>> extended_runs(const std::vector<BarHours>& hours);

// The stretch of the time axis each of `runs` covers, [from, to): its bars' whole
// slots, each bar at its place in `x` (ascending) and `half` a bar wide on either side
// of it, up to halfway to a neighbouring bar where that is nearer: a bar's candle or
// point stands in the middle of its slot, as it is drawn.
std::vector<std::pair<double, double>> run_spans(
    const std::vector<std::pair<std::size_t, std::size_t>>& runs, const std::vector<double>& x,
    double half);

// "pre-market", "post-market"; empty for the regular session.
QString hours_name(BarHours hours);

}  // namespace prices
