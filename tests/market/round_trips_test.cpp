// SPDX-License-Identifier: GPL-3.0-or-later
// The real client against the loopback fake service: one round trip per action.

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "client_fixture.h"

using namespace market;
using namespace client_tests;
using namespace std::chrono_literals;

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

// The company details bring the exchange's clock in their one request: the time of
// their figures is read on it, without asking the price history for the zone.
TEST_F(ClientTest, TheDetailsBringTheExchangesClockInTheirOneRequest) {
    install_aapl_scenario(fake);
    const CompanyDetails details = client->company_details("AAPL");
    EXPECT_TRUE(details.stand_in_for.empty()) << details.stand_in_for;
    EXPECT_EQ(details.quote.clock.zone_name(), "America/New_York");
    EXPECT_EQ(details.fields.at("exchangeTimezoneName"), "America/New_York");
    ASSERT_EQ(fake.count(kSummary), 1);
    EXPECT_TRUE(fake.requests_to(kSummary)[0].param_lists("modules", {"price", "quoteType"}));
    EXPECT_EQ(fake.count(kChart), 0);
}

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
