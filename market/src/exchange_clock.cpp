// SPDX-License-Identifier: GPL-3.0-or-later
#include "market/exchange_clock.h"

#include <date/date.h>
#include <date/tz.h>

#include <chrono>
#include <exception>

namespace market {

namespace {
constexpr std::int64_t kDay = 86400;
}

// Rounds toward negative infinity rather than toward zero, so times before the epoch fall on the
// day before: -1 gives -1 and -86400 gives -1, while 86399 gives 0.
std::int64_t floor_days(std::int64_t local_seconds) {
    const std::int64_t q = local_seconds / kDay;
    return (local_seconds % kDay != 0 && local_seconds < 0) ? q - 1 : q;
}

std::int64_t now_seconds() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

ExchangeClock::ExchangeClock(std::string_view iana_name) {
    // An empty name skips the lookup, and name_ is set only when the lookup succeeds.
    if (iana_name.empty()) return;
    try {
        zone_ = date::locate_zone(iana_name);
        name_ = std::string(iana_name);
    } catch (const std::exception&) {
        // Unknown name, or no zone database: UTC, as the constructor's contract says.
        zone_ = nullptr;
    }
}

std::int64_t ExchangeClock::local_seconds(std::int64_t utc_seconds) const {
    if (!zone_) return utc_seconds;
    const date::sys_seconds t{std::chrono::seconds{utc_seconds}};
    // Adds the zone's offset in force at that UTC instant.
    return utc_seconds + zone_->get_info(t).offset.count();
}

LocalTime ExchangeClock::local_time(std::int64_t utc_seconds) const {
    const std::int64_t local = local_seconds(utc_seconds);
    const std::int64_t days = floor_days(local);
    // Always falls in [0, 86399] because of the floor: local -1 gives days -1 and of_day 86399,
    // which is 23:59:59 on the day before the epoch.
    const std::int64_t of_day = local - days * kDay;
    const date::year_month_day ymd{date::sys_days{date::days{days}}};
    LocalTime t;
    t.year = int(ymd.year());
    t.month = unsigned(ymd.month());
    t.day = unsigned(ymd.day());
    t.hour = int(of_day / 3600);
    t.minute = int(of_day % 3600 / 60);
    t.second = int(of_day % 60);
    t.utc_offset = int(local - utc_seconds);
    return t;
}

std::int64_t ExchangeClock::seconds_into_day(std::int64_t utc_seconds) const {
    const std::int64_t local = local_seconds(utc_seconds);
    return local - floor_days(local) * kDay;
}

std::int64_t ExchangeClock::day_start(std::int64_t utc_seconds) const {
    // Takes local midnight back to UTC; where a clock change skips midnight, utc_seconds gives the
    // instant the change happens.
    return this->utc_seconds(floor_days(local_seconds(utc_seconds)) * kDay);
}

std::int64_t ExchangeClock::utc_seconds(std::int64_t local_seconds) const {
    if (!zone_) return local_seconds;
    const date::local_info info =
        zone_->get_info(date::local_seconds{std::chrono::seconds{local_seconds}});
    // A local time skipped by a forward clock change maps to the instant of the change. A time
    // repeated by a backward change takes the first offset, which gives the earlier of the two
    // instants.
    if (info.result == date::local_info::nonexistent)
        return info.second.begin.time_since_epoch().count();
    return local_seconds - info.first.offset.count();
}

}  // namespace market
