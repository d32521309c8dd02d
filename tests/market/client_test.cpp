// SPDX-License-Identifier: GPL-3.0-or-later
// The real client against the loopback fake service: the AAPL journey, searches, the paths of a
// history, failures and the transport.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "client_fixture.h"

using namespace market;
using namespace client_tests;
using namespace std::chrono_literals;

// ------------------------------------------------------------ the AAPL journey

TEST_F(ClientTest, AaplScenarioServesEveryOperation) {
    install_aapl_scenario(fake);

    const auto prices = client->history("AAPL", "6mo", "1d");
    // The scenario puts the AAPL answers on the fake for every path used here, so one client with
    // one session serves history, info, the three statements and both searches in turn.
    ASSERT_EQ(prices.size(), 10u);
    EXPECT_EQ(prices.clock.zone_name(), "America/New_York");
    // The tolerance of 1e-9 allows only floating-point noise around the last bar's close of
    // 231.30.
    EXPECT_NEAR(prices.close->back(), 231.30, 1e-9);
    // Before the dividend the adjusted close is below the traded one.
    EXPECT_LT((*prices.close)[0], 226.21);

    const auto info = client->info("AAPL");
    EXPECT_EQ(info.at("longName"), "Apple Inc.");
    EXPECT_EQ(info.at("currency"), "USD");

    // Rows hold the line items and columns the period ends, so the first row and first column name
    // the statement's first item and first period.
    const auto income = client->statement("AAPL", StatementKind::Income, Frequency::Annual);
    ASSERT_FALSE(income.empty());
    EXPECT_EQ(income.rows.front(), "Total Revenue");
    EXPECT_EQ(income.columns.front(), "2024-09-30");
    const auto balance = client->statement("AAPL", StatementKind::Balance, Frequency::Quarterly);
    // The quarterly balance sheet must have its own items and none of the income statement's, so
    // mixing up kinds between calls fails here.
    EXPECT_NE(std::find(balance.rows.begin(), balance.rows.end(), "Net PPE"), balance.rows.end());
    EXPECT_EQ(std::find(balance.rows.begin(), balance.rows.end(), "Total Revenue"),
              balance.rows.end());
    const auto cash = client->statement("AAPL", StatementKind::CashFlow, Frequency::Annual);
    EXPECT_NE(std::find(cash.rows.begin(), cash.rows.end(), "Free Cash Flow"), cash.rows.end());

    // search gives the raw Value tree of the answer and direct_search the parsed SearchResult
    // entries; both must see the same three quotes.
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
    // Counts the commas in the type parameter plus one, so "a,b,c" gives 3; an empty parameter
    // still counts as 1.
    const auto keys_of = [](const FakeRequest& r) {
        const std::string types = r.param("type");
        return std::count(types.begin(), types.end(), ',') + 1;
    };
    const auto cut_short = [] {
        // The body starts with 4000 spaces and is marked CutShort; this is the case called dropped
        // below.
        FakeResponse r = FakeResponse::json(std::string(4000, ' ') + "{}");
        r.fault = FakeResponse::Fault::CutShort;
        return r;
    };
    struct Case {
        const char* name;
        std::function<FakeResponse()> whole;  // empty: answered as any request
        // The total the fake must see: 1 when answered whole, otherwise 1 + 4, since 197 keys in
        // chunks of at most sixty need four requests (60, 60, 60, 17).
        std::size_t requests;
    } cases[] = {
        {"answered", {}, 1},
        {"414 URI Too Long", [] { return FakeResponse::text("URI Too Long", 414); }, 1 + 4},
        {"400 from a proxy", [] { return FakeResponse::text("<html>Bad Request</html>", 400); },
         1 + 4},
        {"dropped", cut_short, 1 + 4},
    };
    // The rows of the first case, answered whole, are the reference that every chunked case must
    // match in content and order.
    std::vector<std::string> rows;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.clear_requests();
        fake.get(series, [&](const FakeRequest& r) {
            // Only a request of more than sixty keys gets the case's failure, so the chunks are
            // answered normally. The handler captures c by reference and is installed again in
            // each pass.
            if (c.whole && keys_of(r) > 60) return c.whole();
            return timeseries_answer(annual, r);
        });
        // A new client for each case, so every case starts with its own client rather than the
        // fixture's shared one.
        YahooClient fresh(fake.settings());
        const StatementTable table =
            fresh.statement("AAPL", StatementKind::Balance, Frequency::Annual);
        if (rows.empty()) rows = table.rows;
        EXPECT_FALSE(table.empty());
        EXPECT_EQ(table.rows, rows);
        const auto requests = fake.requests_to(series);
        ASSERT_EQ(requests.size(), c.requests);
        // The first request carries all 197 keys of the annual balance statement; every later one
        // is a chunk.
        EXPECT_EQ(keys_of(requests[0]), 197);
        for (std::size_t i = 1; i < requests.size(); ++i) EXPECT_LE(keys_of(requests[i]), 60);
        for (const auto& r : requests) {
            // rfind at position 0 is a starts-with test: every key must begin with "annual".
            EXPECT_EQ(r.param("type").rfind("annual", 0), 0u);
            EXPECT_FALSE(r.has_header("Cookie")) << "the time series needs no session";
        }
    }

    // Too many requests is no refusal of the long URL: asking again in chunks would
    // only make it worse. The whole statement is asked for once more, after the wait.
    fake.clear_requests();
    // Retry-After 0 makes the one wait before asking again last no time.
    fake.serve(series,
               FakeResponse::text("Edge: Too Many Requests", 429).with_header("Retry-After", "0"));
    YahooClient limited(fake.settings());
    EXPECT_THROW(limited.statement("AAPL", StatementKind::Balance, Frequency::Annual), MarketError);
    // Two requests, the first and the one retry, and both carry all 197 keys: a busy answer never
    // leads to chunks.
    ASSERT_EQ(fake.count(series), 2);
    for (const auto& r : fake.requests_to(series)) EXPECT_EQ(keys_of(r), 197);
}

