// SPDX-License-Identifier: GPL-3.0-or-later
// The window's client is made on first use: by the warm-up on a thread of its own, or
// by a request that comes first; once, and again only after a failure.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>

#include "app/deferred_client.h"
#include "app/libcurl_on_demand.h"
#include "market/yahoo_client.h"
#include "tests/support/fake_market.h"
#include "tests/support/fake_yahoo.h"

namespace {

using namespace std::chrono_literals;

// A client that records its warm-up.
class WarmingMarket final : public market::MarketData {
public:
    // Every request returns an empty answer; only warm_up matters, and it fulfils the promise the
    // test waits on.
    market::Value search(const std::string&) override { return {}; }
    std::vector<market::SearchResult> direct_search(const std::string&, int) override { return {}; }
    market::PriceTable history(const std::string&, market::Period, market::Interval,
                               market::Hours) override {
        return {};
    }
    std::map<std::string, std::string> info(const std::string&) override { return {}; }
    market::StatementTable statement(const std::string&, market::StatementKind,
                                     market::Frequency) override {
        return {};
    }
    // Fulfilling the promise a second time throws std::future_error, so this also checks that the
    // warm-up reaches the real client once.
    void warm_up() override { warmed.set_value(); }

    std::promise<void> warmed;
};

TEST(DeferredClient, TheWarmUpMakesTheClientOnAThreadOfItsOwnWithoutWaitingForIt) {
    auto real = std::make_shared<WarmingMarket>();
    std::future<void> warmed = real->warmed.get_future();
    std::promise<void> let_make;
    std::atomic<int> made{0};
    // The factory blocks on the gate until the test opens it; the shared future is copied into the
    // lambda so the factory's thread can wait on it.
    DeferredClient client([&, gate = let_make.get_future().share()] {
        gate.wait();
        ++made;
        return real;
    });
    EXPECT_EQ(made, 0) << "nothing is made with the window";

    // Both warm-ups must return while the factory is still blocked, which shows the client is made
    // on another thread.
    auto returned = std::async(std::launch::async, [&] {
        client.warm_up();
        client.warm_up();  // once per client
    });
    EXPECT_EQ(returned.wait_for(10s), std::future_status::ready)
        << "the warm-up waited for the client to be made";
    // Opening the gate lets the factory finish, after which the real client's warm_up must run.
    let_make.set_value();
    EXPECT_EQ(warmed.wait_for(10s), std::future_status::ready)
        << "the real client was not warmed up";

    // A request after the warm-up reuses the client it made, so the factory count stays at 1.
    client.info("AAPL");  // the same client answers
    EXPECT_EQ(made, 1);
}

TEST(DeferredClient, RequestsBeforeTheWarmUpMakeOneClientAndReachIt) {
    auto fake = std::make_shared<FakeMarket>();
    fake->on_info = [](const std::string&) { return std::map<std::string, std::string>{}; };
    fake->on_statement = [](const std::string&, market::StatementKind, market::Frequency) {
        return market::StatementTable{};
    };
    fake->on_history = [](const std::string&, const market::Period&, const market::Interval&) {
        return market::PriceTable{};
    };
    fake->on_search = [](const std::string&) { return market::Value{}; };
    std::atomic<int> made{0};
    DeferredClient client([&] {
        ++made;
        return fake;
    });

    std::vector<std::thread> requests;
    // Four first requests race to make the client; all must share the one that gets made.
    for (int i = 0; i < 4; ++i) requests.emplace_back([&] { client.info("AAPL"); });
    for (auto& t : requests) t.join();
    client.search("apple");
    client.direct_search("apple", 10);
    client.history("AAPL", "1mo", "1d");
    client.history_and_info("MSFT", "1y", "1wk");
    client.statement("AAPL", market::StatementKind::Balance, market::Frequency::Quarterly);

    // The fake counts calls by their text, so each expected string is one request that reached it.
    EXPECT_EQ(made, 1);
    EXPECT_EQ(fake->count("info AAPL"), 4);
    for (const char* call : {"search apple", "direct_search apple 10", "history AAPL 1mo 1d",
                             "history MSFT 1y 1wk", "statement AAPL balance quarterly"})
        EXPECT_EQ(fake->count(call), 1) << call;
}

TEST(DeferredClient, AClientThatCannotBeMadeFailsEachRequestAndIsTriedAgain) {
    auto fake = std::make_shared<FakeMarket>();
    fake->on_info = [](const std::string&) {
        return std::map<std::string, std::string>{{"longName", "Apple Inc."}};
    };
    std::atomic<bool> can_make{false};
    // The factory throws until `can_make` is set, standing for a library that cannot be loaded.
    DeferredClient client([&]() -> std::shared_ptr<market::MarketData> {
        if (!can_make) throw std::runtime_error("The HTTPS library could not be loaded");
        return fake;
    });

    client.warm_up();  // silent
    try {
        client.info("AAPL");
        ADD_FAILURE() << "a client that cannot be made answered";
    } catch (const std::runtime_error& e) {
        // The factory's own error reaches the caller with its message unchanged.
        EXPECT_STREQ(e.what(), "The HTTPS library could not be loaded");
    }
    EXPECT_TRUE(client.direct_search("apple", 10).empty()) << "the direct search never throws";

    // A failed make is not remembered: the next request calls the factory again and this time
    // succeeds.
    can_make = true;
    EXPECT_EQ(client.info("AAPL").at("longName"), "Apple Inc.");
}

bool libcurl_loaded() {
    // RTLD_NOLOAD only asks whether the library is already loaded and never loads it; dlclose
    // drops the reference that dlopen added.
    void* lib = dlopen("libcurl.so.4", RTLD_NOW | RTLD_NOLOAD);
    if (lib) dlclose(lib);
    return lib != nullptr;
}

// This program, like the window's, takes the libcurl functions from the library loaded
// on demand: a price fetch with the company details runs every kind of call through it
// (options of each type, the shared session, answers read back).
TEST(DeferredClient, TheHttpsLibraryIsLoadedWhenTheClientIsMadeAndCarriesItsRequests) {
    FakeYahoo fake;
    install_aapl_scenario(fake);
    DeferredClient client([&] {
        load_libcurl();
        // The HTTPS library is loaded inside the factory, so making the client is what pulls it
        // in.
        return market::make_yahoo_client(fake.settings());
    });
    // Building the deferred client alone must not load the library.
    EXPECT_FALSE(libcurl_loaded()) << "libcurl was loaded at start";

    // One request with history and details, enough to run every kind of library call through the
    // loaded functions.
    const market::HistoryAndInfo got = client.history_and_info("AAPL", "1mo", "1d");
    EXPECT_TRUE(libcurl_loaded());
    EXPECT_FALSE(got.history.empty());
    EXPECT_EQ(got.info.at("longName"), "Apple Inc.");
}

}  // namespace
