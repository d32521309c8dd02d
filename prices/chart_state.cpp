// SPDX-License-Identifier: GPL-3.0-or-later
#include "prices/chart_state.h"

#include <algorithm>

#include "prices/price_format.h"

namespace prices {

void show_series(ChartState& chart, const market::PriceTable& table,
                 const std::vector<market::PriceEvent>& events) {
    ChartSeries& s = chart.series;
    s.clock = table.clock;
    s.x.assign(table.date.begin(), table.date.end());
    if (table.close)
        s.close.assign(table.close->begin(), table.close->end());
    else
        s.close.assign(table.size(), market::kMissing);
    s.has_time = series_has_time(table.date, s.clock);
    s.events = events_by_bar(s.x, events);
    s.full = s.empty() ? AxisSpan{} : time_span(s.x.front(), s.x.back(), s.has_time);
    chart.view = s.full;
    chart.read_out = {};
    chart.drag = {};
}

void clear_series(ChartState& chart) { chart = {}; }

BarRange bars_in_view(const ChartState& chart) { return bars_in(chart.series.x, chart.view); }

std::optional<std::size_t> bar_at(const ChartState& chart, double x) {
    if (!std::isfinite(x)) return std::nullopt;
    return nearest_bar_in(chart.series.x, x, bars_in_view(chart));
}

bool set_view(ChartState& chart, AxisSpan view) {
    if (chart.series.empty() || view == chart.view) return false;
    chart.view = view;
    return true;
}

AxisSpan zoomed_view(const ChartState& chart, double factor, double anchor) {
    const ChartSeries& s = chart.series;
    return zoomed(chart.view, s.full, anchor, factor, narrowest_view(s.x, s.full));
}

AxisSpan dragged_view(const ChartState& chart, double pixel, int plot_width) {
    const Drag& d = chart.drag;
    if (!d.from) return chart.view;
    const double per_pixel = (d.view.upper - d.view.lower) / std::max(1, plot_width);
    return panned(d.view, chart.series.full, (*d.from - pixel) * per_pixel);
}

bool place_read_out(ChartState& chart, std::size_t bar, bool at_pointer) {
    ReadOut& r = chart.read_out;
    const bool moved = r.bar != bar || r.hidden;
    r.bar = bar;
    r.hidden = false;
    r.at_pointer = at_pointer;
    return moved;
}

std::size_t stepped_bar(const ChartState& chart, ReadOutStep step) {
    const std::size_t last = chart.series.x.size() - 1;
    const BarRange in_view = bars_in_view(chart);
    const std::size_t from = chart.read_out.bar.value_or(in_view.empty() ? last : in_view.last - 1);
    const std::size_t page = std::max<std::size_t>(1, in_view.size() / 10);
    switch (step) {
        case ReadOutStep::Back:
            return from == 0 ? 0 : from - 1;
        case ReadOutStep::Forward:
            return std::min(last, from + 1);
        case ReadOutStep::PageBack:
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

std::optional<int> row_of_bar(std::size_t bar, std::size_t bars, int rows) {
    const auto row = static_cast<std::ptrdiff_t>(bar) - (static_cast<std::ptrdiff_t>(bars) - rows);
    if (row < 0 || row >= rows) return std::nullopt;
    return int(row);
}

std::optional<std::size_t> bar_of_row(int row, std::size_t bars, int rows) {
    const auto bar = static_cast<std::ptrdiff_t>(bars) - rows + row;
    if (row < 0 || row >= rows || bar < 0 || bar >= static_cast<std::ptrdiff_t>(bars))
        return std::nullopt;
    return std::size_t(bar);
}

}  // namespace prices