// ---------------------------------------------------------------- direct search

TEST_F(ClientTest, DirectSearchSendsTheExactRequest) {
    // The body does not matter; only the request the fake records is checked.
    fake.serve(kSearch, FakeResponse::json(R"({"quotes":[]})"));
    struct Case {
        std::string query, target;
    } cases[] = {
        {"apple inc", "/v1/finance/search?q=apple+inc&quotesCount=10&newsCount=0"},
        {"Nestlé", "/v1/finance/search?q=Nestl%C3%A9&quotesCount=10&newsCount=0"},
        {"a&b=c/d", "/v1/finance/search?q=a%26b%3Dc%2Fd&quotesCount=10&newsCount=0"},
    };
    // A space becomes '+', é becomes its UTF-8 bytes %C3%A9, and &, = and / are encoded so the
    // query stays one parameter value.
    for (const auto& c : cases) {
        fake.clear_requests();
        client->direct_search(c.query, 10);
        const auto seen = fake.requests_to(kSearch);
        ASSERT_EQ(seen.size(), 1u) << c.query;
        EXPECT_EQ(seen[0].target, c.target);
        // The connection goes to the fake on loopback, but the request names the service's host.
        EXPECT_EQ(seen[0].host, "query2.finance.yahoo.com");
        // One header of our own; Host is the protocol's.
        for (const auto& [name, value] : seen[0].headers) {
            if (name == "Host") continue;
            // Any header other than Host must be User-Agent, so one more header fails the test.
            EXPECT_EQ(name, "User-Agent") << name << ": " << value;
            EXPECT_EQ(value, "Mozilla/5.0");
        }
    }
}

