// SPDX-License-Identifier: GPL-3.0-or-later
// The real client against the loopback fake service.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <future>
#include <mutex>
#include <set>
#include <thread>

#include "market/errors.h"
#include "market/history_span.h"
#include "market/quote.h"
#include "market/readers.h"
#include "market/yahoo_client.h"
#include "support/fake_yahoo.h"

using namespace market;
using namespace std::chrono_literals;

namespace {

const std::string kChart = "/v8/finance/chart/AAPL";
const std::string kCrumb = "/v1/test/getcrumb";
const std::string kSummary = "/v10/finance/quoteSummary/AAPL";
const std::string kSearch = "/v1/finance/search";

class ClientTest : public testing::Test {
protected:
    FakeYahoo fake;
    std::shared_ptr<YahooClient> client = std::make_shared<YahooClient>(fake.settings());

    MarketError history_error(const std::string& symbol = "AAPL") {
        try {
            client->history(symbol, "6mo", "1d");
        } catch (const MarketError& e) {
            return e;
        }
        ADD_FAILURE() << "history did not fail";
        return MarketError(ErrorKind::Input, "");
    }
};

std::string json_error(const std::string& description) {
    return R"({"finance":{"result":null,"error":{"code":"Unauthorized","description":")" +
           description + R"("}}})";
}

}  // namespace

// ------------------------------------------------------------ the AAPL journey

TEST_F(ClientTest, AaplScenarioServesEveryOperation) {
    install_aapl_scenario(fake);

    const auto prices = client->history("AAPL", "6mo", "1d");
    ASSERT_EQ(prices.size(), 10u);
    EXPECT_EQ(prices.clock.zone_name(), "America/New_York");
    EXPECT_NEAR(prices.close->back(), 231.30, 1e-9);
    // Before the dividend the adjusted close is below the traded one.
    EXPECT_LT((*prices.close)[0], 226.21);

    const auto info = client->info("AAPL");
    EXPECT_EQ(info.at("longName"), "Apple Inc.");
    EXPECT_EQ(info.at("currency"), "USD");

    const auto income = client->statement("AAPL", StatementKind::Income, Frequency::Annual);
    ASSERT_FALSE(income.empty());
    EXPECT_EQ(income.rows.front(), "Total Revenue");
    EXPECT_EQ(income.columns.front(), "2024-09-30");
    const auto balance = client->statement("AAPL", StatementKind::Balance, Frequency::Quarterly);
    EXPECT_NE(std::find(balance.rows.begin(), balance.rows.end(), "Net PPE"), balance.rows.end());
    EXPECT_EQ(std::find(balance.rows.begin(), balance.rows.end(), "Total Revenue"),
              balance.rows.end());
    const auto cash = client->statement("AAPL", StatementKind::CashFlow, Frequency::Annual);
    EXPECT_NE(std::find(cash.rows.begin(), cash.rows.end(), "Free Cash Flow"), cash.rows.end());

    const Value found = client->search("apple");
    EXPECT_EQ(found.as_mapping()->at("quotes").as_list()->size(), 3u);
    const auto direct = client->direct_search("apple", 10);
    ASSERT_EQ(direct.size(), 3u);
    EXPECT_EQ(direct[0], (SearchResult{"AAPL", "Apple Inc.", "NASDAQ"}));
}

// The whole statement in one request; chunks of at most sixty keys, side by side, only
// when that request is refused or dropped on the way, as some proxies do with long URLs.
TEST_F(ClientTest, AStatementIsOneRequestAndChunksOnlyWhenThatIsRefused) {
    const std::string series = "/ws/fundamentals-timeseries/v1/finance/timeseries/AAPL";
    const std::string annual = FakeYahoo::fixture("market/timeseries_aapl_annual.json");
    const auto keys_of = [](const FakeRequest& r) {
        const std::string types = r.param("type");
        return std::count(types.begin(), types.end(), ',') + 1;
    };
    const auto cut_short = [] {
        FakeResponse r = FakeResponse::json(std::string(4000, ' ') + "{}");
        r.fault = FakeResponse::Fault::CutShort;
        return r;
    };
    struct Case {
        const char* name;
        std::function<FakeResponse()> whole;  // empty: answered as any request
        std::size_t requests;
    } cases[] = {
        {"answered", {}, 1},
        {"414 URI Too Long", [] { return FakeResponse::text("URI Too Long", 414); }, 1 + 4},
        {"400 from a proxy", [] { return FakeResponse::text("<html>Bad Request</html>", 400); },
         1 + 4},
        {"dropped", cut_short, 1 + 4},
    };
    std::vector<std::string> rows;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.clear_requests();
        fake.get(series, [&](const FakeRequest& r) {
            if (c.whole && keys_of(r) > 60) return c.whole();
            return timeseries_answer(annual, r);
        });
        YahooClient fresh(fake.settings());
        const StatementTable table =
            fresh.statement("AAPL", StatementKind::Balance, Frequency::Annual);
        if (rows.empty()) rows = table.rows;
        EXPECT_FALSE(table.empty());
        EXPECT_EQ(table.rows, rows);
        const auto requests = fake.requests_to(series);
        ASSERT_EQ(requests.size(), c.requests);
        EXPECT_EQ(keys_of(requests[0]), 197);
        for (std::size_t i = 1; i < requests.size(); ++i) EXPECT_LE(keys_of(requests[i]), 60);
        for (const auto& r : requests) {
            EXPECT_EQ(r.param("type").rfind("annual", 0), 0u);
            EXPECT_FALSE(r.has_header("Cookie")) << "the time series needs no session";
        }
    }

    // Too many requests is no refusal of the long URL: asking again in chunks would
    // only make it worse. The whole statement is asked for once more, after the wait.
    fake.clear_requests();
    fake.serve(series,
               FakeResponse::text("Edge: Too Many Requests", 429).with_header("Retry-After", "0"));
    YahooClient limited(fake.settings());
    EXPECT_THROW(limited.statement("AAPL", StatementKind::Balance, Frequency::Annual), MarketError);
    ASSERT_EQ(fake.count(series), 2);
    for (const auto& r : fake.requests_to(series)) EXPECT_EQ(keys_of(r), 197);
}

