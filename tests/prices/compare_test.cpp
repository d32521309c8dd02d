// SPDX-License-Identifier: GPL-3.0-or-later
// Comparisons: matched to the main series' bars, re-based to the first bar in view.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <ostream>

#include "bar_table.h"
#include "prices/compare.h"

namespace {

using chart_test::bars_at;

// Stands for a missing close, both in the tables given to the code and in the wanted results.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr const char* kNewYork = "America/New_York";

// NaN never equals itself, so a wanted NaN is checked with isnan; other values must agree within
// 1e-9. The size is asserted first so that the loop never reads past either vector.
void expect_values(const std::vector<double>& got, const std::vector<double>& want,
                   const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (std::isnan(want[i]))
            EXPECT_TRUE(std::isnan(got[i])) << what << " at " << i << ": " << got[i];
        else
            EXPECT_NEAR(got[i], want[i], 1e-9) << what << " at " << i;
    }
}

// ---- matching dates ----

struct AlignCase {
    const char* name;
    // Factories rather than tables, so that each run of a case builds its tables afresh.
    std::function<market::PriceTable()> main, other;
    // True matches bars by their dates on each exchange's clock; false matches them by their
    // instants.
    bool by_date;
    // One value per bar of the main series, NaN where the other has nothing to give.
    std::vector<double> want;
};
void PrintTo(const AlignCase& c, std::ostream* os) { *os << c.name; }

// A share's sessions from Thursday 2024-03-07 to Tuesday the 12th.
market::PriceTable share() {
    // No bars on Saturday the 9th or Sunday the 10th; closes 1 to 4.
    return bars_at(kNewYork, {"2024-03-07", "2024-03-08", "2024-03-11", "2024-03-12"},
                   {1, 2, 3, 4});
}

const AlignCase kAlignments[] = {
    {"a_share_beside_a_currency_that_trades_every_day",
     share,
     [] {
         // The weekend closes 90 and 100 have no share bar to land on, so only 70, 80, 110 and 120
         // remain.
         return bars_at(
             "UTC",
             {"2024-03-07", "2024-03-08", "2024-03-09", "2024-03-10", "2024-03-11", "2024-03-12"},
             {70, 80, 90, 100, 110, 120});
     },
     true,
     {70, 80, 110, 120}},
    {"a_currency_beside_a_share_keeps_friday_over_the_weekend",
     [] {
         // Here the currency is the main series: Saturday and Sunday have no share bar and take
         // Friday's close 2.
         return bars_at("UTC", {"2024-03-08", "2024-03-09", "2024-03-10", "2024-03-11"});
     },
     share,
     true,
     {2, 2, 2, 3}},
    // A daily bar of Chicago is stamped an hour after New York's of the same date: matched
    // by instants, Monday would get Friday's close.
    {"dates_read_on_each_exchanges_clock",
     share,
     [] {
         return bars_at("America/Chicago", {"2024-03-07", "2024-03-08", "2024-03-11", "2024-03-12"},
                        {5, 6, 7, 8});
     },
     true,
     {5, 6, 7, 8}},
    {"a_holiday_of_the_other_carries_its_last_close",
     share,
     [] {
         // London has no bar on the 8th, so that day takes the 7th's close, 5.
         return bars_at("Europe/London", {"2024-03-07", "2024-03-11", "2024-03-12"}, {5, 7, 8});
     },
     true,
     {5, 5, 7, 8}},
    {"a_missing_close_carries_the_last_present",
     share,
     [] {
         // NaN closes are skipped, so both middle days take the last present close, 5.
         return bars_at(kNewYork, {"2024-03-07", "2024-03-08", "2024-03-11", "2024-03-12"},
                        {5, kNaN, kNaN, 8});
     },
     true,
     {5, 5, 5, 8}},
    {"nothing_outside_the_others_span",
     share,
     [] {
         // The 7th comes before the other's first bar and the 12th after its last, so neither is
         // filled.
         return bars_at(kNewYork, {"2024-03-08", "2024-03-11"}, {6, 7});
     },
     true,
     {kNaN, 6, 7, kNaN}},
    {"no_common_dates",
     share,
     [] {
         return bars_at(kNewYork, {"2023-03-08", "2023-03-09"}, {6, 7});
     },
     true,
     {kNaN, kNaN, kNaN, kNaN}},
    {"an_other_without_closes",
     share,
     [] {
         // The table has a date but no close column at all.
         market::PriceTable t = bars_at(kNewYork, {"2024-03-08"});
         t.close.reset();
         return t;
     },
     true,
     {kNaN, kNaN, kNaN, kNaN}},
    {"an_empty_other", share, [] { return market::PriceTable{}; }, true, {kNaN, kNaN, kNaN, kNaN}},
    // Minute bars by their instants: Frankfurt's bars end at 11:30 in New York; a
    // minute between two of its bars has the earlier one's close, the afternoon beyond
    // its last bar nothing, nor the minute before its first.
    {"intraday_by_instants",
     [] {
         return bars_at(kNewYork, {"2024-03-07 09:30", "2024-03-07 11:29", "2024-03-07 11:30",
                                   "2024-03-07 15:59"});
     },
     [] {
         // On 7 March Berlin is six hours ahead of New York, so these bars fall at 09:31, 11:00
         // and 11:30 there. 09:30 is before the first of them; 11:29 takes the 11:00 close (11);
         // 11:30 takes 12; 15:59 is past the last.
         return bars_at("Europe/Berlin",
                        {"2024-03-07 15:31", "2024-03-07 17:00", "2024-03-07 17:30"}, {10, 11, 12});
     },
     false,
     {kNaN, 11, 12, kNaN}},
};

