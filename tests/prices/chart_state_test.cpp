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

// Stands for a missing close: show_series keeps it as NaN in the series rather than dropping the
// bar, as the first test checks.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// `n` daily bars from 2024-01-02 in New York, closes 100, 101, ...
market::PriceTable days(int n) {
    // Consecutive calendar days, weekends included, so day i closes at 100 + i; for example,
    // days(10) closes at 100 through 109.
    std::vector<std::string> dates;
    std::vector<double> closes;
    for (int i = 0; i < n; ++i) {
        dates.push_back(QDate(2024, 1, 2).addDays(i).toString(Qt::ISODate).toStdString());
        closes.push_back(100 + i);
    }
    return bars_at("America/New_York", dates, closes);
}

// Each test starts from a default ChartState, so no earlier view, read-out or drag carries into
// the series shown here.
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
    // A stale read-out on a bar the new series lacks, and a drag under way, are set first so that
    // the checks below prove show_series clears both.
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
    // The dividend dated to the second bar is looked up by that bar's index and named with its
    // amount.
    EXPECT_EQ(prices::events_of_bar(s.events, 1), QStringLiteral("dividend 0.5"));
    // Daily bars have no time of day, so the whole span is built with has_time false.
    EXPECT_EQ(s.full, prices::time_span(s.x.front(), s.x.back(), false));
    EXPECT_EQ(chart.view, s.full);
    EXPECT_FALSE(chart.read_out.bar);
    EXPECT_FALSE(chart.read_out.shown());
    EXPECT_FALSE(chart.drag.from);

    // Intraday bars have a time of day; a table without closes has none to draw.
    market::PriceTable intraday =
        bars_at("America/New_York", {"2024-03-01 09:30", "2024-03-01 09:35"});
    // The close column is optional; without it the series still holds one NaN close per bar, so
    // its indices stay in step with x.
    intraday.close.reset();
    prices::show_series(chart, intraday, {});
    EXPECT_TRUE(chart.series.has_time);
    ASSERT_EQ(chart.series.close.size(), 2u);
    EXPECT_TRUE(std::isnan(chart.series.close[0]) && std::isnan(chart.series.close[1]));
    EXPECT_TRUE(chart.series.events.empty());

    prices::clear_series(chart);
    EXPECT_TRUE(chart.series.empty());
    EXPECT_EQ(chart.view, AxisSpan{});
    // With no series there is no span to clamp to, so no view is taken and the call reports no
    // change.
    EXPECT_FALSE(prices::set_view(chart, {1, 2}));  // nothing to view
}

// set_view returns whether the view changed, which the window can use to decide whether to redraw.
TEST(ChartState, ViewsChangeOnlyWhenTheyDiffer) {
    ChartState chart = showing(days(100));
    const AxisSpan full = chart.series.full;
    // The view after showing is already the full span, so setting it again changes nothing.
    EXPECT_FALSE(prices::set_view(chart, full));
    const AxisSpan half{full.lower, (full.lower + full.upper) / 2};
    EXPECT_TRUE(prices::set_view(chart, half));
    EXPECT_EQ(chart.view, half);
    EXPECT_EQ(prices::bars_in_view(chart), prices::bars_in(chart.series.x, half));

    // Zooming keeps the anchor's place and stops at the whole series.
    const double anchor = chart.series.x[20];
    // A factor of 0.5 halves the width while the anchor keeps its share of the view; an anchor 30%
    // from the left edge stays 30% from it.
    const AxisSpan in = prices::zoomed_view(chart, 0.5, anchor);
    EXPECT_NEAR((anchor - in.lower) / (in.upper - in.lower),
                (anchor - half.lower) / (half.upper - half.lower), 1e-9);
    // Widening a hundredfold would reach past both ends, so the view is clamped to the full
    // series.
    EXPECT_EQ(prices::zoomed_view(chart, 100, anchor), full);
    // ...and in as far as about five bars.
    chart.view = full;
    // A hundred halvings would shrink the view far below one bar's gap, so the 4 to 6 bars checked
    // next come from the zoom's lower limit.
    for (int i = 0; i < 100; ++i) chart.view = prices::zoomed_view(chart, 0.5, anchor);
    EXPECT_GE(prices::bars_in_view(chart).size(), 4u);
    EXPECT_LE(prices::bars_in_view(chart).size(), 6u);
}

// One drag: the pointer moves from `from` to `to` across a plot `plot_width` pixels wide, and
// `shift` is how far the view should move.
struct DragCase {
    const char* name;
    double from, to;  // pixels
    int plot_width;
    double shift;  // of the view, in views' widths
};
// Lets gtest print a failing case by its name instead of its bytes.
void PrintTo(const DragCase& c, std::ostream* os) { *os << c.name; }