// ---------------------------------------------------------------- direct search

TEST_F(ClientTest, DirectSearchSendsTheExactRequest) {
    fake.serve(kSearch, FakeResponse::json(R"({"quotes":[]})"));
    struct Case {
        std::string query, target;
    } cases[] = {
        {"apple inc", "/v1/finance/search?q=apple+inc&quotesCount=10&newsCount=0"},
        {"Nestlé", "/v1/finance/search?q=Nestl%C3%A9&quotesCount=10&newsCount=0"},
        {"a&b=c/d", "/v1/finance/search?q=a%26b%3Dc%2Fd&quotesCount=10&newsCount=0"},
    };
    for (const auto& c : cases) {
        fake.clear_requests();
        client->direct_search(c.query, 10);
        const auto seen = fake.requests_to(kSearch);
        ASSERT_EQ(seen.size(), 1u) << c.query;
        EXPECT_EQ(seen[0].target, c.target);
        EXPECT_EQ(seen[0].host, "query2.finance.yahoo.com");
        // One header of our own; Host is the protocol's.
        for (const auto& [name, value] : seen[0].headers) {
            if (name == "Host") continue;
            EXPECT_EQ(name, "User-Agent") << name << ": " << value;
            EXPECT_EQ(value, "Mozilla/5.0");
        }
    }
}

TEST_F(ClientTest, DirectSearchGivesUpAfterFiveSecondsOfSilence) {
    fake.serve(kSearch, FakeResponse::stall(30s));
    auto settings = fake.settings();
    settings.total_timeout = 60s;  // the direct search keeps its own bound
    YahooClient patient(settings);
    const auto start = std::chrono::steady_clock::now();
    auto hits = std::async(std::launch::async, [&] { return patient.direct_search("apple", 10); });
    ASSERT_EQ(hits.wait_for(15s), std::future_status::ready);
    EXPECT_TRUE(hits.get().empty());
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, 4900ms);
}

TEST_F(ClientTest, DirectSearchFailuresAreNoHits) {
    for (auto response : {FakeResponse::text("Edge: Too Many Requests", 429),
                          FakeResponse::json(R"({"quotes":[{"symbol":"A"}]})", 500),
                          FakeResponse::text("<html>")}) {
        fake.serve(kSearch, response);
        EXPECT_TRUE(client->direct_search("apple", 10).empty());
    }
}

// -------------------------------------------------------------- symbol encoding

TEST_F(ClientTest, SymbolGoesIntoThePathPercentEncoded) {
    const std::string body = FakeYahoo::fixture("market/chart_aapl_daily.json");
    struct Case {
        std::string symbol, path;
    } cases[] = {
        {"^GSPC", "/v8/finance/chart/^GSPC"},       {"BRK-B", "/v8/finance/chart/BRK-B"},
        {"EURUSD=X", "/v8/finance/chart/EURUSD=X"}, {"0700.HK", "/v8/finance/chart/0700.HK"},
        {"../x", "/v8/finance/chart/../x"},         {"..", "/v8/finance/chart/.."}};
    for (const auto& c : cases) {
        fake.serve(c.path, FakeResponse::json(body));
        fake.clear_requests();
        EXPECT_NO_THROW(client->history(c.symbol, "6mo", "1d")) << c.symbol;
        const auto seen = fake.requests();
        ASSERT_EQ(seen.size(), 1u);
        // The server decodes the path; on the wire it stayed one segment.
        EXPECT_EQ(seen[0].path, c.path);
        const auto wire_path = seen[0].target.substr(0, seen[0].target.find('?'));
        EXPECT_EQ(std::count(wire_path.begin(), wire_path.end(), '/'), 4) << wire_path;
    }
}

// ------------------------------------------------------------------ history paths

TEST_F(ClientTest, MaxDailyAsksBySpanAndCoarsenedAnswersAreAskedAgain) {
    fake.serve(kChart, FakeResponse::json(FakeYahoo::fixture("market/chart_aapl_daily.json")));
    client->history("AAPL", "max", "1d");
    auto seen = fake.requests_to(kChart);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].param("range").empty());
    EXPECT_FALSE(seen[0].param("period1").empty());

    // A 6mo daily request that comes back in months is asked again by span.
    std::string coarse = FakeYahoo::fixture("market/chart_aapl_daily.json");
    coarse.replace(coarse.find("\"dataGranularity\":\"1d\""), 22, "\"dataGranularity\":\"3mo\"");
    fake.serve(kChart, FakeResponse::json(coarse));
    fake.clear_requests();
    client->history("AAPL", "6mo", "1d");
    seen = fake.requests_to(kChart);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].param("range"), "6mo");
    EXPECT_FALSE(seen[1].param("period1").empty());
}

// -------------------------------------------------------------------- failures

