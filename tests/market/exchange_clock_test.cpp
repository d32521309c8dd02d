// SPDX-License-Identifier: GPL-3.0-or-later
// The exchange's wall clock: zone lookup with its UTC fallback, local dates and
// times, and where a local day begins across clock changes.

#include <gtest/gtest.h>

#include "market/exchange_clock.h"

namespace {

TEST(ExchangeClock, NamesTheZoneInUseAndFallsBackToUtc) {
    EXPECT_EQ(market::ExchangeClock("Europe/London").zone_name(), "Europe/London");
    EXPECT_EQ(market::ExchangeClock("").zone_name(), "");
    EXPECT_EQ(market::ExchangeClock("Not/A_Zone").zone_name(), "");
    EXPECT_EQ(market::ExchangeClock("Not/A_Zone").zone(), nullptr);
    EXPECT_EQ(market::ExchangeClock("Not/A_Zone").local_seconds(1709251200), 1709251200);
}

struct ClockCase {
    const char* name;
    const char* zone;
    std::int64_t utc;
    market::LocalTime local;
    std::int64_t day_start;
};
void PrintTo(const ClockCase& c, std::ostream* os) { *os << c.name; }

const ClockCase kClocks[] = {
    {"new_york_winter",
     "America/New_York",
     1709321400,
     {2024, 3, 1, 14, 30, 0, -18000},
     1709269200},
    {"new_york_summer_midnight",
     "America/New_York",
     1719806400,
     {2024, 7, 1, 0, 0, 0, -14400},
     1719806400},
    {"kolkata_half_hour", "Asia/Kolkata", 1709251200, {2024, 3, 1, 5, 30, 0, 19800}, 1709231400},
    {"utc_fallback", "", 1709305199, {2024, 3, 1, 14, 59, 59, 0}, 1709251200},
    {"before_1970", "", -1, {1969, 12, 31, 23, 59, 59, 0}, -86400},
    // Sao Paulo skipped midnight on 2018-11-04 (00:00 became 01:00): the day began at 01:00.
    {"midnight_skipped",
     "America/Sao_Paulo",
     1541304000,
     {2018, 11, 4, 2, 0, 0, -7200},
     1541300400},
};

class ExchangeClockTimes : public ::testing::TestWithParam<ClockCase> {};

TEST_P(ExchangeClockTimes, LocalTimeAndStartOfDay) {
    const ClockCase& c = GetParam();
    const market::ExchangeClock clock(c.zone);
    const market::LocalTime t = clock.local_time(c.utc);
    EXPECT_EQ(t.year, c.local.year);
    EXPECT_EQ(t.month, c.local.month);
    EXPECT_EQ(t.day, c.local.day);
    EXPECT_EQ(t.hour, c.local.hour);
    EXPECT_EQ(t.minute, c.local.minute);
    EXPECT_EQ(t.second, c.local.second);
    EXPECT_EQ(t.utc_offset, c.local.utc_offset);
    EXPECT_EQ(clock.day_start(c.utc), c.day_start);
    EXPECT_EQ(clock.seconds_into_day(c.utc), t.hour * 3600 + t.minute * 60 + t.second);
    EXPECT_EQ(clock.utc_seconds(clock.local_seconds(c.utc)), c.utc);
}
INSTANTIATE_TEST_SUITE_P(Cases, ExchangeClockTimes, ::testing::ValuesIn(kClocks),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ExchangeClock, WallTimesTheClockSkipsOrShowsTwice) {
    const market::ExchangeClock new_york("America/New_York");
    // 2024-03-10 02:30 never happened: the clock went from 02:00 to 03:00 (07:00 UTC).
    EXPECT_EQ(new_york.utc_seconds(1710037800), 1710054000);
    // 2024-11-03 01:30 happened twice; the first was in summer time (05:30 UTC).
    EXPECT_EQ(new_york.utc_seconds(1730597400), 1730611800);
}

}  // namespace
