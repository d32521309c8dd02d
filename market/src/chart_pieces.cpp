// SPDX-License-Identifier: GPL-3.0-or-later
// One history from the answers of windows asked for side by side: the service gives
// minute bars for a few days per request, so a longer minute history comes in pieces.
// The pieces are tables already; joined, they go through the bars' rules once more,
// so that a bar two windows both hold counts once, as a live bar does in one answer.

#include <algorithm>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "ascii.h"
#include "chart_bars.h"
#include "market/errors.h"
#include "market/exchange_clock.h"
#include "market/readers.h"
#include "market/text.h"

namespace market {

using namespace chart;

namespace {

// How far the service's clock may run ahead of ours: the newest window's bars may be
// stamped that much past its end, which is our now.
constexpr std::int64_t kClockAhead = 3600;

MarketError not_together(std::string_view what, std::string details = {}) {
    return MarketError(ErrorKind::BadBody,
                       fmt::format("The service answered pieces that do not belong together for "
                                   "{}; try again.",
                                   what))
        .with_details(std::move(details));
}

// "2026-02-10 14:23", on UTC's clock.
std::string utc_minute(std::int64_t t) {
    const LocalTime l = ExchangeClock().local_time(t);
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}", l.year, l.month, l.day, l.hour, l.minute);
}

// The spans of the windows without bars that have windows with bars on both sides,
// neighbours as one: where the history has a hole the service did not explain.
std::vector<Span> gaps_between(const std::vector<std::size_t>& kept,
                               const std::vector<Span>& windows) {
    std::vector<Span> gaps;
    const auto first = std::find_if(kept.begin(), kept.end(), [](std::size_t n) { return n > 0; });
    const auto last = std::find_if(kept.rbegin(), kept.rend(), [](std::size_t n) { return n > 0; });
    if (first == kept.end()) return gaps;
    const std::size_t from = std::size_t(first - kept.begin());
    const std::size_t to = kept.size() - std::size_t(last - kept.rbegin());
    for (std::size_t i = from; i < to; ++i) {
        if (kept[i] > 0) continue;
        if (i > from && kept[i - 1] == 0)
            gaps.back().end = windows[i].end;
        else
            gaps.push_back(windows[i]);
    }
    return gaps;
}

}  // namespace

void check_window_answer(const ChartAnswer& answer, const ChartWindow& window,
                         std::string_view what) {
    const auto refuse = [&](const std::string& why) {
        throw not_together(
            what, fmt::format("the window from {} to {} UTC: {}", utc_minute(window.span.start),
                              utc_minute(window.span.end), why));
    };
    if (const auto it = answer.meta.find("symbol");
        it != answer.meta.end() && ascii_lower(it->second) != ascii_lower(window.symbol))
        refuse("prices of " + clip(escape_controls(it->second)));
    if (!answer.granularity.empty()) {
        const std::optional<Interval> delivered = Interval::parse(answer.granularity);
        if (!delivered || !delivered->same_bars(window.interval))
            refuse("bars of " + clip(escape_controls(answer.granularity)));
    }
    // A window may hold the bar it starts in, the bar at its end that the next window
    // holds too, and the running price, stamped when the service answered; nothing
    // else outside its span.
    const std::vector<std::int64_t>& t = answer.table.date;
    const std::int64_t last_start = window.span.start - window.interval.seconds();
    const std::int64_t end = window.span.end + (window.newest ? kClockAhead : 0);
    std::size_t past_end = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] <= last_start) refuse("bars from before its start");
        if (t[i] >= end) ++past_end;
        // Bars start on a whole minute: every exchange's clock is a whole number of
        // minutes from UTC. The running price is stamped when it was, and comes last.
        if (t[i] % 60 != 0 && i + 1 < t.size()) refuse("bars off the minute grid");
    }
    if (past_end > (window.newest ? 0 : 2)) refuse("bars from after its end");
}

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
                throw not_together(
                    what, fmt::format("{} {} beside {}", key, clip(escape_controls(it->second)),
                                      clip(escape_controls(named->second))));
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
    std::vector<std::size_t> kept(pieces.size(), 0);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const PriceTable& table = pieces[i].table;
        const Span window = windows[i];
        const bool last = i + 1 == pieces.size();
        for (std::size_t k = 0; k < table.size(); ++k) {
            if (table.date[k] < window.start || (!last && table.date[k] >= window.end)) continue;
            ++kept[i];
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
    joined.gaps = gaps_between(kept, windows);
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