// One plain sentence and what to do; what came instead, or what the network library
// said, only in the details.
// Intraday bars for a period further back than the service keeps them are asked for
// by the span it keeps, an hour inside its limit; a period within it by its name.
TEST_F(ClientTest, IntradayPeriodsBeyondWhatTheServiceKeepsAskForWhatItKeeps) {
    fake.serve_fixture(kChart, "market/chart_aapl_daily.json");
    const struct {
        Period period;
        Interval interval;
        std::int64_t kept_days;  // 0: asked for by the period's name
    } cases[] = {
        {"5d", "1m", 0},  {"1mo", "2m", 0},   {"3mo", "5m", 60}, {"6mo", "90m", 60},
        {"1y", "60m", 0}, {"2y", "60m", 730}, {"5y", "1h", 730}, {"5y", "1d", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.period.text()) + " of " + std::string(c.interval.text()));
        fake.clear_requests();
        const std::int64_t before = now_seconds();
        EXPECT_FALSE(client->history("AAPL", c.period, c.interval).empty());
        const std::int64_t after = now_seconds();
        const auto requests = fake.requests_to(kChart);
        ASSERT_EQ(requests.size(), 1u);
        const FakeRequest& r = requests[0];
        EXPECT_EQ(r.param("interval"), c.interval.text());
        if (c.kept_days == 0) {
            EXPECT_EQ(r.param("range"), c.period.text());
            continue;
        }
        EXPECT_EQ(r.param("range"), "");
        const std::int64_t start = std::stoll(r.param("period1"));
        const std::int64_t end = std::stoll(r.param("period2"));
        EXPECT_GE(end, before);
        EXPECT_LE(end, after);
        EXPECT_EQ(end - start, c.kept_days * 86400 - 3600);
    }
}

// ------------------------------------------------------- minute bars in windows

namespace {

constexpr std::int64_t kDay = 86400;

// Which of a month's five windows of minute bars the request asks for, oldest first.
int window_of(const FakeRequest& r) {
    return int((std::stoll(r.param("period1")) - (now_seconds() - 30 * kDay)) / (7 * kDay));
}

// The series the month's windows make together: every bar once, in time order, the
// newest window's live bar (at `live`, 0 for none) among them.
void expect_month_joined(const PriceTable& t, const std::vector<FakeRequest>& requests,
                         std::int64_t live) {
    ASSERT_EQ(requests.size(), 5u);
    std::vector<Span> windows;
    for (const FakeRequest& r : requests)
        windows.push_back({std::stoll(r.param("period1")), std::stoll(r.param("period2"))});
    std::sort(windows.begin(), windows.end(),
              [](const Span& a, const Span& b) { return a.start < b.start; });
    for (std::size_t i = 1; i < windows.size(); ++i)
        EXPECT_EQ(windows[i].start, windows[i - 1].end) << "windows leave no gap and overlap not";
    for (const Span& w : windows) EXPECT_LE(w.end - w.start, 7 * kDay);
    EXPECT_EQ(windows.back().end - windows.front().start, 30 * kDay - 3600);
    std::vector<std::int64_t> expected = minute_stamps(windows.front().start, windows.back().end);
    if (live != 0) expected.push_back(live);
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    ASSERT_EQ(t.date, expected);
    ASSERT_TRUE(t.close && t.volume);
    for (std::size_t i = 0; i < t.size(); ++i) {
        ASSERT_EQ((*t.close)[i], minute_close(t.date[i])) << i;
        ASSERT_EQ((*t.volume)[i], double(t.date[i] % 1000)) << i;
    }
    EXPECT_EQ(t.clock.zone_name(), "America/New_York");
}

}  // namespace

