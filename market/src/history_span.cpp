// SPDX-License-Identifier: GPL-3.0-or-later
#include "market/history_span.h"

#include <algorithm>

#include <fmt/format.h>

namespace market {
namespace {

// The service measures its limit on its own clock, which reads a little later than
// ours by the time a request arrives (and may be set apart from it): a start asked for
// exactly at the limit would be refused. An hour inside it costs at most an hour of bars.
constexpr std::int64_t kInsideTheLimit = 3600;

}  // namespace

Reach reach(Period period, Interval interval, std::int64_t now) {
    const std::int64_t start = period.start(now);
    if (interval.kept_days() == 0) return {start, false};
    const std::int64_t kept = now - interval.kept_days() * kSecondsPerDay + kInsideTheLimit;
    return start < kept ? Reach{kept, true} : Reach{start, false};
}

std::vector<Span> request_windows(Span span, Interval interval) {
    const std::int64_t most = interval.days_per_request() * kSecondsPerDay;
    if (most == 0 || span.end - span.start <= most) return {span};
    std::vector<Span> windows;
    for (std::int64_t start = span.start; start < span.end; start += most)
        windows.push_back({start, std::min(start + most, span.end)});
    return windows;
}

std::string reach_text(Interval interval) {
    if (interval.kept_days() == 0) return {};
    return fmt::format("{} bars reach back {} days", interval.text(), interval.kept_days());
}

}  // namespace market
