// SPDX-License-Identifier: GPL-3.0-or-later
// The real client against the loopback fake service: the session (cookie, consent, crumb) and the
// warm-up.

#include <algorithm>
#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include "client_fixture.h"

using namespace market;
using namespace client_tests;
using namespace std::chrono_literals;

// ----------------------------------------------------------- crumb life cycle

TEST_F(ClientTest, CrumbIsFetchedOnceWhileConcurrentCallersWait) {
    install_aapl_scenario(fake);
    // Eight info calls run on their own threads at once. The counts afterwards show that the
    // cookie host and the crumb were each asked only once, so the other callers waited on the
    // first setup, yet each call still made its own summary request.
    std::vector<std::future<std::map<std::string, std::string>>> calls;
    for (int i = 0; i < 8; ++i)
        calls.push_back(std::async(std::launch::async, [&] { return client->info("AAPL"); }));
    for (auto& c : calls) {
        // The 20 s bound turns a deadlock into a failure; ASSERT stops before get() could block
        // forever.
        ASSERT_EQ(c.wait_for(20s), std::future_status::ready);
        EXPECT_EQ(c.get().at("longName"), "Apple Inc.");
    }
    EXPECT_EQ(fake.count(kCrumb), 1);
    EXPECT_EQ(fake.count("/"), 1);
    EXPECT_EQ(fake.count(kSummary), 8);
    EXPECT_EQ(fake.count(kChart), 0) << "quoteSummary answered; no fallback needed";
    for (const auto& r : fake.requests_to(kSummary)) {
        EXPECT_EQ(r.param("crumb"), "fakeCrumb01");
        EXPECT_NE(r.header("Cookie").find("A3=d=fake-session"), std::string::npos);
    }
    // The crumb request already carries the session cookie, so the cookie is obtained before the
    // crumb is asked for.
    EXPECT_TRUE(fake.requests_to(kCrumb)[0].header("Cookie").find("A3=") != std::string::npos);
}

TEST_F(ClientTest, A401RenewsCookieAndCrumbOnceAndRetriesOnce) {
    install_aapl_scenario(fake);
    // The first summary request gets a 401 and every later one gets the fixture.
    int served = 0;
    fake.get(kSummary, [&](const FakeRequest&) {
        if (served++ == 0) return FakeResponse::json(json_error("Invalid Crumb"), 401);
        return FakeResponse::json(FakeYahoo::fixture("market/quote_summary_aapl_price.json"));
    });
    EXPECT_EQ(client->info("AAPL").at("longName"), "Apple Inc.");
    // Two crumbs (the first and the renewal after the 401) and two summary requests (the refused
    // one and its retry).
    EXPECT_EQ(fake.count(kCrumb), 2);
    EXPECT_EQ(fake.count(kSummary), 2);

    // A 401 that persists is not retried again: the chart's meta data answer instead.
    fake.serve(kSummary, FakeResponse::json(json_error("Invalid Cookie"), 401));
    // Clearing the request log makes the counts below cover only the next call.
    fake.clear_requests();
    const auto info = client->info("AAPL");
    EXPECT_EQ(info.at("longName"), "Apple Inc.");
    EXPECT_EQ(info.at("currency"), "USD");
    // The persistent 401 is met with one renewal (one crumb) and one retry (two summary requests),
    // and then a single chart request supplies the info.
    EXPECT_EQ(fake.count(kSummary), 2);
    EXPECT_EQ(fake.count(kCrumb), 1);
    EXPECT_EQ(fake.count(kChart), 1);
}