// A month of minute bars is five windows of at most seven days, all out at once and
// joined exactly, however the service answers at the edges and in whatever order.
TEST_F(ClientTest, AMonthOfMinuteBarsIsFiveWindowsJoinedExactly) {
    struct Case {
        const char* name;
        MinuteChart how;
        bool oldest_last;  // the oldest window's answer arrives after the others
        bool live;         // every window's answer ends with the running price
    } cases[] = {
        {"as asked", {}, false, false},
        {"the bar at each edge in both windows", {.repeat_edge = true}, false, false},
        {"out of order", {}, true, false},
        {"a live bar in every answer", {}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.clear_requests();
        // The server's threads get copies: what they read is known to them before any
        // answer leaves, and the answers' way back is no synchronisation a thread checker sees.
        auto live = std::make_shared<std::atomic<std::int64_t>>(0);
        fake.get(kChart, [this, c, live](const FakeRequest& r) {
            MinuteChart how = c.how;
            if (c.live) {
                // The running price when each window was answered: not on a whole
                // minute, and past the end of every window but the newest.
                how.live_at = now_seconds() - 17 - window_of(r);
                if (window_of(r) == 4) *live = how.live_at;
            }
            if (c.oldest_last && window_of(r) == 0) {
                EXPECT_TRUE(fake.wait_for(kChart, 5, 5s));
                std::this_thread::sleep_for(50ms);  // the others' answers on their way
            }
            return minute_chart_answer(r, how);
        });
        const PriceTable t = client->history("AAPL", "1mo", "1m");
        expect_month_joined(t, fake.requests_to(kChart), live->load());
        if (c.live) {
            EXPECT_EQ(std::count(t.date.begin(), t.date.end(), live->load()), 1);
        }
    }
}

// A window that fails fails the whole history with its own message: no series is
// made of the others as if it were whole. Windows that cannot be one history are
// refused.
TEST_F(ClientTest, AMonthOfMinuteBarsFailsWithTheWindowThatFailed) {
    const std::string refused =
        R"({"chart":{"result":null,"error":{"code":"Unprocessable Entity","description":"The requested range must be within the last 30 days."}}})";
    struct Case {
        const char* name;
        std::function<FakeResponse(const FakeRequest&)> third;  // the third window's answer
        std::string message;
    } cases[] = {
        {"refused", [refused](const FakeRequest&) { return FakeResponse::json(refused, 422); },
         "The requested range must be within the last 30 days."},
        {"another zone",
         [](const FakeRequest& r) { return minute_chart_answer(r, {.zone = "Europe/London"}); },
         "The service answered pieces that do not belong together for the price history of "
         "AAPL; try again."},
        {"another currency",
         [](const FakeRequest& r) { return minute_chart_answer(r, {.currency = "EUR"}); },
         "The service answered pieces that do not belong together for the price history of "
         "AAPL; try again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.clear_requests();
        fake.get(kChart, [third = c.third](const FakeRequest& r) {
            return window_of(r) == 2 ? third(r) : minute_chart_answer(r);
        });
        try {
            client->history("AAPL", "1mo", "1m");
            ADD_FAILURE() << "a history was made without the third window";
        } catch (const MarketError& e) {
            EXPECT_EQ(e.what(), c.message);
        }
        EXPECT_EQ(fake.count(kChart), 5) << "no window is asked for again";
    }
}

TEST_F(ClientTest, FailuresBecomeOneActionableLine) {
    struct Case {
        const char* name;
        FakeResponse response;
        ErrorKind kind;
        std::string message_part;
        std::string details_part;
    } cases[] = {
        {"429", FakeResponse::text("Edge: Too Many Requests", 429).with_header("Retry-After", "0"),
         ErrorKind::RateLimited,
         "Yahoo Finance answered 429 Too Many Requests, and again when asked once more after a "
         "wait; try again in a minute.",
         ""},
        {"503", FakeResponse::text("<html>oops</html>", 503), ErrorKind::Http,
         "Yahoo Finance answered 503 Service Unavailable to the price history of AAPL; try again "
         "later",
         "<html>oops</html>"},
        {"404 with description",
         FakeResponse::json(
             R"({"chart":{"result":null,"error":{"code":"Not Found","description":"No data found, symbol may be delisted"}}})",
             404),
         ErrorKind::Service, "No data found, symbol may be delisted",
         R"({"chart":{"result":null,)"},
        {"web page",
         FakeResponse::text(
             "<!DOCTYPE html>\n<html lang=\"en\"><body>Will be right back</body></html>"),
         ErrorKind::BadBody,
         "Yahoo Finance sent a web page instead of data for the price history of AAPL; it may be "
         "busy "
         "or blocking requests. Try again later.",
         "<!DOCTYPE html> <html lang=\"en\">"},
        {"truncated JSON", FakeResponse::json(R"({"chart":{"result":[{"meta":{"currency":"US)"),
         ErrorKind::BadBody,
         "Yahoo Finance sent an incomplete answer for the price history of AAPL; try again.",
         R"({"chart":{"result":[{"meta":)"},
        {"not JSON at all", FakeResponse::text("Edge: Service Unavailable"), ErrorKind::BadBody,
         "Yahoo Finance sent an unreadable answer for the price history of AAPL; try again later.",
         "Edge: Service Unavailable"},
        {"cut short on the wire",
         [] {
             auto r = FakeResponse::json(FakeYahoo::fixture("market/chart_aapl_daily.json"));
             r.fault = FakeResponse::Fault::CutShort;
             return r;
         }(),
         ErrorKind::Transport,
         "The connection to Yahoo Finance broke off while the price history of AAPL was arriving; "
         "try again.",
         "remaining to read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake.serve(kChart, c.response);
        const auto e = history_error();
        EXPECT_EQ(e.kind(), c.kind);
        EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << e.what();
        EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos);
        EXPECT_NE(e.details().find(c.details_part), std::string::npos) << e.details();
        if (!c.details_part.empty()) {
            EXPECT_EQ(std::string(e.what()).find(c.details_part), std::string::npos) << e.what();
        }
    }
}

// Pre- and post-market bars are asked for only of intraday bars; the answer's regular
// sessions, in either shape the service writes them, come with the history.
TEST_F(ClientTest, ExtendedHoursAskForPrePostAndBringTheRegularSessions) {
    install_aapl_scenario(fake);
    // With the extended sessions, tradingPeriods is an object of the three kinds.
    fake.serve(
        kChart,
        FakeResponse::json(
            R"({"chart":{"result":[{"meta":{"currency":"USD","exchangeTimezoneName":"America/New_York",)"
            R"("currentTradingPeriod":{"regular":{"start":1000300,"end":1000400}},)"
            R"("tradingPeriods":{"pre":[[{"start":900000,"end":900100}]],)"
            R"("regular":[[{"start":1000100,"end":1000200}],[{"start":1000300,"end":1000400}]]}},)"
            R"("timestamp":[1000050,1000150,1000250],"indicators":{"quote":[{"close":[1,2,3]}]}}],"error":null}})"));
    const struct {
        Interval interval;
        Hours hours;
        const char* pre_post;
    } cases[] = {
        {"5m", Hours::Extended, "true"},
        {"5m", Hours::Regular, "false"},
        {"1d", Hours::Extended, "false"},
    };
    for (const auto& c : cases) {
        fake.clear_requests();
        const HistoryAndInfo got = client->history_and_info("AAPL", "5d", c.interval, c.hours);
        ASSERT_EQ(fake.count(kChart), 1);
        EXPECT_EQ(fake.requests_to(kChart)[0].param("includePrePost"), c.pre_post)
            << c.interval.text();
        EXPECT_EQ(got.sessions, (std::vector<Span>{{1000100, 1000200}, {1000300, 1000400}}));
    }
}

// ------------------------------------------------------------ a busy service

namespace {

FakeResponse busy(const char* retry_after = "0") {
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
    MarketData::BusyListener listener() {
        return [this](std::chrono::milliseconds wait) {
            std::lock_guard lock(mutex);
            told.push_back(wait);
        };
    }
};

}  // namespace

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
    }
    EXPECT_EQ(fake.count(kChart), 1);
    EXPECT_TRUE(waits.get().empty());
}