class Dragging : public ::testing::TestWithParam<DragCase> {};

TEST_P(Dragging, TheSeriesFollowsThePointerAndStopsAtTheEnds) {
    const DragCase& c = GetParam();
    ChartState chart = showing(days(100));
    const AxisSpan full = chart.series.full;
    // The view is a quarter of the series wide and centred, from 1.5 to 2.5 widths, so there is
    // room to drag either way before the ends stop it.
    const double width = (full.upper - full.lower) / 4;
    const AxisSpan middle{full.lower + width * 1.5, full.lower + width * 2.5};
    chart.view = middle;
    // With no drag.from set, dragged_view returns the current view unchanged.
    EXPECT_EQ(prices::dragged_view(chart, c.to, c.plot_width), middle);  // no drag begun
    chart.drag.from = c.from;
    chart.drag.view = middle;
    const AxisSpan got = prices::dragged_view(chart, c.to, c.plot_width);
    // The pointer's travel, as a share of the plot's width, moves the view by that share of its
    // own width, against the pointer. In the leftwards case, 100 pixels of a 1000-pixel plot give
    // 0.1. A shift of -5 lands before the first bar and is clamped to full.lower.
    const double want_lower =
        std::clamp(middle.lower + c.shift * width, full.lower, full.upper - width);
    EXPECT_NEAR(got.lower, want_lower, 1e-6);
    // The clamp moves the view at the ends without narrowing it.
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
    // The third argument records whether the pointer placed the read-out; a new bar returns true.
    EXPECT_TRUE(prices::place_read_out(chart, 3, true));
    EXPECT_TRUE(chart.read_out.shown());
    EXPECT_TRUE(chart.read_out.at_pointer);
    // The same bar returns false, yet at_pointer still takes the new value.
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
    // Daily bars are 86400 s apart, so an hour after bar 3 is nearest to bar 3.
    EXPECT_EQ(prices::bar_at(chart, x[3] + 3600), 3u);
    EXPECT_EQ(prices::bar_at(chart, x[3] + 12 * 3600), 3u);  // a tie goes to the earlier bar
    EXPECT_EQ(prices::bar_at(chart, x[9] + 1e6), 9u);
    EXPECT_EQ(prices::bar_at(chart, kNaN), std::nullopt);
    // The view starts a second after bar 4, so the nearest bar to x[4] that is in view is bar 5.
    chart.view = {x[4] + 1, x[6] + 1};  // bar 4 just out of view
    EXPECT_EQ(prices::bar_at(chart, x[4]), 5u);
    chart.view = {x[4] + 1, x[4] + 2};  // no bar in view
    EXPECT_EQ(prices::bar_at(chart, x[4]), std::nullopt);
}

// `view` is the index of the first bar in view and one past the last, and `from` is the read-out's
// bar, if any.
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
    // A second of margin on each side keeps both end bars inside the view.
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

// The table lists only the newest `rows` bars, and row 0 is bar `bars - rows`: with 200 bars and
// 100 rows, bar 100 is row 0, bar 199 is row 99, and bar 99 has no row.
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
    // The way back from row to bar is checked only for bars that have a row.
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
    // Three bars fill only rows 0 to 2, so row 5 of a ten-row table stands for nothing.
    EXPECT_EQ(prices::bar_of_row(5, 3, 10), std::nullopt);  // more rows than bars
}

// ---- the style and the options

// With opens, highs, lows and volumes: the closes 100, 101, ... each bar 2 wide.
market::PriceTable with_ranges(int n) {
    market::PriceTable t = days(n);
    // The range columns are optional and start absent, so each is made before it is filled.
    t.open.emplace();
    t.high.emplace();
    t.low.emplace();
    t.volume.emplace();
    // Each bar opens half a point below its close and spans one point either side of it, so bar 3
    // reads 102.5, 104, 102, 103.
    for (double c : *t.close) {
        t.open->push_back(c - 0.5);
        t.high->push_back(c + 1);
        t.low->push_back(c - 1);
        t.volume->push_back(1000);
    }
    return t;
}

