// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "market/history_span.h"
#include "market/interval.h"

using market::Interval;
using market::Period;

// Every interval the service serves, with what the rest of the program reads from it.
TEST(Interval, EachNameMeansOneLength) {
    // Rows are in the same order as kIntervals, because each row is compared with the entry at its
    // index.
    const struct {
        Interval interval;
        std::int64_t seconds;
        bool intraday, late_stamps_next_day;
        int months;
    } cases[] = {
        {"1m", 60, true, false, 0},        {"2m", 120, true, false, 0},
        {"5m", 300, true, false, 0},       {"15m", 900, true, false, 0},
        {"30m", 1800, true, false, 0},     {"60m", 3600, true, false, 0},
        {"90m", 5400, true, false, 0},     {"1h", 3600, true, false, 0},
        {"1d", 86400, false, true, 0},     {"5d", 432000, false, true, 0},
        {"1wk", 604800, false, true, 0},   {"1mo", 2629746, false, false, 1},
        {"3mo", 7889238, false, false, 3},
    };
    // Fails if an interval is added to or removed from kIntervals without a matching row here.
    ASSERT_EQ(std::size(cases), market::kIntervals.size());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(std::string(c.interval.text()));
        EXPECT_EQ(market::kIntervals[i], c.interval);
        EXPECT_EQ(Interval::parse(c.interval.text()), c.interval);
        EXPECT_EQ(c.interval.seconds(), c.seconds);
        EXPECT_EQ(c.interval.intraday(), c.intraday);
        EXPECT_EQ(c.interval.late_stamps_next_day(), c.late_stamps_next_day);
        // Only 1mo and 3mo count in months; their lengths are 2629746 s and exactly three times
        // that, 7889238 s.
        EXPECT_EQ(c.interval.months(), c.months);
    }
}

// "60m" and "1h" are sent as written, yet give the same bars.
TEST(Interval, SixtyMinutesAndAnHourAreTheSameBarsUnderTwoNames) {
    // The two are different values because their texts differ, yet same_bars treats them as one.
    // Checked against "1h", every other interval gives false.
    EXPECT_NE(Interval("60m"), Interval("1h"));
    EXPECT_EQ(Interval("60m").text(), "60m");
    EXPECT_TRUE(Interval("60m").same_bars("1h"));
    for (const Interval other : market::kIntervals)
        EXPECT_EQ(other.same_bars("1h"), other == Interval("60m") || other == Interval("1h"))
            << other.text();
}

// Parsing accepts only exact names: wrong case, surrounding spaces, a trailing newline, empty text
// and unknown names all fail. Every listed period parses back to itself.
TEST(Interval, OnlyTheServicesOwnNamesParse) {
    for (const char* text : {"", "1D", "4h", "60", "1m ", " 1m", "1mo\n", "1min", "week"})
        EXPECT_FALSE(Interval::parse(text)) << text;
    for (const char* text : {"", "6MO", "7mo", "ytd ", "all"})
        EXPECT_FALSE(Period::parse(text)) << text;
    for (const Period period : market::kPeriods) EXPECT_EQ(Period::parse(period.text()), period);
}

// The start of a period asked for by dates, from Friday 2024-03-15 12:00 UTC.
TEST(Period, StartsAsFarBackAsItReaches) {
    constexpr std::int64_t now = 1710504000;
    constexpr std::int64_t day = 86400;
    // Periods count whole days back from now: 1mo is 31 days, 3mo 92, 1y 366 and 10y 3653. ytd
    // goes to the start of the year in UTC, and max's 3122064000 s is 99 × 365 days.
    const struct {
        Period period;
        std::int64_t start;
    } cases[] = {
        {"1d", now - day},         {"5d", now - 5 * day},    {"1mo", now - 31 * day},
        {"3mo", now - 92 * day},   {"6mo", now - 183 * day}, {"1y", now - 366 * day},
        {"2y", now - 731 * day},   {"5y", now - 1827 * day}, {"10y", now - 3653 * day},
        {"ytd", 1704067200},  // 2024-01-01 00:00 UTC
        {"max", now - 3122064000},
    };
    for (const auto& c : cases) EXPECT_EQ(c.period.start(now), c.start) << c.period.text();
}