TEST_F(ClientTest, SlowBodyAndStallRunIntoTheTimeOut) {
    auto settings = fake.settings();
    settings.total_timeout = 700ms;
    client = std::make_shared<YahooClient>(settings);
    auto slow = FakeResponse::json(FakeYahoo::fixture("market/chart_aapl_daily.json"));
    slow.fault = FakeResponse::Fault::SlowBody;
    slow.delay = 20s;
    for (const auto& response : {slow, FakeResponse::stall(20s)}) {
        fake.serve(kChart, response);
        const auto e = history_error();
        EXPECT_EQ(e.kind(), ErrorKind::Timeout) << e.what();
        EXPECT_NE(std::string(e.what()).find("did not answer"), std::string::npos);
    }
}

TEST_F(ClientTest, WrongCertificateAuthorityIsATlsFailure) {
    auto settings = fake.settings();
    settings.ca_file = FakeYahoo::wrong_ca_file();
    client = std::make_shared<YahooClient>(settings);
    install_aapl_scenario(fake);
    const auto e = history_error();
    EXPECT_EQ(e.kind(), ErrorKind::Tls) << e.what();
    EXPECT_TRUE(fake.requests().empty()) << "nothing may be sent over an unverified connection";
}

TEST_F(ClientTest, NoListenerIsAConnectionFailure) {
    auto settings = fake.settings();
    settings.connect_to = {"::127.0.0.1:1"};
    client = std::make_shared<YahooClient>(settings);
    EXPECT_EQ(history_error().kind(), ErrorKind::Connect);
}

namespace {

// A listener on 127.0.0.1 that takes connections and never says a word: handshakes
// that do not end until it closes them.
class SilentListener {
public:
    SilentListener() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            listen(fd_, 8) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            throw std::runtime_error("no loopback listener");
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] {
            for (int fd; (fd = accept(fd_, nullptr, nullptr)) >= 0;) {
                std::lock_guard lock(mutex_);
                accepted_.push_back(fd);
                changed_.notify_all();
            }
        });
    }
    ~SilentListener() {
        shutdown(fd_, SHUT_RDWR);  // ends the accept loop
        thread_.join();
        close(fd_);
        hang_up();
    }

    int port() const { return port_; }

    bool wait_for(std::size_t connections, std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return accepted_.size() >= connections; });
    }

    // Closes every connection taken: their handshakes fail at once.
    void hang_up() {
        std::lock_guard lock(mutex_);
        for (int fd : accepted_) close(fd);
        accepted_.clear();
    }

private:
    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<int> accepted_;
};

}  // namespace

// While a first connection's handshake is under way, a second transfer to the same
// host opens its own connection at once: nothing yet says that the server could carry
// both on one, and over HTTP/1.1 waiting to learn it costs a round trip.
TEST_F(ClientTest, NoTransferWaitsForAnotherConnectionsHandshake) {
    SilentListener silent;
    auto settings = fake.settings();
    settings.connect_to = {"::127.0.0.1:" + std::to_string(silent.port())};
    settings.connect_timeout = settings.total_timeout = 60s;
    YahooClient stalled(settings);
    const auto fetch = [&] {
        return std::async(std::launch::async,
                          [&] { EXPECT_THROW(stalled.history("AAPL", "6mo", "1d"), MarketError); });
    };
    auto first = fetch();
    ASSERT_TRUE(silent.wait_for(1, 10s));
    auto second = fetch();
    EXPECT_TRUE(silent.wait_for(2, 10s))
        << "the second transfer waited for the first one's handshake";
    silent.hang_up();
    first.get();
    if (second.wait_for(5s) != std::future_status::ready) {
        silent.wait_for(1, 10s);  // the connection the second transfer opened late
        silent.hang_up();
    }
    second.get();
}

TEST_F(ClientTest, SecondRequestReusesTheConnection) {
    install_aapl_scenario(fake);
    client->history("AAPL", "6mo", "1d");
    const auto after_first = client->stats();
    client->history("AAPL", "6mo", "1d");
    const auto after_second = client->stats();
    EXPECT_EQ(after_first.connections_opened, 1u);
    EXPECT_EQ(after_second.connections_opened, 1u);
    EXPECT_EQ(after_second.requests, 2u);
}

// ----------------------------------------------------------- crumb life cycle