TEST(ChartChoices, StylesCycleAndFallBackToTheLineWithoutRanges) {
    using prices::ChartStyle;
    EXPECT_EQ(prices::next_style(ChartStyle::Line), ChartStyle::Candles);
    EXPECT_EQ(prices::next_style(ChartStyle::Candles), ChartStyle::OhlcBars);
    EXPECT_EQ(prices::next_style(ChartStyle::OhlcBars), ChartStyle::Line);

    ChartState chart = showing(with_ranges(5));
    chart.style = ChartStyle::Candles;
    EXPECT_EQ(prices::drawn_style(chart), ChartStyle::Candles);
    // The chosen style stays Candles, but a series without ranges is drawn as a line.
    prices::show_series(chart, days(5), {});      // closes only
    EXPECT_EQ(chart.style, ChartStyle::Candles);  // the choice holds for the next series
    EXPECT_EQ(prices::drawn_style(chart), ChartStyle::Line);
    prices::clear_series(chart);
    EXPECT_EQ(chart.style, ChartStyle::Candles);
}

TEST(ChartChoices, VolumeShowsOnlyWithSomeVolumeAboveZero) {
    market::PriceTable t = with_ranges(5);
    ChartState chart = showing(t);
    EXPECT_FALSE(prices::volume_shown(chart));  // not chosen
    chart.options.volume = true;
    EXPECT_TRUE(prices::volume_shown(chart));
    // Every volume is zero, so the pane stays hidden although the option is still on.
    std::fill(t.volume->begin(), t.volume->end(), 0.0);
    prices::show_series(chart, t, {});
    EXPECT_FALSE(prices::volume_shown(chart));
    EXPECT_TRUE(chart.options.volume);
}

TEST(ChartChoices, AveragesCycleAndAreNamed) {
    const std::pair<int, const char*> cases[] = {{0, "Moving averages off"},
                                                 {1, "Moving average 20"},
                                                 {2, "Moving averages 20, 50"},
                                                 {3, "Moving averages 20, 50, 200"}};
    for (const auto& [n, name] : cases) {
        EXPECT_EQ(prices::averages_name(n), QString::fromUtf8(name));
        // Three averages wraps back to none.
        EXPECT_EQ(prices::next_averages(n), (n + 1) % 4);
    }
}

// The price axis holds what the style draws: closes for the line, lows and highs for
// candles; on the log scale only the prices above zero.
TEST(ChartChoices, ThePriceAxisHoldsWhatTheStyleDraws) {
    market::PriceTable t = with_ranges(10);  // lows 99 .. 108, highs 101 .. 110
    (*t.low)[0] = -5;
    ChartState chart = showing(t);
    const auto line = prices::price_axis(chart, t);
    ASSERT_TRUE(line);
    // The line draws only closes, so the low of -5 does not stretch this axis.
    EXPECT_GT(line->lower, 95);  // the closes 100 .. 109 with a little air
    EXPECT_LT(line->upper, 112);
    chart.style = prices::ChartStyle::Candles;
    const auto candles = prices::price_axis(chart, t);
    ASSERT_TRUE(candles);
    // Candles draw lows and highs, so the -5 is inside the axis.
    EXPECT_LE(candles->lower, -5);
    EXPECT_GE(candles->upper, 110);
    chart.options.log_scale = true;
    const auto log = prices::price_axis(chart, t);
    ASSERT_TRUE(log);
    EXPECT_GT(log->lower, 0);  // the bar with a low below zero is left out
    EXPECT_GE(log->upper, 110);
}

TEST(ChartChoices, TradingTimeKeepsTheViewOnTheSameBars) {
    // Four weeks of weekdays from Friday 2024-03-01: weekends between them.
    std::vector<std::string> weekdays;
    for (QDate d(2024, 3, 1); weekdays.size() < 20; d = d.addDays(1))
        if (d.dayOfWeek() <= 5) weekdays.push_back(d.toString(Qt::ISODate).toStdString());
    const market::PriceTable t = bars_at("America/New_York", weekdays);
    ChartState chart = showing(t);
    // In trading time each bar's x is its index, and series.times keeps the real timestamps.
    prices::set_trading_time(chart, true);
    ASSERT_EQ(chart.series.x.size(), 20u);
    // The weekend gap is gone: Monday is one unit after Friday.
    EXPECT_EQ(chart.series.x[1], 1);  // Monday right after Friday
    EXPECT_EQ(chart.series.times[1], double(t.date[1]));
    EXPECT_EQ(chart.view, chart.series.full);  // the whole series stays whole
    // A view of the last ten bars stays on them across the switch and back.
    ASSERT_TRUE(prices::set_view(chart, {9.5, 19.5}));
    const auto in_view = [&] {
        const prices::BarRange r = prices::bars_in_view(chart);
        return std::pair(r.first, r.last);
    };
    // Switching back maps the view through the bars' timestamps, so the same ten bars stay in
    // view.
    prices::set_trading_time(chart, false);
    EXPECT_EQ(chart.series.x[1], double(t.date[1]));
    EXPECT_EQ(in_view(), (std::pair<std::size_t, std::size_t>{10, 20}));
    prices::set_trading_time(chart, true);
    EXPECT_EQ(in_view(), (std::pair<std::size_t, std::size_t>{10, 20}));
}

