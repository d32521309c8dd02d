// SPDX-License-Identifier: GPL-3.0-or-later
#include "prices/chart_state.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "market/readers.h"
#include "prices/bar_merge.h"
#include "prices/calendar_ticks.h"
#include "prices/compare.h"
#include "prices/log_scale.h"
#include "prices/moving_average.h"

namespace prices {

namespace {

// The series' bars and events on the chosen time axis, and the axis over all of them.
void place_on_axis(ChartSeries& s, bool trading_time) {
    // In trading time each bar's x is its index, so four bars sit at 0, 1, 2 and 3 and the gaps
    // between sessions vanish; on the calendar x is the bar's instant itself.
    if (trading_time) {
        s.x.resize(s.times.size());
        std::iota(s.x.begin(), s.x.end(), 0.0);
        s.full = trading_span(s.x.size());
    } else {
        s.x = s.times;
        // An empty series gets a default span, because time_span needs a first and a last x to
        // read.
        s.full = s.empty() ? AxisSpan{} : time_span(s.x.front(), s.x.back(), s.has_time);
    }
    s.event_x.clear();
    // Events are converted with s.trading, so that axis must already be built; show_series builds
    // it before placing the series.
    for (double t : s.event_times) s.event_x.push_back(trading_time ? to_trading(s.trading, t) : t);
}

// Re-bases every series to the first bar in view while comparing.
void rebase_all(ChartState& chart) {
    // Without comparisons, base, change and percent are reset, so drawn_price returns plain prices
    // and no stale percentages remain.
    if (chart.comparisons.empty()) {
        chart.base = chart.change = market::kMissing;
        chart.percent.clear();
        return;
    }
    // Every series is re-based over the same bars in view, so all percentages count from the same
    // first bar; base stays missing when rebase_base finds no close to start from.
    const BarRange range = bars_in_view(chart);
    chart.base = rebase_base(chart.series.close, range).value_or(market::kMissing);
    chart.change = rebase(chart.series.close, range, chart.percent);
    for (Comparison& c : chart.comparisons) c.change = rebase(c.aligned, range, c.percent);
}

// An absent column becomes a null pointer, which at() reads as kMissing, so callers treat a
// missing open, high, low or volume as a missing value.
const std::vector<double>* column(const std::optional<std::vector<double>>& c) {
    return c ? &*c : nullptr;
}

// There is no bounds check: `i` must lie within the column, which is index-aligned with the
// series' bars.
double at(const std::vector<double>* c, std::size_t i) { return c ? (*c)[i] : market::kMissing; }

// Takes in a value that is present (and, on the log scale, above zero).
struct Extremes {
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    void take(double v) {
        if (!std::isfinite(v)) return;
        low = std::min(low, v);
        high = std::max(high, v);
    }
    bool any() const { return low <= high; }
};

}  // namespace

// The order matters: the times and closes come first, the trading axis is built before
// place_on_axis converts the events with it, and the view is taken from the new full span before
// rebase_all resets the comparison state.
void show_series(ChartState& chart, const market::PriceTable& table,
                 const std::vector<market::PriceEvent>& events, double previous_close) {
    ChartSeries& s = chart.series;
    s.clock = table.clock;
    s.times.assign(table.date.begin(), table.date.end());
    // Without a close column, the closes are all missing but as many as the bars, so close stays
    // index-aligned with times.
    if (table.close)
        s.close.assign(table.close->begin(), table.close->end());
    else
        s.close.assign(table.size(), market::kMissing);
    s.has_time = series_has_time(table.date, s.clock);
    s.days = bar_days(s.times, s.clock);
    s.events = events_by_bar(s.times, events);
    s.event_times.clear();
    for (const market::PriceEvent& e : events) s.event_times.push_back(double(e.date));
    s.trading = trading_axis(table);
    s.has_ranges = has_price_ranges(table);
    s.has_volume = has_volume(table);
    // Every window's average is computed whatever options.averages says, so cycling the averages
    // needs no recomputation.
    for (std::size_t k = 0; k < kAverageWindows.size(); ++k)
        moving_average(s.close, kAverageWindows[k], s.averages[k]);
    s.left_out_of_log = log_closes(table, s.log_close);
    s.previous_close = previous_close;
    place_on_axis(s, chart.options.trading_time);
    chart.view = s.full;
    chart.comparisons.clear();
    rebase_all(chart);
    chart.read_out = {};
    chart.marks = {};
    chart.drag = {};
}

// Only the period "1d" with an intraday interval gets a level: with 5-minute bars it returns the
// session close, or missing without one; a "5d" period returns missing.
double previous_close_of(std::optional<double> session_close, market::Period period,
                         market::Interval interval) {
    if (period != market::Period("1d") || !interval.intraday()) return market::kMissing;
    return session_close.value_or(market::kMissing);
}

// A default state replaces everything except the style and the options, so the series, view,
// comparisons, read-out, marks and drag all return to their defaults.
void clear_series(ChartState& chart) {
    ChartState empty;
    empty.style = chart.style;
    empty.options = chart.options;
    chart = std::move(empty);
}

// ---- style and options

ChartStyle next_style(ChartStyle style) {
    // The styles cycle Line, Candles, OhlcBars and back; the return after the switch covers values
    // outside the enum.
    switch (style) {
        case ChartStyle::Line:
            return ChartStyle::Candles;
        case ChartStyle::Candles:
            return ChartStyle::OhlcBars;
        case ChartStyle::OhlcBars:
            return ChartStyle::Line;
    }
    return ChartStyle::Line;
}

QString style_name(ChartStyle style) {
    switch (style) {
        case ChartStyle::Line:
            return QStringLiteral("Line");
        case ChartStyle::Candles:
            return QStringLiteral("Candles");
        case ChartStyle::OhlcBars:
            return QStringLiteral("OHLC bars");
    }
    return {};
}

ChartStyle drawn_style(const ChartState& chart) {
    return chart.series.has_ranges ? chart.style : ChartStyle::Line;
}

bool volume_shown(const ChartState& chart) {
    return chart.options.volume && chart.series.has_volume;
}

bool log_shown(const ChartState& chart) {
    // The log scale is turned off while comparing, because percent changes can be zero or
    // negative.
    return chart.options.log_scale && chart.comparisons.empty();
}

// With three windows the count cycles 0, 1, 2, 3, 0, since (3 + 1) % 4 is 0.
int next_averages(int averages) { return (averages + 1) % int(kAverageWindows.size() + 1); }

QString averages_name(int averages) {
    // For example, 2 gives "Moving averages 20, 50"; the bound on k lists at most the three
    // windows even for a larger count.
    if (averages <= 0) return QStringLiteral("Moving averages off");
    QStringList windows;
    for (int k = 0; k < averages && k < int(kAverageWindows.size()); ++k)
        windows << QString::number(kAverageWindows[std::size_t(k)]);
    return QStringLiteral("Moving average%1 %2")
        .arg(QLatin1String(averages > 1 ? "s" : ""), windows.join(QStringLiteral(", ")));
}

void set_trading_time(ChartState& chart, bool on) {
    // The option is stored even for an empty chart, so the choice applies to the next series
    // shown.
    if (chart.options.trading_time == on) return;
    chart.options.trading_time = on;
    ChartSeries& s = chart.series;
    if (s.empty()) return;
    // Whether the view is whole must be checked before place_on_axis replaces s.full.
    const bool whole = is_full(chart.view, s.full);
    const auto convert = [&](double v) {
        return on ? to_trading(s.trading, v) : to_calendar(s.trading, v);
    };
    // The view's ends are converted while x still has its old meaning; after place_on_axis they
    // would be read on the wrong axis.
    const AxisSpan moved{convert(chart.view.lower), convert(chart.view.upper)};
    place_on_axis(s, on);
    // A whole view stays whole; otherwise zooming by factor 1 only clamps the converted view to
    // the new full span and to the narrowest width.
    chart.view = whole ? s.full
                       : zoomed(moved, s.full, (moved.lower + moved.upper) / 2, 1.0,
                                narrowest_view(s.x, s.full));
    // The drag's saved view is in the old axis units, so the drag is dropped.
    chart.drag = {};
    rebase_all(chart);
}

// ---- the view

BarRange bars_in_view(const ChartState& chart) { return bars_in(chart.series.x, chart.view); }

// Only bars in view are candidates; a non-finite x gives none.
std::optional<std::size_t> bar_at(const ChartState& chart, double x) {
    if (!std::isfinite(x)) return std::nullopt;
    return nearest_bar_in(chart.series.x, x, bars_in_view(chart));
}

bool set_view(ChartState& chart, AxisSpan view) {
    // It returns false without re-basing when nothing changes, so callers can skip a redraw.
    if (chart.series.empty() || view == chart.view) return false;
    chart.view = view;
    rebase_all(chart);
    return true;
}

AxisSpan zoomed_view(const ChartState& chart, double factor, double anchor) {
    const ChartSeries& s = chart.series;
    return zoomed(chart.view, s.full, anchor, factor, narrowest_view(s.x, s.full));
}

// The pan starts from the view saved when the drag began, so successive moves do not add up. A
// view 1000 wide on 500 pixels gives 2 per pixel; moving 10 pixels right pans by -20, toward
// earlier times. Using max(1, plot_width) keeps a zero width from dividing.
AxisSpan dragged_view(const ChartState& chart, double pixel, int plot_width) {
    const Drag& d = chart.drag;
    if (!d.from) return chart.view;
    const double per_pixel = (d.view.upper - d.view.lower) / std::max(1, plot_width);
    return panned(d.view, chart.series.full, (*d.from - pixel) * per_pixel);
}

std::optional<AxisSpan> price_axis(const ChartState& chart, const market::PriceTable& table) {
    const BarRange range = bars_in_view(chart);
    const bool ranges = drawn_style(chart) != ChartStyle::Line;
    const bool log = log_shown(chart);
    const std::vector<double>*open = column(table.open), *high = column(table.high),
          *low = column(table.low);
    Extremes e;
    for (std::size_t i = range.first; i < range.last; ++i) {
        // On the log scale, a bar that log_closes left out contributes nothing, not even its open,
        // high or low.
        if (log && bar_left_out_of_log(table, i)) continue;
        e.take(drawn_price(chart, chart.series.close[i]));
        // The line style fits only the closes; candles and bars also fit open, high and low.
        if (!ranges) continue;
        e.take(drawn_price(chart, at(open, i)));
        e.take(drawn_price(chart, at(high, i)));
        e.take(drawn_price(chart, at(low, i)));
    }
    for (const Comparison& c : chart.comparisons)
        for (std::size_t i = range.first; i < range.last; ++i) e.take(c.percent[i]);
    // The previous close is taken in only after the check, so it can widen an axis but never make
    // one on its own.
    if (!e.any()) return std::nullopt;
    e.take(previous_close_level(chart));
    return log ? log_price_span(e.low, e.high) : price_span(e.low, e.high);
}

double drawn_price(const ChartState& chart, double price) {
    // With a base of 50, a price of 55 is drawn at (55 / 50 - 1) * 100 = 10.
    return chart.comparisons.empty() ? price : (price / chart.base - 1) * 100;
}

double previous_close_level(const ChartState& chart) {
    const double close = chart.series.previous_close;
    // !(close > 0) is true for zero, for negatives and for NaN, none of which a log axis can
    // place.
    if (log_shown(chart) && !(close > 0)) return market::kMissing;
    return drawn_price(chart, close);
}

// ---- comparisons

Compared add_comparison(ChartState& chart, const market::PriceTable& main, const QString& symbol,
                        const market::PriceTable& other, bool by_date) {
    // The limit applies only to a new symbol, so one already shown can be replaced even when
    // kMostComparisons are shown.
    const auto same = std::find_if(chart.comparisons.begin(), chart.comparisons.end(),
                                   [&](const Comparison& c) { return c.symbol == symbol; });
    if (same == chart.comparisons.end() && chart.comparisons.size() >= kMostComparisons)
        return Compared::Full;
    Comparison c{symbol, {}, {}, market::kMissing};
    // align_closes returns how many bars matched; zero returns before the chart changes.
    if (align_closes(main, other, by_date, c.aligned) == 0) return Compared::NoCommonDates;
    const bool replaced = same != chart.comparisons.end();
    // A replaced comparison keeps its place in the list, and with it its index for
    // remove_comparison.
    if (replaced)
        *same = std::move(c);
    else
        chart.comparisons.push_back(std::move(c));
    // Re-basing fills the new comparison's percent column and change.
    rebase_all(chart);
    return replaced ? Compared::Replaced : Compared::Added;
}

void remove_comparison(ChartState& chart, std::size_t i) {
    // An index out of range is ignored. Removing the last comparison lets rebase_all clear the
    // base.
    if (i >= chart.comparisons.size()) return;
    chart.comparisons.erase(chart.comparisons.begin() + std::ptrdiff_t(i));
    rebase_all(chart);
}

// ---- the read-out and the marks

bool place_read_out(ChartState& chart, std::size_t bar, bool at_pointer) {
    ReadOut& r = chart.read_out;
    // A read-out coming back after Escape to the same bar also counts as moved.
    const bool moved = r.bar != bar || r.hidden;
    r.bar = bar;
    r.hidden = false;
    r.at_pointer = at_pointer;
    return moved;
}

std::size_t stepped_bar(const ChartState& chart, ReadOutStep step) {
    // The series must not be empty; otherwise size() - 1 wraps around.
    const std::size_t last = chart.series.x.size() - 1;
    const BarRange in_view = bars_in_view(chart);
    // The start is the read-out's bar, else the newest bar in view, else the newest bar.
    const std::size_t from = chart.read_out.bar.value_or(in_view.empty() ? last : in_view.last - 1);
    // With 45 bars in view a page is 4; fewer than 20 bars in view give a page of 1.
    const std::size_t page = std::max<std::size_t>(1, in_view.size() / 10);
    switch (step) {
        case ReadOutStep::Back:
            return from == 0 ? 0 : from - 1;
        case ReadOutStep::Forward:
            return std::min(last, from + 1);
        case ReadOutStep::PageBack:
            // The comparison avoids unsigned wrap-around: from 3 with a page of 4 gives 0.
            return from > page ? from - page : 0;
        case ReadOutStep::PageForward:
            return std::min(last, from + page);
        case ReadOutStep::First:
            return 0;
        case ReadOutStep::Last:
            return last;
    }
    return from;
}

std::optional<std::pair<std::size_t, std::size_t>> measured_bars(const ChartState& chart) {
    const Marks& m = chart.marks;
    // A dragged band wins over the mark; the mark measures only while the read-out is shown.
    if (m.band_from && m.band_to) return std::pair{*m.band_from, *m.band_to};
    if (m.mark && chart.read_out.shown()) return std::pair{*m.mark, *chart.read_out.bar};
    return std::nullopt;
}

BarReading reading_of(const ChartState& chart, const market::PriceTable& table,
                      const QString& symbol, std::size_t bar, const QString& events) {
    const ChartSeries& s = chart.series;
    BarReading r;
    // Times are kept as doubles, so they are rounded to whole seconds for formatting.
    r.when = format_bar_time(std::llround(s.times[bar]), s.clock, s.has_time);
    r.close = s.close[bar];
    r.ohlc = drawn_style(chart) != ChartStyle::Line;
    if (r.ohlc) {
        r.open = at(column(table.open), bar);
        r.high = at(column(table.high), bar);
        r.low = at(column(table.low), bar);
        r.volume = at(column(table.volume), bar);
    }
    if (!chart.comparisons.empty()) {
        // The main series' own change comes first, then each comparison in the order added.
        r.changes.emplace_back(symbol, chart.percent[bar]);
        for (const Comparison& c : chart.comparisons)
            r.changes.emplace_back(c.symbol, c.percent[bar]);
    }
    // The move is measured from the mark to this bar.
    if (chart.marks.mark) r.from_mark = measure(table, *chart.marks.mark, bar);
    r.with_time = s.has_time;
    r.events = events;
    return r;
}

// With 100 bars and 20 rows, row = bar - 80: bar 99 is row 19, bar 80 is row 0, and bar 79 has
// none. Signed arithmetic keeps bars < rows from wrapping.
std::optional<int> row_of_bar(std::size_t bar, std::size_t bars, int rows) {
    const auto row = static_cast<std::ptrdiff_t>(bar) - (static_cast<std::ptrdiff_t>(bars) - rows);
    if (row < 0 || row >= rows) return std::nullopt;
    return int(row);
}

std::optional<std::size_t> bar_of_row(int row, std::size_t bars, int rows) {
    // The inverse: with 100 bars and 20 rows, row 0 is bar 80; with 5 bars and 20 rows, row 0
    // gives -15 and so none.
    const auto bar = static_cast<std::ptrdiff_t>(bars) - rows + row;
    if (row < 0 || row >= rows || bar < 0 || bar >= static_cast<std::ptrdiff_t>(bars))
        return std::nullopt;
    return std::size_t(bar);
}

}  // namespace prices