TEST_F(ClientTest, CrumbIsFetchedOnceWhileConcurrentCallersWait) {
    install_aapl_scenario(fake);
    std::vector<std::future<std::map<std::string, std::string>>> calls;
    for (int i = 0; i < 8; ++i)
        calls.push_back(std::async(std::launch::async, [&] { return client->info("AAPL"); }));
    for (auto& c : calls) {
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
    EXPECT_TRUE(fake.requests_to(kCrumb)[0].header("Cookie").find("A3=") != std::string::npos);
}

TEST_F(ClientTest, A401RenewsCookieAndCrumbOnceAndRetriesOnce) {
    install_aapl_scenario(fake);
    int served = 0;
    fake.get(kSummary, [&](const FakeRequest&) {
        if (served++ == 0) return FakeResponse::json(json_error("Invalid Crumb"), 401);
        return FakeResponse::json(FakeYahoo::fixture("market/quote_summary_aapl_price.json"));
    });
    EXPECT_EQ(client->info("AAPL").at("longName"), "Apple Inc.");
    EXPECT_EQ(fake.count(kCrumb), 2);
    EXPECT_EQ(fake.count(kSummary), 2);

    // A 401 that persists is not retried again: the chart's meta data answer instead.
    fake.serve(kSummary, FakeResponse::json(json_error("Invalid Cookie"), 401));
    fake.clear_requests();
    const auto info = client->info("AAPL");
    EXPECT_EQ(info.at("longName"), "Apple Inc.");
    EXPECT_EQ(info.at("currency"), "USD");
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
        {"too many requests with 200", FakeResponse::text("Too Many Requests"),
         ErrorKind::RateLimited},
        {"edge 429", FakeResponse::text("Edge: Too Many Requests", 429), ErrorKind::RateLimited},
        {"json error", FakeResponse::json(json_error("Invalid Cookie"), 401), ErrorKind::Session},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake.serve(kCrumb, c.response);
        YahooClient fresh(fake.settings());
        try {
            fresh.crumb();
            ADD_FAILURE() << "accepted a crumb";
        } catch (const MarketError& e) {
            EXPECT_EQ(e.kind(), c.kind) << e.what();
        }
        // info still answers from the chart; no request ever carried the bad body.
        EXPECT_EQ(fresh.info("AAPL").at("currency"), "USD");
        for (const auto& r : fake.requests_to(kSummary)) EXPECT_EQ(r.param("crumb"), "");
    }
}

// Consent redirect chains, shaped like the service's: the cookie host gives nothing,
// the quote page sends EU visitors through guce/consent before the cookies appear.
TEST_F(ClientTest, ConsentChainWithFormIsAgreedTo) {
    install_aapl_scenario(fake);
    fake.serve("/", FakeResponse::text("", 404));  // no cookie from the cookie host
    fake.serve("/consent",
               FakeResponse::redirect(
                   "https://consent.yahoo.com/v2/collectConsent?sessionId=3_cc-session_1"));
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
    EXPECT_EQ(post->body,
              "csrfToken=tok1&sessionId=3_cc-session_1&originalDoneUrl=https%3A%2F%2Ffinance.yahoo."
              "com%2Fquote%2FAAPL%3Fguccounter%3D1&namespace=yahoo&agree=agree&agree=agree");
    EXPECT_NE(post->header("Cookie").find("GUCS=ARqDa"), std::string::npos);
}

TEST_F(ClientTest, ConsentLoopWithoutFormIsFollowedHopByHop) {
    install_aapl_scenario(fake);
    install_consent_loop(fake);

    EXPECT_EQ(client->crumb(), "fakeCrumb01");
    EXPECT_EQ(fake.count("/consent"), 3);
    const auto crumb_request = fake.requests_to(kCrumb).back();
    EXPECT_NE(crumb_request.header("Cookie").find("A1=d=one"), std::string::npos);
    EXPECT_NE(crumb_request.header("Cookie").find("A3=d=fake-session"), std::string::npos);
}

TEST_F(ClientTest, EndlessRedirectsEndAfterABoundedNumberOfHops) {
    install_aapl_scenario(fake);
    fake.serve("/", FakeResponse::redirect("https://fc.yahoo.com/"));
    fake.serve("/quote/AAPL", FakeResponse::redirect("https://finance.yahoo.com/quote/AAPL"));
    try {
        client->crumb();
        FAIL() << "a redirect loop gave a crumb";
    } catch (const MarketError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Session);
        EXPECT_NE(std::string(e.what()).find("kept redirecting"), std::string::npos) << e.what();
    }
    EXPECT_LE(fake.count("/quote/AAPL"), 13);
}

TEST_F(ClientTest, RedirectsOffTheServiceAreNotFollowed) {
    install_aapl_scenario(fake);
    fake.serve("/", FakeResponse::redirect("https://evil.example/steal"));
    fake.serve(
        "/quote/AAPL",
        FakeResponse::text("<html>quote</html>")
            .with_cookie("A3=d=fake-session; Max-Age=600; Domain=.yahoo.com; Path=/; Secure"));
    // The cookie host's detour is dropped; the quote page then gives the session.
    EXPECT_EQ(client->crumb(), "fakeCrumb01");
    for (const auto& r : fake.requests()) EXPECT_NE(r.host, "evil.example");
}

// ------------------------------------------------- one round trip per action

namespace {
const std::string kSeries = "/ws/fundamentals-timeseries/v1/finance/timeseries/AAPL";

// The fixtures' quote is of Monday 2024-10-14, 16:00 in New York.
constexpr std::int64_t kHourAfterTheClose = 1728936000 + 3600;

// A proxy that refuses URLs as long as a whole statement's: the client falls back to chunks.
bool refused_as_too_long(const FakeRequest& r) {
    const std::string types = r.param("type");
    return std::count(types.begin(), types.end(), ',') >= 60;
}
}  // namespace

