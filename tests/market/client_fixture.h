// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the tests of the real client against the loopback fake share: the fixture, the
// paths of the AAPL scenario and the answers of a busy service.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "market/errors.h"
#include "market/history_span.h"
#include "market/quote.h"
#include "market/readers.h"
#include "market/yahoo_client.h"
#include "support/fake_yahoo.h"

namespace market {
// Failure messages show spans as their seconds.
inline void PrintTo(const Span& s, std::ostream* os) {
    *os << '[' << s.start << ", " << s.end << ')';
}
}  // namespace market

namespace client_tests {

inline const std::string kChart = "/v8/finance/chart/AAPL";
inline const std::string kCrumb = "/v1/test/getcrumb";
inline const std::string kSummary = "/v10/finance/quoteSummary/AAPL";
inline const std::string kSearch = "/v1/finance/search";

class ClientTest : public testing::Test {
protected:
    FakeYahoo fake;
    std::shared_ptr<market::YahooClient> client =
        std::make_shared<market::YahooClient>(fake.settings());

    market::MarketError history_error(const std::string& symbol = "AAPL") {
        try {
            client->history(symbol, "6mo", "1d");
        } catch (const market::MarketError& e) {
            return e;
        }
        ADD_FAILURE() << "history did not fail";
        return market::MarketError(market::ErrorKind::Input, "");
    }
};

inline std::string json_error(const std::string& description) {
    return R"({"finance":{"result":null,"error":{"code":"Unauthorized","description":")" +
           description + R"("}}})";
}

// The answer of a service too busy to answer, and how long it asks to wait.
inline FakeResponse busy(const char* retry_after = "0") {
    return FakeResponse::text("Edge: Too Many Requests", 429)
        .with_header("Retry-After", retry_after);
}

// The waits a client announces.
struct Waits {
    std::mutex mutex;
    std::vector<std::chrono::milliseconds> told;
    std::vector<std::chrono::milliseconds> get() {
        std::lock_guard lock(mutex);
        return told;
    }
    market::MarketData::BusyListener listener() {
        return [this](std::chrono::milliseconds wait) {
            std::lock_guard lock(mutex);
            told.push_back(wait);
        };
    }
};

}  // namespace client_tests
