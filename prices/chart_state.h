// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The chart's state as one value: the series as drawn, the part of it in view, the
// style and options the user chose, the comparisons, the read-out, the measuring
// marks and a drag in progress. It changes only through the functions below, which
// know no widget, so that the rules of the chart are tested without a window; the
// window keeps one ChartState and draws what they leave.

#include <QSize>
#include <QString>
#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "market/exchange_clock.h"
#include "market/interval.h"
#include "market/types.h"
#include "prices/chart_view.h"
#include "prices/extended_hours.h"
#include "prices/measure.h"
#include "prices/price_events.h"
#include "prices/price_format.h"
#include "prices/trading_time.h"

namespace prices {

enum class ChartStyle { Line, Candles, OhlcBars };

// The moving averages' windows, in the order the choices add them.
inline constexpr std::array<int, 3> kAverageWindows = {20, 50, 200};

// At most this many other symbols are laid over the main series.
inline constexpr std::size_t kMostComparisons = 3;

// What the user chose besides the style; it holds for the run, across fetches and Clear.
struct ChartOptions {
    bool volume = false;
    bool trading_time = false;
    bool log_scale = false;
    int averages = 0;  // how many of kAverageWindows are shown
    bool extended_hours = false;  // intraday fetches bring pre- and post-market bars
};

// The fetched series as the chart draws it.
struct ChartSeries {
    std::vector<double> times;  // each bar's instant (UTC seconds)
    std::vector<double> x;  // its place on the time axis: its instant, or its index in trading time
    std::vector<double> close;        // its close; missing where it has none
    bool has_time = false;            // whether any bar has a time of day (series_has_time)
    market::ExchangeClock clock;      // the clock its dates are read on
    std::vector<BarEvents> events;    // the splits and dividends, by the bar they belong to
    std::vector<double> event_times;  // each event's instant
    std::vector<double> event_x;      // and its place on the time axis
    AxisSpan full;                    // the time axis over the whole series
    std::vector<double> days;         // the days with bars (bar_days), for the calendar's ticks
    TradingAxis trading;              // the trading-time axis, made once
    bool has_ranges = false;          // whether any bar has an open, a high or a low
    bool has_volume = false;          // whether any bar has a volume above zero
    std::array<std::vector<double>, kAverageWindows.size()> averages;  // once per series
    std::vector<double> log_close;  // the closes the log scale shows
    std::size_t left_out_of_log = 0;
    double previous_close = market::kMissing;  // a level drawn across it (previous_close_of)
    std::vector<BarHours> hours;               // each bar's part of its day; empty: all regular

    bool empty() const { return x.empty(); }
};

// Another symbol over the main series, matched to its bars.
struct Comparison {
    QString symbol;
    std::vector<double> aligned;       // its close at or before each bar of the main series
    std::vector<double> percent;       // the same re-based to the view
    double change = market::kMissing;  // over the view
};

// The crosshair and label through one bar.
struct ReadOut {
    std::optional<std::size_t> bar;  // the bar it rests on
    bool at_pointer = false;         // placed by the pointer, not by keys or the table
    bool hidden = true;              // hidden (pointer gone, Escape) since it was placed
    QSize size;                      // the label's size for a bar without events

    bool shown() const { return bar && !hidden; }
};

// Measuring a move: a band dragged from one bar to another, or the keyboard's mark,
// from which the read-out counts.
struct Marks {
    std::optional<std::size_t> band_from, band_to;
    std::optional<std::size_t> mark;

