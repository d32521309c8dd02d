// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The part of the series the chart shows: zooming and panning its time axis within
// the whole series, the bars in view, and the price axis fitted to them. Stateless,
// so the tests reach every rule without a window.

#include <cstddef>
#include <optional>
#include <vector>

#include "prices/price_format.h"

namespace prices {

// Bars [first, last) of a series.
struct BarRange {
    std::size_t first = 0;
    std::size_t last = 0;
    bool empty() const { return first >= last; }
    std::size_t size() const { return empty() ? 0 : last - first; }
    bool contains(std::size_t i) const { return i >= first && i < last; }
    friend bool operator==(const BarRange&, const BarRange&) = default;
};

// The bars of ascending `xs` whose times lie in `view`.
BarRange bars_in(const std::vector<double>& xs, AxisSpan view);

// The bar of `range` nearest to `x` (ties to the earlier one); none for an empty range.
std::optional<std::size_t> nearest_bar_in(const std::vector<double>& xs, double x, BarRange range);

// The narrowest view of a series spanning `full`: about five of its bars, so that
// zooming in stops while the line still shows a shape.
double narrowest_view(const std::vector<double>& xs, AxisSpan full);

// `view` scaled by `factor` (below 1 zooms in) around `anchor`, which keeps its place
// on the axis; never narrower than `narrowest`, never wider than `full`, and moved
// back inside `full` where it would stick out.
AxisSpan zoomed(AxisSpan view, AxisSpan full, double anchor, double factor, double narrowest);

// `view` moved by `delta` seconds, stopping at either end of `full`.
AxisSpan panned(AxisSpan view, AxisSpan full, double delta);

// `view` moved as little as needed to show `x` a twentieth of its width inside its
// edges (or at the edge of `full`, which it never leaves).
AxisSpan revealing(AxisSpan view, AxisSpan full, double x);

// Whether `view` is the whole series.
bool is_full(AxisSpan view, AxisSpan full);

// The lowest and the highest close of `range`; none when no bar of the range has one.
struct ValueRange {
    double low = 0;
    double high = 0;
};
std::optional<ValueRange> close_range(const std::vector<double>& closes, BarRange range);

// The price axis over the closes of `range`, with the air of price_span; none when no
// bar of the range has a close.
std::optional<AxisSpan> price_span_of(const std::vector<double>& closes, BarRange range);

}  // namespace prices
