// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/fake_market.h"

#include <stdexcept>

namespace {
// Gives the word the call log uses for each statement kind; "?" is reached only by a value outside
// the three named kinds.
const char* kind_name(market::StatementKind k) {
    switch (k) {
        case market::StatementKind::Income:
            return "income";
        case market::StatementKind::Balance:
            return "balance";
        case market::StatementKind::CashFlow:
            return "cashflow";
    }
    return "?";
}
// Throws for an operation the test installed no function for, so an unexpected request fails the
// fetch instead of answering with an empty value.
[[noreturn]] void unscripted(const char* op) {
    throw std::runtime_error(std::string(op) + " not scripted");
}
}  // namespace

// Appends under the mutex, since workers record from background threads while the test reads the
// log.
void FakeMarket::record(std::string call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
}

// Returns a copy taken under the lock, so the caller can read it while workers keep recording.
std::vector<std::string> FakeMarket::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

// Counts entries that are op alone or begin with op and a space. For example, "history" matches
// "history AAA 1d 1d" but not "direct_search" entries, because the prefix must start at position
// 0.
int FakeMarket::count(const std::string& op) const {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const auto& c : calls_)
        if (c == op || c.rfind(op + " ", 0) == 0) ++n;
    return n;
}

market::Value FakeMarket::search(const std::string& query) {
    record("search " + query);
    if (!on_search) unscripted("search");
    return on_search(query);
}

std::vector<market::SearchResult> FakeMarket::direct_search(const std::string& query, int count) {
    record("direct_search " + query + " " + std::to_string(count));
    // Unlike search, an unscripted direct search answers with no results rather than throwing.
    if (!on_direct_search) return {};
    return on_direct_search(query, count);
}

market::PriceTable FakeMarket::history(const std::string& symbol, market::Period period,
                                       market::Interval interval, market::Hours hours) {
    // Extended hours appear in the log only, since on_history is not given them.
    record("history " + symbol + " " + std::string(period.text()) + " " +
           std::string(interval.text()) + (hours == market::Hours::Extended ? " extended" : ""));
    if (!on_history) unscripted("history");
    return on_history(symbol, period, interval);
}

market::HistoryAndInfo FakeMarket::history_and_info(const std::string& symbol,
                                                    market::Period period,
                                                    market::Interval interval,
                                                    market::Hours hours) {
    // The base class's answer is taken first, then every test-set field is laid over it.
    market::HistoryAndInfo out = MarketData::history_and_info(symbol, period, interval, hours);
    out.events = events;
    out.dropped = dropped;
    out.quote = quote;
    // A set history close, e.g. 90.25, wins over the quote's 245.83; unset, the quote's stands.
    out.previous_close = history_previous_close ? history_previous_close : quote.previous_close;
    out.sessions = sessions;
    out.gaps = gaps;
    out.profile = profile;
    out.no_profile = no_profile;
    return out;
}

std::map<std::string, std::string> FakeMarket::info(const std::string& symbol) {
    record("info " + symbol);
    if (!on_info) unscripted("info");
    return on_info(symbol);
}

market::StatementTable FakeMarket::statement(const std::string& symbol, market::StatementKind kind,
                                             market::Frequency frequency) {
    record("statement " + symbol + " " + kind_name(kind) + " " +
           (frequency == market::Frequency::Annual ? "annual" : "quarterly"));
    if (!on_statement) unscripted("statement");
    return on_statement(symbol, kind, frequency);
}
