// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The trend panel's period axis, told without a widget: which labels fit under the
// bars, where time jumps between two of them, and the runs of periods without a value.

#include <QString>
#include <QStringList>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "financials/trend.h"

namespace financials {

// How wide a text is drawn, in pixels.
using TextWidth = std::function<int(const QString&)>;

// The label under each bar (empty: none), for bars `slot` px apart. Every bar's own
// label where they all fit; else every Nth period, on the calendar's round ones (every
// 2nd, 4th, 8th, 20th, 40th quarter; every 2nd, 5th, 10th, 20th, 50th year), as few as
// keep each clear of the next: quarters short, a first quarter by its year ("2014"),
// the others by the quarter ("Q3"). The bar `keep` (the selected one) is always
// labelled, in full; labels it would run into give way.
QStringList period_labels(const Trend& trend, double slot, const TextWidth& width,
                          std::optional<std::size_t> keep = std::nullopt);

// Whether time jumps between bar `i` - 1 and bar `i`: more than one and a half periods
// lie between their ends (a quarter or a year left out, not a moved year end).
bool break_before(const Trend& trend, std::size_t i);

// Bars `first` to `last` (inclusive), next to each other, none of them with a value.
struct GapRun {
    std::size_t first = 0, last = 0;
    friend bool operator==(const GapRun&, const GapRun&) = default;
};
// The runs of bars without a value, oldest first; a break in time ends a run.
std::vector<GapRun> gap_runs(const Trend& trend);

}  // namespace financials
