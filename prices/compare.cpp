// SPDX-License-Identifier: GPL-3.0-or-later
#include "prices/compare.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace prices {

std::size_t align_closes(const market::PriceTable& main, const market::PriceTable& other,
                         bool by_date, std::vector<double>& aligned) {
    // Every bar starts missing, so a bar outside the span of `other`, or one before `other` has
    // any finite close, stays missing. An empty `other`, or one without closes, returns 0 with all
    // bars missing.
    aligned.assign(main.size(), market::kMissing);
    if (other.empty() || !other.close) return 0;
    // With `by_date` the key is the day number on the table's own exchange clock, so a daily bar
    // stamped at its exchange's midnight matches the same date elsewhere.
    const auto key = [by_date](const market::PriceTable& t, std::size_t i) {
        return by_date ? market::floor_days(t.clock.local_seconds(t.date[i])) : t.date[i];
    };
    // The span checks and the forward walk expect both tables in ascending key order.
    const std::int64_t first = key(other, 0), last = key(other, other.size() - 1);
    const std::vector<double>& closes = *other.close;
    // Both run forward once: `next` is the first bar of `other` after the main bar.
    std::size_t next = 0, found = 0;
    std::int64_t next_key = first;
    double latest = market::kMissing;
    for (std::size_t i = 0; i < main.size(); ++i) {
        const std::int64_t at = key(main, i);
        // A bar outside the span is skipped without moving `next`, so later bars still see every
        // earlier bar of `other`.
        if (at < first || at > last) continue;
        // Consumes each bar of `other` with a key at or before `at`, equal keys included. A
        // missing close keeps the previous `latest`. Example: days 10, 11 and 13 with closes 1, 2
        // and 3, against main day 12, consume days 10 and 11 and stop at 13, giving 2.
        while (next < other.size() && next_key <= at) {
            if (std::isfinite(closes[next])) latest = closes[next];
            if (++next < other.size()) next_key = key(other, next);
        }
        aligned[i] = latest;
        // Only finite values count, so a span of only missing closes returns 0.
        found += std::isfinite(latest);
    }
    return found;
}

std::optional<double> rebase_base(const std::vector<double>& values, BarRange view) {
    // The range is half-open, [first, end), clamped to the values; with first at or past end,
    // none.
    const std::size_t end = std::min(view.last, values.size());
    for (std::size_t i = view.first; i < end; ++i)
        if (values[i] > 0 && std::isfinite(values[i])) return values[i];
    return std::nullopt;
}

double rebase(const std::vector<double>& values, BarRange view, std::vector<double>& percent) {
    percent.assign(values.size(), market::kMissing);
    const auto found = rebase_base(values, view);
    if (!found) return market::kMissing;
    const double base = *found;
    const std::size_t end = std::min(view.last, values.size());
    // Every value is re-based, not only the view's, so bars panned into view keep the same base.
    // Example: base 50 and value 55 give (55 / 50 - 1) * 100 = 10.
    for (std::size_t j = 0; j < values.size(); ++j) percent[j] = (values[j] / base - 1) * 100;
    // Walks back from end - 1 to view.first; the post-decrement test stops at view.first without
    // wrapping below zero.
    for (std::size_t j = end; j-- > view.first;)
        if (std::isfinite(percent[j])) return percent[j];
    return market::kMissing;
}

QString no_common_dates_text(const QString& symbol, const QString& main_symbol) {
    // Shown when align_closes returns 0.
    return QStringLiteral("%1: no common dates with %2").arg(symbol, main_symbol);
}

}  // namespace prices