TEST_F(ClientTest, BodiesThatAreNoCrumbAreRejected) {
    install_aapl_scenario(fake);
    struct Case {
        const char* name;
        FakeResponse response;
        ErrorKind kind;
    } cases[] = {
        {"html", FakeResponse::text("<html><body>Sorry</body></html>"), ErrorKind::Session},
        {"empty", FakeResponse::text(""), ErrorKind::Session},
        // Waited for once, as any busy answer; not long.
        {"too many requests with 200",
         FakeResponse::text("Too Many Requests").with_header("Retry-After", "0"),
         ErrorKind::RateLimited},
        {"edge 429", busy(), ErrorKind::RateLimited},
        {"json error", FakeResponse::json(json_error("Invalid Cookie"), 401), ErrorKind::Session},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake.serve(kCrumb, c.response);
        // A fresh client for each case, so no crumb or session from an earlier case carries over.
        YahooClient fresh(fake.settings());
        try {
            fresh.crumb();
            ADD_FAILURE() << "accepted a crumb";
        } catch (const MarketError& e) {
            EXPECT_EQ(e.kind(), c.kind) << e.what();
        }
        // info still answers from the chart; no request ever carried the bad body.
        EXPECT_EQ(fresh.info("AAPL").at("currency"), "USD");
        // The rejected body was never sent as a crumb: every summary request has an empty or
        // absent crumb parameter.
        for (const auto& r : fake.requests_to(kSummary)) EXPECT_EQ(r.param("crumb"), "");
    }
}

