// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Simple moving averages of the closes, the chart's thin lines over 20, 50 and 200 bars.

#include <vector>

namespace prices {

// The average of each bar's close and the closes of the `window` - 1 bars before it,
// in `averages` (one per close, its storage reused), in one pass. A missing close is
// no bar to the average: the bars without a close are passed over, so that each
// average is of `window` closes present, and such a bar has no average itself (the
// line has a gap there, as the close line has). A bar with fewer than `window` closes
// up to it has no average; a window below one gives none at all.
void moving_average(const std::vector<double>& closes, int window, std::vector<double>& averages);

}  // namespace prices
