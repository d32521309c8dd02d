// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window's market-data client, made when it is first needed instead of with the
// window. Making the real client starts the HTTPS stack (its libraries, TLS and a
// network thread), of which the first frame has no use. The warm-up, which the first
// frame starts, makes it on a thread of its own; a request that comes earlier makes it
// on the request's thread.

#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "market/market_data.h"

class DeferredClient final : public market::MarketData {
public:
    using Factory = std::function<std::shared_ptr<market::MarketData>()>;
    explicit DeferredClient(Factory make);
    ~DeferredClient() override;
    DeferredClient(const DeferredClient&) = delete;
    DeferredClient& operator=(const DeferredClient&) = delete;

    market::Value search(const std::string& query) override;
    std::vector<market::SearchResult> direct_search(const std::string& query, int count) override;
    market::PriceTable history(const std::string& symbol, market::Period period,
                               market::Interval interval,
                               market::Hours hours = market::Hours::Regular) override;
    std::map<std::string, std::string> info(const std::string& symbol) override;
    market::StatementTable statement(const std::string& symbol, market::StatementKind kind,
                                     market::Frequency frequency) override;
    market::HistoryAndInfo history_and_info(const std::string& symbol, market::Period period,
                                            market::Interval interval,
                                            market::Hours hours = market::Hours::Regular) override;
    // Returns at once: the client is made, and warmed up, on a thread of its own.
    void warm_up() override;
    // Kept for the client until it is made.
    void on_busy(BusyListener listener) override;
    // A client not yet made has nothing under way.
    void shut_down() override;

private:
    // The real client, made on the first call. A factory that throws makes nothing:
    // the caller gets its error and the next call tries again.
    market::MarketData& client();

    Factory make_;
    std::mutex make_mutex_;  // held while the client is made; it is never unmade
    std::shared_ptr<market::MarketData> client_;
    BusyListener busy_listener_;  // under make_mutex_, for the client about to be made
    std::mutex warm_mutex_;
    std::thread warm_;
};

// The client of the program's window: the Yahoo Finance client, with the HTTPS library
// loaded when the client is made.
std::shared_ptr<market::MarketData> make_window_client();
