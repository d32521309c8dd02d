// SPDX-License-Identifier: GPL-3.0-or-later
// Replays the service's recorded answers (the shared fixture folder, when present)
// through the loopback fake and the real client.

#include <cmath>

#include "market/errors.h"
#include "market/quote.h"
#include "market/readers.h"
#include "recordings.h"

using namespace market;
using namespace recordings;

// ------------------------------------------------------------------------- charts

struct ChartCase {
    const char* file;
    const char* symbol;
    const char* interval;
    std::size_t rows;  // 0: an empty answer
    const char* zone;
};

class RecordedCharts : public Recordings, public testing::WithParamInterface<ChartCase> {};

// Serves the recording at the chart path for the case's symbol and asks for six months at the
// case's interval; the served file answers whatever it holds, so the expected row count comes from
// the recording, not from the range asked.
TEST_P(RecordedCharts, NormaliseWithoutLosingOrInventingBars) {
    const auto& c = GetParam();
    fake.serve(std::string("/v8/finance/chart/") + c.symbol, load(c.file).response);
    const auto t = client.history(c.symbol, "6mo", market::Interval::parse(c.interval).value());
    ASSERT_EQ(t.size(), c.rows);
    // Empty answers stop here, so their zone is never checked, which is why those cases carry an
    // empty zone.
    if (c.rows == 0) return;
    EXPECT_EQ(t.clock.zone_name(), c.zone);
    ASSERT_TRUE(t.close.has_value());
    // Strictly increasing dates: a duplicated or out-of-order bar fails here.
    for (std::size_t i = 1; i < t.size(); ++i) EXPECT_LT(t.date[i - 1], t.date[i]);
    for (std::size_t i = 0; i < t.size(); ++i) {
        // A bar counts as invented when its close is NaN and its volume is either absent or NaN as
        // well; a bar with a missing close but a traded volume passes.
        const bool all_missing =
            std::isnan((*t.close)[i]) && (!t.volume || std::isnan((*t.volume)[i]));
        EXPECT_FALSE(all_missing) << "bar " << i;
        // Only checked when both columns exist and the low is a number; the 1e-9 slack absorbs
        // rounding in adjusted prices.
        if (t.low && t.high && !std::isnan((*t.low)[i])) {
            EXPECT_LE((*t.low)[i], (*t.high)[i] + 1e-9);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, RecordedCharts,
    testing::Values(
        ChartCase{"chart_AAPL_1d_2020-08-31_2020-11-07_div-split.env.json", "AAPL", "1d", 49,
                  "America/New_York"},
        ChartCase{"chart_AAPL_1d_period_2024-09-30_2024-10-11.json", "AAPL", "1d", 10,
                  "America/New_York"},
        ChartCase{"chart_AAPL_1d_range6mo_div.json", "AAPL", "1d", 127, "America/New_York"},
        ChartCase{"chart_AAPL_1h_2022-09-01_2022-09-03_tradingPeriods.json", "AAPL", "1h", 8,
                  "America/New_York"},
        ChartCase{"chart_AAPL_1h_no-results-empty-quote.json", "AAPL", "1h", 0, ""},
        ChartCase{"chart_AAPL_1m_2025-02-01_2025-02-02_weekend-nodata.env.json", "AAPL", "1m", 0,
                  ""},
        ChartCase{"chart_AAPL_1mo_events-div_monthly.json", "AAPL", "1mo", 60, "America/New_York"},
        ChartCase{"chart_CAPIO.ST_1d_delisted-empty-quote-null-currency.json", "CAPIO.ST", "1d", 0,
                  ""},
        ChartCase{"chart_EURUSD=X_1d_2020-01-01_2020-01-03_fx.env.json", "EURUSD=X", "1d", 3,
                  "Europe/London"},
        ChartCase{"chart_GC=F_1d_2020-01-01_2020-01-03_future.env.json", "GC=F", "1d", 1,
                  "America/New_York"},
        ChartCase{"chart_LUCYW_1d_2024-01-01_2024-01-02_null-currency-empty-quote.env.json",
                  "LUCYW", "1d", 0, ""},
        ChartCase{"chart_MSFT_1d_2021-02-01_2022-01-31_events-div.env.json", "MSFT", "1d", 252,
                  "America/New_York"},
        ChartCase{"chart_NVDA_1d_2021-02-01_2022-01-31_events-split.env.json", "NVDA", "1d", 252,
                  "America/New_York"}),
    [](const auto& info) {
        // The test name is the file name without ".json", with every non-alphanumeric character
        // turned into '_'; "chart_EURUSD=X_1d_..." becomes "chart_EURUSD_X_1d_...". When ".json"
        // is absent, find gives npos and substr keeps the whole name.
        std::string name = info.param.file;
        name = name.substr(0, name.find(".json"));
        for (auto& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST_F(Recordings, DailyStampsAreExchangeMidnightAndAdjustmentStepsAtExDates) {
    fake.serve("/v8/finance/chart/MSFT",
               load("chart_MSFT_1d_2021-02-01_2022-01-31_events-div.env.json").response);
    const auto t = client.history("MSFT", "1y", "1d");
    ASSERT_FALSE(t.empty());
    // Midnight New York: 04:00 or 05:00 UTC.
    for (auto d : t.date) EXPECT_TRUE(d % 86400 == 4 * 3600 || d % 86400 == 5 * 3600) << d;
    // The newest bars are no longer dividend-adjusted; the oldest are, by a few percent.
    const Recorded raw = load("chart_MSFT_1d_2021-02-01_2022-01-31_events-div.env.json");
    // The raw file is parsed again, apart from the client, to get the service's unadjusted first
    // close for comparison.
    simdjson::dom::parser parser;
    auto doc = parser.parse(raw.response.body);
    const double first_raw_close =
        double(doc["chart"]["result"].at(0)["indicators"]["quote"].at(0)["close"].at(0));
    // The client's first close must fall between 95 % and 99.5 % of the raw one; with a raw close
    // of 240 that is 228 to 238.8, so it has been adjusted down, but not by a wild amount.
    EXPECT_LT(t.close->front(), first_raw_close * 0.995);
    EXPECT_GT(t.close->front(), first_raw_close * 0.95);
}

// Splits and dividends as the service sends them, dated like the bars: daily ones
// keyed by their own date, monthly ones keyed by the month with the real ex-date.
TEST_F(Recordings, EventsAreReadAndDatedOnTheExchangesCalendar) {
    // day_start maps any instant to the start of its New York day, so each expected event date is
    // written as the midnight of a known trading-day stamp.
    const ExchangeClock new_york("America/New_York");
    const auto midnight = [&](std::int64_t t) { return new_york.day_start(t); };

    const auto aapl = read_chart(
        load("chart_AAPL_1d_2020-08-31_2020-11-07_div-split.env.json").response.body, "1d");
    ASSERT_EQ(aapl.events.size(), 2u);
    EXPECT_EQ(aapl.events[0].kind, PriceEvent::Kind::Split);
    EXPECT_EQ(aapl.events[0].date, midnight(1598880600));  // 2020-08-31
    // The split falls on the first day of the recording, so its date must equal the first bar's
    // date exactly.
    EXPECT_EQ(aapl.events[0].date, aapl.table.date.front());
    // A 4-for-1 split is read as numerator 4 and denominator 1, not as a single ratio.
    EXPECT_EQ(std::pair(aapl.events[0].numerator, aapl.events[0].denominator), std::pair(4.0, 1.0));
    EXPECT_EQ(aapl.events[1].kind, PriceEvent::Kind::Dividend);
    EXPECT_EQ(aapl.events[1].date, midnight(1604673000));  // 2020-11-06
    EXPECT_DOUBLE_EQ(aapl.events[1].amount, 0.205);

    const auto nvda = read_chart(
        load("chart_NVDA_1d_2021-02-01_2022-01-31_events-split.env.json").response.body, "1d");
    ASSERT_EQ(nvda.events.size(), 1u);
    EXPECT_EQ(nvda.events[0].date, midnight(1626787800));  // 2021-07-20
    EXPECT_EQ(nvda.events[0].kind, PriceEvent::Kind::Split);

    // The interval string matters: with "1mo", events are keyed by their month, but the date
    // checked below is the real ex-date's midnight.
    const auto monthly =
        read_chart(load("chart_AAPL_1mo_events-div_monthly.json").response.body, "1mo");
    ASSERT_GT(monthly.events.size(), 10u);
    // Keyed 2019-11-01, paid out with the ex-date 2019-11-07.
    EXPECT_EQ(monthly.events[0].date, midnight(1573137000));
    EXPECT_DOUBLE_EQ(monthly.events[0].amount, 0.1925);
    // The monthly recording carries dividends only; a split or any other kind here would fail.
    for (const PriceEvent& e : monthly.events) EXPECT_EQ(e.kind, PriceEvent::Kind::Dividend);
}

TEST_F(Recordings, FxBarsSitAtLondonMidnight) {
    fake.serve("/v8/finance/chart/EURUSD=X",
               load("chart_EURUSD=X_1d_2020-01-01_2020-01-03_fx.env.json").response);
    const auto t = client.history("EURUSD=X", "5d", "1d");
    ASSERT_FALSE(t.empty());
    // With London on UTC, every FX day starts at a whole multiple of 86400 s.
    for (auto d : t.date) EXPECT_EQ(d % 86400, 0) << "London is UTC in January";
}

TEST_F(Recordings, IntradayNullBarsAndTheLiveBar) {
    const auto recorded = load("chart_AAPL_1m_range1d_2026-04-23_nulls-live-bar.json");
    fake.serve("/v8/finance/chart/AAPL", recorded.response);
    const auto t = client.history("AAPL", "1d", "1m");
    ASSERT_GT(t.size(), 10u);
    // The newest bar is the live one, stamped at the moment it was sent, so its time is not on a
    // whole minute, unlike the 1m bars before it.
    EXPECT_NE(t.date.back() % 60, 0) << "the live bar keeps its own time";
    EXPECT_FALSE(t.open->empty());
}

// ------------------------------------------------------------------------- search

TEST_F(Recordings, SearchAnswersReadBothWays) {
    // any says whether the answer should give at least one hit, so the cases with zero quotes
    // check that nothing is made up.
    struct Case {
        const char* file;
        bool any;
    } cases[] = {{"search_AAPL_with-nonyahoo-entry.env.json", true},
                 {"search_ADH_missing-longname_nonyahoo-entries.env.json", true},
                 {"search_BTC-USD_2021-08_no-exchDisp-no-longname_futures.env-old.json", true},
                 {"search_EUR_currencies.env.json", true},
                 {"search_NO0010123060_isin-zero-quotes.env.json", false},
                 {"search_WSKT.JK_count4-zero-quotes.env.json", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto response = load(c.file).response;
        // The status is forced to 200, so every recording is read as a success and only its body
        // decides the hits.
        response.status = 200;
        fake.serve("/v1/finance/search", response);
        // Both readings are checked: direct_search gives typed hits, each with a non-empty symbol;
        // search gives the tree whose "quotes" list must be empty exactly when the typed hits are.
        const auto hits = client.direct_search("x", 10);
        EXPECT_EQ(!hits.empty(), c.any);
        for (const auto& h : hits) EXPECT_FALSE(h.symbol.empty());
        const auto own = client.search("x");
        EXPECT_EQ(!own.as_mapping()->at("quotes").as_list()->empty(), c.any);
    }
    // The 400 recording must surface as a MarketError whose message is the service's own
    // description; FAIL() fires if search returns instead.
    fake.serve("/v1/finance/search", load("search_missing-q_400.env-old.json").response);
    try {
        client.search("");
        FAIL();
    } catch (const MarketError& e) {
        EXPECT_STREQ(e.what(), "Missing required query parameter=q");
    }
}

// ----------------------------------------------------------- the quote line

struct QuoteCase {
    const char* file;
    // The clock time handed to quote_parts; the cases set it just after the recorded price, for
    // example 30 s, to decide whether the market is open and how old the price is.
    std::int64_t now;
    const char* line;
};

class RecordedQuotes : public Recordings, public testing::WithParamInterface<QuoteCase> {};

// Each answer alone, as when the other one failed.
TEST_P(RecordedQuotes, ReadIntoTheLine) {
    const auto& c = GetParam();
    const std::string body = load(c.file).response.body;
    Quote quote;
    // Files named "chart..." are read as a chart and keep only its quote; the rest are read as the
    // price module of the company details.
    if (std::string_view(c.file).substr(0, 5) == "chart")
        quote = read_chart(body, "1d").quote;
    else
        read_quote_summary_price(body, "the company details", &quote);
    EXPECT_EQ(quote_line(quote_parts(quote, c.now)), c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Files, RecordedQuotes,
    testing::Values(
        // A day's chart names the previous close; the latest price is 30 s old. The
        // day's low 273.135 rounds as sent, half away from zero, as the table's do.
        QuoteCase{"chart_AAPL_1m_range1d_2026-04-23_nulls-live-bar.json", 1776954700 + 30,
                  "▲ +0.88 (+0.32 %) today · Market open · Day 273.14 – 275.77 · "
                  "52 wk 193.25 – 288.62 · Vol 6.49M"},
        QuoteCase{"chart_EURUSD=X_1d_2020-01-01_2020-01-03_fx.env.json", 1740052002 + 30,
                  "Trades around the clock · Day 1.0422 – 1.0449 · 52 wk 1.0184 – 1.1212"},
        // A future's session of nearly the whole day is a session like any other.
        QuoteCase{"chart_GC=F_1d_2020-01-01_2020-01-03_future.env.json", 1740051311 + 30,
                  "Market open · Day 2,949.10 – 2,973.40 · 52 wk 2,014.90 – 2,973.40 · Vol 59.3K"},
        // Delisted: a price five years old, no currency, and the day the service tells.
        QuoteCase{"chart_CAPIO.ST_1d_delisted-empty-quote-null-currency.json", 1729085400 + 3600,
                  "As of 2019-06-28 18:07 EDT · Market open"},
        // Asked on a Saturday before a Monday holiday: Tuesday's day is told.
        QuoteCase{"chart_AAPL_1h_2022-09-01_2022-09-03_tradingPeriods.json", 1662220800,
                  "▼ -2.15 (-1.36 %) as of 2022-09-02 16:00 EDT · Market closed"},
        // The details name no zone: their time is UTC's.
        QuoteCase{"quoteSummary_AAPL_price.env.json", 1740389689,
                  "▼ -0.28 (-0.11 %) as of 2025-02-21 21:00 UTC · Pre-market · Real time · "
                  "Day 245.22 – 248.69 · Vol 53.2M · Cap 3.69T"}),
    [](const auto& info) {
        std::string name = info.param.file;
        // The name is cut at the first '=', ',' or '.' so that it stays short but distinct:
        // "chart_EURUSD=X_1d_..." gives "chart_EURUSD", "chart_CAPIO.ST_..." gives "chart_CAPIO",
        // and "quoteSummary_AAPL_price.env.json" gives "quoteSummary_AAPL_price".
        name = name.substr(0, name.find_first_of("=,."));
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// ----------------------------------------------------------- info and statements

TEST_F(Recordings, PriceModuleGivesNameAndCurrency) {
    // The front page answers 404 but still sets the A3 cookie, and getcrumb answers with the
    // recorded crumb, so info must fetch the crumb before asking for the details.
    fake.serve("/", FakeResponse::text("", 404).with_cookie(
                        "A3=d=x; Max-Age=600; Domain=.yahoo.com; Path=/; Secure"));
    fake.serve("/v1/test/getcrumb", load("getcrumb_200_crumb-text.env.json").response);
    fake.serve("/v10/finance/quoteSummary/AAPL", load("quoteSummary_AAPL_price.env.json").response);
    const auto info = client.info("AAPL");
    EXPECT_EQ(info.at("longName"), "Apple Inc.");
    EXPECT_EQ(info.at("currency"), "USD");
    // The first details request must carry the recorded crumb as its query parameter.
    EXPECT_EQ(fake.requests_to("/v10/finance/quoteSummary/AAPL").at(0).param("crumb"),
              "haT3oykhHqZ");
}

// The company details were asked for: when the chart that stands in for them fails
// too, the details' own error is the answer.
TEST_F(Recordings, UnknownSymbolTellsTheDetailsError) {
    fake.serve("/", FakeResponse::text("", 404).with_cookie(
                        "A3=d=x; Max-Age=600; Domain=.yahoo.com; Path=/; Secure"));
    fake.serve("/v1/test/getcrumb", load("getcrumb_200_crumb-text.env.json").response);
    fake.serve("/v10/finance/quoteSummary/QQQ,",
               load("quoteSummary_QQQ,_unknown-symbol_404.env-old.json").response);
    // The chart fallback also answers 404, with a body read from the transcribed folder, so both
    // sources fail.
    fake.serve(
        "/v8/finance/chart/QQQ,",
        FakeResponse::json(read_file(kDir / "transcribed/chart_unknown-symbol_404.json"), 404));
    try {
        client.info("QQQ,");
        FAIL();
    } catch (const MarketError& e) {
        // The error must be of the Service kind and carry the details' message, not the chart's.
        EXPECT_EQ(e.kind(), ErrorKind::Service);
        EXPECT_NE(std::string(e.what()).find("Quote not found for ticker symbol"),
                  std::string::npos)
            << e.what();
    }
}

struct StatementCase {
    const char* file;
    StatementKind kind;
    Frequency frequency;
    // The expected name of the first row; empty when no table is expected.
    const char* first_row;
    // The expected number of period columns; 0 means the whole table must be empty.
    std::size_t columns;
};

class RecordedStatements : public Recordings, public testing::WithParamInterface<StatementCase> {};

TEST_P(RecordedStatements, ReadTopDownNewestFirst) {
    const auto& c = GetParam();
    fake.serve("/ws/fundamentals-timeseries/v1/finance/timeseries/AAPL", load(c.file).response);
    const auto t = client.statement("AAPL", c.kind, c.frequency);
    // The last case asks for quarterly figures of a recording that holds only annual series and
    // trailing meta, so the table comes back empty.
    if (c.columns == 0) {
        EXPECT_TRUE(t.empty());
        return;
    }
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t.rows.front(), c.first_row);
    EXPECT_EQ(t.columns.size(), c.columns);
    // Sorting the reversed columns ascending means the columns themselves run newest first.
    EXPECT_TRUE(std::is_sorted(t.columns.rbegin(), t.columns.rend()));
    // Every row must be as wide as the column list, so null-padded periods still take a cell.
    for (const auto& row : t.cells) ASSERT_EQ(row.size(), t.columns.size());
}

INSTANTIATE_TEST_SUITE_P(
    Files, RecordedStatements,
    testing::Values(StatementCase{"timeseries_AAPL_annual_income-statement.env.json",
                                  StatementKind::Income, Frequency::Annual, "Total Revenue", 3},
                    StatementCase{"timeseries_AAPL_quarterly_income-statement.env.json",
                                  StatementKind::Income, Frequency::Quarterly, "Total Revenue", 4},
                    StatementCase{"timeseries_AAPL_annual_4keys_2025.json", StatementKind::Income,
                                  Frequency::Annual, "Total Revenue", 4},
                    StatementCase{"timeseries_AAPL_annual_balance-sheet.env.json",
                                  StatementKind::Balance, Frequency::Annual, "Cash Financial", 3},
                    StatementCase{"timeseries_AAPL_annual_cash-flow.env.json",
                                  StatementKind::CashFlow, Frequency::Annual,
                                  "Net Income From Continuing Operations", 3},
                    StatementCase{"timeseries_AAPL_annual+quarterly_padded-nulls_2021.json",
                                  StatementKind::Income, Frequency::Annual, "Total Revenue", 10},
                    StatementCase{"timeseries_AAPL_annual_2017-2019_trailing-meta-only.json",
                                  StatementKind::Income, Frequency::Quarterly, "", 0}));

// ------------------------------------------------------------- consent chains

namespace {

// Serves a recorded redirect chain: each request is answered by the recording whose
// URL is the same, else by the one with the same host and path (the recordings of a
// chain were not all taken in one session, so volatile query values differ).
void serve_chain(FakeYahoo& fake, const std::vector<std::string>& files) {
    // The recordings are held in a shared_ptr that each handler copies, so they outlive this
    // function and every handler searches the same full set.
    auto recorded = std::make_shared<std::vector<Recorded>>();
    for (const auto& f : files) recorded->push_back(load(f));
    for (const auto& r : *recorded) {
        auto handler = [recorded](const FakeRequest& req) {
            // An exact match on host plus target (path and query) is tried first.
            const std::string seen = "https://" + req.host + req.target;
            for (const auto& candidate : *recorded)
                if (candidate.url == seen) return candidate.response;
            const std::string prefix = "https://" + req.host + req.path;
            for (const auto& candidate : *recorded)
                if (candidate.url.substr(0, candidate.url.find('?')) == prefix)
                    return candidate.response;
            // A request with no recording at all gets a 404 naming the URL, which shows up in a
            // failing test.
            return FakeResponse::text("no recording for " + seen, 404);
        };
        // A GET handler is registered for each recording's path, but each one searches all
        // recordings, so the request URL, not the path it was registered for, picks the answer.
        fake.on("GET", path_of(r.url), handler);
        // Any POST on these paths is answered by the recorded 302 whose URL mentions
        // collectConsent, the reply to the consent form; without one it gets an empty 404.
        fake.on("POST", path_of(r.url), [recorded](const FakeRequest&) {
            for (const auto& candidate : *recorded)
                if (candidate.response.status == 302 &&
                    candidate.url.find("collectConsent") != std::string::npos)
                    return candidate.response;
            return FakeResponse::text("", 404);
        });
    }
}

// The crumb endpoint of the service wants the session cookie.
void serve_crumb(FakeYahoo& fake, const std::string& file) {
    auto recorded = load(file).response;
    // The recorded crumb is given only when the Cookie header holds A1= or A3=; without either, a
    // 401 "Invalid Cookie" body comes back, so the client must finish the consent chain before
    // asking for the crumb.
    fake.get("/v1/test/getcrumb", [recorded](const FakeRequest& r) {
        const auto cookie = r.header("Cookie");
        if (cookie.find("A1=") == std::string::npos && cookie.find("A3=") == std::string::npos)
            return FakeResponse::json(
                R"({"finance":{"result":null,"error":{"code":"Unauthorized","description":"Invalid Cookie"}}})",
                401);
        return recorded;
    });
}

}  // namespace

// The 2025 chain has a form: the client must follow the redirects, fetch the form, POST it and
// carry the cookies set by copyConsent through to the crumb.
TEST_F(Recordings, ConsentChainOf2025WithTheForm) {
    serve_chain(fake, {"consent2025_1_quote-AAPL_307-to-guce.env.json",
                       "consent2025_2_guce-consent_302-to-collectConsent.env.json",
                       "consent2025_3_collectConsent_GET_form-html.env.json",
                       "consent2025_4_collectConsent_POST_302.env.json",
                       "consent2025_5_copyConsent_302_sets-A1-A3.env.json",
                       "consent2025_6_quote-AAPL-guccounter1_301.env.json"});
    serve_crumb(fake, "getcrumb_200_crumb-text.env.json");
    EXPECT_EQ(client.crumb(), "haT3oykhHqZ");
    bool posted = false;
    // Every POST the fake saw is checked: its body must carry the form's csrf token and the agree
    // field twice.
    for (const auto& r : fake.requests())
        if (r.method == "POST") {
            posted = true;
            EXPECT_NE(r.body.find("csrfToken=GoNrer0"), std::string::npos);
            EXPECT_NE(r.body.find("agree=agree&agree=agree"), std::string::npos);
        }
    // Without a POST the form step was skipped, even if a crumb came back.
    EXPECT_TRUE(posted);
}

// The 2026 chain has no form: the cookies come from a 302 early on, and the quote page keeps
// redirecting to consent with a rising counter until the consent-skip redirect ends the loop.
TEST_F(Recordings, ConsentLoopOf2026WithoutForm) {
    serve_chain(fake, {"consent2026nl_1_quote-AAPL_307-to-guce.env.json",
                       "consent2026nl_2_guce-consent_302-sets-A1-A3.env.json",
                       "consent2026nl_3_quote-AAPL-guccounter1_307-to-guce-again.env.json",
                       "consent2026nl_4_guce-consent-depth1_302.env.json",
                       "consent2026nl_5_quote-AAPL-guccounter2_307.env.json",
                       "consent2026nl_6_guce-consent-depth2_302-to-consent-skip.env.json",
                       "consent2026nl_7_quote-AAPL-consent-skip_301.env.json"});
    serve_crumb(fake, "consent2026nl_0_getcrumb_200.env.json");
    EXPECT_EQ(client.crumb(), "oXbUtz7LglG");
    // The chain holds three consent steps (2, 4 and 6), so the client must have followed the loop
    // at least three times rather than stopping once the cookies were set.
    EXPECT_GE(fake.count("/consent"), 3);
}
