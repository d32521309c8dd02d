// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Other symbols laid over the main series: each keeps its own dates, is matched to
// the main series' bars, and is drawn as the percentage change from the first bar in
// view.

#include <QString>
#include <cstddef>
#include <optional>
#include <vector>

#include "market/types.h"
#include "prices/chart_view.h"

namespace prices {

// The close of `other` at or before each bar of `main`, in `aligned` (one per bar of
// `main`, its storage reused): the last close present among the bars of `other` up to
// that bar, as a share's Friday close stands beside a currency's Saturday. Only
// within the span of `other`: a bar of `main` before the first bar of `other` or after
// its last has no value, rather than one carried from a time `other` was not traded.
// With `by_date` (bars of a day and longer) the bars are matched by their dates, each
// read on its own exchange's clock, since a daily bar is stamped at its exchange's
// midnight; otherwise by their instants. Returns how many bars of `main` got a value:
// none means the two have no dates in common.
std::size_t align_closes(const market::PriceTable& main, const market::PriceTable& other,
                         bool by_date, std::vector<double>& aligned);

// The first value above zero among the bars of `view`, from which the view's
// percentages count; none when no bar of the view has one.
std::optional<double> rebase_base(const std::vector<double>& values, BarRange view);

// `values` as the percentage change from the first value above zero among the bars of
// `view`, in `percent` (one per value, its storage reused; missing where the value
// is). Returns the change over the view, the percentage at the last bar of the view
// that has one; when no bar of the view has a value above zero, that and every
// percentage are missing.
double rebase(const std::vector<double>& values, BarRange view, std::vector<double>& percent);

// The status line's word on a comparison without a date in common with the main
// series: "BTC-USD: no common dates with AAPL".
QString no_common_dates_text(const QString& symbol, const QString& main_symbol);

}  // namespace prices
