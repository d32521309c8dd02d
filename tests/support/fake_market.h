// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A scriptable MarketData for window tests: each operation runs the function the
// test installed (or throws "not scripted"), and every call is recorded.
// Thread-safe: workers call it from background threads.

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "market/market_data.h"
#include "support/sample_prices.h"

class FakeMarket final : public market::MarketData {
public:
    std::function<market::Value(const std::string&)> on_search;
    std::function<std::vector<market::SearchResult>(const std::string&, int)> on_direct_search;
    std::function<market::PriceTable(const std::string&, const market::Period&,
                                     const market::Interval&)>
        on_history;
    std::function<std::map<std::string, std::string>(const std::string&)> on_info;
    std::function<market::StatementTable(const std::string&, market::StatementKind,
                                         market::Frequency)>
        on_statement;

    // Handed out beside every history, as the service's answer carries them.
    std::vector<market::PriceEvent> events;
    std::vector<std::int64_t> dropped;
    market::Quote quote;
    // The history's own close before its session; none: the quote's, as the client
    // hands out when the details name none of their own.
    std::optional<double> history_previous_close;

    market::Value search(const std::string& query) override;
    std::vector<market::SearchResult> direct_search(const std::string& query, int count) override;
    market::PriceTable history(const std::string& symbol, market::Period period,
                               market::Interval interval,
                               market::Hours hours = market::Hours::Regular) override;
    std::map<std::string, std::string> info(const std::string& symbol) override;
    market::HistoryAndInfo history_and_info(const std::string& symbol, market::Period period,
                                            market::Interval interval,
                                            market::Hours hours = market::Hours::Regular) override;
    // Handed out beside every history, as the service's answer names them.
    std::vector<market::Span> sessions;
    std::vector<market::Span> gaps;
    // Handed out beside every history, as the details answer carries it (or why not).
    market::CompanyProfile profile;
    std::string no_profile;
    market::StatementTable statement(const std::string& symbol, market::StatementKind kind,
                                     market::Frequency frequency) override;

    // "op arg1 arg2 ..." for every call, in call order.
    std::vector<std::string> calls() const;
    int count(const std::string& op) const;

private:
    void record(std::string call);
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
};