TEST_F(ClientTest, DirectSearchGivesUpAfterFiveSecondsOfSilence) {
    // The fake stays silent for thirty seconds, far past the direct search's own bound.
    fake.serve(kSearch, FakeResponse::stall(30s));
    auto settings = fake.settings();
    settings.total_timeout = 60s;  // the direct search keeps its own bound
    YahooClient patient(settings);
    const auto start = std::chrono::steady_clock::now();
    auto hits = std::async(std::launch::async, [&] { return patient.direct_search("apple", 10); });
    // Fifteen seconds is past the five-second bound but short of the stall, so a ready future
    // shows the bound ended the call.
    ASSERT_EQ(hits.wait_for(15s), std::future_status::ready);
    EXPECT_TRUE(hits.get().empty());
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // The lower bound shows the call waited about five seconds rather than giving up at once; it
    // sits a little under five seconds.
    EXPECT_GE(elapsed, 4900ms);
}

TEST_F(ClientTest, DirectSearchFailuresAreNoHits) {
    // A busy answer, a 500 whose body holds a hit, and a page that is not JSON all give no hits
    // and no error; the 500 case shows hits in a failed answer are not used.
    for (auto response : {FakeResponse::text("Edge: Too Many Requests", 429),
                          FakeResponse::json(R"({"quotes":[{"symbol":"A"}]})", 500),
                          FakeResponse::text("<html>")}) {
        fake.serve(kSearch, response);
        EXPECT_TRUE(client->direct_search("apple", 10).empty());
    }
}

// -------------------------------------------------------------- symbol encoding

TEST_F(ClientTest, SymbolGoesIntoThePathPercentEncoded) {
    // The same daily chart answers every symbol; only the path the client sends is checked.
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
        // The wire path must have exactly four slashes, as in "/v8/finance/chart/X", so the '/' in
        // "../x" is sent encoded and ".." is not resolved into a parent path.
        EXPECT_EQ(std::count(wire_path.begin(), wire_path.end(), '/'), 4) << wire_path;
    }
}

// ------------------------------------------------------------------ history paths

TEST_F(ClientTest, MaxDailyAsksBySpanAndCoarsenedAnswersAreAskedAgain) {
    fake.serve(kChart, FakeResponse::json(FakeYahoo::fixture("market/chart_aapl_daily.json")));
    // For the max range with daily bars the client asks by span: period1 is set and range is left
    // out.
    client->history("AAPL", "max", "1d");
    auto seen = fake.requests_to(kChart);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].param("range").empty());
    EXPECT_FALSE(seen[0].param("period1").empty());

    // A 6mo daily request that comes back in months is asked again by span.
    std::string coarse = FakeYahoo::fixture("market/chart_aapl_daily.json");
    // 22 is the length of "dataGranularity":"1d" with its quotes, so exactly that text becomes the
    // 3mo granularity.
    coarse.replace(coarse.find("\"dataGranularity\":\"1d\""), 22, "\"dataGranularity\":\"3mo\"");
    fake.serve(kChart, FakeResponse::json(coarse));
    fake.clear_requests();
    client->history("AAPL", "6mo", "1d");
    seen = fake.requests_to(kChart);
    // The first request by range came back in 3mo bars, so a second, by span, follows.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].param("range"), "6mo");
    EXPECT_FALSE(seen[1].param("period1").empty());
}

// -------------------------------------------------------------------- failures

// One plain sentence and what to do; what came instead, or what the network library
// said, only in the details.
TEST_F(ClientTest, FailuresBecomeOneActionableLine) {
    // message_part must be found in what() and details_part in details(); a non-empty details_part
    // must also be absent from what().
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
             // Built in a lambda called at once, because a fault must be set on the response
             // before it can be a member of the case.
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
        // history_error returns the fixture client's MarketError and adds a failure if the history
        // succeeded.
        const auto e = history_error();
        EXPECT_EQ(e.kind(), c.kind);
        EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << e.what();
        // No newline anywhere: the message is one line.
        EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos);
        EXPECT_NE(e.details().find(c.details_part), std::string::npos) << e.details();
        // An empty part would be found in any message, so only non-empty parts are checked against
        // what().
        if (!c.details_part.empty()) {
            EXPECT_EQ(std::string(e.what()).find(c.details_part), std::string::npos) << e.what();
        }
    }
}