// ---- comparisons

TEST(ChartChoices, ComparisonsAreReBasedToTheViewAndLimitedToThree) {
    const market::PriceTable main = days(10);
    market::PriceTable other = days(10);
    // The doubled closes move by the same percentages, so the comparison's line should match the
    // main one.
    for (double& c : *other.close) c *= 2;
    ChartState chart = showing(main);
    using prices::Compared;
    EXPECT_EQ(prices::add_comparison(chart, main, "AAA", other, true), Compared::Added);
    // Adding a symbol again replaces its entry instead of adding a second one.
    EXPECT_EQ(prices::add_comparison(chart, main, "AAA", other, true), Compared::Replaced);
    ASSERT_EQ(chart.comparisons.size(), 1u);
    EXPECT_EQ(chart.base, 100);
    // The base is the first close in view, 100; the last close, 109, is 9% above it, and the
    // compared 218 is 9% above 200.
    EXPECT_DOUBLE_EQ(chart.percent[9], 9);
    EXPECT_DOUBLE_EQ(chart.comparisons[0].percent[9], 9);
    // While comparisons show, the axis is in percent, so the log scale is not used.
    EXPECT_FALSE(prices::log_shown(chart));  // percent is on the linear axis

    // A view from bar 5 counts from it.
    ASSERT_TRUE(prices::set_view(chart, {main.date[5] - 1.0, double(main.date[9])}));
    EXPECT_EQ(chart.base, 105);
    EXPECT_DOUBLE_EQ(chart.percent[5], 0);
    EXPECT_NEAR(chart.change, 400.0 / 105, 1e-9);

    market::PriceTable elsewhere = days(10);
    // Four hundred days earlier, no date is shared with the main series, so nothing is added.
    for (auto& d : elsewhere.date) d -= 400 * 86400;
    EXPECT_EQ(prices::add_comparison(chart, main, "OLD", elsewhere, true), Compared::NoCommonDates);
    EXPECT_EQ(prices::add_comparison(chart, main, "BBB", other, true), Compared::Added);
    EXPECT_EQ(prices::add_comparison(chart, main, "CCC", other, true), Compared::Added);
    // The fourth comparison is refused and the count stays at three.
    EXPECT_EQ(prices::add_comparison(chart, main, "DDD", other, true), Compared::Full);
    EXPECT_EQ(chart.comparisons.size(), 3u);

    // Each removal takes the first entry, so three calls empty the list.
    prices::remove_comparison(chart, 0);
    prices::remove_comparison(chart, 0);
    prices::remove_comparison(chart, 0);
    EXPECT_TRUE(chart.comparisons.empty());
    EXPECT_TRUE(chart.percent.empty());
    // With no comparisons left, the percent values are cleared and prices are drawn as they are.
    EXPECT_EQ(prices::drawn_price(chart, 123), 123);  // prices again
}

// ---- the marks and the read-out

TEST(ChartChoices, TheReadOutOfCandlesNamesTheBarAndTheMoveFromTheMark) {
    const market::PriceTable t = with_ranges(10);
    ChartState chart = showing(t);
    // A line reading carries no open, high or low.
    EXPECT_FALSE(prices::reading_of(chart, t, "XYZ", 3, {}).ohlc);
    chart.style = prices::ChartStyle::OhlcBars;
    prices::place_read_out(chart, 3, false);
    // The mark is on bar 1, close 101, so the read-out on bar 3, close 103, has moved 2 from it.
    chart.marks.mark = 1;
    const prices::BarReading r = prices::reading_of(chart, t, "XYZ", 3, {});
    EXPECT_TRUE(r.ohlc);
    EXPECT_EQ(std::tuple(r.open, r.high, r.low, r.close, r.volume),
              std::tuple(102.5, 104.0, 102.0, 103.0, 1000.0));
    ASSERT_TRUE(r.from_mark);
    EXPECT_EQ(r.from_mark->change, 2);
    // Marked and read-out bars are measured from the mark to the read-out.
    EXPECT_EQ(prices::measured_bars(chart), (std::pair<std::size_t, std::size_t>{1, 3}));
    chart.marks = {};
    // A band's ends are returned as set, from 7 to 4, not sorted.
    chart.marks.band_from = 7;
    chart.marks.band_to = 4;
    EXPECT_EQ(prices::measured_bars(chart), (std::pair<std::size_t, std::size_t>{7, 4}));
}

}  // namespace
