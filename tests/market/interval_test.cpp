// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "market/interval.h"

using market::Interval;
using market::Period;

// Every interval the service serves, with what the rest of the program reads from it.
TEST(Interval, EachNameMeansOneLength) {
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
    ASSERT_EQ(std::size(cases), market::kIntervals.size());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(std::string(c.interval.text()));
        EXPECT_EQ(market::kIntervals[i], c.interval);
        EXPECT_EQ(Interval::parse(c.interval.text()), c.interval);
        EXPECT_EQ(c.interval.seconds(), c.seconds);
        EXPECT_EQ(c.interval.intraday(), c.intraday);
        EXPECT_EQ(c.interval.late_stamps_next_day(), c.late_stamps_next_day);
        EXPECT_EQ(c.interval.months(), c.months);
    }
}

// "60m" and "1h" are sent as written, yet give the same bars.
TEST(Interval, SixtyMinutesAndAnHourAreTheSameBarsUnderTwoNames) {
    EXPECT_NE(Interval("60m"), Interval("1h"));
    EXPECT_EQ(Interval("60m").text(), "60m");
    EXPECT_TRUE(Interval("60m").same_bars("1h"));
    for (const Interval other : market::kIntervals)
        EXPECT_EQ(other.same_bars("1h"), other == Interval("60m") || other == Interval("1h"))
            << other.text();
}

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