// Pre- and post-market bars are asked for only of intraday bars; the answer's regular
// sessions, in either shape the service writes them, come with the history.
TEST_F(ClientTest, ExtendedHoursAskForPrePostAndBringTheRegularSessions) {
    // The scenario serves everything else; the chart answer is replaced next.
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
    // Only an intraday interval with extended hours asks for includePrePost=true; a daily interval
    // asks false even with extended hours.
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
        // The sessions are the two regular spans alone: the pre span is left out, and the current
        // period, equal to the second span, is not added twice.
        EXPECT_EQ(got.sessions, (std::vector<Span>{{1000100, 1000200}, {1000300, 1000400}}));
    }
}

TEST_F(ClientTest, SlowBodyAndStallRunIntoTheTimeOut) {
    auto settings = fake.settings();
    // 700 ms bounds the whole transfer, so a body trickling for twenty seconds and an answer
    // stalled twenty seconds both end as a Timeout.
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
    // A CA file that did not sign the fake's certificate, so verification fails.
    settings.ca_file = FakeYahoo::wrong_ca_file();
    client = std::make_shared<YahooClient>(settings);
    install_aapl_scenario(fake);
    const auto e = history_error();
    EXPECT_EQ(e.kind(), ErrorKind::Tls) << e.what();
    // The fake records no request at all: the failure comes before anything is sent.
    EXPECT_TRUE(fake.requests().empty()) << "nothing may be sent over an unverified connection";
}

TEST_F(ClientTest, NoListenerIsAConnectionFailure) {
    auto settings = fake.settings();
    // Sends the connection to port 1 on loopback, where nothing listens, so it is refused.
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
        // The zeroed address has port 0, so bind takes a free port, which getsockname reads back.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            listen(fd_, 8) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            throw std::runtime_error("no loopback listener");
        port_ = ntohs(address.sin_port);
        // Each accepted descriptor is kept but never read or written, so the client's handshake
        // waits; waiters learn of each one through the condition variable.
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
        // Joined before the listening socket is closed, so the thread never calls accept on a
        // closed descriptor.
        thread_.join();
        close(fd_);
        hang_up();
    }

    int port() const { return port_; }

    bool wait_for(std::size_t connections, std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        // True once at least that many connections were taken, false if the timeout passes first.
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
    // Both bounds are sixty seconds, so neither transfer ends on its own; they end only when the
    // listener hangs up.
    settings.connect_timeout = settings.total_timeout = 60s;
    YahooClient stalled(settings);
    const auto fetch = [&] {
        return std::async(std::launch::async,
                          [&] { EXPECT_THROW(stalled.history("AAPL", "6mo", "1d"), MarketError); });
    };
    auto first = fetch();
    // The first transfer is inside its handshake before the second one starts.
    ASSERT_TRUE(silent.wait_for(1, 10s));
    auto second = fetch();
    EXPECT_TRUE(silent.wait_for(2, 10s))
        << "the second transfer waited for the first one's handshake";
    // Closing the taken connections makes both handshakes fail at once, so both futures end with
    // the expected MarketError.
    silent.hang_up();
    first.get();
    // If the second transfer connected only after the hang-up, its connection is taken now and
    // closed too, so second.get() does not wait out the sixty seconds.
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
    // One connection after each call: the second history went over the first one's connection
    // while the request count rose to two.
    EXPECT_EQ(after_first.connections_opened, 1u);
    EXPECT_EQ(after_second.connections_opened, 1u);
    EXPECT_EQ(after_second.requests, 2u);
}
