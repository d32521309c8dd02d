// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The price axis on a log scale: its ticks at round values, its span, and the bars it
// cannot show (a price at zero or below has no logarithm).

#include <QString>
#include <QStringList>
#include <cstddef>
#include <vector>

#include "market/types.h"
#include "prices/price_format.h"

namespace prices {

struct LogTicks {
    std::vector<double> at;  // ascending, each within the span
    QStringList labels;      // one per tick: "0.05", "1", "2,000", "1,250"
};

// Ticks between `lower` and `upper` (both above zero) at round values, as many as fit
// `most` labels: powers of ten (every so many decades over a long span), then 1, 2
// and 5, then every leading digit 1 to 9 times a power of ten; over a span narrower
// than that, multiples of 1, 2 or 5 times a power of ten (180, 190, 200 ...). The
// densest of these with at most `most` ticks, no two of them closer on the log scale
// than a `most`th of the span. Over fewer than three decades, 1, 2 and 5 times the
// powers of ten where they are more and keep half that room. No span or one not above
// zero has no ticks.
LogTicks log_ticks(double lower, double upper, int most);

// The log price axis over prices from `low` to `high` (both above zero): 5 % of the
// span on the log scale as air on either side; prices that never move get 5 % of
// their level on either side.
AxisSpan log_price_span(double low, double high);

// Whether bar `i` of `table` has a price (open, high, low or close) at zero or below:
// such a bar is left out of the log scale, in every style, so that one count holds.
bool bar_left_out_of_log(const market::PriceTable& table, std::size_t i);

// The closes for the line on the log scale, in `closes` (its storage reused): missing
// for the bars left out. Returns how many bars were left out.
std::size_t log_closes(const market::PriceTable& table, std::vector<double>& closes);

// The status line's note: "1 bar at or below zero is left out of the log scale", "3
// bars ... are ..."; empty when none is.
QString left_out_of_log_text(std::size_t bars);

}  // namespace prices
