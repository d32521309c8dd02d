// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The seam between the window and the Yahoo Finance service. FinanceApp sees only
// this interface; the real YahooClient implements it and tests substitute fakes.
// Every operation may be called from any thread and from several at once.

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "market/history_span.h"
#include "market/interval.h"
#include "market/profile.h"
#include "market/types.h"

namespace market {

// Which bars of a day an intraday history holds: the regular session's, or the pre-
// and post-market bars around it too. Bars of a day and longer know no such thing.
enum class Hours { Regular, Extended };

// A price history with the descriptive information of its symbol, and what the
// service said about the history besides its bars.
struct HistoryAndInfo {
    PriceTable history;
    std::map<std::string, std::string> info;
    std::vector<PriceEvent> events;     // splits, dividends, capital gains, in time order
    std::vector<std::int64_t> dropped;  // dates of bars sent without a single value, left out
    // The quote at a glance: the details' numbers, the history's meta data for the rest.
    Quote quote;
    // The close of the session before the history's latest, by the history's own
    // answer: what a chart of one session is drawn against. The quote's previous close
    // is the details' where they gave one, which may be of another day.
    std::optional<double> previous_close;
    // The regular sessions of the days of an intraday history, in time order, where
    // the service names them: a bar before its day's session is pre-market, one after
    // it post-market.
    std::vector<Span> sessions;
    // Spans inside a history of minute bars asked for in windows for which the service
    // sent no bar while it sent bars before and after them: a hole, not a quiet market.
    std::vector<Span> gaps;
    // What the company details told of the company beyond its quote, and, where they
    // failed, why there is no profile (no_profile_text); a failure of theirs fails
    // nothing else.
    CompanyProfile profile;
    std::string no_profile;
};

// The longest search text the service is asked for, in characters: a company's name
// is far shorter, and a text much longer makes an address the service's edge refuses
// or drops without an answer.
inline constexpr std::size_t kLongestSearchText = 500;

class MarketData {
public:
    virtual ~MarketData() = default;

    // The client's own symbol search by free text, answered in one of the shapes
    // search_hits reads (a mapping with "quotes", a list, a table). Throws on failure,
    // and for a text longer than kLongestSearchText without asking.
    virtual Value search(const std::string& query) = 0;

    // The service's search endpoint asked directly: at most `count` hits, read
    // with the rules of the window's fallback search. Never throws: any failure
    // yields no hits.
    virtual std::vector<SearchResult> direct_search(const std::string& query, int count) = 0;

    // Price history with adjusted prices. An answer without bars is an empty
    // table; a service error throws with the service's own description, an answer of
    // another shape with an error naming the endpoint.
    virtual PriceTable history(const std::string& symbol, Period period, Interval interval,
                               Hours hours = Hours::Regular) = 0;

    // Descriptive information; holds at least "longName" and "currency" when known.
    virtual std::map<std::string, std::string> info(const std::string& symbol) = 0;

    // One of the six statements. No data (ETFs, indices) is an empty table; an
    // answer of another shape throws.
    virtual StatementTable statement(const std::string& symbol, StatementKind kind,
                                     Frequency frequency) = 0;

    // The history and the descriptive information at once. This default asks for one
    // after the other, and for the information only when the history has bars; a
    // failure of either throws. A client may ask for both at the same time and let
    // the history's own meta data stand in for information that failed.
    virtual HistoryAndInfo history_and_info(const std::string& symbol, Period period,
                                            Interval interval, Hours hours = Hours::Regular) {
        HistoryAndInfo out{
            history(symbol, period, interval, hours), {}, {}, {}, {}, {}, {}, {}, {}, {}};
        if (!out.history.empty()) out.info = info(symbol);
        return out;
    }

    // Prepares, in the background, whatever makes the next requests quick; returns at
    // once and reports nothing.
    virtual void warm_up() {}

    // Told, on a thread of the client's, each time a request finds the service too
    // busy and waits before asking once more: how long it waits. Replaces the listener
    // before; an empty one tells no one. It must return quickly.
    using BusyListener = std::function<void(std::chrono::milliseconds wait)>;
    virtual void on_busy(BusyListener) {}

    // Ends at once every request under way or waiting, failing it, and every later
    // one: whoever asked has gone.
    virtual void shut_down() {}
};

// The client that talks to the real Yahoo Finance hosts.
std::shared_ptr<MarketData> make_default_client();

}  // namespace market
