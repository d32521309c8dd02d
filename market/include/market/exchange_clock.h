// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The wall clock of an exchange: UTC instants read in the exchange's own time zone.
// Looked up once per history and kept with it (PriceTable::clock), so every reader of
// the bars (table, chart, read-out, CSV file, command line) tells the same dates.

#include <cstdint>
#include <string>
#include <string_view>

namespace date {
class time_zone;
}

namespace market {

// A moment on an exchange's wall clock, and how far that clock is from UTC then.
struct LocalTime {
    int year = 1970;
    unsigned month = 1;
    unsigned day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int utc_offset = 0;  // seconds east of UTC
};

class ExchangeClock {
public:
    // UTC.
    ExchangeClock() = default;
    // An IANA zone name. An empty or unknown name (or a system without a zone
    // database) reads the stamps as UTC, which is how the service's unnamed stamps
    // are meant, rather than failing a history whose prices are fine.
    explicit ExchangeClock(std::string_view iana_name);

    // The zone in use: its IANA name, or empty for the UTC fallback.
    const std::string& zone_name() const { return name_; }
    const date::time_zone* zone() const { return zone_; }

    // Seconds since 1970-01-01 00:00 of the wall clock at `utc_seconds`.
    std::int64_t local_seconds(std::int64_t utc_seconds) const;
    LocalTime local_time(std::int64_t utc_seconds) const;
    // Seconds since the wall clock's last midnight.
    std::int64_t seconds_into_day(std::int64_t utc_seconds) const;
    // The instant at which the wall clock's day holding `utc_seconds` began.
    std::int64_t day_start(std::int64_t utc_seconds) const;
    // The instant at which the wall clock shows `local_seconds`. A time the clock
    // skips (a change forward) is the instant of the change; a time it shows twice,
    // the first of the two.
    std::int64_t utc_seconds(std::int64_t local_seconds) const;

    friend bool operator==(const ExchangeClock& a, const ExchangeClock& b) {
        return a.zone_ == b.zone_;
    }

private:
    const date::time_zone* zone_ = nullptr;  // entries of the zone database live for the process
    std::string name_;
};

// Whole days (and the seconds into them) of a count of local seconds, rounded down
// also before 1970.
std::int64_t floor_days(std::int64_t local_seconds);

// The present instant, in seconds since the Unix epoch (UTC).
std::int64_t now_seconds();

}  // namespace market
