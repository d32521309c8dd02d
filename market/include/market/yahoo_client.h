// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Yahoo Finance client: MarketData over libcurl.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "market/market_data.h"
#include "market/readers.h"
#include "market/yahoo_settings.h"

namespace market {

// The company details, and where they came from.
struct CompanyDetails {
    std::map<std::string, std::string> fields;
    Quote quote;  // their numbers
    // Why the company details failed, when the fields are the price history's
    // instead; empty when they answered.
    std::string stand_in_for;
    CompanyProfile profile;  // the other modules of their answer
    std::string no_profile;  // why there is none, when they failed: no_profile_text
};

// Thread-safe: every operation may run on many threads at once. Connections, DNS
// answers and TLS sessions are reused between requests; the session cookie lives in
// memory only and is never written anywhere.
class YahooClient final : public MarketData {
public:
    explicit YahooClient(YahooSettings settings = {});
    ~YahooClient() override;
    YahooClient(const YahooClient&) = delete;
    YahooClient& operator=(const YahooClient&) = delete;

    Value search(const std::string& query) override;
    std::vector<SearchResult> direct_search(const std::string& query, int count) override;
    PriceTable history(const std::string& symbol, Period period, Interval interval,
                       Hours hours = Hours::Regular) override;
    std::map<std::string, std::string> info(const std::string& symbol) override;
    StatementTable statement(const std::string& symbol, StatementKind kind,
                             Frequency frequency) override;
    HistoryAndInfo history_and_info(const std::string& symbol, Period period, Interval interval,
                                    Hours hours = Hours::Regular) override;

    // Opens, in the background, the connections the next actions take and sets up
    // the session (cookie and crumb); returns at once. Silent: whatever fails is done
    // again by the request that needs it. Once per client; the client's destruction
    // ends it without waiting for the network.
    void warm_up() override;
    void on_busy(BusyListener listener) override;
    void shut_down() override;
    // Waits until the warm-up has ended (at once when there is none).
    void wait_warm_up();
    // Whether a warm-up was started and has ended.
    bool warmed_up() const;

    // history() with everything its answers said besides the bars: meta data, events,
    // sessions, and the gaps where windows of a long minute history came back empty.
    ChartAnswer history_answer(const std::string& symbol, Period period, Interval interval,
                               Hours hours = Hours::Regular);

    // info() with where the fields came from: the company details, or, where those
    // failed, the meta data of a short price history.
    CompanyDetails company_details(const std::string& symbol);

    // The crumb of the current session, fetched (with its cookie) on first need.
    std::string crumb();

    TransportStats stats() const;
    const YahooSettings& settings() const;

    // The client's parts, defined among the library's private headers.
    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

std::shared_ptr<MarketData> make_yahoo_client(YahooSettings settings = {});

}  // namespace market