    bool empty() const { return !band_from && !mark; }
};

// A drag in progress: a pan, or a measure.
struct Drag {
    enum class Kind { Pan, Measure };
    Kind kind = Kind::Pan;
    std::optional<double> from;  // the pixel where it began
    AxisSpan view;               // the view then
};

struct ChartState {
    ChartSeries series;
    AxisSpan view;  // the part of the time axis in view
    ChartStyle style = ChartStyle::Line;
    ChartOptions options;
    std::vector<Comparison> comparisons;
    // While comparing: the main series' first close in view, from which every
    // percentage counts, its closes re-based to it, and its change over the view.
    double base = market::kMissing;
    std::vector<double> percent;
    double change = market::kMissing;
    ReadOut read_out;
    Marks marks;
    Drag drag;
};

// Shows `table` with its events and the previous close's level (none by default): the
// whole series in view, no read-out, no drag, no marks; comparisons are dropped (the
// window fetches them again for the new series). The style and the options stay.
void show_series(ChartState& chart, const market::PriceTable& table,
                 const std::vector<market::PriceEvent>& events,
                 double previous_close = market::kMissing);

// The previous session's close that the chart draws as a level: `session_close`, the
// history's own close before the session it shows, with intraday bars of one session
// (period "1d"); none for other periods and for bars of a day or longer, where the
// close before the first bar is not the one to measure by.
double previous_close_of(std::optional<double> session_close, market::Period period,
                         market::Interval interval);

// Back to the empty chart of the start, the style and the options kept.
void clear_series(ChartState& chart);

// ---- style and options ----

// Line, candles, OHLC bars, line again.
ChartStyle next_style(ChartStyle style);
// "Line", "Candles", "OHLC bars".
QString style_name(ChartStyle style);

// The style the series is drawn in: the chosen one, or the line where no bar has an
// open, a high or a low.
ChartStyle drawn_style(const ChartState& chart);

// Whether the volume pane shows: chosen, and some bar has a volume above zero.
bool volume_shown(const ChartState& chart);

// Whether the price axis is on the log scale: chosen, and no comparison shown (their
// axis is in percent).
bool log_shown(const ChartState& chart);

// None, 20, 20 and 50, all three, none again.
int next_averages(int averages);
// "Moving averages off", "Moving average 20", "Moving averages 20, 50", ...
QString averages_name(int averages);

// Switches the time axis between trading time and the calendar; the view keeps the
// same stretch of time as nearly as the new axis allows.
void set_trading_time(ChartState& chart, bool on);

// ---- the view ----

// The bars in view.
BarRange bars_in_view(const ChartState& chart);

// The bar in view nearest to `x` on the time axis; none without a bar in view.
std::optional<std::size_t> bar_at(const ChartState& chart, double x);

// Sets the view and re-bases the comparisons to it; false when it is what it was or
// there is no series to view.
bool set_view(ChartState& chart, AxisSpan view);

// The view zoomed by `factor` (below 1 zooms in) around `anchor`, within the series
// and never narrower than a few bars.
AxisSpan zoomed_view(const ChartState& chart, double factor, double anchor);

// The view while a drag that began at the pixel `Drag::from` is at `pixel`, on a plot
// `plot_width` pixels wide: the series follows the pointer, stopping at either end.
AxisSpan dragged_view(const ChartState& chart, double pixel, int plot_width);

// The price axis over the bars in view of `table` (the series shown), as drawn: the
// closes of the line or the lows and highs of candles and bars; on the log scale
// those above zero, with log_price_span's air; while comparing, every series' percent
// change. None when no bar in view has a value.
std::optional<AxisSpan> price_axis(const ChartState& chart, const market::PriceTable& table);

// The value a price is drawn at: itself, or while comparing its percent change from
// the main series' first close in view.
double drawn_price(const ChartState& chart, double price);

// Where the previous close's level is drawn (drawn_price of it); none without one, and
// on the log scale for one at zero or below.
double previous_close_level(const ChartState& chart);

// ---- comparisons ----

enum class Compared { Added, Replaced, NoCommonDates, Full };

// Lays `other` (its symbol `symbol`) over `main`, the series shown: matched by
// date for bars of a day and longer (`by_date`), else by instant. A symbol already
// shown is replaced; a fourth is refused, as is one without a date in common.
Compared add_comparison(ChartState& chart, const market::PriceTable& main, const QString& symbol,
                        const market::PriceTable& other, bool by_date);

// Takes comparison `i` away; the last one gone, the axis is in prices again.
void remove_comparison(ChartState& chart, std::size_t i);

// ---- the read-out and the marks ----

// Rests the read-out on `bar`; true when it moved there (or came back after being
// hidden), so that its text and the table's row must follow.
bool place_read_out(ChartState& chart, std::size_t bar, bool at_pointer);

// How a key moves the read-out.
enum class ReadOutStep { Back, Forward, PageBack, PageForward, First, Last };

// The bar a key moves the read-out to: by one bar, by a tenth of the bars in view
// (at least one), to the first or to the newest bar, never past either end. Without
// a read-out yet it starts from the newest bar in view. The series must not be empty.
std::size_t stepped_bar(const ChartState& chart, ReadOutStep step);

// The bars the measuring band spans, in the order measured: a dragged band, or the
// mark and the read-out's bar. None without either.
std::optional<std::pair<std::size_t, std::size_t>> measured_bars(const ChartState& chart);

// What the read-out says of `bar` of `table` (the series shown, whose symbol is
// `symbol`): its date and close, in candle and bar styles also its open, high, low and
// volume; each series' change while comparing; the move from the mark; and `events`,
// the bar's events as the marks in view show them.
BarReading reading_of(const ChartState& chart, const market::PriceTable& table,
                      const QString& symbol, std::size_t bar, const QString& events);

// The row standing for `bar` in a table that lists the newest `rows` of `bars` bars;
// none for an older bar. And the bar of a row.
std::optional<int> row_of_bar(std::size_t bar, std::size_t bars, int rows);
std::optional<std::size_t> bar_of_row(int row, std::size_t bars, int rows);

}  // namespace prices
