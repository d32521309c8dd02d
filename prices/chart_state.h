// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The chart's state as one value: the series as drawn, the part of it in view, the
// read-out and a drag in progress. It changes only through the functions below,
// which know no widget, so that the rules of exploring the chart are tested without
// a window; the window keeps one ChartState and draws what they leave.

#include <QSize>
#include <cstddef>
#include <optional>
#include <vector>

#include "market/exchange_clock.h"
#include "market/types.h"
#include "prices/chart_view.h"
#include "prices/price_events.h"

namespace prices {

// The fetched series as the chart draws it.
struct ChartSeries {
    std::vector<double> x;          // each bar's place on the time axis
    std::vector<double> close;      // its close; missing where it has none
    bool has_time = false;          // whether any bar has a time of day (series_has_time)
    market::ExchangeClock clock;    // the clock its dates are read on
    std::vector<BarEvents> events;  // the splits and dividends, by the bar they belong to
    AxisSpan full;                  // the time axis over the whole series

    bool empty() const { return x.empty(); }
};

// The crosshair and label through one bar.
struct ReadOut {
    std::optional<std::size_t> bar;  // the bar it rests on
    bool at_pointer = false;         // placed by the pointer, not by keys or the table
    bool hidden = true;              // hidden (pointer gone, Escape) since it was placed
    QSize size;                      // the label's size for a bar without events

    bool shown() const { return bar && !hidden; }
};

// A pan by dragging.
struct Drag {
    std::optional<double> from;  // the pixel where it began
    AxisSpan view;               // the view then
};

struct ChartState {
    ChartSeries series;
    AxisSpan view;  // the part of the time axis in view
    ReadOut read_out;
    Drag drag;
};

// Shows `table` with its events: the whole series in view, no read-out, no drag.
void show_series(ChartState& chart, const market::PriceTable& table,
                 const std::vector<market::PriceEvent>& events);

// Back to the empty chart of the start.
void clear_series(ChartState& chart);

// The bars in view.
BarRange bars_in_view(const ChartState& chart);

// The bar in view nearest to `x` on the time axis; none without a bar in view.
std::optional<std::size_t> bar_at(const ChartState& chart, double x);

// Sets the view; false when it is what it was or there is no series to view.
bool set_view(ChartState& chart, AxisSpan view);

// The view zoomed by `factor` (below 1 zooms in) around `anchor`, within the series
// and never narrower than a few bars.
AxisSpan zoomed_view(const ChartState& chart, double factor, double anchor);

// The view while a drag that began at the pixel `Drag::from` is at `pixel`, on a plot
// `plot_width` pixels wide: the series follows the pointer, stopping at either end.
AxisSpan dragged_view(const ChartState& chart, double pixel, int plot_width);

// Rests the read-out on `bar`; true when it moved there (or came back after being
// hidden), so that its text and the table's row must follow.
bool place_read_out(ChartState& chart, std::size_t bar, bool at_pointer);

// How a key moves the read-out.
enum class ReadOutStep { Back, Forward, PageBack, PageForward, First, Last };

// The bar a key moves the read-out to: by one bar, by a tenth of the bars in view
// (at least one), to the first or to the newest bar, never past either end. Without
// a read-out yet it starts from the newest bar in view. The series must not be empty.
std::size_t stepped_bar(const ChartState& chart, ReadOutStep step);

// The row standing for `bar` in a table that lists the newest `rows` of `bars` bars;
// none for an older bar. And the bar of a row.
std::optional<int> row_of_bar(std::size_t bar, std::size_t bars, int rows);
std::optional<std::size_t> bar_of_row(int row, std::size_t bars, int rows);

}  // namespace prices