class AlignCloses : public ::testing::TestWithParam<AlignCase> {};

TEST_P(AlignCloses, TheOthersCloseAtOrBeforeEachBar) {
    const AlignCase& c = GetParam();
    // Seven stale entries: the result must replace them with exactly one value per main bar.
    std::vector<double> aligned = {1, 2, 3, 4, 5, 6, 7};  // whatever was there before
    const std::size_t found = prices::align_closes(c.main(), c.other(), c.by_date, aligned);
    expect_values(aligned, c.want, c.name);
    // The returned count is the number of main bars that received a value.
    EXPECT_EQ(found, std::size_t(std::count_if(c.want.begin(), c.want.end(),
                                               [](double v) { return !std::isnan(v); })));
}

INSTANTIATE_TEST_SUITE_P(Cases, AlignCloses, ::testing::ValuesIn(kAlignments),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- re-basing ----

struct RebaseCase {
    const char* name;
    std::vector<double> values;
    prices::BarRange view;
    std::vector<double> want;
    double change;
};
void PrintTo(const RebaseCase& c, std::ostream* os) { *os << c.name; }

// The percent is (value / base − 1) × 100, with the base at the first bar in view that has a
// positive value. In the first case the base is 110, so 100 gives −100/11 and 121 gives 10. Bars
// outside the view are re-based too. Ranges are half-open: {0, 3} covers bars 0 to 2, so the
// change is 100, taken at bar 1.
const RebaseCase kRebases[] = {
    {"from_the_first_bar_in_view", {100, 110, 121, 99}, {1, 4}, {-100.0 / 11, 0, 10, -10}, -10},
    {"the_whole_series", {100, 110, 121, 99}, {0, 4}, {0, 10, 21, -1}, -1},
    {"a_first_bar_without_a_value_gives_way",
     {kNaN, kNaN, 50, 100},
     {0, 4},
     {kNaN, kNaN, 0, 100},
     100},
    {"a_base_at_or_below_zero_gives_way", {0, -5, 20, 30}, {0, 4}, {-100, -125, 0, 50}, 50},
    {"the_change_is_at_the_last_bar_with_a_value",
     {10, 20, kNaN, 5},
     {0, 3},
     {0, 100, kNaN, -50},
     100},
    {"no_value_in_view", {10, kNaN, 20}, {1, 2}, {kNaN, kNaN, kNaN}, kNaN},
    {"an_empty_view", {10, 20}, {1, 1}, {kNaN, kNaN}, kNaN},
};

class Rebase : public ::testing::TestWithParam<RebaseCase> {};

TEST_P(Rebase, PercentFromTheFirstBarInView) {
    const RebaseCase& c = GetParam();
    // A stale entry that must be replaced by one value per input.
    std::vector<double> percent = {7};
    // The percent at the last bar in view that has a value.
    const double change = prices::rebase(c.values, c.view, percent);
    expect_values(percent, c.want, c.name);
    if (std::isnan(c.change))
        EXPECT_TRUE(std::isnan(change)) << change;
    else
        EXPECT_NEAR(change, c.change, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Cases, Rebase, ::testing::ValuesIn(kRebases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Compare, NoCommonDatesNamesBothSymbols) {
    // The compared symbol is named first, then the main series.
    EXPECT_EQ(prices::no_common_dates_text(QStringLiteral("BTC-USD"), QStringLiteral("AAPL")),
              QStringLiteral("BTC-USD: no common dates with AAPL"));
}

}  // namespace
