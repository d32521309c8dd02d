// SPDX-License-Identifier: GPL-3.0-or-later
// One history from the answers of windows asked for side by side: the service gives
// minute bars for a few days per request, so a longer minute history comes in pieces.
// The pieces are tables already; joined, they go through the bars' rules once more,
// so that a bar two windows both hold counts once, as a live bar does in one answer.

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "chart_bars.h"
#include "market/errors.h"
#include "market/readers.h"

namespace market {

using namespace chart;

ChartAnswer join_chart_pieces(std::vector<ChartAnswer> pieces, const std::vector<Span>& windows,
                              Interval interval, std::string_view what) {
    if (pieces.empty()) return {};
    ChartAnswer& newest = pieces.back();
    // The pieces are one history only when they read the same clock and count in the
    // same money; where one does not say, it says nothing against the others.
    for (const char* key : {"exchangeTimezoneName", "currency"}) {
        const auto named = newest.meta.find(key);
        if (named == newest.meta.end()) continue;
        for (const ChartAnswer& piece : pieces)
            if (const auto it = piece.meta.find(key);
                it != piece.meta.end() && it->second != named->second)
                throw MarketError(
                    ErrorKind::BadBody,
                    fmt::format("The service answered pieces that do not belong together for "
                                "{}; try again.",
                                what));
    }

    // Each window's bars within its own span: a bar the service repeats at a window's
    // edge, or the live bar it appends to a window that ends in the past, belongs to
    // another window. Only the newest window's bars may lie past its end.
    Bars bars;
    std::size_t total = 0;
    for (const ChartAnswer& piece : pieces) total += piece.table.size();
    bars.t.reserve(total);
    for (std::size_t c = 0; c < kTableColumns.size(); ++c)
        for (const ChartAnswer& piece : pieces)
            if (piece.table.*kTableColumns[c] && !bars.values[c]) bars.values[c].emplace();
    for (auto& column : bars.values)
        if (column) column->reserve(total);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const PriceTable& table = pieces[i].table;
        const Span window = windows[i];
        const bool last = i + 1 == pieces.size();
        for (std::size_t k = 0; k < table.size(); ++k) {
            if (table.date[k] < window.start || (!last && table.date[k] >= window.end)) continue;
            bars.t.push_back(table.date[k]);
            for (std::size_t c = 0; c < kTableColumns.size(); ++c)
                if (bars.values[c])
                    bars.values[c]->push_back(
                        table.*kTableColumns[c] ? (*(table.*kTableColumns[c]))[k] : kMissing);
        }
    }
    // Windows that overlap or came back in another order: one series, in time order,
    // a bar on the same stamp once, by the rule of a single answer's live bar.
    bars.day.resize(bars.size());
    merge_live_bar(bars, interval);

    ChartAnswer joined;
    joined.granularity = std::move(newest.granularity);
    joined.meta = std::move(newest.meta);
    joined.quote = std::move(newest.quote);
    joined.close_before = pieces.front().close_before;
    joined.table.clock = newest.table.clock;
    fill_table(bars, joined.table);
    for (ChartAnswer& piece : pieces) {
        joined.events.insert(joined.events.end(), piece.events.begin(), piece.events.end());
        joined.dropped.insert(joined.dropped.end(), piece.dropped.begin(), piece.dropped.end());
    }
    const auto event_key = [](const PriceEvent& e) { return std::pair(e.date, int(e.kind)); };
    std::stable_sort(
        joined.events.begin(), joined.events.end(),
        [&](const PriceEvent& a, const PriceEvent& b) { return event_key(a) < event_key(b); });
    joined.events.erase(std::unique(joined.events.begin(), joined.events.end(),
                                    [&](const PriceEvent& a, const PriceEvent& b) {
                                        return event_key(a) == event_key(b);
                                    }),
                        joined.events.end());
    std::sort(joined.dropped.begin(), joined.dropped.end());
    joined.dropped.erase(std::unique(joined.dropped.begin(), joined.dropped.end()),
                         joined.dropped.end());
    for (ChartAnswer& piece : pieces)
        joined.sessions.insert(joined.sessions.end(), piece.sessions.begin(), piece.sessions.end());
    std::sort(joined.sessions.begin(), joined.sessions.end(),
              [](const Span& a, const Span& b) { return a.start < b.start; });
    joined.sessions.erase(std::unique(joined.sessions.begin(), joined.sessions.end()),
                          joined.sessions.end());
    if (!joined.quote.previous_close)
        joined.quote.previous_close = previous_session_close(joined, interval);
    return joined;
}

}  // namespace market
