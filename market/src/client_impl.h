// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The parts of a YahooClient: its transport, its session and its statements. Besides
// the client itself, the command line's doctor reaches them, to run the session's
// steps one by one.

#include "internal.h"

#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "http.h"
#include "market/history_span.h"
#include "market/readers.h"
#include "market/text.h"
#include "market/yahoo_client.h"
#include "session.h"
#include "statements.h"

namespace market {

struct YahooClient::Impl {
    explicit Impl(YahooSettings s);
    ~Impl();

    static Impl& of(YahooClient& client) { return *client.impl_; }

    static std::string chart_what(const std::string& symbol) {
        return "the price history of " + clip(symbol);
    }
    // One chart request; `query` is everything after the "?".
    PendingResponse start_chart(const std::string& symbol, const std::string& query);
    ChartAnswer chart(const std::string& symbol, const std::string& query, Interval interval);
    // The history of `windows`, asked for side by side and joined; `query` is what
    // follows each window's span.
    ChartAnswer pieces(const std::string& symbol, const std::vector<Span>& windows,
                       const std::string& query, Interval interval);
    // The history, with the meta data of the answer that delivered it.
    ChartAnswer history(const std::string& symbol, Period period, Interval interval, Hours hours);
    // The price module of the quote summary.
    CompanyDetails quote_summary(const std::string& symbol);
    void warm_up();

    YahooSettings settings;
    HttpTransport http;
    Session session;
    Statements statements;

    std::mutex warm_mutex;
    std::thread warm;
    std::promise<void> warm_done;
    std::shared_future<void> warmed = warm_done.get_future().share();
};

}  // namespace market