// The chart answers only once the details have been asked for too: asked one after
// the other, the two would wait for each other until the chart gives up.
TEST_F(ClientTest, HistoryAndDetailsGoOutTogether) {
    install_aapl_scenario(fake);
    client->crumb();  // the session a warm-up leaves behind
    fake.get(kChart, [this](const FakeRequest&) {
        if (!fake.wait_for(kSummary, 1, 5s))
            return FakeResponse::text("asked one after the other", 500);
        return FakeResponse::json(FakeYahoo::fixture("market/chart_aapl_daily.json"));
    });
    const HistoryAndInfo got = client->history_and_info("AAPL", "1mo", "1d");
    EXPECT_EQ(got.history.size(), 10u);
    EXPECT_EQ(got.info.at("longName"), "Apple Inc.");
    EXPECT_EQ(fake.count(kChart), 1);
    // The details' change, delay and market value; the meta data's trading day, 52
    // weeks and clock.
    EXPECT_EQ(quote_line(quote_parts(got.quote, kHourAfterTheClose)),
              "▲ +3.75 (+1.65 %) today as of 16:00 EDT · After hours · Real time · "
              "Day 228.60 – 231.73 · 52 wk 164.08 – 237.23 · Vol 39.9M · Cap 3.52T");
}

TEST_F(ClientTest, FailedDetailsAreTakenFromTheHistoryJustReceived) {
    install_aapl_scenario(fake);
    fake.serve(kSummary, FakeResponse::text("down", 503));
    const HistoryAndInfo got = client->history_and_info("AAPL", "1mo", "1d");
    EXPECT_EQ(got.history.size(), 10u);
    EXPECT_EQ(got.info.at("longName"), "Apple Inc.");
    EXPECT_EQ(got.info.at("currency"), "USD");
    EXPECT_EQ(fake.count(kChart), 1) << "the history's meta stands in; no second chart";
    // Without the details the change counts from the session before, the bar of
    // Friday 2024-10-11 (227.55): the close before a month's chart is another day's.
    EXPECT_EQ(quote_line(quote_parts(got.quote, kHourAfterTheClose)),
              "▲ +3.75 (+1.65 %) today as of 16:00 EDT · After hours · Day 228.60 – 231.73 · "
              "52 wk 164.08 – 237.23 · Vol 39.9M");

    // A history whose meta names no company: no name, and the window falls back.
    std::string chart = FakeYahoo::fixture("market/chart_aapl_daily.json");
    for (const char* field : {"\"longName\":\"Apple Inc.\",", "\"shortName\":\"Apple Inc.\","})
        chart.erase(chart.find(field), std::strlen(field));
    fake.serve(kChart, FakeResponse::json(chart));
    const HistoryAndInfo bare = client->history_and_info("AAPL", "1mo", "1d");
    EXPECT_EQ(bare.history.size(), 10u);
    EXPECT_EQ(bare.info.count("longName"), 0u);
    EXPECT_EQ(bare.info.at("currency"), "USD");

    // Without a history there is nothing to stand in: the history's failure is the fetch's.
    fake.serve(kChart, FakeResponse::text("down", 503));
    EXPECT_THROW(client->history_and_info("AAPL", "1mo", "1d"), MarketError);
}

// A chart of one session comes with the close before that session: handed out as the
// history's own, beside the quote's, which is the details' (227.55) where they name one.
TEST_F(ClientTest, TheHistorysOwnPreviousCloseBesideTheDetails) {
    install_aapl_scenario(fake);
    const std::string open = "1728912600";  // Monday 2024-10-14 09:30 New York
    fake.serve(kChart,
               FakeResponse::json(
                   R"({"chart":{"result":[{"meta":{"currency":"USD","range":"1d",)"
                   R"("exchangeTimezoneName":"America/New_York","chartPreviousClose":226.8,)"
                   R"("regularMarketTime":)" +
                   open + R"(},"timestamp":[)" + open +
                   R"(],"indicators":{"quote":[{"close":[229]}]}}],"error":null}})"));
    const HistoryAndInfo got = client->history_and_info("AAPL", "1d", "1m");
    EXPECT_EQ(got.previous_close, 226.8);
    EXPECT_EQ(got.quote.previous_close, 227.55);
}

// Every chunk of a statement is held until all of them have arrived: asked one after
// the other, the first would never be answered in time.
TEST_F(ClientTest, StatementChunksGoOutTogetherAndMergeInKeyOrder) {
    install_aapl_scenario(fake);
    const std::string annual = FakeYahoo::fixture("market/timeseries_aapl_annual.json");
    fake.get(kSeries, [this, annual](const FakeRequest& r) {
        if (refused_as_too_long(r)) return FakeResponse::text("URI Too Long", 414);
        if (!fake.wait_for(kSeries, 1 + 4, 5s))
            return FakeResponse::text("asked one after the other", 500);
        return timeseries_answer(annual, r);
    });
    const StatementTable together =
        client->statement("AAPL", StatementKind::Balance, Frequency::Annual);

    YahooClient one_by_one(fake.settings());
    fake.get(kSeries, [annual](const FakeRequest& r) { return timeseries_answer(annual, r); });
    EXPECT_EQ(together.rows,
              one_by_one.statement("AAPL", StatementKind::Balance, Frequency::Annual).rows);
    EXPECT_FALSE(together.empty());
}

