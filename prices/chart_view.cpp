// SPDX-License-Identifier: GPL-3.0-or-later
#include "prices/chart_view.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace prices {

namespace {

double width(AxisSpan s) { return s.upper - s.lower; }

// `view` shifted to lie within `full` (which it must not be wider than).
AxisSpan inside(AxisSpan view, AxisSpan full) {
    // The shift keeps the view's width, so a view wider than `full` would still stick out past the
    // other end.
    if (view.lower < full.lower) return {full.lower, full.lower + width(view)};
    if (view.upper > full.upper) return {full.upper - width(view), full.upper};
    return view;
}

}  // namespace

// The binary searches need `xs` ascending and include bars lying exactly on either edge: {0, 1, 2,
// 3} with view [0.5, 2] gives bars 1 to 3.
BarRange bars_in(const std::vector<double>& xs, AxisSpan view) {
    const auto first = std::lower_bound(xs.begin(), xs.end(), view.lower);
    const auto last = std::upper_bound(first, xs.end(), view.upper);
    return {std::size_t(first - xs.begin()), std::size_t(last - xs.begin())};
}

std::optional<std::size_t> nearest_bar_in(const std::vector<double>& xs, double x, BarRange range) {
    if (range.empty()) return std::nullopt;
    const auto begin = xs.begin() + std::ptrdiff_t(range.first);
    const auto end = xs.begin() + std::ptrdiff_t(range.last);
    // `i` is the first bar at or after x; it is compared with the bar before it, and <= sends ties
    // to the earlier bar.
    const std::size_t i = std::size_t(std::lower_bound(begin, end, x) - xs.begin());
    if (i == range.first) return i;
    if (i == range.last) return range.last - 1;
    return std::abs(xs[i - 1] - x) <= std::abs(xs[i] - x) ? i - 1 : i;
}

double narrowest_view(const std::vector<double>& xs, AxisSpan full) {
    if (xs.size() < 2) return width(full);
    // The average step between bars is used: 101 bars from 0 to 1000 give a step of 10 and a
    // narrowest view of 50.
    const double step = (xs.back() - xs.front()) / double(xs.size() - 1);
    return std::min(width(full), 5 * step);
}

AxisSpan zoomed(AxisSpan view, AxisSpan full, double anchor, double factor, double narrowest) {
    // A factor that is zero, negative, NaN or infinite, or a view of no width, returns the view
    // unchanged.
    if (!(factor > 0) || !std::isfinite(factor) || !(width(view) > 0)) return view;
    // The min keeps clamp's lower bound no greater than its upper bound when narrowest exceeds the
    // full width.
    const double wanted =
        std::clamp(width(view) * factor, std::min(narrowest, width(full)), width(full));
    const double scale = wanted / width(view);
    anchor = std::clamp(anchor, view.lower, view.upper);
    // The anchor keeps its fraction of the view: [0, 100] with anchor 25 and factor 0.5 becomes
    // [12.5, 62.5].
    const AxisSpan scaled{anchor - (anchor - view.lower) * scale,
                          anchor + (view.upper - anchor) * scale};
    // The full view is the full view exactly, not a hair beside it.
    return wanted >= width(full) ? full : inside(scaled, full);
}

AxisSpan panned(AxisSpan view, AxisSpan full, double delta) {
    if (!std::isfinite(delta)) return view;
    return inside({view.lower + delta, view.upper + delta}, full);
}

AxisSpan revealing(AxisSpan view, AxisSpan full, double x) {
    // A view 200 wide gets a margin of 10.
    const double margin = width(view) / 20;
    if (x < view.lower + margin) return panned(view, full, x - margin - view.lower);
    if (x > view.upper - margin) return panned(view, full, x + margin - view.upper);
    return view;
}

bool is_full(AxisSpan view, AxisSpan full) {
    return view.lower <= full.lower && view.upper >= full.upper;
}

std::optional<ValueRange> close_range(const std::vector<double>& closes, BarRange range) {
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    // The min keeps a range longer than `closes` from reading past its end.
    for (std::size_t i = range.first; i < std::min(range.last, closes.size()); ++i) {
        const double y = closes[i];
        if (!std::isfinite(y)) continue;
        low = std::min(low, y);
        high = std::max(high, y);
    }
    if (low > high) return std::nullopt;
    return ValueRange{low, high};
}

std::optional<AxisSpan> price_span_of(const std::vector<double>& closes, BarRange range) {
    const auto r = close_range(closes, range);
    if (!r) return std::nullopt;
    return price_span(r->low, r->high);
}

}  // namespace prices
