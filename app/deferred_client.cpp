// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/deferred_client.h"

#include <utility>

#include "app/libcurl_on_demand.h"

DeferredClient::DeferredClient(Factory make) : make_(std::move(make)) {}

DeferredClient::~DeferredClient() {
    // Making the client takes milliseconds and touches no network; the real client's
    // own warm-up, which may wait on the network, is left to the real client.
    std::lock_guard lock(warm_mutex_);
    if (warm_.joinable()) warm_.join();
}

market::MarketData& DeferredClient::client() {
    // A lock rather than std::call_once: a call_once whose function throws leaves its
    // flag stuck where pthread_once does not unwind (ThreadSanitizer's, some platforms'),
    // and the next request would wait for ever.
    std::lock_guard lock(make_mutex_);
    if (!client_) {
        client_ = make_();
        client_->on_busy(busy_listener_);
    }
    return *client_;
}

void DeferredClient::on_busy(BusyListener listener) {
    std::lock_guard lock(make_mutex_);
    busy_listener_ = std::move(listener);
    if (client_) client_->on_busy(busy_listener_);
}

void DeferredClient::shut_down() {
    std::lock_guard lock(make_mutex_);
    if (client_) client_->shut_down();
}

market::Value DeferredClient::search(const std::string& query) { return client().search(query); }

std::vector<market::SearchResult> DeferredClient::direct_search(const std::string& query,
                                                                int count) {
    // Never throws, like every client's: a client that cannot be made finds nothing.
    try {
        return client().direct_search(query, count);
    } catch (...) {
        return {};
    }
}

market::PriceTable DeferredClient::history(const std::string& symbol, market::Period period,
                                           market::Interval interval, market::Hours hours) {
    return client().history(symbol, period, interval, hours);
}

std::map<std::string, std::string> DeferredClient::info(const std::string& symbol) {
    return client().info(symbol);
}

market::StatementTable DeferredClient::statement(const std::string& symbol,
                                                 market::StatementKind kind,
                                                 market::Frequency frequency) {
    return client().statement(symbol, kind, frequency);
}

market::HistoryAndInfo DeferredClient::history_and_info(const std::string& symbol,
                                                        market::Period period,
                                                        market::Interval interval,
                                                        market::Hours hours) {
    return client().history_and_info(symbol, period, interval, hours);
}

void DeferredClient::warm_up() {
    std::lock_guard lock(warm_mutex_);
    if (warm_.joinable()) return;  // once per client
    warm_ = std::thread([this] {
        try {
            client().warm_up();
        } catch (...) {
            // Silent, like the warm-up itself: the first request makes the client
            // again and reports what fails then.
        }
    });
}

std::shared_ptr<market::MarketData> make_window_client() {
    return std::make_shared<DeferredClient>([] {
        load_libcurl();
        return market::make_default_client();
    });
}
