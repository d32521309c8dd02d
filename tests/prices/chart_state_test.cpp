// SPDX-License-Identifier: GPL-3.0-or-later
// The chart's state and its changes, without a window: a series shown and cleared,
// the view zoomed and dragged, the read-out placed and moved by keys, and the rows
// of the table that stand for its bars.

#include <gtest/gtest.h>

#include <QDate>
#include <cmath>
#include <limits>
#include <optional>
#include <ostream>

#include "prices/chart_state.h"
#include "tests/prices/bar_table.h"

namespace {

using chart_test::bars_at;
using prices::AxisSpan;
using prices::ChartState;
using prices::ReadOutStep;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// `n` daily bars from 2024-01-02 in New York, closes 100, 101, ...
market::PriceTable days(int n) {
    std::vector<std::string> dates;
    std::vector<double> closes;
    for (int i = 0; i < n; ++i) {
        dates.push_back(QDate(2024, 1, 2).addDays(i).toString(Qt::ISODate).toStdString());
        closes.push_back(100 + i);
    }
    return bars_at("America/New_York", dates, closes);
}

ChartState showing(const market::PriceTable& table,
                   const std::vector<market::PriceEvent>& events = {}) {
    ChartState chart;
    prices::show_series(chart, table, events);
    return chart;
}

TEST(ChartState, ShowingASeriesViewsItWholeWithoutReadOutOrDrag) {
    market::PriceTable t =
        bars_at("America/New_York", {"2024-03-01", "2024-03-04", "2024-03-05"}, {10, kNaN, 12});
    market::PriceEvent dividend;
    dividend.date = t.date[1];
    dividend.amount = 0.5;

    ChartState chart;
    chart.read_out.bar = 7;
    chart.read_out.hidden = false;
    chart.drag.from = 3;
    prices::show_series(chart, t, {dividend});
    const prices::ChartSeries& s = chart.series;
    ASSERT_EQ(s.x.size(), 3u);
    EXPECT_EQ(s.x[1], double(t.date[1]));
    EXPECT_EQ(s.close[0], 10);
    EXPECT_TRUE(std::isnan(s.close[1]));
    EXPECT_FALSE(s.has_time);
    EXPECT_EQ(prices::events_of_bar(s.events, 1), QStringLiteral("dividend 0.5"));
    EXPECT_EQ(s.full, prices::time_span(s.x.front(), s.x.back(), false));
    EXPECT_EQ(chart.view, s.full);
    EXPECT_FALSE(chart.read_out.bar);
    EXPECT_FALSE(chart.read_out.shown());
    EXPECT_FALSE(chart.drag.from);

    // Intraday bars have a time of day; a table without closes has none to draw.
    market::PriceTable intraday =
        bars_at("America/New_York", {"2024-03-01 09:30", "2024-03-01 09:35"});
    intraday.close.reset();
    prices::show_series(chart, intraday, {});
    EXPECT_TRUE(chart.series.has_time);
    ASSERT_EQ(chart.series.close.size(), 2u);
    EXPECT_TRUE(std::isnan(chart.series.close[0]) && std::isnan(chart.series.close[1]));
    EXPECT_TRUE(chart.series.events.empty());

    prices::clear_series(chart);
    EXPECT_TRUE(chart.series.empty());
    EXPECT_EQ(chart.view, AxisSpan{});
    EXPECT_FALSE(prices::set_view(chart, {1, 2}));  // nothing to view
}

TEST(ChartState, ViewsChangeOnlyWhenTheyDiffer) {
    ChartState chart = showing(days(100));
    const AxisSpan full = chart.series.full;
    EXPECT_FALSE(prices::set_view(chart, full));
    const AxisSpan half{full.lower, (full.lower + full.upper) / 2};
    EXPECT_TRUE(prices::set_view(chart, half));
    EXPECT_EQ(chart.view, half);
    EXPECT_EQ(prices::bars_in_view(chart), prices::bars_in(chart.series.x, half));

    // Zooming keeps the anchor's place and stops at the whole series.
    const double anchor = chart.series.x[20];
    const AxisSpan in = prices::zoomed_view(chart, 0.5, anchor);
    EXPECT_NEAR((anchor - in.lower) / (in.upper - in.lower),
                (anchor - half.lower) / (half.upper - half.lower), 1e-9);
    EXPECT_EQ(prices::zoomed_view(chart, 100, anchor), full);
    // ...and in as far as about five bars.
    chart.view = full;
    for (int i = 0; i < 100; ++i) chart.view = prices::zoomed_view(chart, 0.5, anchor);
    EXPECT_GE(prices::bars_in_view(chart).size(), 4u);
    EXPECT_LE(prices::bars_in_view(chart).size(), 6u);
}

struct DragCase {
    const char* name;
    double from, to;  // pixels
    int plot_width;
    double shift;  // of the view, in views' widths
};
void PrintTo(const DragCase& c, std::ostream* os) { *os << c.name; }

class Dragging : public ::testing::TestWithParam<DragCase> {};

TEST_P(Dragging, TheSeriesFollowsThePointerAndStopsAtTheEnds) {
    const DragCase& c = GetParam();
    ChartState chart = showing(days(100));
    const AxisSpan full = chart.series.full;
    const double width = (full.upper - full.lower) / 4;
    const AxisSpan middle{full.lower + width * 1.5, full.lower + width * 2.5};
    chart.view = middle;
    EXPECT_EQ(prices::dragged_view(chart, c.to, c.plot_width), middle);  // no drag begun
    chart.drag = {c.from, middle};
    const AxisSpan got = prices::dragged_view(chart, c.to, c.plot_width);
    const double want_lower =
        std::clamp(middle.lower + c.shift * width, full.lower, full.upper - width);
    EXPECT_NEAR(got.lower, want_lower, 1e-6);
    EXPECT_NEAR(got.upper - got.lower, width, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Dragging,
    ::testing::Values(DragCase{"leftwards_brings_later_bars", 500, 400, 1000, 0.1},
                      DragCase{"rightwards_brings_earlier_bars", 400, 500, 1000, -0.1},
                      DragCase{"stops_at_the_first_bar", 0, 5000, 1000, -5},
                      DragCase{"stops_at_the_newest_bar", 5000, 0, 1000, 5},
                      DragCase{"a_plot_not_laid_out_counts_as_a_pixel_wide", 10, 9, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChartState, TheReadOutMovesWhenItsBarChangesOrItComesBack) {
    ChartState chart = showing(days(10));
    EXPECT_TRUE(prices::place_read_out(chart, 3, true));
    EXPECT_TRUE(chart.read_out.shown());
    EXPECT_TRUE(chart.read_out.at_pointer);
    EXPECT_FALSE(prices::place_read_out(chart, 3, false));  // the same bar
    EXPECT_FALSE(chart.read_out.at_pointer);
    chart.read_out.hidden = true;
    EXPECT_FALSE(chart.read_out.shown());
    EXPECT_TRUE(prices::place_read_out(chart, 3, false));  // back after being hidden
    EXPECT_TRUE(prices::place_read_out(chart, 4, false));
}

TEST(ChartState, ThePointerReadsTheNearestBarInView) {
    ChartState chart = showing(days(10));
    const std::vector<double>& x = chart.series.x;
    EXPECT_EQ(prices::bar_at(chart, x[3] + 3600), 3u);
    EXPECT_EQ(prices::bar_at(chart, x[3] + 12 * 3600), 3u);  // a tie goes to the earlier bar
    EXPECT_EQ(prices::bar_at(chart, x[9] + 1e6), 9u);
    EXPECT_EQ(prices::bar_at(chart, kNaN), std::nullopt);
    chart.view = {x[4] + 1, x[6] + 1};  // bar 4 just out of view
    EXPECT_EQ(prices::bar_at(chart, x[4]), 5u);
    chart.view = {x[4] + 1, x[4] + 2};  // no bar in view
    EXPECT_EQ(prices::bar_at(chart, x[4]), std::nullopt);
}

struct StepCase {
    const char* name;
    std::optional<std::size_t> from;
    std::pair<std::size_t, std::size_t> view;  // the bars in view
    ReadOutStep step;
    std::size_t want;
};
void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

class KeySteps : public ::testing::TestWithParam<StepCase> {};

TEST_P(KeySteps, MoveTheReadOutWithinTheSeries) {
    const StepCase& c = GetParam();
    ChartState chart = showing(days(200));
    const std::vector<double>& x = chart.series.x;
    chart.view = {x[c.view.first] - 1, x[c.view.second - 1] + 1};
    chart.read_out.bar = c.from;
    EXPECT_EQ(prices::stepped_bar(chart, c.step), c.want);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeySteps,
    ::testing::Values(
        StepCase{"back_one_bar", 50, {0, 200}, ReadOutStep::Back, 49},
        StepCase{"back_stops_at_the_first", 0, {0, 200}, ReadOutStep::Back, 0},
        StepCase{"forward_one_bar", 50, {0, 200}, ReadOutStep::Forward, 51},
        StepCase{"forward_stops_at_the_newest", 199, {0, 200}, ReadOutStep::Forward, 199},
        StepCase{"a_page_is_a_tenth_of_the_view", 100, {0, 200}, ReadOutStep::PageBack, 80},
        StepCase{"a_page_forward", 100, {50, 150}, ReadOutStep::PageForward, 110},
        StepCase{"a_page_stops_at_the_first", 5, {0, 200}, ReadOutStep::PageBack, 0},
        StepCase{"a_page_stops_at_the_newest", 195, {0, 200}, ReadOutStep::PageForward, 199},
        StepCase{"a_page_of_few_bars_is_one", 100, {98, 103}, ReadOutStep::PageBack, 99},
        StepCase{"first", 100, {50, 150}, ReadOutStep::First, 0},
        StepCase{"last", 100, {50, 150}, ReadOutStep::Last, 199},
        StepCase{"without_a_read_out_from_the_newest_in_view",
                 std::nullopt,
                 {50, 150},
                 ReadOutStep::Back,
                 148}),
    [](const auto& info) { return std::string(info.param.name); });

struct RowCase {
    const char* name;
    std::size_t bar, bars;
    int rows;
    std::optional<int> row;
};
void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }

class TableRows : public ::testing::TestWithParam<RowCase> {};

TEST_P(TableRows, StandForTheNewestBars) {
    const RowCase& c = GetParam();
    EXPECT_EQ(prices::row_of_bar(c.bar, c.bars, c.rows), c.row);
    if (c.row) {
        EXPECT_EQ(prices::bar_of_row(*c.row, c.bars, c.rows), c.bar);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TableRows,
    ::testing::Values(RowCase{"the_newest_bar_is_the_last_row", 199, 200, 100, 99},
                      RowCase{"the_oldest_listed_bar_is_the_first_row", 100, 200, 100, 0},
                      RowCase{"an_older_bar_has_no_row", 99, 200, 100, std::nullopt},
                      RowCase{"a_short_series_is_listed_whole", 0, 30, 30, 0},
                      RowCase{"a_bar_past_the_series_has_no_row", 30, 30, 30, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChartState, RowsOutsideTheTableHaveNoBar) {
    EXPECT_EQ(prices::bar_of_row(-1, 200, 100), std::nullopt);
    EXPECT_EQ(prices::bar_of_row(100, 200, 100), std::nullopt);
    EXPECT_EQ(prices::bar_of_row(5, 3, 10), std::nullopt);  // more rows than bars
}

}  // namespace
