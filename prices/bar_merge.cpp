// SPDX-License-Identifier: GPL-3.0-or-later
#include "prices/bar_merge.h"

#include <algorithm>
#include <cmath>

#include "prices/log_scale.h"

namespace prices {

namespace {

// A column's own value where present, missing where the table has no such column.
struct Column {
    const double* values;
    explicit Column(const std::optional<std::vector<double>>& c)
        : values(c ? c->data() : nullptr) {}
    double operator[](std::size_t i) const { return values ? values[i] : market::kMissing; }
};

// The larger (smaller) of two values, passing over a missing one, as std::fmax does;
// written out because std::fmax is a call into the maths library, three for each bar.
double larger(double a, double b) { return b > a || std::isnan(a) ? b : a; }
double smaller(double a, double b) { return b < a || std::isnan(a) ? b : a; }

bool any_of_column(const std::optional<std::vector<double>>& column, bool (*wanted)(double)) {
    return column && std::any_of(column->begin(), column->end(), wanted);
}

}  // namespace

void merge_columns(const market::PriceTable& table, const std::vector<double>& xs, AxisSpan view,
                   int columns, bool positive_only, std::vector<MergedBar>& merged) {
    merged.clear();
    const double width = view.upper - view.lower;
    if (columns < 1 || !(width > 0) || xs.size() != table.size()) return;
    const Column open(table.open), high(table.high), low(table.low), close(table.close),
        volume(table.volume);
    const double per_column = width / columns, columns_per_unit = columns / width;
    const BarRange range = bars_in(xs, view);

    int column = -1;
    bool ranged = false;  // whether any bar of the current column has an open, high or low
    // A column whose bars had no range keeps none: it is drawn as a tick at its close.
    const auto finish = [&] {
        if (!merged.empty() && !ranged)
            merged.back().open = merged.back().high = merged.back().low = market::kMissing;
    };
    for (std::size_t i = range.first; i < range.last; ++i) {
        if (positive_only && bar_left_out_of_log(table, i)) continue;
        const double o = open[i], h = high[i], l = low[i], c = close[i], v = volume[i];
        // A bar without an open opens at its close.
        const double opening = std::isnan(o) ? c : o;
        const double top = larger(larger(h, o), c);
        const double bottom = smaller(smaller(l, o), c);
        const bool has_range = !std::isnan(o) || !std::isnan(h) || !std::isnan(l);
        const int at =
            std::clamp(static_cast<int>((xs[i] - view.lower) * columns_per_unit), 0, columns - 1);
        if (at != column) {
            finish();
            column = at;
            ranged = has_range;
            merged.push_back({xs[i], opening, top, bottom, c, v, i, i + 1});
            continue;
        }
        MergedBar& m = merged.back();
        m.x = view.lower + (column + 0.5) * per_column;
        if (std::isnan(m.open)) m.open = opening;
        m.high = larger(m.high, top);
        m.low = smaller(m.low, bottom);
        if (!std::isnan(c)) m.close = c;
        if (!std::isnan(v)) m.volume = std::isnan(m.volume) ? v : m.volume + v;
        m.last = i + 1;
        ranged = ranged || has_range;
    }
    finish();
}

bool has_price_ranges(const market::PriceTable& table) {
    const auto present = [](double v) { return !std::isnan(v); };
    return any_of_column(table.open, present) || any_of_column(table.high, present) ||
           any_of_column(table.low, present);
}

bool has_volume(const market::PriceTable& table) {
    return any_of_column(table.volume, [](double v) { return v > 0; });
}

}  // namespace prices
