// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Bars as candles, OHLC bars and volume: where more bars fall into one pixel column
// than can be told apart, they are drawn as one bar of that column.

#include <cstddef>
#include <vector>

#include "market/types.h"
#include "prices/chart_view.h"

namespace prices {

// One bar as drawn: a real bar, or the bars of one pixel column merged.
struct MergedBar {
    double x = 0;  // axis coordinate: the real bar's own, or the middle of its column
    double open = market::kMissing, high = market::kMissing, low = market::kMissing;
    double close = market::kMissing;
    double volume = market::kMissing;
    // The real bars [first, last) it stands for; one bar when last == first + 1.
    std::size_t first = 0, last = 0;
};

// The bars of `table` in `view` as drawn in a plot `columns` pixels wide, in
// `merged` (cleared first; its storage is reused, so a repeat allocates nothing).
// `xs` holds each bar's axis coordinate (its instant on the calendar axis, its index
// in trading time). A bar alone in its column keeps its values; bars sharing a column
// become one at the column's middle: the first open, the highest high, the lowest
// low, the last close, the volumes summed. Missing values are passed over: a bar
// without an open opens at its close, the close is the last one present, the volume
// the sum of those present; the high and low take in every price present, so the
// wick always spans the body. A column in which no bar has an open, a high or a low
// keeps all three missing: it is drawn as a tick at its close. A column without any
// close has a missing close. With `positive_only` (the log scale) bars with a price at
// or below zero are left out, as bar_left_out_of_log says.
void merge_columns(const market::PriceTable& table, const std::vector<double>& xs, AxisSpan view,
                   int columns, bool positive_only, std::vector<MergedBar>& merged);

// Whether any bar has an open, a high or a low: without one, candles and OHLC bars
// have nothing to show beyond the line.
bool has_price_ranges(const market::PriceTable& table);

// Whether any bar has a volume above zero: indices and many funds report none or only
// zeros, and get no volume pane.
bool has_volume(const market::PriceTable& table);

}  // namespace prices
