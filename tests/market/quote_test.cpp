// SPDX-License-Identifier: GPL-3.0-or-later
// The quote at a glance: answers of the chart's meta data and the company details,
// read as the client reads them, against the line and its spoken words; the market's
// state on the exchange's clock at its boundaries and across clock changes.

#include <date/date.h>
#include <date/tz.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "market/quote.h"
#include "market/readers.h"

using namespace market;

namespace {

const char* const kNewYork = "America/New_York";
const char* const kLondon = "Europe/London";

// Epoch seconds of a wall time on a zone's clock.
std::int64_t at(const char* zone, int y, int m, int d, int hh, int mm, int ss = 0) {
    using namespace date;
    const auto local = local_days{year{y} / m / d} + std::chrono::hours{hh} +
                       std::chrono::minutes{mm} + std::chrono::seconds{ss};
    return zoned_time{zone, local}.get_sys_time().time_since_epoch().count();
}

std::string n(std::int64_t v) { return std::to_string(v); }

// currentTradingPeriod as the chart's meta writes it; an empty session starts where it ends.
std::string periods(std::int64_t pre, std::int64_t open, std::int64_t close, std::int64_t post) {
    const auto session = [](std::int64_t start, std::int64_t end) {
        return R"({"timezone":"EDT","start":)" + n(start) + R"(,"end":)" + n(end) +
               R"(,"gmtoffset":-14400})";
    };
    return R"("currentTradingPeriod":{"pre":)" + session(pre, open) + R"(,"regular":)" +
           session(open, close) + R"(,"post":)" + session(close, post) + "}";
}

// The trading day of a New York listing: 04:00 pre-market, 09:30 to 16:00, after hours to 20:00.
std::string new_york_day(int y, int m, int d) {
    return periods(at(kNewYork, y, m, d, 4, 0), at(kNewYork, y, m, d, 9, 30),
                   at(kNewYork, y, m, d, 16, 0), at(kNewYork, y, m, d, 20, 0));
}

// The quote of an answer pair as the client reads it: the company details' price
// module (empty: they failed) first, the chart's meta data for the rest.
Quote read(const std::string& details, const std::string& meta) {
    Quote quote;
    if (!details.empty())
        read_quote_summary_price(R"({"quoteSummary":{"result":[{"price":{"longName":"X",)" +
                                     details + R"(}}],"error":null}})",
                                 "the company details", &quote);
    const std::string chart = R"({"chart":{"result":[{"meta":{)" + meta +
                              R"(},"indicators":{"quote":[{}]}}],"error":null}})";
    take_missing(quote, read_chart(chart, "1d").quote);
    return quote;
}

// ------------------------------------------------------------------ the line

struct LineCase {
    const char* name;
    std::string details, meta;
    std::int64_t now;
    std::string line;
    std::string speech;  // not checked where empty
};
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

// A US share on Thursday 2026-04-23, from the recorded answers' shapes.
std::string us_meta(std::int64_t time) {
    return R"("currency":"USD","symbol":"AAPL","instrumentType":"EQUITY","exchangeTimezoneName":"America/New_York",)"
           R"("priceHint":2,"regularMarketPrice":274.06,"regularMarketDayHigh":275.77,"regularMarketDayLow":273.14,)"
           R"("fiftyTwoWeekHigh":288.62,"fiftyTwoWeekLow":193.25,"regularMarketVolume":6485831,)"
           R"("chartPreviousClose":273.17,"previousClose":273.17,"range":"1d","regularMarketTime":)" +
           n(time) + "," + new_york_day(2026, 4, 23);
}
std::string us_details(const char* state, int delay, std::int64_t time) {
    return R"("currency":"USD","quoteType":"EQUITY","marketState":")" + std::string(state) +
           R"(","regularMarketChange":3.2099915,"regularMarketChangePercent":0.0118032,)"
           R"("regularMarketPreviousClose":271.96,"regularMarketPrice":275.17,"marketCap":4068000000000,)"
           R"("exchangeDataDelayedBy":)" +
           std::to_string(delay) + R"(,"regularMarketTime":)" + n(time);
}