// How far back each family of intervals reaches, from Friday 2024-03-15 12:00 UTC: a
// period beyond what the service keeps starts where it keeps, an hour inside its limit.
TEST(Reach, APeriodBeyondWhatTheServiceKeepsIsCutToIt) {
    // Each intraday family has a limit: 1m keeps 30 days, 5m to 90m keep 60, and 60m and 1h keep
    // 730. A period past the limit starts at now − limit + 1 hour and is marked clamped. One
    // inside it, such as 1mo of 2m at 31 days, starts where the period says. Daily and weekly bars
    // reach as far as the period, with max of 1d going back 99 × 365 days.
    constexpr std::int64_t now = 1710504000;
    constexpr std::int64_t day = 86400, hour = 3600;
    const struct {
        Period period;
        Interval interval;
        std::int64_t start;
        bool clamped;
    } cases[] = {
        {"5d", "1m", now - 5 * day, false},          {"1mo", "1m", now - 30 * day + hour, true},
        {"max", "1m", now - 30 * day + hour, true},  {"ytd", "1m", now - 30 * day + hour, true},
        {"1mo", "2m", now - 31 * day, false},        {"3mo", "5m", now - 60 * day + hour, true},
        {"6mo", "15m", now - 60 * day + hour, true}, {"1y", "30m", now - 60 * day + hour, true},
        {"3mo", "90m", now - 60 * day + hour, true}, {"1y", "60m", now - 366 * day, false},
        {"2y", "60m", now - 730 * day + hour, true}, {"5y", "1h", now - 730 * day + hour, true},
        {"max", "1d", now - 99 * 365 * day, false},  {"10y", "1wk", now - 3653 * day, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.period.text()) + " of " + std::string(c.interval.text()));
        const market::Reach r = market::reach(c.period, c.interval, now);
        EXPECT_EQ(r.start, c.start);
        EXPECT_EQ(r.clamped, c.clamped);
    }
}

// Only intraday intervals have a limit to name; others, such as 1d and 3mo, give an empty text.
TEST(Reach, EachIntradayFamilySaysHowFarItReaches) {
    const struct {
        Interval interval;
        const char* text;
    } cases[] = {
        {"1m", "1m bars reach back 30 days"},
        {"2m", "2m bars reach back 60 days"},
        {"90m", "90m bars reach back 60 days"},
        {"60m", "60m bars reach back 730 days"},
        {"1h", "1h bars reach back 730 days"},
        {"1d", ""},
        {"3mo", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(market::reach_text(c.interval), c.text);
}

// Minute bars go out in windows of seven days, oldest first, each starting where the one
// before ended; other bars in one request whatever the span.
TEST(Reach, ASpanLongerThanOneRequestGoesOutInWindows) {
    using market::Span;
    // A 1m span longer than seven days is split, while the 2m and 1d spans stay whole. Windows are
    // cut in whole weeks from the oldest end, so the short remainder is the newest: thirty days
    // become four weeks and then two days, and a week and a second becomes a full week plus a
    // one-second window.
    constexpr std::int64_t day = 86400, end = 1710504000;
    const struct {
        const char* name;
        Span span;
        Interval interval;
        std::vector<Span> windows;
    } cases[] = {
        {"five days", {end - 5 * day, end}, "1m", {{end - 5 * day, end}}},
        {"exactly a week", {end - 7 * day, end}, "1m", {{end - 7 * day, end}}},
        {"a week and a second",
         {end - 7 * day - 1, end},
         "1m",
         {{end - 7 * day - 1, end - 1}, {end - 1, end}}},
        {"thirty days",
         {end - 30 * day, end},
         "1m",
         {{end - 30 * day, end - 23 * day},
          {end - 23 * day, end - 16 * day},
          {end - 16 * day, end - 9 * day},
          {end - 9 * day, end - 2 * day},
          {end - 2 * day, end}}},
        {"sixty days of 2m", {end - 60 * day, end}, "2m", {{end - 60 * day, end}}},
        {"years of days", {end - 3653 * day, end}, "1d", {{end - 3653 * day, end}}},
    };
    // Compared as a whole vector, so the order of the windows counts as well as their bounds.
    for (const auto& c : cases)
        EXPECT_EQ(market::request_windows(c.span, c.interval), c.windows) << c.name;
}