TEST_F(ClientTest, OneFailingChunkFailsTheStatementWithItsMessage) {
    install_aapl_scenario(fake);
    const std::string annual = FakeYahoo::fixture("market/timeseries_aapl_annual.json");
    const auto failing = [annual](std::set<std::size_t> failing_chunks) {
        return [annual, failing_chunks](const FakeRequest& r) {
            if (refused_as_too_long(r)) return FakeResponse::text("URI Too Long", 414);
            // Chunks are told apart by their first key's place in the statement.
            const std::string first = r.param("type").substr(0, r.param("type").find(','));
            const auto& keys = statement_keys(StatementKind::Balance);
            const auto at =
                std::find(keys.begin(), keys.end(), first.substr(std::strlen("annual"))) -
                keys.begin();
            const std::size_t chunk = static_cast<std::size_t>(at) / 60;
            if (failing_chunks.count(chunk))
                return FakeResponse::json(
                    R"({"timeseries":{"result":null,"error":{"code":"Bad Request","description":"chunk )" +
                        std::to_string(chunk) + R"( refused"}}})",
                    400);
            return timeseries_answer(annual, r);
        };
    };
    for (const auto& [chunks, message] : std::vector<std::pair<std::set<std::size_t>, std::string>>{
             {{2}, "chunk 2 refused"}, {{1, 3}, "chunk 1 refused"}}) {
        fake.get(kSeries, failing(chunks));
        YahooClient fresh(fake.settings());
        try {
            fresh.statement("AAPL", StatementKind::Balance, Frequency::Annual);
            ADD_FAILURE() << "a statement with a failed chunk was delivered";
        } catch (const MarketError& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
}

TEST_F(ClientTest, AStatementJustReceivedAnswersAgainOnlyForItsSymbolWhileFresh) {
    install_aapl_scenario(fake);
    install_aapl_scenario(fake, "MSFT");
    const auto asked = [this](const std::string& symbol) {
        return fake.count("/ws/fundamentals-timeseries/v1/finance/timeseries/" + symbol);
    };
    const auto first = client->statement("AAPL", StatementKind::Income, Frequency::Annual);
    const int chunks = asked("AAPL");
    EXPECT_EQ(client->statement("aapl", StatementKind::Income, Frequency::Annual).rows, first.rows);
    EXPECT_EQ(asked("AAPL"), chunks) << "the same symbol in another letter case";

    client->statement("MSFT", StatementKind::Income, Frequency::Annual);
    EXPECT_GT(asked("MSFT"), 0) << "never the answer of another symbol";
    client->statement("AAPL", StatementKind::Income, Frequency::Quarterly);
    client->statement("AAPL", StatementKind::Balance, Frequency::Annual);
    EXPECT_GT(asked("AAPL"), chunks) << "nor of another statement or frequency";

    YahooSettings no_reuse = fake.settings();
    no_reuse.statement_reuse = 0ms;  // every answer is past its lifetime at once
    YahooClient stale(no_reuse);
    stale.statement("AAPL", StatementKind::Income, Frequency::Annual);
    const int before = asked("AAPL");
    stale.statement("AAPL", StatementKind::Income, Frequency::Annual);
    EXPECT_EQ(asked("AAPL"), before + chunks);
}

// ------------------------------------------------------------------ warm-up

TEST_F(ClientTest, WarmUpLeavesConnectionsAndSessionForTheNextActions) {
    install_aapl_scenario(fake);
    client->warm_up();
    client->wait_warm_up();
    EXPECT_EQ(fake.count(kCrumb), 1);
    EXPECT_GE(client->stats().connections_opened, 2u);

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
    fake.serve_sequence("/", {FakeResponse::text("busy", 503), cookie});
    fake.serve("/quote/AAPL", FakeResponse::text("busy", 503));
    client->warm_up();
    client->wait_warm_up();
    const int refused = fake.count(kCrumb);  // asked without a cookie, refused

    const HistoryAndInfo got = client->history_and_info("AAPL", "1mo", "1d");
    EXPECT_EQ(got.info.at("longName"), "Apple Inc.");
    EXPECT_EQ(fake.count(kCrumb), refused + 1) << "the fetch set the session up again";
    EXPECT_EQ(fake.requests_to(kSummary).back().param("crumb"), "fakeCrumb01");
}

TEST_F(ClientTest, ClosingTheClientDuringTheWarmUpWaitsForNoAnswer) {
    install_aapl_scenario(fake);
    // The session never answers; were the client to wait for it, the test would hang
    // until the fake service itself is torn down after it.
    fake.serve("/", FakeResponse::stall(10min));
    client->warm_up();
    ASSERT_TRUE(fake.wait_for("/", 1, 10s));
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
    const auto crumb_no = [](int n) {  // 11 characters, as the service's crumbs
        const std::string digits = std::to_string(n);
        return "crumb" + std::string(6 - digits.size(), '0') + digits;
    };
    fake.get(kCrumb, [issued, crumb_no](const FakeRequest&) {
        return FakeResponse::text(crumb_no(++*issued));
    });
    fake.get(kSummary, [issued, crumb_no](const FakeRequest& r) {
        if (r.param("crumb") != crumb_no(issued->load()))
            return FakeResponse::json(json_error("Invalid Crumb"), 401);
        return FakeResponse::json(FakeYahoo::fixture("market/quote_summary_aapl_price.json"));
    });
    EXPECT_EQ(client->info("AAPL").at("longName"), "Apple Inc.");
    const auto cookie_set = std::chrono::system_clock::now();
    std::this_thread::sleep_until(cookie_set + 2100ms);  // the cookie's lifetime passes
    EXPECT_EQ(client->info("AAPL").at("longName"), "Apple Inc.");
    EXPECT_EQ(fake.count(kCrumb), 2);
    EXPECT_EQ(fake.count(kSummary), 2) << "renewed before the service refused it: no 401 retry";
}
