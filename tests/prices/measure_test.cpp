// SPDX-License-Identifier: GPL-3.0-or-later
// The measure of a move between two bars, written and spoken.

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <ostream>

#include "bar_table.h"
#include "prices/measure.h"

namespace {

using chart_test::bars_at;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr const char* kNewYork = "America/New_York";

// Twenty-two sessions from 2024-09-03 (after Labor Day) to 2024-10-02: closes 220.36
// at the first and 232.70 at the last.
market::PriceTable september() {
    // Weekdays only, from the start date, until there are 22 of them.
    std::vector<std::string> days;
    for (QDate d(2024, 9, 3); days.size() < 22; d = d.addDays(1))
        if (d.dayOfWeek() <= 5) days.push_back(d.toString(Qt::ISODate).toStdString());
    // The closes are 225 everywhere except where a case needs a particular value: 1234.5 for
    // grouping, 0 and -5 for a base with no percentage, NaN for a missing end, and 225.004 for a
    // change of 0.004 that rounds to 0.00.
    std::vector<double> closes(days.size(), 225);
    closes.front() = 220.36;
    closes.back() = 232.70;
    closes[1] = 1234.5;
    closes[2] = 0;
    closes[3] = kNaN;
    closes[5] = 225.004;
    closes[7] = -5;
    return bars_at(kNewYork, days, closes);
}

// Minute bars of one session and the next morning.
market::PriceTable minutes() {
    market::PriceTable t =
        chart_test::sessions(kNewYork, {"2024-03-08", "2024-03-11"}, "09:30", "16:00", 1);
    t.close = std::vector<double>(t.size(), 100);
    (*t.close)[45] = 99.5;
    return t;
}

// Daily bars of a market open every day, over the night the clocks went forward.
market::PriceTable every_day() {
    return bars_at(kNewYork, {"2024-03-09", "2024-03-10", "2024-03-11"}, {10, 11, 12});
}

// from may lie after to; with_time writes the span in minutes or hours instead of days.
struct MeasureCase {
    const char* name;
    std::function<market::PriceTable()> series;
    std::size_t from, to;
    bool with_time;
    const char* text;
    const char* spoken;
};
void PrintTo(const MeasureCase& c, std::ostream* os) { *os << c.name; }

// The percentage is taken over the close at from. Example: 232.70 - 220.36 = 12.34, and 12.34 /
// 220.36 is 5.6 %; read backwards, 12.34 / 232.70 is 5.3 %. The 29 days are calendar days from 3
// September to 2 October.
const MeasureCase kMeasures[] = {
    {"a_rise_over_a_month", september, 0, 21, false, "+12.34 (+5.6 %) · 21 bars · 29 days",
     "up 12.34, 5.6 percent, over 21 bars, 29 days"},
    {"from_the_later_bar_back", september, 21, 0, false, "-12.34 (-5.3 %) · 21 bars · 29 days",
     "down 12.34, 5.3 percent, over 21 bars, 29 days"},
    {"thousands_grouped", september, 0, 1, false, "+1,014.14 (+460.2 %) · 1 bar · 1 day",
     "up 1,014.14, 460.2 percent, over 1 bar, 1 day"},
    {"from_zero_no_percentage", september, 2, 4, false, "+225.00 · 2 bars · 4 days",
     "up 225.00 over 2 bars, 4 days"},
    {"from_below_zero_no_percentage", september, 7, 8, false, "+230.00 · 1 bar · 1 day",
     "up 230.00 over 1 bar, 1 day"},
    {"a_change_too_small_to_show", september, 4, 5, false, "0.00 (0.0 %) · 1 bar · 1 day",
     "unchanged over 1 bar, 1 day"},
    {"over_a_weekend", september, 8, 9, false, "0.00 (0.0 %) · 1 bar · 3 days",
     "unchanged over 1 bar, 3 days"},
    {"the_same_bar", september, 6, 6, false, "0.00 (0.0 %) · 0 bars · 0 days",
     "unchanged over 0 bars, 0 days"},
    {"minutes_within_a_session", minutes, 0, 45, true, "-0.50 (-0.5 %) · 45 bars · 45 min",
     "down 0.50, 0.5 percent, over 45 bars, 45 min"},
    {"hours_and_minutes", minutes, 45, 389, true, "+0.50 (+0.5 %) · 344 bars · 5 h 44 min",
     "up 0.50, 0.5 percent, over 344 bars, 5 h 44 min"},
    {"whole_hours", minutes, 30, 90, true, "0.00 (0.0 %) · 60 bars · 1 h",
     "unchanged over 60 bars, 1 h"},
    {"across_nights_in_days", minutes, 45, 400, true, "+0.50 (+0.5 %) · 355 bars · 3 days",
     "up 0.50, 0.5 percent, over 355 bars, 3 days"},
    // 23 hours from one midnight to the next: still a day.
    {"a_short_day_is_a_day", every_day, 1, 2, false, "+1.00 (+9.1 %) · 1 bar · 1 day",
     "up 1.00, 9.1 percent, over 1 bar, 1 day"},
};

class MeasureMove : public ::testing::TestWithParam<MeasureCase> {};

TEST_P(MeasureMove, WrittenAndSpoken) {
    const MeasureCase& c = GetParam();
    const auto m = prices::measure(c.series(), c.from, c.to);
    // measure returns nothing when it cannot measure, so the result is checked before it is
    // dereferenced.
    ASSERT_TRUE(m);
    EXPECT_EQ(prices::measure_text(*m, c.with_time), QString::fromUtf8(c.text));
    EXPECT_EQ(prices::spoken_measure(*m, c.with_time), QString::fromUtf8(c.spoken));
}

INSTANTIATE_TEST_SUITE_P(Cases, MeasureMove, ::testing::ValuesIn(kMeasures),
                         [](const auto& info) { return std::string(info.param.name); });

// Each case fails to measure: bar 3 has a NaN close, whichever way it is read; index 22 is past
// the 22 bars; and the last table has no close column.
TEST(MeasureMove, NoneWithoutACloseAtEitherEnd) {
    const market::PriceTable t = september();
    EXPECT_FALSE(prices::measure(t, 3, 10));
    EXPECT_FALSE(prices::measure(t, 10, 3));
    EXPECT_FALSE(prices::measure(t, 0, 22));
    market::PriceTable no_closes = t;
    no_closes.close.reset();
    EXPECT_FALSE(prices::measure(no_closes, 0, 1));
}

TEST(SignedPercent, OneDecimalAndASignOnlyWhereItShows) {
    const std::pair<double, const char*> cases[] = {
        {5.6, "+5.6 %"}, {-0.2, "-0.2 %"},       {0, "0.0 %"}, {-0.04, "0.0 %"},
        {0.04, "0.0 %"}, {1234.56, "+1234.6 %"}, {kNaN, ""},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(prices::signed_percent(value), QString::fromUtf8(text)) << value;
}

}  // namespace
