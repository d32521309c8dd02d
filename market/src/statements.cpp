// SPDX-License-Identifier: GPL-3.0-or-later
#include "statements.h"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "ascii.h"
#include "market/exchange_clock.h"
#include "market/readers.h"
#include "market/text.h"
#include "market/url.h"
#include "requests.h"

namespace market {
namespace {

// Statements reach back at most four years or five quarters whatever the start; this
// start is safely before any of them.
constexpr std::int64_t kStatementsSince = 1483142400;  // 2016-12-31
// Keys per request once a statement is split; a smaller number means shorter URLs but more
// requests started at once.
constexpr std::size_t kKeysPerRequest = 60;

// Names the statement only for messages; a kind outside the three cases reads as plain
// "statement".
const char* statement_label(StatementKind kind) {
    switch (kind) {
        case StatementKind::Income:
            return "income statement";
        case StatementKind::Balance:
            return "balance sheet";
        case StatementKind::CashFlow:
            return "cash-flow statement";
    }
    return "statement";
}

}  // namespace

// Keeps references only, so the settings and the transport must outlive this object.
Statements::Statements(const YahooSettings& settings, HttpTransport& http)
    : settings_(settings), http_(http) {}

// The cache lock is not held across the fetch, so two threads that miss together both fetch, and
// the later keep overwrites the earlier entry.
StatementTable Statements::get(const std::string& symbol, StatementKind kind, Frequency frequency) {
    require_symbol(symbol);
    if (auto table = received(symbol, kind, frequency)) return std::move(*table);
    StatementTable table = fetch(symbol, kind, frequency);
    keep(symbol, kind, frequency, table);
    return table;
}

StatementTable Statements::fetch(const std::string& symbol, StatementKind kind,
                                 Frequency frequency) {
    const std::string prefix = frequency == Frequency::Annual ? "annual" : "quarterly";
    const auto& keys = statement_keys(kind);
    const std::string what =
        fmt::format("the {} {} of {}", prefix, statement_label(kind), clip(symbol));
    const std::string symbol_segment = path_segment(symbol);
    const std::int64_t now = now_seconds();

    // Builds the request for keys[first, end), each prefixed, such as "annual" + "GrossProfit",
    // and joined by "%2C", an encoded comma.
    const auto url = [&](std::size_t first, std::size_t end) {
        std::string types;
        for (std::size_t i = first; i < end; ++i) {
            if (!types.empty()) types += "%2C";
            types += prefix + keys[i];
        }
        return api_request(
            settings_,
            fmt::format("{}/ws/fundamentals-timeseries/v1/finance/timeseries/{}?symbol={}&type={}"
                        "&period1={}&period2={}",
                        settings_.api_host, symbol_segment, percent_encode(symbol, true), types,
                        kStatementsSince, now));
    };
    SeriesValues values;
    SeriesCurrencies currencies;
    // Throws on a failing answer; otherwise adds its series into the shared values and currencies,
    // so the chunks' answers accumulate into one set.
    const auto read = [&](const HttpResponse& r) {
        expect_ok(r, what);
        read_timeseries(r.body, prefix, values, what, &currencies);
    };
    // The whole statement in one request, a URL of 5 to 7 kB. Some proxies refuse or
    // drop URLs that long: then the keys go out again in chunks, side by side.
    std::optional<HttpResponse> whole;
    try {
        whole = http_.perform(url(0, keys.size()), what);
    } catch (const MarketError& e) {
        if (e.kind() != ErrorKind::Transport || out_of_time(settings_)) throw;
    }
    // A 429 asks for fewer requests and splitting would send more, so it goes to read, which
    // reports it; the same holds once the allowed time is spent. Any other status of 400 or above,
    // or a transport failure, leads to chunks.
    if (whole && (whole->status < 400 || whole->status == 429 || out_of_time(settings_))) {
        read(*whole);
    } else {
        std::vector<PendingResponse> chunks;
        // Every chunk is started before any answer is awaited; with 146 keys, first takes 0, 60
        // and 120, and the last chunk ends at 146.
        for (std::size_t first = 0; first < keys.size(); first += kKeysPerRequest)
            chunks.push_back(
                http_.start(url(first, std::min(keys.size(), first + kKeysPerRequest)), what));
        // In key order: the first chunk that failed is the one the message tells of.
        for (auto& chunk : chunks) read(chunk.get());
    }
    return build_statement(kind, values, currencies);
}

std::optional<StatementTable> Statements::received(const std::string& symbol, StatementKind kind,
                                                   Frequency frequency) {
    std::lock_guard lock(mutex_);
    // The symbol is upper-cased, so "aapl" and "AAPL" share an entry.
    const auto it = received_.find({ascii_upper(symbol), kind, frequency});
    if (it == received_.end()) return std::nullopt;
    // An age equal to statement_reuse already counts as stale, so a reuse of zero never hits; a
    // stale entry stays until the next keep.
    if (std::chrono::steady_clock::now() - it->second.at >= settings_.statement_reuse)
        return std::nullopt;
    return it->second.table;
}

void Statements::keep(const std::string& symbol, StatementKind kind, Frequency frequency,
                      const StatementTable& table) {
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(mutex_);
    // Each store first drops the entries expired at this moment, so stale tables never pile up.
    std::erase_if(received_, [&](const auto& entry) {
        return now - entry.second.at >= settings_.statement_reuse;
    });
    received_[{ascii_upper(symbol), kind, frequency}] = {table, now};
}

}  // namespace market