// Consent redirect chains, shaped like the service's: the cookie host gives nothing,
// the quote page sends EU visitors through guce/consent before the cookies appear.
TEST_F(ClientTest, ConsentChainWithFormIsAgreedTo) {
    install_aapl_scenario(fake);
    // With no cookie from the cookie host, the client must get its session through the quote
    // page's consent chain.
    fake.serve("/", FakeResponse::text("", 404));  // no cookie from the cookie host
    fake.serve("/consent",
               FakeResponse::redirect(
                   "https://consent.yahoo.com/v2/collectConsent?sessionId=3_cc-session_1"));
    // The consent form: its hidden fields are what the client is expected to post back, in
    // document order.
    fake.serve(
        "/v2/collectConsent",
        FakeResponse::text(
            R"(<html><form method="post" action=""><input type="hidden" name="csrfToken" value="tok1"><input type="hidden" name="sessionId" value="3_cc-session_1"><input type="hidden" name="originalDoneUrl" value="https://finance.yahoo.com/quote/AAPL?guccounter&#x3D;1"><input type="hidden" name="namespace" value="yahoo"><button name="agree" value="agree">OK</button></form></html>)"));
    fake.on("POST", "/v2/collectConsent", [](const FakeRequest&) {
        return FakeResponse::redirect(
                   "https://guce.yahoo.com/copyConsent?sessionId=3_cc-session_1&lang=en-GB")
            .with_cookie("CFC=x; Domain=consent.yahoo.com; Path=/; Secure");
    });
    fake.serve(
        "/copyConsent",
        FakeResponse::redirect("https://finance.yahoo.com/quote/AAPL?guccounter=1")
            .with_cookie("A3=d=fake-session; Max-Age=31536000; Domain=.yahoo.com; Path=/; Secure"));
    // The first visit to the quote page redirects to consent and sets GUCS; the return visit with
    // guccounter=1 is redirected once more to the page with a trailing slash, which answers.
    fake.on("GET", "/quote/AAPL", [](const FakeRequest& r) {
        if (r.param("guccounter") == "1")
            return FakeResponse::redirect("https://finance.yahoo.com/quote/AAPL/", 301);
        return FakeResponse::redirect(
                   "https://guce.yahoo.com/"
                   "consent?brandType=nonEu&done=https%3A%2F%2Ffinance.yahoo.com%2Fquote%2FAAPL",
                   307)
            .with_cookie("GUCS=ARqDa; Max-Age=1800; Domain=.yahoo.com; Path=/; Secure");
    });
    fake.serve("/quote/AAPL/", FakeResponse::text("<html>quote</html>"));

    EXPECT_EQ(client->crumb(), "fakeCrumb01");
    const auto posts = fake.requests();
    const auto post = std::find_if(posts.begin(), posts.end(),
                                   [](const FakeRequest& r) { return r.method == "POST"; });
    ASSERT_NE(post, posts.end());
    EXPECT_EQ(post->host, "consent.yahoo.com");
    // The HTML entity in originalDoneUrl is decoded before form encoding, so it goes out as %3D.
    EXPECT_EQ(post->body,
              "csrfToken=tok1&sessionId=3_cc-session_1&originalDoneUrl=https%3A%2F%2Ffinance.yahoo."
              "com%2Fquote%2FAAPL%3Fguccounter%3D1&namespace=yahoo&agree=agree&agree=agree");
    // GUCS was set by the quote page for the parent domain, so the client carried it to the
    // consent host's POST.
    EXPECT_NE(post->header("Cookie").find("GUCS=ARqDa"), std::string::npos);
}

TEST_F(ClientTest, ConsentLoopWithoutFormIsFollowedHopByHop) {
    install_aapl_scenario(fake);
    install_consent_loop(fake);

    EXPECT_EQ(client->crumb(), "fakeCrumb01");
    // Each hop of the loop is followed; the crumb request then carries cookies from several hops,
    // so cookies gathered along the way are kept together.
    EXPECT_EQ(fake.count("/consent"), 3);
    const auto crumb_request = fake.requests_to(kCrumb).back();
    EXPECT_NE(crumb_request.header("Cookie").find("A1=d=one"), std::string::npos);
    EXPECT_NE(crumb_request.header("Cookie").find("A3=d=fake-session"), std::string::npos);
}

TEST_F(ClientTest, EndlessRedirectsEndAfterABoundedNumberOfHops) {
    install_aapl_scenario(fake);
    // The cookie host and the quote page each redirect to themselves, so no hop ever ends the
    // chain.
    fake.serve("/", FakeResponse::redirect("https://fc.yahoo.com/"));
    fake.serve("/quote/AAPL", FakeResponse::redirect("https://finance.yahoo.com/quote/AAPL"));
    try {
        client->crumb();
        FAIL() << "a redirect loop gave a crumb";
    } catch (const MarketError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Session);
        EXPECT_NE(std::string(e.what()).find("kept redirecting"), std::string::npos) << e.what();
    }
    // Loose upper bound on quote-page requests, showing the hop limit ended the loop.
    EXPECT_LE(fake.count("/quote/AAPL"), 13);
}

TEST_F(ClientTest, RedirectsOffTheServiceAreNotFollowed) {
    install_aapl_scenario(fake);
    // The redirect points to a host outside the service; the test passes only if the client drops
    // it and falls back to the quote page.
    fake.serve("/", FakeResponse::redirect("https://evil.example/steal"));
    fake.serve(
        "/quote/AAPL",
        FakeResponse::text("<html>quote</html>")
            .with_cookie("A3=d=fake-session; Max-Age=600; Domain=.yahoo.com; Path=/; Secure"));
    // The cookie host's detour is dropped; the quote page then gives the session.
    EXPECT_EQ(client->crumb(), "fakeCrumb01");
    for (const auto& r : fake.requests()) EXPECT_NE(r.host, "evil.example");
}

// ------------------------------------------------------------------ warm-up

TEST_F(ClientTest, WarmUpLeavesConnectionsAndSessionForTheNextActions) {
    install_aapl_scenario(fake);
    // wait_warm_up blocks until the warm-up ends, so the counts below are final.
    client->warm_up();
    client->wait_warm_up();
    EXPECT_EQ(fake.count(kCrumb), 1);
    EXPECT_GE(client->stats().connections_opened, 2u);

    // Snapshot of the counters: a history-and-info fetch and a statement after the warm-up must
    // reuse its connections.
    const auto before = client->stats();
    const HistoryAndInfo got = client->history_and_info("AAPL", "1mo", "1d");
    EXPECT_EQ(got.info.at("longName"), "Apple Inc.");
    client->statement("AAPL", StatementKind::Balance, Frequency::Quarterly);
    EXPECT_EQ(client->stats().connections_opened, before.connections_opened)
        << "a warm fetch or statement opens no connection";
    EXPECT_EQ(fake.count(kCrumb), 1);
    // The details ride the crumb's connection, the history the API host's.
    EXPECT_EQ(fake.requests_to(kSummary).back().host, "query1.finance.yahoo.com");
    EXPECT_EQ(fake.requests_to(kChart).back().host, "query2.finance.yahoo.com");
}

TEST_F(ClientTest, FailedWarmUpLeavesTheFirstFetchWorking) {
    install_aapl_scenario(fake);
    const FakeResponse cookie = FakeResponse::text("", 404).with_cookie(
        "A3=d=fake-session; Max-Age=31536000; Domain=.yahoo.com; Path=/; Secure");
    // The cookie host answers 503 first and gives the cookie only on the second request, and the
    // quote page stays busy, so the warm-up ends without a session.
    fake.serve_sequence("/", {FakeResponse::text("busy", 503), cookie});
    fake.serve("/quote/AAPL", FakeResponse::text("busy", 503));
    client->warm_up();
    client->wait_warm_up();
    // Records however many crumb requests the warm-up made, so the check below counts only the
    // fetch's own.
    const int refused = fake.count(kCrumb);  // asked without a cookie, refused

    const HistoryAndInfo got = client->history_and_info("AAPL", "1mo", "1d");
    EXPECT_EQ(got.info.at("longName"), "Apple Inc.");
    // The fetch gets the cookie on its second try at the cookie host and then asks for exactly one
    // crumb, which the summary request then carries.
    EXPECT_EQ(fake.count(kCrumb), refused + 1) << "the fetch set the session up again";
    EXPECT_EQ(fake.requests_to(kSummary).back().param("crumb"), "fakeCrumb01");
}

TEST_F(ClientTest, ClosingTheClientDuringTheWarmUpWaitsForNoAnswer) {
    install_aapl_scenario(fake);
    // The session never answers; were the client to wait for it, the test would hang
    // until the fake service itself is torn down after it.
    fake.serve("/", FakeResponse::stall(10min));
    client->warm_up();
    // Waiting until the stalled request reaches the fake makes the reset below happen while a
    // request is in flight.
    ASSERT_TRUE(fake.wait_for("/", 1, 10s));
    // Destroying the client must return without waiting for the stalled answer; SUCCEED just marks
    // that it did.
    client.reset();
    SUCCEED();
}

TEST_F(ClientTest, CrumbRenewedWhenTheCookiesItCameWithExpire) {
    // Each crumb the service hands out replaces the one before; only the latest is
    // accepted. The session cookie lives for two seconds.
    auto issued = std::make_shared<std::atomic<int>>(0);
    install_aapl_scenario(fake);
    fake.serve("/", FakeResponse::text("", 404).with_cookie(
                        "A3=d=short; Max-Age=2; Domain=.yahoo.com; Path=/"));
    // For example, crumb_no(1) gives "crumb" followed by "000001", eleven characters in all.
    const auto crumb_no = [](int n) {  // 11 characters, as the service's crumbs
        const std::string digits = std::to_string(n);
        return "crumb" + std::string(6 - digits.size(), '0') + digits;
    };
    fake.get(kCrumb, [issued, crumb_no](const FakeRequest&) {
        return FakeResponse::text(crumb_no(++*issued));
    });
    fake.get(kSummary, [issued, crumb_no](const FakeRequest& r) {
        // Only the most recently issued crumb is accepted, so a client still using an older crumb
        // would get a 401.
        if (r.param("crumb") != crumb_no(issued->load()))
            return FakeResponse::json(json_error("Invalid Crumb"), 401);
        return FakeResponse::json(FakeYahoo::fixture("market/quote_summary_aapl_price.json"));
    });
    EXPECT_EQ(client->info("AAPL").at("longName"), "Apple Inc.");
    const auto cookie_set = std::chrono::system_clock::now();
    // Sleeping 2.1 s outlasts the cookie's two-second Max-Age, which started before this
    // timestamp.
    std::this_thread::sleep_until(cookie_set + 2100ms);  // the cookie's lifetime passes
    EXPECT_EQ(client->info("AAPL").at("longName"), "Apple Inc.");
    // The second info call noticed the expired cookie and got a new crumb before its summary
    // request, so exactly one request per call reached the summary.
    EXPECT_EQ(fake.count(kCrumb), 2);
    EXPECT_EQ(fake.count(kSummary), 2) << "renewed before the service refused it: no 401 retry";
}
