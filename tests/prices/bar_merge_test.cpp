// SPDX-License-Identifier: GPL-3.0-or-later
// Bars merged into pixel columns for candles, OHLC bars and volume.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <ostream>

#include "prices/bar_merge.h"

namespace {

using prices::MergedBar;

// NaN marks a missing price or volume in the cases below.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One input row: x is the bar's position on the plot, and the other fields fill the price table's
// columns.
struct Bar {
    double x, open, high, low, close, volume;
};

// Every optional column is created, even when all of its values are NaN. xs is cleared first and
// then gets one position per row, in row order. The date is x truncated to an integer, so date and
// position agree only for whole x.
market::PriceTable table_of(const std::vector<Bar>& bars, std::vector<double>& xs) {
    market::PriceTable t;
    t.open.emplace();
    t.high.emplace();
    t.low.emplace();
    t.close.emplace();
    t.volume.emplace();
    xs.clear();
    for (const Bar& b : bars) {
        xs.push_back(b.x);
        t.date.push_back(static_cast<std::int64_t>(b.x));
        t.open->push_back(b.open);
        t.high->push_back(b.high);
        t.low->push_back(b.low);
        t.close->push_back(b.close);
        t.volume->push_back(b.volume);
    }
    return t;
}

// NaN is never equal to itself under ==, so an expected missing value matches only if both sides
// are NaN.
bool same(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

// In each MergedBar of want, the fields are written as x, open, high, low, close, volume, then the
// rows first and last, with last one past the column's final row. positive_only is the log-scale
// case.
struct MergeCase {
    const char* name;
    std::vector<Bar> bars;
    prices::AxisSpan view;
    int columns;
    bool positive_only;
    std::vector<MergedBar> want;
};
// Lets gtest print a failing case by its name instead of by its bytes.
void PrintTo(const MergeCase& c, std::ostream* os) { *os << c.name; }

// Views of [0, 10] over 10 columns put bar x in column floor(x); over 2 columns, x
// below 5 in the first.
const MergeCase kMerges[] = {
    {"bars_alone_in_their_columns_keep_their_values",
     {{1, 10, 12, 9, 11, 100}, {3, 11, 13, 10, 12, 200}},
     {0, 10},
     10,
     false,
     {{1, 10, 12, 9, 11, 100, 0, 1}, {3, 11, 13, 10, 12, 200, 1, 2}}},
    {"bars_of_one_column_merge_at_its_middle",
     {{0.5, 10, 12, 9, 11, 100},
      {1, 11, 15, 10, 14, 200},
      {2, 14, 14, 7, 8, 300},
      {6, 8, 9, 8, 9, 50}},
     {0, 10},
     2,
     false,
     {{2.5, 10, 15, 7, 8, 600, 0, 3}, {6, 8, 9, 8, 9, 50, 3, 4}}},
    {"only_the_bars_in_view",
     {{1, 10, 12, 9, 11, 100},
      {4, 11, 13, 10, 12, 200},
      {5, 12, 14, 11, 13, 300},
      {9, 13, 15, 12, 14, 400}},
     {3.5, 6},
     1,
     false,
     {{4.75, 11, 14, 10, 13, 500, 1, 3}}},
    {"the_last_edge_belongs_to_the_last_column",
     {{10, 10, 12, 9, 11, 100}},
     {0, 10},
     10,
     false,
     {{10, 10, 12, 9, 11, 100, 0, 1}}},
    {"a_bar_without_an_open_opens_at_its_close",
     {{1, kNaN, 12, 9, 11, 100}, {2, 11.5, 13, 10, 12, 200}},
     {0, 10},
     1,
     false,
     {{5, 11, 13, 9, 12, 300, 0, 2}}},
    {"without_open_high_and_low_a_tick_at_the_close",
     {{1, kNaN, kNaN, kNaN, 11, 100}, {2, kNaN, kNaN, kNaN, 12, 200}},
     {0, 10},
     1,
     false,
     {{5, kNaN, kNaN, kNaN, 12, 300, 0, 2}}},
    {"a_lone_tick_stays_a_tick",
     {{1, kNaN, kNaN, kNaN, 11, 100}},
     {0, 10},
     10,
     false,
     {{1, kNaN, kNaN, kNaN, 11, 100, 0, 1}}},
    {"the_close_of_a_tick_widens_its_column",
     {{1, 10, 12, 9, 11, 100}, {2, kNaN, kNaN, kNaN, 15, 100}, {3, kNaN, kNaN, kNaN, 5, 100}},
     {0, 10},
     1,
     false,
     {{5, 10, 15, 5, 5, 300, 0, 3}}},
    {"the_wick_spans_the_body_of_a_bad_bar",
     {{1, 10, 10.5, 10.2, 11, 100}},
     {0, 10},
     10,
     false,
     {{1, 10, 11, 10, 11, 100, 0, 1}}},
    {"a_missing_close_leaves_the_last_one_present",
     {{1, 10, 12, 9, 11, 100}, {2, 11, 13, 10, kNaN, 200}},
     {0, 10},
     1,
     false,
     {{5, 10, 13, 9, 11, 300, 0, 2}}},
    {"missing_volumes_are_passed_over_and_none_stays_missing",
     {{1, 10, 12, 9, 11, kNaN}, {2, 11, 13, 10, 12, 200}, {7, 11, 13, 10, 12, kNaN}},
     {0, 10},
     2,
     false,
     {{2.5, 10, 13, 9, 12, 200, 0, 2}, {7, 11, 13, 10, 12, kNaN, 2, 3}}},
    {"a_column_without_any_close_has_none",
     {{1, 10, 12, 9, kNaN, 100}},
     {0, 10},
     10,
     false,
     {{1, 10, 12, 9, kNaN, 100, 0, 1}}},
    {"the_log_scale_leaves_out_bars_at_or_below_zero",
     {{1, 10, 12, 9, 11, 100},
      {2, 1, 2, 0, 1, 500},
      {3, 11, 13, 10, 12, 200},
      {7, -1, 1, -2, -1, 50}},
     {0, 10},
     2,
     true,
     {{2.5, 10, 13, 9, 12, 300, 0, 3}}},
    {"no_columns_no_bars", {{1, 10, 12, 9, 11, 100}}, {0, 10}, 0, false, {}},
    {"no_view_no_bars", {{1, 10, 12, 9, 11, 100}}, {5, 5}, 10, false, {}},
};

class ColumnMerge : public ::testing::TestWithParam<MergeCase> {};

// In the second case, column 0 of [0, 5] holds rows 0 to 2. Its x is the column middle 2.5, its
// open is the first row's 10, its high and low are 15 and 7, its close is the last row's 8, and
// its volume is 100+200+300=600.
TEST_P(ColumnMerge, DrawsWhatTheColumnHolds) {
    const MergeCase& c = GetParam();
    std::vector<double> xs;
    const market::PriceTable table = table_of(c.bars, xs);
    std::vector<MergedBar> got;
    prices::merge_columns(table, xs, c.view, c.columns, c.positive_only, got);
    // ASSERT stops here when the counts differ, so the loop below never indexes past want.
    ASSERT_EQ(got.size(), c.want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        const MergedBar &g = got[i], &w = c.want[i];
        // x is a computed column middle, for example (3.5+6)/2 = 4.75, so it is compared with a
        // tolerance.
        EXPECT_DOUBLE_EQ(g.x, w.x) << i;
        EXPECT_TRUE(same(g.open, w.open)) << i << " open " << g.open;
        EXPECT_TRUE(same(g.high, w.high)) << i << " high " << g.high;
        EXPECT_TRUE(same(g.low, w.low)) << i << " low " << g.low;
        EXPECT_TRUE(same(g.close, w.close)) << i << " close " << g.close;
        EXPECT_TRUE(same(g.volume, w.volume)) << i << " volume " << g.volume;
        EXPECT_EQ(g.first, w.first) << i;
        EXPECT_EQ(g.last, w.last) << i;
    }
}

// The name generator reports each instance under the case's own name.
INSTANTIATE_TEST_SUITE_P(Cases, ColumnMerge, ::testing::ValuesIn(kMerges),
                         [](const auto& info) { return std::string(info.param.name); });

// A long history into a plot's width: every bar in view is covered once, in order,
// nothing of its volume is lost, and a second merge reuses the first one's storage.
TEST(ColumnMerge, ALongHistoryFillsTheColumnsAndReusesItsStorage) {
    // x equals the row index. The closes follow a sine around 100, the highs and lows sit one
    // above and below, and the volumes cycle through 0 to 6.
    std::vector<Bar> bars;
    for (int i = 0; i < 100000; ++i) {
        const double c = 100 + 10 * std::sin(i * 0.01);
        bars.push_back({double(i), c - 0.5, c + 1, c - 1, c, double(i % 7)});
    }
    std::vector<double> xs;
    const market::PriceTable table = table_of(bars, xs);
    // Half-integer edges keep every bar off a column boundary.
    const prices::AxisSpan view{10000.5, 90000.5};  // bars 10001 to 90000
    std::vector<MergedBar> merged;
    // 80000 bars in view over 1000 columns gives 80 rows to a column.
    prices::merge_columns(table, xs, view, 1000, false, merged);
    ASSERT_EQ(merged.size(), 1000u);
    EXPECT_EQ(merged.front().first, 10001u);
    // last is one past the final row in view, so 90000 becomes 90001.
    EXPECT_EQ(merged.back().last, 90001u);
    double volume = 0;
    for (std::size_t i = 0; i < merged.size(); ++i) {
        if (i > 0) {
            // Each column starts where the one before it ended, so no row is skipped or counted
            // twice.
            EXPECT_EQ(merged[i].first, merged[i - 1].last) << i;
        }
        volume += merged[i].volume;
        // The column's extremes are its bars' own.
        double high = -1e300, low = 1e300;
        // The column's expected high and low are recomputed from the input rows it claims to
        // cover.
        for (std::size_t b = merged[i].first; b < merged[i].last; ++b) {
            high = std::max(high, bars[b].high);
            low = std::min(low, bars[b].low);
        }
        EXPECT_EQ(merged[i].high, high) << i;
        EXPECT_EQ(merged[i].low, low) << i;
    }
    double want = 0;
    for (std::size_t b = 10001; b <= 90000; ++b) want += bars[b].volume;
    // Exact equality holds because the volumes are small whole numbers, and their double sums are
    // exact.
    EXPECT_EQ(volume, want);

    // Storage given once is kept: no merge frees it or asks for more.
    merged.reserve(4096);
    const MergedBar* storage = merged.data();
    // This second view covers all rows and still fills 1000 columns, which reuses the buffer from
    // the first merge.
    prices::merge_columns(table, xs, {0, 99999}, 1000, false, merged);
    EXPECT_EQ(merged.size(), 1000u);
    EXPECT_EQ(merged.data(), storage);
    EXPECT_EQ(merged.capacity(), 4096u);
}

// A column counts as missing whether it is absent, all NaN, or, for volume, all zero. A single
// real value is enough to count it as present.
TEST(BarColumns, RangesAndVolumeOnlyWhereTheSeriesHasThem) {
    market::PriceTable index;  // closes only, as some indices come
    index.date = {1, 2};
    index.close = std::vector<double>{1, 2};
    EXPECT_FALSE(prices::has_price_ranges(index));
    EXPECT_FALSE(prices::has_volume(index));

    market::PriceTable empty_columns = index;  // the columns there, every value missing
    // The chained assignment gives open, high and low the same two NaNs.
    empty_columns.open = empty_columns.high = empty_columns.low = std::vector<double>{kNaN, kNaN};
    empty_columns.volume = std::vector<double>{kNaN, kNaN};
    EXPECT_FALSE(prices::has_price_ranges(empty_columns));
    EXPECT_FALSE(prices::has_volume(empty_columns));

    market::PriceTable fund = index;  // a fund: zero volume throughout
    fund.volume = std::vector<double>{0, 0};
    EXPECT_FALSE(prices::has_volume(fund));

    // Only one low, at row 1, and one volume, at row 0, are filled in. Every other value stays
    // NaN.
    market::PriceTable one_each = empty_columns;
    (*one_each.low)[1] = 1.5;
    (*one_each.volume)[0] = 10;
    EXPECT_TRUE(prices::has_price_ranges(one_each));
    EXPECT_TRUE(prices::has_volume(one_each));
}

}  // namespace
