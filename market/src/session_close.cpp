// SPDX-License-Identifier: GPL-3.0-or-later
// The close that today's change counts from, where the chart's meta does not name it:
// the bars of the session before, read with the sessions the answer names.

#include <algorithm>
#include <cmath>

#include "chart_bars.h"
#include "market/exchange_clock.h"

namespace market {

std::optional<double> chart::previous_session_close(const ChartAnswer& answer, Interval interval) {
    const PriceTable& t = answer.table;
    const auto time = answer.quote.market_time;
    // Weekly and longer bars hold no session of their own.
    if (!time || !t.close || t.empty() || interval.seconds() > kSecondsPerDay) return std::nullopt;
    const auto day = [&](std::int64_t s) { return floor_days(t.clock.local_seconds(s)); };
    const std::int64_t latest = day(*time);
    if (day(t.date.back()) != latest) return std::nullopt;          // the bars end on another day
    if (day(t.date.front()) == latest) return answer.close_before;  // the day's bars alone
    // Daily closes before a dividend are adjusted for it: not the close the day's change
    // counts from.
    if (!interval.intraday())
        for (const PriceEvent& e : answer.events)
            if (e.kind != PriceEvent::Kind::Split && day(e.date) == latest) return std::nullopt;
    const std::vector<Span>& sessions = answer.sessions;
    for (std::size_t i = t.size(); i-- > 0;) {
        if (day(t.date[i]) >= latest) continue;
        if (interval.intraday() && !sessions.empty()) {
            // A pre- or post-market bar is none of the session's; a session between
            // its day and the latest without a bar means the bars skip a day.
            const auto in = std::find_if(sessions.begin(), sessions.end(), [&](const Span& s) {
                return s.start <= t.date[i] && t.date[i] < s.end;
            });
            if (in == sessions.end()) continue;
            if (std::any_of(in + 1, sessions.end(),
                            [&](const Span& s) { return day(s.start) < latest; }))
                return std::nullopt;
        }
        const double close = (*t.close)[i];
        return std::isfinite(close) ? std::optional(close) : std::nullopt;
    }
    return std::nullopt;
}

}  // namespace market