std::vector<LineCase> line_cases() {
    const std::int64_t us_close = at(kNewYork, 2026, 4, 23, 16, 0, 1);
    const std::int64_t us_morning = at(kNewYork, 2026, 4, 23, 11, 0);
    const std::int64_t london_noon = at(kLondon, 2025, 6, 2, 12, 0);
    const std::int64_t fx_time = 1740052002;  // 2025-02-20 11:46:42 GMT
    const std::int64_t btc_time = at("UTC", 2025, 6, 2, 9, 15);
    const std::int64_t fund_time = at(kNewYork, 2025, 6, 2, 20, 0);
    const std::string london_day =
        periods(at(kLondon, 2025, 6, 2, 8, 0), at(kLondon, 2025, 6, 2, 8, 0),
                at(kLondon, 2025, 6, 2, 16, 30), at(kLondon, 2025, 6, 2, 16, 30));
    const std::string whole_day_utc =
        periods(at("UTC", 2025, 6, 2, 0, 0), at("UTC", 2025, 6, 2, 0, 0),
                at("UTC", 2025, 6, 2, 23, 59), at("UTC", 2025, 6, 2, 23, 59));
    const std::string fx_day = periods(1740009600, 1740009600, 1740095940, 1740095940);
    const std::string fund_day =
        periods(at(kNewYork, 2025, 6, 3, 9, 30), at(kNewYork, 2025, 6, 3, 9, 30),
                at(kNewYork, 2025, 6, 3, 16, 0), at(kNewYork, 2025, 6, 3, 16, 0));
    return {
        {"us_share_closed", us_details("POSTPOST", 15, us_close), us_meta(us_close),
         at(kNewYork, 2026, 4, 23, 21, 0),
         "▲ +3.21 (+1.18 %) today as of 16:00 EDT · Market closed · Delayed 15 min · "
         "Day 273.14 – 275.77 · 52 wk 193.25 – 288.62 · Vol 6.49M · Cap 4.07T",
         "Up 3.21 US dollars, 1.18 percent, since yesterday's close, as of 16:00 EDT; market "
         "closed; delayed 15 minutes; day's range 273.14 to 275.77; 52-week range 193.25 to "
         "288.62; volume 6.49 million; market capitalisation 4.07 trillion"},
        {"us_share_open", us_details("REGULAR", 0, us_morning), us_meta(us_morning),
         us_morning + 30,
         "▲ +3.21 (+1.18 %) today · Market open · Real time · Day 273.14 – 275.77 · "
         "52 wk 193.25 – 288.62 · Vol 6.49M · Cap 4.07T",
         ""},
        // The details failed: the meta data's latest price against the day's previous
        // close, in pence as the service counts them.
        {"london_share_in_pence_from_the_meta_data", "",
         R"("currency":"GBp","instrumentType":"EQUITY","exchangeTimezoneName":"Europe/London","priceHint":2,)"
         R"("regularMarketPrice":72.5,"chartPreviousClose":73.34,"range":"1d","regularMarketDayHigh":73.02,)"
         R"("regularMarketDayLow":72.1,"fiftyTwoWeekHigh":80,"fiftyTwoWeekLow":60,"regularMarketVolume":12300000,)"
         R"("regularMarketTime":)" +
             n(london_noon) + "," + london_day,
         london_noon + 20,
         "▼ -0.84 (-1.15 %) today · Market open · Day 72.10 – 73.02 · 52 wk 60.00 – 80.00 · Vol "
         "12.3M",
         "Down 0.84 pence, 1.15 percent, since yesterday's close; market open; day's range "
         "72.10 to 73.02; 52-week range 60.00 to 80.00; volume 12.3 million"},
        {"index_without_volume_or_cap",
         R"("currency":"USD","quoteType":"INDEX","marketState":"REGULAR","regularMarketChange":12.34,)"
         R"("regularMarketChangePercent":0.00213,"exchangeDataDelayedBy":0,"regularMarketTime":)" +
             n(us_morning),
         R"("currency":"USD","instrumentType":"INDEX","exchangeTimezoneName":"America/New_York","priceHint":2,)"
         R"("regularMarketPrice":5800.5,"regularMarketDayHigh":5810.2,"regularMarketDayLow":5790.1,)"
         R"("fiftyTwoWeekHigh":6147.43,"fiftyTwoWeekLow":4953.56,"regularMarketTime":)" +
             n(us_morning) + "," + new_york_day(2026, 4, 23),
         us_morning + 10,
         "▲ +12.34 (+0.21 %) today · Market open · Real time · Day 5,790.10 – 5,810.20 · "
         "52 wk 4,953.56 – 6,147.43",
         "Up 12.34 points, 0.21 percent, since yesterday's close; market open; real time; day's "
         "range 5,790.10 to 5,810.20; 52-week range 4,953.56 to 6,147.43"},
        // The recorded EUR/USD meta data: one regular session of the whole day, volume 0.
        {"currency_pair",
         R"("currency":"USD","quoteType":"CURRENCY","marketState":"REGULAR","regularMarketChange":-0.00209,)"
         R"("regularMarketChangePercent":-0.002,"exchangeDataDelayedBy":0,"regularMarketTime":)" +
             n(fx_time),
         R"("currency":"USD","symbol":"EURUSD=X","instrumentType":"CURRENCY","exchangeTimezoneName":"Europe/London",)"
         R"("priceHint":4,"regularMarketPrice":1.0436,"fiftyTwoWeekHigh":1.1212,"fiftyTwoWeekLow":1.0184,)"
         R"("regularMarketDayHigh":1.0449,"regularMarketDayLow":1.0422,"regularMarketVolume":0,)"
         R"("chartPreviousClose":1.1221,"range":"","regularMarketTime":)" +
             n(fx_time) + "," + fx_day,
         fx_time + 30,
         "▼ -0.0021 (-0.20 %) today · Trades around the clock · Real time · Day 1.0422 – 1.0449 · "
         "52 wk 1.0184 – 1.1212",
         "Down 0.0021 US dollars, 0.20 percent, since yesterday's close; trades around the clock; "
         "real time; day's range 1.0422 to 1.0449; 52-week range 1.0184 to 1.1212"},
        {"crypto", "",
         R"("currency":"USD","instrumentType":"CRYPTOCURRENCY","exchangeTimezoneName":"UTC","priceHint":2,)"
         R"("regularMarketPrice":67000,"chartPreviousClose":66000,"range":"1d","regularMarketDayHigh":67500,)"
         R"("regularMarketDayLow":65800,"fiftyTwoWeekHigh":73750,"fiftyTwoWeekLow":38500,)"
         R"("regularMarketVolume":32000000000,"regularMarketTime":)" +
             n(btc_time) + "," + whole_day_utc,
         btc_time + 5,
         "▲ +1,000.00 (+1.52 %) today · Trades around the clock · Day 65,800.00 – 67,500.00 · "
         "52 wk 38,500.00 – 73,750.00 · Vol 32B",
         ""},
        // A fund prices once a day, after the close: yesterday's price the next morning.
        {"fund_priced_yesterday",
         R"("currency":"USD","quoteType":"MUTUALFUND","marketState":"REGULAR","regularMarketChange":2.1,)"
         R"("regularMarketChangePercent":0.004217,"exchangeDataDelayedBy":0,"regularMarketVolume":0,)"
         R"("regularMarketTime":)" +
             n(fund_time),
         R"("currency":"USD","instrumentType":"MUTUALFUND","exchangeTimezoneName":"America/New_York","priceHint":2,)"
         R"("regularMarketPrice":500.1,"regularMarketDayHigh":500.1,"regularMarketDayLow":500.1,)"
         R"("fiftyTwoWeekHigh":520,"fiftyTwoWeekLow":450,"regularMarketVolume":0,"regularMarketTime":)" +
             n(fund_time) + "," + fund_day,
         at(kNewYork, 2025, 6, 3, 10, 0),
         "▲ +2.10 (+0.42 %) as of 2025-06-02 20:00 EDT · Market open · Real time · "
         "Day 500.10 – 500.10 · 52 wk 450.00 – 520.00",
         "Up 2.10 US dollars, 0.42 percent, since the previous close, as of 2025-06-02 20:00 EDT; "
         "market open; real time; day's range 500.10 to 500.10; 52-week range 450.00 to 520.00"},
        // Formatted numbers ({raw, fmt}) count like plain ones; text, null, a format
        // without its number, a delay in words are left out. Without a trading day
        // the service's word tells the state; without a zone the time is UTC's.
        {"formatted_and_broken_fields",
         R"("currency":"USD","marketState":"PRE","regularMarketChange":{"raw":1.5,"fmt":"1.50"},)"
         R"("regularMarketChangePercent":{"raw":0.01,"fmt":"1.00%"},"marketCap":"4.07T",)"
         R"("regularMarketVolume":null,"regularMarketDayLow":{"fmt":"1.00"},"regularMarketDayHigh":2,)"
         R"("exchangeDataDelayedBy":"15","priceHint":{"raw":2,"fmt":"2"},"fiftyTwoWeekLow":[1],)"
         R"("fiftyTwoWeekHigh":{"raw":null},"regularMarketTime":{"raw":1740171602,"fmt":"4:00PM EST"})",
         "", 1740171602 + 10, "▲ +1.50 (+1.00 %) today · Pre-market", ""},
        {"previous_close_of_zero_has_no_percent", "",
         R"("currency":"USD","regularMarketPrice":5,"chartPreviousClose":0,"range":"1d","regularMarketTime":)" +
             n(us_morning),
         us_morning, "▲ +5.00 today", "Up 5.00 US dollars since yesterday's close"},
        // The close before a six-month chart is no previous close: no change, and the
        // time of the figures stands first. A day's range upside down is left out; a
        // 52-week range the price lies outside is shown as sent.
        {"ranges_as_sent_and_no_previous_close", "",
         R"("currency":"USD","exchangeTimezoneName":"America/New_York","regularMarketPrice":300,)"
         R"("chartPreviousClose":211.21,"range":"6mo","regularMarketDayHigh":273,"regularMarketDayLow":276,)"
         R"("fiftyTwoWeekHigh":288.62,"fiftyTwoWeekLow":193.25,"regularMarketVolume":43332154,)"
         R"("regularMarketTime":)" +
             n(us_close) + "," + new_york_day(2026, 4, 23),
         at(kNewYork, 2026, 4, 23, 21, 0),
         "As of 16:00 EDT · Market closed · 52 wk 193.25 – 288.62 · Vol 43.3M",
         "As of 16:00 EDT; market closed; 52-week range 193.25 to 288.62; volume 43.3 million"},
        // A figure reads as the service sent it, rounded half away from zero: its day
        // low of 273.135 is 273.14 here as in the table, in words as in the line.
        {"figures_rounded_as_sent", "",
         R"("currency":"USD","priceHint":2,"regularMarketDayLow":273.135,"regularMarketDayHigh":275.775)",
         us_morning, "Day 273.14 – 275.78", "Day's range 273.14 to 275.78"},
        {"unknown_state_word_in_lower_case", R"("marketState":"HALTED","exchangeDataDelayedBy":20)",
         "", us_morning, "Market halted · Delayed 20 min", "Market halted; delayed 20 minutes"},
        {"state_word_that_is_no_word_left_out", R"("marketState":"\u001b[31mOPEN")", "", us_morning,
         "", ""},
        {"nothing_sent", "", R"("currency":"USD")", us_morning, "", ""},
    };
}

class QuoteLines : public testing::TestWithParam<LineCase> {};

TEST_P(QuoteLines, ReadAsTheClientReadsAndWrittenWithTheLinesRules) {
    const LineCase& c = GetParam();
    const auto parts = quote_parts(read(c.details, c.meta), c.now);
    EXPECT_EQ(quote_line(parts), c.line);
    if (!c.speech.empty()) {
        EXPECT_EQ(quote_speech(parts), c.speech);
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, QuoteLines, testing::ValuesIn(line_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(QuoteLine, ValuesThatAreNotFiniteAreLeftOut) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    Quote q;
    q.change = kNaN;
    q.price = kInf;
    q.previous_close = 10;
    q.day_low = -kInf;
    q.day_high = 5;
    q.year_low = 1;
    q.year_high = 2;
    q.volume = kNaN;
    q.market_cap = kInf;
    EXPECT_EQ(quote_line(quote_parts(q, 0)), "52 wk 1.00 – 2.00");
    // A price past any double minus the previous close is no change either.
    q.price = std::numeric_limits<double>::max();
    q.previous_close = -std::numeric_limits<double>::max();
    EXPECT_EQ(quote_line(quote_parts(q, 0)), "52 wk 1.00 – 2.00");
}

TEST(QuoteLine, DirectionBySignAndArrowAsTheFiguresRound) {
    const auto change_of = [](double change, std::optional<double> percent) {
        Quote q;
        q.change = change;
        q.change_percent = percent;
        return quote_parts(q, 0).front();
    };
    const QuotePart up = change_of(0.005, 0.002), down = change_of(-0.004, -0.002);
    EXPECT_EQ(up.text, "▲ +0.01 (0.00 %)");
    EXPECT_EQ(up.direction, 1);
    EXPECT_EQ(down.text, "0.00 (0.00 %)") << "no sign and no arrow on what reads as zero";
    EXPECT_EQ(down.direction, 0);
    EXPECT_EQ(down.spoken, "unchanged since the previous close");
    EXPECT_EQ(change_of(-1234.5, std::nullopt).text, "▼ -1,234.50");
    EXPECT_EQ(change_of(-2e13, std::nullopt).text, "▼ -20T") << "no row of digits";
}

TEST(QuoteLine, DetailsWinAndTheMetaDataFillsIn) {
    Quote details, meta;
    details.change = 1;
    details.day_low = 5;  // without its high: the range comes whole from the meta data
    meta.change = 2;
    meta.change_percent = 9;
    meta.day_low = 1;
    meta.day_high = 2;
    meta.clock = ExchangeClock(kNewYork);
    meta.year_low = 3;
    take_missing(details, meta);
    EXPECT_EQ(*details.change, 1);
    EXPECT_FALSE(details.change_percent) << "a change and its percent come from one answer";
    EXPECT_EQ(*details.day_low, 1);
    EXPECT_EQ(*details.day_high, 2);
    EXPECT_EQ(details.clock.zone_name(), kNewYork);
}

// ------------------------------------------------------------ market state

struct StateCase {
    const char* name;
    std::int64_t at;
    const char* state;
    std::optional<std::int64_t> next;
};
void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }

// A New York listing told its trading day on Friday 2025-03-07, in winter time; the
// clocks went forward on Sunday the 9th. The day and the week after it are told.
Quote new_york_friday() {
    return read("", R"("exchangeTimezoneName":"America/New_York",)" + new_york_day(2025, 3, 7));
}

std::vector<StateCase> new_york_states() {
    const auto ny = [](int d, int hh, int mm, int ss = 0) {
        return at(kNewYork, 2025, 3, d, hh, mm, ss);
    };
    return {
        {"before_pre_market", ny(7, 3, 59, 59), "Market closed", ny(7, 4, 0)},
        {"pre_market_starts", ny(7, 4, 0), "Pre-market", ny(7, 9, 30)},
        {"last_second_of_pre_market", ny(7, 9, 29, 59), "Pre-market", ny(7, 9, 30)},
        {"market_opens", ny(7, 9, 30), "Market open", ny(7, 16, 0)},
        {"market_closes", ny(7, 16, 0), "After hours", ny(7, 20, 0)},
        {"after_hours_end", ny(7, 20, 0), "Market closed", ny(10, 4, 0)},
        {"weekend", ny(8, 12, 0), "Market closed", ny(10, 4, 0)},
        // 04:00 on the exchange's clock: an hour earlier in UTC than on Friday.
        {"monday_in_summer_time_before_pre_market", ny(10, 3, 59, 59), "Market closed",
         ny(10, 4, 0)},
        {"monday_pre_market_in_summer_time", ny(10, 4, 0), "Pre-market", ny(10, 9, 30)},
        {"monday_open_in_summer_time", ny(10, 9, 30), "Market open", ny(10, 16, 0)},
        {"last_day_told", ny(14, 20, 0), "Market closed", ny(15, 0, 0)},
        {"past_the_week_told", ny(15, 0, 0), "", std::nullopt},
    };
}

class MarketStates : public testing::TestWithParam<StateCase> {};

TEST_P(MarketStates, OnTheExchangesClock) {
    const Quote q = new_york_friday();
    EXPECT_EQ(market_state(q, GetParam().at), GetParam().state);
    EXPECT_EQ(next_state_change(q, GetParam().at), GetParam().next);
}

INSTANTIATE_TEST_SUITE_P(NewYork, MarketStates, testing::ValuesIn(new_york_states()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MarketState, LondonOpensAtEightAcrossTheEndOfSummerTime) {
    // Friday 2025-10-24 in summer time, no pre-market or after hours; winter time from Sunday.
    const auto uk = [](int d, int hh, int mm, int ss = 0) {
        return at(kLondon, 2025, 10, d, hh, mm, ss);
    };
    const Quote q =
        read("", R"("exchangeTimezoneName":"Europe/London",)" +
                     periods(uk(24, 8, 0), uk(24, 8, 0), uk(24, 16, 30), uk(24, 16, 30)));
    EXPECT_EQ(market_state(q, uk(24, 16, 30)), "Market closed");
    EXPECT_EQ(next_state_change(q, uk(24, 16, 30)), uk(27, 8, 0));
    EXPECT_EQ(uk(27, 8, 0) - uk(24, 8, 0), 3 * 86400 + 3600);
    EXPECT_EQ(market_state(q, uk(27, 7, 59, 59)), "Market closed");
    EXPECT_EQ(market_state(q, uk(27, 8, 0)), "Market open");
    EXPECT_EQ(next_state_change(q, uk(27, 8, 0)), uk(27, 16, 30));
}

TEST(MarketState, ADayToldAheadIsWaitedFor) {
    // Asked on Saturday 2022-09-03, the service told Tuesday's day: Monday was a holiday.
    const Quote q =
        read("", R"("exchangeTimezoneName":"America/New_York","marketState":"REGULAR",)" +
                     new_york_day(2022, 9, 6));
    const std::int64_t saturday = at(kNewYork, 2022, 9, 3, 12, 0);
    EXPECT_EQ(market_state(q, saturday), "Market closed")
        << "the trading day, not the word, decides";
    EXPECT_EQ(next_state_change(q, saturday), at(kNewYork, 2022, 9, 6, 4, 0));
}

TEST(MarketState, TheServicesWordWithoutATradingDay) {
    const std::pair<const char*, const char*> words[] = {
        {"PREPRE", "Market closed"},
        {"PRE", "Pre-market"},
        {"REGULAR", "Market open"},
        {"POST", "After hours"},
        {"POSTPOST", "Market closed"},
        {"CLOSED", "Market closed"},
        {"HALTED", "Market halted"},
        {"PRE-OPEN", ""},
        {"", ""},
    };
    for (const auto& [word, state] : words) {
        Quote q;
        q.market_state = word;
        EXPECT_EQ(market_state(q, 0), state) << word;
        EXPECT_FALSE(next_state_change(q, 0)) << word;
    }
    Quote crypto;
    crypto.instrument_type = "CRYPTOCURRENCY";
    crypto.market_state = "REGULAR";
    EXPECT_EQ(market_state(crypto, 0), "Trades around the clock");
    crypto.market_state = "CLOSED";
    EXPECT_EQ(market_state(crypto, 0), "Market closed");
}

TEST(MarketState, SessionsOutOfOrderAreNoTradingDay) {
    const std::int64_t noon = at(kNewYork, 2025, 3, 7, 12, 0);
    for (const std::string& day :
         {periods(noon, noon + 100, noon + 50, noon + 200),   // closing before opening
          periods(noon, noon + 100, noon + 100, noon + 200),  // no regular session
          periods(noon, noon + 100, noon + 2 * 86400, noon + 2 * 86400)}) {
        const Quote q =
            read("", R"("exchangeTimezoneName":"America/New_York","marketState":"CLOSED",)" + day);
        EXPECT_EQ(market_state(q, noon), "Market closed") << "the word stands in: " << day;
        EXPECT_FALSE(next_state_change(q, noon)) << day;
    }
}

// ------------------------------------------------------------ when the line changes

TEST(QuoteLine, ChangesWhenThePriceGrowsOldAndWhenTheDayEnds) {
    const std::int64_t ten = at(kNewYork, 2026, 4, 23, 10, 0);
    Quote q = read(us_details("REGULAR", 15, ten), us_meta(ten));
    // Fresh for the delay and a minute; then the line says from when.
    const std::int64_t stale = ten + 16 * 60 + 1;
    EXPECT_EQ(next_line_change(q, ten + 60), stale);
    EXPECT_EQ(quote_parts(q, stale - 1).front().text, "▲ +3.21 (+1.18 %) today");
    EXPECT_EQ(quote_parts(q, stale).front().text, "▲ +3.21 (+1.18 %) today as of 10:00 EDT");
    // Then the state, at the close.
    EXPECT_EQ(next_line_change(q, stale), at(kNewYork, 2026, 4, 23, 16, 0));
    // After hours end at 20:00; at midnight "today" is yesterday.
    const std::int64_t late = at(kNewYork, 2026, 4, 23, 20, 30);
    const std::int64_t midnight = at(kNewYork, 2026, 4, 24, 0, 0);
    EXPECT_EQ(next_line_change(q, late), midnight);
    EXPECT_EQ(quote_parts(q, midnight).front().text,
              "▲ +3.21 (+1.18 %) as of 2026-04-23 10:00 EDT");
    // Without a time or a trading day nothing changes by itself.
    EXPECT_FALSE(next_line_change(Quote{}, late));
}

}  // namespace
