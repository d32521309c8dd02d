// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How long a price history's bars are (Interval) and how far back it reaches (Period),
// each one of the values the service serves, under the service's own name for it.
// Text from outside (a list of the window, an argument of the command line) becomes
// one of these once, where it comes in; inside they are values, and what a length
// means is decided here alone.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace market {

inline constexpr std::int64_t kSecondsPerDay = 86400;

namespace detail {

struct IntervalFacts {
    std::string_view text;
    std::int64_t seconds;  // nominal; a month is the mean Gregorian month
    int months;            // calendar months a bar spans; 0 for bars of a fixed length
    // The service's limits: how many days back it keeps such bars, and how many days
    // of them one request may ask for; 0 for none.
    int kept_days;
    int days_per_request;
};

inline constexpr IntervalFacts kIntervalFactss[] = {
    {"1m", 60, 0, 30, 7},      {"2m", 120, 0, 60, 0},    {"5m", 300, 0, 60, 0},
    {"15m", 900, 0, 60, 0},    {"30m", 1800, 0, 60, 0},  {"60m", 3600, 0, 730, 0},
    {"90m", 5400, 0, 60, 0},   {"1h", 3600, 0, 730, 0},  {"1d", 86400, 0, 0, 0},
    {"5d", 432000, 0, 0, 0},   {"1wk", 604800, 0, 0, 0}, {"1mo", 2629746, 1, 0, 0},
    {"3mo", 7889238, 3, 0, 0},
};

struct PeriodFacts {
    std::string_view text;
    // Days back from now when asked for by dates: months and years generously (31 days
    // a month, 366 a year); 0 for "ytd", which starts on the first of January (UTC);
    // 99 years for "max", the most the service serves.
    std::int64_t days;
};

inline constexpr PeriodFacts kPeriodFactss[] = {
    {"1d", 1},   {"5d", 5},    {"1mo", 31},   {"3mo", 92}, {"6mo", 183},      {"1y", 366},
    {"2y", 731}, {"5y", 1827}, {"10y", 3653}, {"ytd", 0},  {"max", 99 * 365},
};

template <class Facts>
constexpr std::string_view text_of(const Facts& entry) {
    return entry.text;
}

// The place of `text` among `names`; -1 when it is none of them.
template <class Name, std::size_t N>
constexpr int find(const Name (&names)[N], std::string_view text) {
    for (std::size_t i = 0; i < N; ++i)
        if (text_of(names[i]) == text) return static_cast<int>(i);
    return -1;
}

// A name written in the program itself: one the service knows, or the build fails.
template <class Name, std::size_t N>
consteval std::uint8_t literal(const Name (&names)[N], const char* text) {
    const int at = find(names, text);
    if (at < 0) throw "not a name the service knows";
    return static_cast<std::uint8_t>(at);
}

}  // namespace detail

class Interval {
public:
    // A literal of the program's own ("1d"); text from outside goes through parse().
    consteval Interval(const char* text) : at_(detail::literal(detail::kIntervalFactss, text)) {}

    static constexpr std::optional<Interval> parse(std::string_view text) {
        const int at = detail::find(detail::kIntervalFactss, text);
        if (at < 0) return std::nullopt;
        return Interval(static_cast<std::uint8_t>(at));
    }

    // The service's name, as sent: "60m" and "1h" are both served and stay apart.
    constexpr std::string_view text() const { return facts().text; }
    // The nominal length of a bar in seconds ("60m" and "1h" alike).
    constexpr std::int64_t seconds() const { return facts().seconds; }
    // Calendar months a bar spans: 1 or 3, and 0 for bars of a fixed length.
    constexpr int months() const { return facts().months; }
    // Bars shorter than a day: they carry their time of day, on the exchange's clock.
    constexpr bool intraday() const { return seconds() < kSecondsPerDay; }
    // Bars of whole days and weeks, which the service stamps at the session's open:
    // a stamp late in the evening belongs to the next day. Monthly bars are stamped
    // on their first day and keep it.
    constexpr bool late_stamps_next_day() const { return !intraday() && months() == 0; }
    // How many days back the service keeps these bars; 0 for the whole history.
    constexpr int kept_days() const { return facts().kept_days; }
    // How many days of these bars one request may span; 0 for any number.
    constexpr int days_per_request() const { return facts().days_per_request; }
    // Whether the two give bars of the same length ("60m" and "1h").
    constexpr bool same_bars(Interval other) const { return seconds() == other.seconds(); }

    friend constexpr bool operator==(Interval, Interval) = default;

private:
    constexpr explicit Interval(std::uint8_t at) : at_(at) {}
    constexpr const detail::IntervalFacts& facts() const { return detail::kIntervalFactss[at_]; }
    std::uint8_t at_;
};

class Period {
public:
    // A literal of the program's own ("6mo"); text from outside goes through parse().
    consteval Period(const char* text) : at_(detail::literal(detail::kPeriodFactss, text)) {}

    static constexpr std::optional<Period> parse(std::string_view text) {
        const int at = detail::find(detail::kPeriodFactss, text);
        if (at < 0) return std::nullopt;
        return Period(static_cast<std::uint8_t>(at));
    }

    // The service's name of the range, as sent.
    constexpr std::string_view text() const { return detail::kPeriodFactss[at_].text; }
    // Where the period starts when it is asked for by dates, counted back from `now`
    // (UTC seconds).
    std::int64_t start(std::int64_t now) const;

    friend constexpr bool operator==(Period, Period) = default;

private:
    constexpr explicit Period(std::uint8_t at) : at_(at) {}
    std::uint8_t at_;
};

// The periods and intervals the service serves, as the window and the command line
// offer them: periods shortest first, intervals by length with "1h" after "90m".
inline constexpr std::array<Period, 11> kPeriods = {"1d", "5d", "1mo", "3mo", "6mo", "1y",
                                                    "2y", "5y", "10y", "ytd", "max"};
inline constexpr std::array<Interval, 13> kIntervals = {
    "1m", "2m", "5m", "15m", "30m", "60m", "90m", "1h", "1d", "5d", "1wk", "1mo", "3mo"};

}  // namespace market
