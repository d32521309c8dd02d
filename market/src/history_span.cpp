// SPDX-License-Identifier: GPL-3.0-or-later
#include "market/history_span.h"

#include <date/tz.h>

#include <algorithm>

#include <fmt/format.h>

namespace market {
namespace {

// The service measures its limit on its own clock, which reads a little later than
// ours by the time a request arrives (and may be set apart from it): a start asked for
// exactly at the limit would be refused. An hour inside it costs at most an hour of bars.
constexpr std::int64_t kInsideTheLimit = 3600;

// "2026-02-10 09:23", and the zone's abbreviation then ("EST"; "UTC" without a zone).
std::pair<std::string, std::string> minute_on(const ExchangeClock& clock, std::int64_t t) {
    const LocalTime l = clock.local_time(t);
    std::string zone = "UTC";
    if (clock.zone())
        zone = clock.zone()->get_info(date::sys_seconds{std::chrono::seconds{t}}).abbrev;
    return {fmt::format("{:04}-{:02}-{:02} {:02}:{:02}", l.year, l.month, l.day, l.hour, l.minute),
            zone};
}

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

std::string gap_text(Span gap, const ExchangeClock& clock) {
    const auto [from, from_zone] = minute_on(clock, gap.start);
    const auto [to, to_zone] = minute_on(clock, gap.end);
    // One zone named once; a clock change inside the gap names both.
    if (from_zone == to_zone) return fmt::format("no bars from {} to {} {}", from, to, to_zone);
    return fmt::format("no bars from {} {} to {} {}", from, from_zone, to, to_zone);
}

}  // namespace market
