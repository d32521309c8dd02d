// SPDX-License-Identifier: GPL-3.0-or-later
// The real client against the loopback fake service: a service too busy to answer.

#include <functional>
#include <future>
#include <memory>
#include <mutex>

#include "client_fixture.h"

using namespace market;
using namespace client_tests;
using namespace std::chrono_literals;

// ------------------------------------------------------------ a busy service

// A busy service is waited for what it asks and asked once more: a second refusal is
// the answer, never a third request. The history, the details and a statement alike.
TEST_F(ClientTest, ABusyServiceIsAskedOnceMoreAfterItsWait) {
    install_aapl_scenario(fake);
    const std::string series = "/ws/fundamentals-timeseries/v1/finance/timeseries/AAPL";
    const std::string annual = FakeYahoo::fixture("market/timeseries_aapl_annual.json");
    const FakeResponse chart =
        FakeResponse::json(FakeYahoo::fixture("market/chart_aapl_daily.json"));
    const auto the_history = [](YahooClient& c) { return !c.history("AAPL", "6mo", "1d").empty(); };
    const auto a_statement = [](YahooClient& c) {
        return !c.statement("AAPL", StatementKind::Balance, Frequency::Annual).empty();
    };
    const auto the_details = [](YahooClient& c) {
        const CompanyDetails details = c.company_details("AAPL");
        return details.stand_in_for.empty() && details.fields.count("longName") == 1;
    };
    // The cookie host's answer of the AAPL scenario.
    const auto session_cookie = [] {
        return FakeResponse::text("", 404).with_cookie(
            "A3=d=fake-session; Max-Age=31536000; Domain=.yahoo.com; Path=/; Secure");
    };
    struct Case {
        const char* name;
        std::string path;
        std::vector<FakeResponse> answers;
        std::function<bool(YahooClient&)> ask;
        bool answered;
        std::vector<std::chrono::milliseconds> waits;
    } cases[] = {
        {"429, then the history", kChart, {busy(), chart}, the_history, true, {0ms}},
        {"429 for a second", kChart, {busy("1"), chart}, the_history, true, {1s}},
        {"the edge's words with 200, then the history",
         kChart,
         {FakeResponse::text("Edge: Too Many Requests"), chart},
         the_history,
         true,
         {2s}},
        {"429 twice", kChart, {busy(), busy(), chart}, the_history, false, {0ms}},
        {"429, then the statement",
         series,
         {busy(), FakeResponse::json(FakeYahoo::fixture("market/timeseries_aapl_annual.json"))},
         a_statement,
         true,
         {0ms}},
        {"429 twice for the statement", series, {busy(), busy()}, a_statement, false, {0ms}},
        // The session's requests alike: the details come from the details, not from the
        // price history standing in.
        {"429 from the cookie host, then the details",
         "/",
         {busy(), session_cookie()},
         the_details,
         true,
         {0ms}},
        {"429 from the crumb, then the details",
         kCrumb,
         {busy(), FakeResponse::text("fakeCrumb01")},
         the_details,
         true,
         {0ms}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.clear_requests();
        if (c.path == series) {
            // The first answers in turn, then the statement's chunks as the service gives them.
            auto left = std::make_shared<std::vector<FakeResponse>>(c.answers);
            auto mutex = std::make_shared<std::mutex>();
            fake.get(series, [=](const FakeRequest& r) {
                std::lock_guard lock(*mutex);
                if (left->empty()) return timeseries_answer(annual, r);
                FakeResponse next = left->front();
                left->erase(left->begin());
                return next.status == 200 ? timeseries_answer(annual, r) : next;
            });
        } else {
            fake.serve_sequence(c.path, c.answers);
        }
        YahooClient fresh(fake.settings());
        Waits waits;
        fresh.on_busy(waits.listener());
        if (c.answered) {
            EXPECT_TRUE(c.ask(fresh));
        } else {
            try {
                c.ask(fresh);
                ADD_FAILURE() << "a second refusal was not the answer";
            } catch (const MarketError& e) {
                EXPECT_EQ(e.kind(), ErrorKind::RateLimited) << e.what();
            }
        }
        EXPECT_EQ(fake.count(c.path), 2);
        EXPECT_EQ(waits.get(), c.waits);
    }
}

// A search text longer than the service takes is not sent: the longest is.
TEST_F(ClientTest, ASearchTextLongerThanTheServiceTakesIsNotSent) {
    fake.serve(kSearch, FakeResponse::json(R"({"quotes":[]})"));
    const std::string longest(kLongestSearchText, 'x');
    EXPECT_NO_THROW(client->search(longest));
    EXPECT_TRUE(client->direct_search(longest, 10).empty());
    EXPECT_EQ(fake.count(kSearch), 2);
    try {
        client->search(longest + "x");
        ADD_FAILURE() << "a search text longer than the service takes";
    } catch (const MarketError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Input);
        EXPECT_EQ(std::string(e.what()),
                  "The search text is longer than the service takes (at most 500 characters)");
    }
    EXPECT_TRUE(client->direct_search(longest + "x", 10).empty());
    EXPECT_EQ(fake.count(kSearch), 2);
}

