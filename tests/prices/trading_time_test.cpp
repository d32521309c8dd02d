// SPDX-License-Identifier: GPL-3.0-or-later
// Trading time: the axis without the time in which nothing traded, both ways between
// instants and coordinates, its ticks on the exchange's calendar and its breaks.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>

#include "bar_table.h"
#include "prices/trading_time.h"

namespace {

using chart_test::bars_at;
using chart_test::instant;
using chart_test::sessions;
using prices::TickUnit;

constexpr const char* kNewYork = "America/New_York";

// Daily bars in January 2024: Martin Luther King Day (Monday the 15th) had no session.
market::PriceTable january() {
    return bars_at(kNewYork, {"2024-01-11", "2024-01-12", "2024-01-16", "2024-01-17", "2024-01-18",
                              "2024-01-19", "2024-01-22"});
}

// Half-hour bars of the Friday before and the Monday after the clocks went forward
// (2024-03-10): both sessions from 09:30 on the exchange's clock.
market::PriceTable clock_change() {
    return sessions(kNewYork, {"2024-03-08", "2024-03-11"}, "09:30", "16:00", 30);
}

// Hourly bars around Thanksgiving: Wednesday whole, Friday a half day (to 13:00),
// Monday, the first of December, whole.
market::PriceTable half_day() {
    market::PriceTable t = sessions(kNewYork, {"2024-11-27"}, "09:30", "16:00", 60);
    for (const market::PriceTable& more :
         {sessions(kNewYork, {"2024-11-29"}, "09:30", "13:00", 60),
          sessions(kNewYork, {"2024-12-02"}, "09:30", "16:00", 60)})
        t.date.insert(t.date.end(), more.date.begin(), more.date.end());
    t.close = std::vector<double>(t.date.size(), 100.0);
    return t;
}

// ---- instants and coordinates ----

struct MappingCase {
    const char* name;
    std::function<market::PriceTable()> series;
    double instant;
    double coordinate;
};
void PrintTo(const MappingCase& c, std::ostream* os) { *os << c.name; }

const MappingCase kMappings[] = {
    {"a_bar_stands_at_its_index", january, double(instant(kNewYork, "2024-01-16")), 2},
    {"the_weekend_and_holiday_take_one_step", january,
     // Four calendar days from Friday to Tuesday, one bar's width: a day is a quarter of it.
     double(instant(kNewYork, "2024-01-13")), 1.25},
    {"before_the_first_bar_a_day_per_unit", january, double(instant(kNewYork, "2024-01-09")), -2},
    {"after_the_last_bar_a_day_per_unit", january, double(instant(kNewYork, "2024-01-23 12:00")),
     7.5},
    {"a_session_bar_after_the_clock_change", clock_change,
     double(instant(kNewYork, "2024-03-11 10:00")), 14},
    {"the_night_between_sessions_is_one_step", clock_change,
     // Friday 15:30 to Monday 09:30 (65 hours, one of them skipped): Saturday 10:30 is 19/65 of the
     // way.
     double(instant(kNewYork, "2024-03-09 10:30")), 12 + 19.0 / 65},
    {"the_half_day_has_its_own_bars", half_day, double(instant(kNewYork, "2024-11-29 12:30")), 10},
    {"the_session_after_the_half_day", half_day, double(instant(kNewYork, "2024-12-02 09:30")), 11},
};

class TradingMapping : public ::testing::TestWithParam<MappingCase> {};

TEST_P(TradingMapping, InstantAndCoordinateConvertBothWays) {
    const MappingCase& c = GetParam();
    const prices::TradingAxis axis = prices::trading_axis(c.series());
    EXPECT_NEAR(prices::to_trading(axis, c.instant), c.coordinate, 1e-9);
    EXPECT_NEAR(prices::to_calendar(axis, c.coordinate), c.instant, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Cases, TradingMapping, ::testing::ValuesIn(kMappings),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TradingMapping, EveryBarAtItsIndexAndViewsKeepTheirBars) {
    const market::PriceTable series =
        sessions(kNewYork, {"2024-03-04", "2024-03-05", "2024-03-06", "2024-03-07", "2024-03-08"},
                 "09:30", "16:00", 1);
    const prices::TradingAxis axis = prices::trading_axis(series);
    ASSERT_EQ(axis.times.size(), 5u * 390);
    EXPECT_EQ(axis.spacing, 60);
    for (std::size_t i = 0; i < axis.times.size(); ++i) {
        ASSERT_EQ(prices::to_trading(axis, axis.times[i]), double(i));
        ASSERT_EQ(prices::to_calendar(axis, double(i)), axis.times[i]);
    }
    // A view converted holds the same bars on either axis, so that switching keeps
    // what the user sees (the calendar view's edges fall in nights here).
    std::vector<double> index(axis.times.size());
    for (std::size_t i = 0; i < index.size(); ++i) index[i] = double(i);
    const prices::AxisSpan calendar{double(instant(kNewYork, "2024-03-05 20:00")),
                                    double(instant(kNewYork, "2024-03-07 12:00"))};
    const prices::AxisSpan trading{prices::to_trading(axis, calendar.lower),
                                   prices::to_trading(axis, calendar.upper)};
    EXPECT_EQ(prices::bars_in(index, trading), prices::bars_in(axis.times, calendar));
    EXPECT_EQ(prices::bars_in(index, trading).size(), 390u + 150 + 1);
}

TEST(TradingMapping, NoBarsOneDayPerUnit) {
    const prices::TradingAxis axis = prices::trading_axis(market::PriceTable{});
    EXPECT_EQ(prices::to_trading(axis, 2 * 86400.0), 2);
    EXPECT_EQ(prices::to_calendar(axis, -3), -3 * 86400.0);
}

TEST(TradingAxis, BreaksWhereAWeekOrMoreHasNoBars) {
    // Daily bars: eight days closed and months without bars break; a long weekend does not.
    const auto daily = prices::trading_axis(
        bars_at(kNewYork, {"2001-09-04", "2001-09-05", "2001-09-06", "2001-09-07", "2001-09-10",
                           "2001-09-19", "2001-09-20", "2001-09-21", "2001-12-17", "2001-12-18",
                           "2001-12-19", "2001-12-20", "2001-12-21", "2001-12-26"}));
    EXPECT_EQ(daily.spacing, 86400);
    EXPECT_EQ(daily.breaks, (std::vector<double>{4.5, 7.5}));
    // Weekly bars are a week apart by nature; only a missing week breaks.
    const auto weekly = prices::trading_axis(
        bars_at("UTC", {"2024-01-01", "2024-01-08", "2024-01-15", "2024-01-29", "2024-02-05"}));
    EXPECT_EQ(weekly.spacing, 7 * 86400);
    EXPECT_EQ(weekly.breaks, (std::vector<double>{2.5}));
    // Minute bars over a weekend and a night: no break.
    EXPECT_TRUE(prices::trading_axis(clock_change()).breaks.empty());
}

TEST(TradingAxis, TheWholeSeriesHasAirOfAtLeastABar) {
    EXPECT_EQ(prices::trading_span(1), (prices::AxisSpan{-1, 1}));
    EXPECT_EQ(prices::trading_span(11), (prices::AxisSpan{-1, 11}));
    EXPECT_EQ(prices::trading_span(101), (prices::AxisSpan{-2, 102}));
}

// ---- ticks ----

struct TickCase {
    const char* name;
    std::function<market::PriceTable()> series;
    prices::AxisSpan view;
    bool with_time;
    int most;
    TickUnit unit;
    std::vector<double> at;
    std::vector<const char*> labels;
};
void PrintTo(const TickCase& c, std::ostream* os) { *os << c.name; }

market::PriceTable two_years() {
    std::vector<std::string> days;
    for (QDate d(2023, 1, 2); d <= QDate(2024, 12, 31); d = d.addDays(1))
        if (d.dayOfWeek() <= 5) days.push_back(d.toString(Qt::ISODate).toStdString());
    return bars_at(kNewYork, days);
}

// Four weeks of daily bars from Monday 2024-01-01, weekends included.
market::PriceTable every_day_of_january() {
    std::vector<std::string> days;
    for (QDate d(2024, 1, 1); d <= QDate(2024, 1, 28); d = d.addDays(1))
        days.push_back(d.toString(Qt::ISODate).toStdString());
    return bars_at("UTC", days);
}

const TickCase kTicks[] = {
    {"days_each_bar",
     january,
     {-0.5, 6.5},
     false,
     10,
     TickUnit::Day,
     {1, 2, 3, 4, 5, 6},
     {"2024-01-12", "2024-01-16", "2024-01-17", "2024-01-18", "2024-01-19", "2024-01-22"}},
    {"the_week_of_a_holiday_starts_on_tuesday",
     january,
     {-0.5, 6.5},
     false,
     3,
     TickUnit::Week,
     {2, 6},
     {"2024-01-16", "2024-01-22"}},
    {"weeks_start_on_mondays_in_a_market_open_every_day",
     every_day_of_january,
     {-0.5, 27.5},
     false,
     4,
     TickUnit::Week,
     {7, 14, 21},
     {"2024-01-08", "2024-01-15", "2024-01-22"}},
    {"session_starts_after_the_clock_change",
     clock_change,
     {-0.5, 25.5},
     true,
     3,
     TickUnit::Day,
     {13},
     {"2024-03-11"}},
    // Every hour, or every two, would put the Monday session start one bar before 10:00.
    {"hours_from_the_session_start",
     clock_change,
     {-0.5, 25.5},
     true,
     20,
     TickUnit::Hour,
     {5, 11, 13, 18, 24},
     {"2024-03-08\n12:00", "2024-03-08\n15:00", "2024-03-11\n09:30", "2024-03-11\n12:00",
      "2024-03-11\n15:00"}},
    // Every three hours would put it two bars after 15:00, too near in less room.
    {"too_near_a_session_start_takes_a_coarser_unit",
     clock_change,
     {-0.5, 25.5},
     true,
     8,
     TickUnit::Hour,
     {5, 13, 18},
     {"2024-03-08\n12:00", "2024-03-11\n09:30", "2024-03-11\n12:00"}},
    {"the_session_after_a_half_day",
     half_day,
     {-0.5, 17.5},
     true,
     5,
     TickUnit::Day,
     {7, 11},
     {"2024-11-29", "2024-12-02"}},
    {"a_view_inside_the_series",
     half_day,
     {7.5, 12.2},
     true,
     5,
     TickUnit::Minute,
     {8, 9, 10, 11, 12},
     {"2024-11-29\n10:30", "2024-11-29\n11:30", "2024-11-29\n12:30", "2024-12-02\n09:30",
      "2024-12-02\n10:30"}},
    {"two_years_by_quarters",
     two_years,
     {-10, 530},
     false,
     9,
     TickUnit::Quarter,
     {},
     {"2023 Q2", "2023 Q3", "2023 Q4", "2024 Q1", "2024 Q2", "2024 Q3", "2024 Q4"}},
    {"two_years_in_little_room_by_years",
     two_years,
     {-10, 530},
     false,
     2,
     TickUnit::Year,
     {},
     {"2024"}},
};

class TradingTicks : public ::testing::TestWithParam<TickCase> {};

TEST_P(TradingTicks, StandAtTheBarsThatStartAPeriod) {
    const TickCase& c = GetParam();
    const prices::TradingAxis axis = prices::trading_axis(c.series());
    const prices::CalendarTicks ticks = prices::trading_ticks(axis, c.view, c.with_time, c.most);
    EXPECT_EQ(ticks.unit, c.unit);
    QStringList want;
    for (const char* label : c.labels) want << QString::fromUtf8(label);
    EXPECT_EQ(ticks.labels, want);
    if (!c.at.empty()) {
        EXPECT_EQ(ticks.at, c.at);
    }
    ASSERT_EQ(ticks.at.size(), std::size_t(ticks.labels.size()));
    EXPECT_LE(int(ticks.at.size()), c.most);
    for (std::size_t i = 0; i < ticks.at.size(); ++i) {
        EXPECT_GE(ticks.at[i], c.view.lower);
        EXPECT_LE(ticks.at[i], c.view.upper);
        EXPECT_EQ(ticks.at[i], std::floor(ticks.at[i]));  // at a bar
        if (i > 0) {
            EXPECT_GE(ticks.at[i] - ticks.at[i - 1], (c.view.upper - c.view.lower) / c.most);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Views, TradingTicks, ::testing::ValuesIn(kTicks),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TradingTicks, NoBarsOrNoViewNoTicks) {
    const prices::TradingAxis axis = prices::trading_axis(january());
    EXPECT_TRUE(prices::trading_ticks(prices::trading_axis(market::PriceTable{}), {0, 5}, false, 5)
                    .at.empty());
    EXPECT_TRUE(prices::trading_ticks(axis, {3, 3}, false, 5).at.empty());
    EXPECT_TRUE(prices::trading_ticks(axis, {std::numeric_limits<double>::quiet_NaN(), 3}, false, 5)
                    .at.empty());
    EXPECT_TRUE(prices::trading_ticks(axis, {20, 30}, false, 5).at.empty());  // beyond the bars
}

TEST(TickLabel, EachUnitAsTheCalendarAxisWritesIt) {
    const market::ExchangeClock clock(kNewYork);
    const std::int64_t at = instant(kNewYork, "2024-04-15 10:30");
    const std::pair<TickUnit, const char*> cases[] = {
        {TickUnit::Year, "2024"},
        {TickUnit::Quarter, "2024 Q2"},
        {TickUnit::Month, "2024-04"},
        {TickUnit::Week, "2024-04-15"},
        {TickUnit::Day, "2024-04-15"},
        {TickUnit::Hour, "2024-04-15\n10:30"},
        {TickUnit::Minute, "2024-04-15\n10:30"},
    };
    for (const auto& [unit, label] : cases)
        EXPECT_EQ(prices::tick_label(at, clock, unit), QString::fromUtf8(label));
}

}  // namespace
