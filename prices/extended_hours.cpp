// SPDX-License-Identifier: GPL-3.0-or-later
#include "prices/extended_hours.h"

#include <algorithm>

namespace prices {

std::vector<BarHours> bar_hours(const std::vector<std::int64_t>& stamps,
                                const std::vector<market::Span>& sessions,
                                const market::ExchangeClock& clock, market::Interval interval) {
    // Daily and longer bars get no part at all, so callers check the size before indexing.
    if (sessions.empty() || !interval.intraday()) return {};
    // The day each session falls on, on the exchange's clock, in the sessions' order.
    std::vector<std::int64_t> days;
    days.reserve(sessions.size());
    // lower_bound needs `days` ascending, which the sessions' time order gives.
    for (const market::Span& s : sessions) days.push_back(clock.day_start(s.start));
    std::vector<BarHours> hours;
    hours.reserve(stamps.size());
    for (const std::int64_t t : stamps) {
        const std::int64_t day = clock.day_start(t);
        // A bar whose day has no session is Regular, as is one past the last session's day.
        const auto at = std::lower_bound(days.begin(), days.end(), day);
        if (at == days.end() || *at != day) {
            hours.push_back(BarHours::Regular);
            continue;
        }
        const market::Span& s = sessions[std::size_t(at - days.begin())];
        // The session is half-open: a bar stamped at s.start is Regular, one at s.end is Post.
        hours.push_back(t < s.start  ? BarHours::Pre
                        : t >= s.end ? BarHours::Post
                                     : BarHours::Regular);
    }
    return hours;
}

std::vector<std::pair<std::size_t, std::size_t>> extended_runs(const std::vector<BarHours>& hours) {
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    for (std::size_t i = 0; i < hours.size(); ++i) {
        if (hours[i] == BarHours::Regular) continue;
        // A run grows only while the bars are adjacent and of the same kind. Example: Regular,
        // Post, Post, Pre, Regular gives (1, 2) and (3, 3), since a post-market bar followed by a
        // pre-market one starts a new run.
        if (!runs.empty() && runs.back().second + 1 == i && hours[i - 1] == hours[i])
            runs.back().second = i;
        else
            runs.emplace_back(i, i);
    }
    return runs;
}

std::vector<std::pair<double, double>> run_spans(
    const std::vector<std::pair<std::size_t, std::size_t>>& runs, const std::vector<double>& x,
    double half) {
    std::vector<std::pair<double, double>> spans;
    spans.reserve(runs.size());
    for (const auto& [first, last] : runs) {
        double from = x[first] - half;
        double to = x[last] + half;
        // Clamped to the midpoint with a neighbouring bar where that is nearer. Example: x 100 and
        // 110 with half 30 gives from = max(80, 105) = 105.
        if (first > 0) from = std::max(from, (x[first - 1] + x[first]) / 2);
        // The last bar has no right neighbour and keeps the full half width.
        if (last + 1 < x.size()) to = std::min(to, (x[last] + x[last + 1]) / 2);
        spans.emplace_back(from, to);
    }
    return spans;
}

QString hours_name(BarHours hours) {
    switch (hours) {
        case BarHours::Pre:
            return QStringLiteral("pre-market");
        case BarHours::Post:
            return QStringLiteral("post-market");
        case BarHours::Regular:
            break;
    }
    // Regular, or any other value, yields an empty string.
    return {};
}

}  // namespace prices