// The search is asked again as the user types: a busy answer is the answer at once.
TEST_F(ClientTest, TheSearchIsNotAskedAgainWhenTheServiceIsBusy) {
    fake.serve(kSearch, busy());
    Waits waits;
    client->on_busy(waits.listener());
    try {
        client->search("apple");
        ADD_FAILURE() << "hits from a busy service";
    } catch (const MarketError& e) {
        EXPECT_STREQ(e.what(),
                     "Yahoo Finance answered 429 Too Many Requests; wait a minute and try again.");
    }
    EXPECT_EQ(fake.count(kSearch), 1);
    EXPECT_TRUE(waits.get().empty());
}

// A wait for a busy service ends at once when the client is shut down (its window
// closed): nothing is asked again, and the caller learns it then, not ten seconds on.
TEST_F(ClientTest, ShuttingDownEndsTheWaitForABusyService) {
    fake.serve(kChart, busy("10"));
    std::promise<void> told;
    client->on_busy([&](std::chrono::milliseconds wait) {
        EXPECT_EQ(wait, 10s);
        told.set_value();
    });
    auto history =
        std::async(std::launch::async, [&] { return client->history("AAPL", "6mo", "1d"); });
    ASSERT_EQ(told.get_future().wait_for(5s), std::future_status::ready);
    client->shut_down();
    ASSERT_EQ(history.wait_for(5s), std::future_status::ready) << "the wait outlived the client";
    try {
        history.get();
        ADD_FAILURE() << "a history after the client closed";
    } catch (const MarketError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "The connection was closed before the price history of AAPL ended");
    }
    EXPECT_EQ(fake.count(kChart), 1);
}

// Within the time the caller allows, or not at all: a wait that would run past the
// command line's limit is not begun.
TEST_F(ClientTest, AWaitPastTheDeadlineIsNotBegun) {
    fake.serve(kChart, busy("10"));
    auto settings = fake.settings();
    settings.deadline = std::chrono::steady_clock::now() + 5s;
    YahooClient limited(settings);
    Waits waits;
    limited.on_busy(waits.listener());
    try {
        limited.history("AAPL", "6mo", "1d");
        ADD_FAILURE() << "a history from a busy service";
    } catch (const MarketError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::RateLimited);
        // Not the plain busy answer: waiting a minute would not be the remedy.
        EXPECT_EQ(std::string(e.what()),
                  "Yahoo Finance is too busy, and the wait before asking again (10 s) is longer "
                  "than the time left; try again later");
    }
    EXPECT_EQ(fake.count(kChart), 1);
    EXPECT_TRUE(waits.get().empty());
}
