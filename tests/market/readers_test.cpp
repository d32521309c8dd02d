// SPDX-License-Identifier: GPL-3.0-or-later
// The JSON readers on bodies built in the test: rules that a fixture file would hide.

#include <date/date.h>
#include <date/tz.h>
#include <gtest/gtest.h>

#include <malloc.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <tuple>

#include "market/errors.h"
#include "market/readers.h"
#include "market/url.h"

using namespace market;

namespace {

// Builds a one-result chart answer with a fixed USD currency, the given zone and granularity, and
// the stamps as its timestamp array. `quote` goes into the quote list as raw text, so callers pass
// one object such as {"close":[1]}. `adjclose` is the text of a JSON array; left empty, the whole
// adjclose block is omitted rather than sent empty.
std::string chart_body(const std::string& zone, const std::vector<long long>& stamps,
                       const std::string& quote, const std::string& adjclose = "",
                       const std::string& granularity = "1d") {
    std::string ts;
    // Joins the stamps with commas and no leading comma: {60, 120} becomes "60,120", and no stamps
    // give an empty array.
    for (auto t : stamps) ts += (ts.empty() ? "" : ",") + std::to_string(t);
    return R"({"chart":{"result":[{"meta":{"currency":"USD","exchangeTimezoneName":")" + zone +
           R"(","dataGranularity":")" + granularity + R"("},"timestamp":[)" + ts +
           R"(],"indicators":{"quote":[)" + quote + "]" +
           (adjclose.empty() ? "" : R"(,"adjclose":[{"adjclose":)" + adjclose + "}]") +
           R"(}}],"error":null}})";
}

// Epoch seconds of a local wall time in a zone.
long long local_time(const std::string& zone, int y, int m, int d, int hh = 0, int mm = 0) {
    using namespace date;
    // Without an hour or minute this is the zone's midnight, the value daily bars are expected to
    // carry.
    const auto local =
        local_days{year{y} / m / d} + std::chrono::hours{hh} + std::chrono::minutes{mm};
    // date's zoned_time throws for a wall time that a clock change skips or repeats, so the times
    // used here stay clear of those hours.
    return zoned_time{zone, local}.get_sys_time().time_since_epoch().count();
}

}  // namespace

// ------------------------------------------------------------------- direct search

struct DirectCase {
    // Also the test's name suffix through the instantiation's name generator, so it must be a
    // valid test identifier.
    const char* name;
    std::string body;
    // The cut handed to read_direct_search; zero is expected to yield nothing even when quotes
    // exist.
    int count;
    // Compared whole with EXPECT_EQ; each entry is symbol, name, exchange, in the order the cases
    // below spell them.
    std::vector<SearchResult> expected;
};

// No fixture state; each case carries its body, cut and expectation.
class DirectSearchRules : public testing::TestWithParam<DirectCase> {};

TEST_P(DirectSearchRules, ReadsAsTheFallbackSearchExpects) {
    EXPECT_EQ(read_direct_search(GetParam().body, GetParam().count), GetParam().expected);
}

// Builds the body with a quote of each kind, so one case can tell the cut and the drop apart by
// their order.
std::string twelve_quotes() {
    // Quotes 3 and 7 lack a symbol; 11 and 12 lie beyond the cut of ten.
    std::string q;
    for (int i = 1; i <= 12; ++i) {
        if (!q.empty()) q += ",";
        // The symbolless entries are shaped like the non-Yahoo entries that the own search skips.
        if (i == 3 || i == 7)
            q += R"({"name":"x","isYahooFinance":false})";
        else
            q += R"({"symbol":"S)" + std::to_string(i) + R"(","longname":"N)" + std::to_string(i) +
                 R"(","exchDisp":"E"})";
    }
    return R"({"quotes":[)" + q + "]}";
}

// What a cut of ten leaves: quotes 1 to 10 minus 3 and 7, which is eight. If symbolless quotes
// were dropped first, 11 and 12 would fill in and ten hits would come back.
std::vector<SearchResult> eight_hits() {
    std::vector<SearchResult> out;
    for (int i : {1, 2, 4, 5, 6, 8, 9, 10})
        out.push_back({"S" + std::to_string(i), "N" + std::to_string(i), "E"});
    return out;
}

// Every malformed body here reads as no hits rather than an error, unlike read_search below. A
// single non-object among the quotes empties the whole answer, not just that entry. An empty
// longname counts as absent and falls back to shortname, and with no names at all the quoteType
// stands in.
INSTANTIATE_TEST_SUITE_P(
    Table, DirectSearchRules,
    testing::Values(
        DirectCase{"CutToCountBeforeDroppingSymbolless", twelve_quotes(), 10, eight_hits()},
        DirectCase{
            "NameFallsBackToShortnameThenQuoteType",
            R"({"quotes":[{"symbol":"A","shortname":"Short","longname":""},{"symbol":"B","quoteType":"INDEX"}]})",
            10,
            {{"A", "Short", ""}, {"B", "INDEX", ""}}},
        DirectCase{"ExchangeFallsBackToCode",
                   R"({"quotes":[{"symbol":"A","exchDisp":"","exchange":"NMS"},{"symbol":"B"}]})",
                   10,
                   {{"A", "", "NMS"}, {"B", "", ""}}},
        DirectCase{"MissingQuotesIsNoHits", R"({"count":0})", 10, {}},
        DirectCase{"QuotesNotAnArray", R"({"quotes":{"symbol":"A"}})", 10, {}},
        DirectCase{"OneQuoteNotAnObjectSpoilsAll", R"({"quotes":[{"symbol":"A"},5]})", 10, {}},
        DirectCase{"BodyNotAnObject", R"([{"symbol":"A"}])", 10, {}},
        DirectCase{"NotJson", "Edge: Too Many Requests", 10, {}}, DirectCase{"Empty", "", 10, {}},
        DirectCase{"ZeroCount", R"({"quotes":[{"symbol":"A"}]})", 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------- own search

TEST(SearchReader, KeepsKnownFieldsTrimsPaddingAndSkipsSymbollessEntries) {
    // The non-Yahoo entry and the bare 7 are skipped rather than failing the read, because one
    // usable quote remains.
    const Value v = read_search(
        R"({"quotes":[{"symbol":"BTC-USD","shortname":"Bitcoin USD   ","exchange":"CCC","quoteType":"CRYPTOCURRENCY"},
                      {"index":"78dd","name":"AAPlasma","isYahooFinance":false},
                      7]})");
    // Pointers are dereferenced without checks: the reader is expected always to return a mapping
    // holding a quotes list.
    const auto* quotes = v.as_mapping()->at("quotes").as_list();
    // ASSERT stops the test before indexing an empty list.
    ASSERT_EQ(quotes->size(), 1u);
    const auto& m = *(*quotes)[0].as_mapping();
    EXPECT_EQ(*m.at("symbol").as_string(), "BTC-USD");
    // Trailing padding is trimmed from the name.
    EXPECT_EQ(*m.at("shortname").as_string(), "Bitcoin USD");
    // Keys the service did not send stay absent; the reader does not fill them with empty strings.
    EXPECT_EQ(m.count("longname"), 0u);
    EXPECT_EQ(m.count("exchDisp"), 0u);
    EXPECT_EQ(*m.at("exchange").as_string(), "CCC");
}

TEST(SearchReader, AnswerWithoutQuotesIsAnErrorNamingTheEndpoint) {
    // None of these bodies has a quote with a symbol. {"quotes":[1,2]} fails here, while the
    // direct search reads the same shape as no hits.
    for (const char* body :
         {R"({"count":0,"news":[]})", R"({"quotes":{"symbol":"A"}})", R"({"quotes":[1,2]})",
          R"({"quotes":[{}]})", R"({"quotes":[{"longname":"No Symbol Inc."}]})", "[]"}) {
        try {
            read_search(body);
            // ADD_FAILURE, not FAIL, so the loop goes on to check the remaining bodies.
            ADD_FAILURE() << "read as no hits: " << body;
        } catch (const MarketError& e) {
            EXPECT_EQ(e.kind(), ErrorKind::BadBody);
            // The message must name the search endpoint path so the failing request can be told
            // apart from other readers' failures.
            EXPECT_NE(std::string(e.what()).find("/v1/finance/search"), std::string::npos)
                << e.what();
        }
    }
    // Empty, or only entries that are not Yahoo Finance's: no matches.
    for (const char* body :
         {R"({"quotes":[],"news":[]})",
          R"({"quotes":[{"index":"78dd","name":"AAPlasma","isYahooFinance":false}]})"}) {
        // Only these two shapes count as a genuine empty result.
        const Value empty = read_search(body);
        EXPECT_TRUE(empty.as_mapping()->at("quotes").as_list()->empty()) << body;
    }
}

TEST(SearchReader, ServiceErrorCarriesItsDescription) {
    try {
        read_search(
            R"({"finance":{"result":null,"error":{"code":"Bad Request","description":"Missing required query parameter=q"}}})");
        FAIL() << "no error";
    } catch (const MarketError& e) {
        // A service error is its own kind, apart from BadBody, and what() is exactly the
        // description with nothing added.
        EXPECT_EQ(e.kind(), ErrorKind::Service);
        EXPECT_STREQ(e.what(), "Missing required query parameter=q");
    }
}

// ------------------------------------------------------------------------- chart

TEST(ChartReader, DailyBarsAreStampedAtExchangeMidnightWithAdjustedPrices) {
    const std::string ny = "America/New_York";
    // Session opens at 09:30 local, one in summer time and one in winter time.
    const auto body = chart_body(
        ny, {local_time(ny, 2020, 10, 30, 9, 30), local_time(ny, 2020, 11, 2, 9, 30)},
        R"({"open":[10,20],"high":[12,22],"low":[9,19],"close":[11,21],"volume":[100,null]})",
        "[5.5,21]");
    // The answer carries the table, the granularity it was read at, the events and the dropped
    // stamps.
    const auto answer = read_chart(body, "1d");
    const auto& t = answer.table;
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t.clock.zone_name(), ny);
    EXPECT_EQ(answer.granularity, "1d");
    // A daily bar carries its local midnight, not its 09:30 stamp. The two days straddle the end
    // of summer time, so the two midnights are three days and one hour apart in epoch seconds.
    EXPECT_EQ(t.date[0], local_time(ny, 2020, 10, 30));
    EXPECT_EQ(t.date[1], local_time(ny, 2020, 11, 2));
    // adjclose/close = 0.5 scales open, high and low of the first bar.
    EXPECT_DOUBLE_EQ((*t.open)[0], 5.0);
    EXPECT_DOUBLE_EQ((*t.high)[0], 6.0);
    EXPECT_DOUBLE_EQ((*t.low)[0], 4.5);
    EXPECT_DOUBLE_EQ((*t.close)[0], 5.5);
    // The second bar's ratio is 21 / 21 = 1, so its prices are left as sent.
    EXPECT_DOUBLE_EQ((*t.close)[1], 21.0);
    EXPECT_TRUE(std::isnan((*t.volume)[1])) << "null volume must stay missing, not zero";
}

TEST(ChartReader, LateEveningDailyStampBelongsToTheNextDay) {
    const std::string zone = "America/Sao_Paulo";
    // 23:00 local, past the 22:00 boundary tested below, so the bar is dated the following day.
    const auto late = local_time(zone, 2022, 1, 10, 23, 0);
    auto body = chart_body(zone, {late}, R"({"close":[1],"open":[1]})", "[1]");
    // A split stamped like its bar is dated like it.
    const std::string stamp = std::to_string(late);
    // Places an events block just before the indicators key, with the split keyed and dated by the
    // bar's own stamp.
    body.insert(body.find("\"indicators\""), R"("events":{"splits":{")" + stamp + R"(":{"date":)" +
                                                 stamp + R"(,"numerator":2,"denominator":1}}},)");
    const auto answer = read_chart(body, "1d");
    // The bar is dated 11 January, the day after its wall time.
    EXPECT_EQ(answer.table.date.at(0), local_time(zone, 2022, 1, 11));
    ASSERT_EQ(answer.events.size(), 1u);
    EXPECT_EQ(answer.events[0].date, answer.table.date[0]);
}

// Bars of days and weeks stamped from 22:00 local belong to the next day, up to 21:59
// to their own; on either side of UTC, with and without summer time.
TEST(ChartReader, LateEveningRuleHoldsForDaysAndWeeksEastAndWestOfUtc) {
    // Sao Paulo lies west of UTC; Tokyo and Sydney lie east, and only Sydney observes summer time
    // on the chosen date in March.
    for (const char* zone : {"America/Sao_Paulo", "Asia/Tokyo", "Australia/Sydney"}) {
        for (const char* interval : {"1d", "5d", "1wk"}) {
            // Each tuple is hour, minute and expected day of month: 21:59 stays on the 7th, while
            // 22:00 and 23:30 move to the 8th.
            for (const auto& [hour, minute, day] :
                 {std::tuple{21, 59, 7}, std::tuple{22, 0, 8}, std::tuple{23, 30, 8}}) {
                // Names the zone, interval and time in any failure inside the nested loops.
                SCOPED_TRACE(std::string(zone) + " " + interval + " " + std::to_string(hour) + ":" +
                             std::to_string(minute));
                const auto body = chart_body(zone, {local_time(zone, 2024, 3, 7, hour, minute)},
                                             R"({"close":[1]})", "", interval);
                // The interval name is parsed and unwrapped; all three names used here are
                // expected to parse.
                const auto t = read_chart(body, Interval::parse(interval).value()).table;
                ASSERT_EQ(t.size(), 1u);
                EXPECT_EQ(t.date[0], local_time(zone, 2024, 3, day));
            }
        }
    }
}

TEST(ChartReader, IntradayKeepsTimesAndHasNoAdjustment) {
    const std::string ny = "America/New_York";
    // b + 40 is 10:31:40, a stamp off the minute grid, standing for the bar still being formed.
    const auto a = local_time(ny, 2026, 4, 23, 9, 30), b = local_time(ny, 2026, 4, 23, 10, 31);
    const auto body = chart_body(
        ny, {a, a + 60, b + 40},
        R"({"open":[1,null,3],"high":[1,null,3],"low":[1,null,3],"close":[1,null,3],"volume":[5,null,0]})",
        "", "1m");
    const auto t = read_chart(body, "1m").table;
    // The all-null bar is a hole, not a bar; the live bar keeps its un-aligned time.
    ASSERT_EQ(t.size(), 2u);
    // Minute bars keep their instants; no midnight dating applies.
    EXPECT_EQ(t.date[0], a);
    EXPECT_EQ(t.date[1], b + 40);
    EXPECT_DOUBLE_EQ((*t.close)[1], 3.0);
    // A volume of 0 is a real value and stays 0, unlike the null volume that was read as NaN.
    EXPECT_DOUBLE_EQ((*t.volume)[1], 0.0);
}

// A hole is no bar, but the notes name its date: the date a bar of its stamp would have.
TEST(ChartReader, HolesAreDatedLikeTheBars) {
    const std::string ny = "America/New_York";
    const auto hole = local_time(ny, 2024, 3, 5, 9, 30);
    const auto body =
        chart_body(ny, {local_time(ny, 2024, 3, 4, 9, 30), hole, local_time(ny, 2024, 3, 6, 9, 30)},
                   R"({"close":[1,null,3],"volume":[5,null,7]})", "");
    // Daily reading names the hole by its local midnight, while minute reading names it by its raw
    // stamp.
    EXPECT_EQ(read_chart(body, "1d").dropped,
              std::vector<std::int64_t>{local_time(ny, 2024, 3, 5)});
    EXPECT_EQ(read_chart(body, "1m").dropped, std::vector<std::int64_t>{hole});
}

TEST(ChartReader, LiveBarOnTheSameDayIsMergedIntoOne) {
    const std::string ny = "America/New_York";
    // The third stamp is one second past the 16:00 close on the 29th, the same day as the second
    // bar.
    const auto body = chart_body(
        ny,
        {local_time(ny, 2025, 10, 28, 9, 30), local_time(ny, 2025, 10, 29, 9, 30),
         local_time(ny, 2025, 10, 29, 16, 0) + 1},
        R"({"open":[1,2,2],"high":[1,3,4],"low":[1,2,1.5],"close":[1,2.5,3.5],"volume":[10,20,25]})",
        "[1,2.5,3.5]");
    const auto t = read_chart(body, "1d").table;
    ASSERT_EQ(t.size(), 2u);
    // The merged bar takes its close from the later bar and its open from the earlier one. Its
    // volume is expected to be 25, not the sum of 20 and 25, which would be 45.
    EXPECT_DOUBLE_EQ((*t.close)[1], 3.5);
    EXPECT_DOUBLE_EQ((*t.open)[1], 2.0);
    EXPECT_DOUBLE_EQ((*t.volume)[1], 25.0);
}

TEST(ChartReader, MonthlyLiveBarFoldsIntoItsMonth) {
    const std::string ny = "America/New_York";
    // The third stamp, 11 October, falls inside the October bar's month.
    const auto body = chart_body(
        ny,
        {local_time(ny, 2024, 9, 1), local_time(ny, 2024, 10, 1), local_time(ny, 2024, 10, 11, 16)},
        R"({"open":[1,2,2.2],"high":[3,4,4.5],"low":[0.5,1,1.5],"close":[2,2.5,2.6],"volume":[100,50,5]})",
        "[2,2.5,2.6]", "1mo");
    const auto t = read_chart(body, "1mo").table;
    ASSERT_EQ(t.size(), 2u);
    // The merged bar keeps the first of the month as its date.
    EXPECT_EQ(t.date[1], local_time(ny, 2024, 10, 1));
    // The high is 4.5, the larger of 4 and 4.5, and the close 2.6 comes from the later bar. The
    // volume stays 50 and is not 55, so again no sum is made.
    EXPECT_DOUBLE_EQ((*t.high)[1], 4.5);
    EXPECT_DOUBLE_EQ((*t.close)[1], 2.6);
    EXPECT_DOUBLE_EQ((*t.volume)[1], 50.0);
}

TEST(ChartReader, NoTimestampsIsAnEmptyTable) {
    // A null currency alone does not fail the read.
    const auto t =
        read_chart(
            R"({"chart":{"result":[{"meta":{"currency":null,"exchangeTimezoneName":"Europe/Stockholm"},"indicators":{"quote":[{}],"adjclose":[{}]}}],"error":null}})",
            "1d")
            .table;
    EXPECT_TRUE(t.empty());
    // With no stamps the close column is absent altogether, not an empty list.
    EXPECT_FALSE(t.close.has_value());
}

// The bar arrays are read straight from the text; any shape that way of reading does
// not take must still read as a JSON reader would (first of duplicate keys, surplus
// values dropped, non-numbers missing, arrays found only at their own places).
struct ChartShape {
    // Used as the test's name suffix.
    const char* name;
    // Spliced in after the meta object and a comma, so it must begin with a key.
    std::string result;  // the inside of chart.result[0], meta aside
    std::vector<std::int64_t> dates;
    std::vector<double> closes;  // NaN: missing
    // Only the number of dropped stamps is checked, not their dates.
    std::size_t dropped;
};

class ChartShapes : public testing::TestWithParam<ChartShape> {};

TEST_P(ChartShapes, ReadAsAnyJsonReaderWould) {
    // The meta note holds a quote, brackets and a brace inside a string, to catch any scan that
    // does not honour JSON strings.
    const std::string body =
        R"({"chart":{"result":[{"meta":{"exchangeTimezoneName":"UTC","note":"quote \" ] [ { in text"},)" +
        GetParam().result + R"(}],"error":null}})";
    // Minute granularity, so the expected dates are the raw stamps.
    const ChartAnswer answer = read_chart(body, "1m");
    EXPECT_EQ(answer.table.date, GetParam().dates);
    // Every case sends a close column, so its absence is a failure in its own right.
    ASSERT_TRUE(answer.table.close.has_value());
    const auto& closes = *answer.table.close;
    ASSERT_EQ(closes.size(), GetParam().closes.size());
    for (std::size_t i = 0; i < closes.size(); ++i) {
        // NaN never equals NaN, so a missing value is checked with isnan.
        if (std::isnan(GetParam().closes[i]))
            EXPECT_TRUE(std::isnan(closes[i])) << i;
        else
            EXPECT_DOUBLE_EQ(closes[i], GetParam().closes[i]) << i;
    }
    EXPECT_EQ(answer.dropped.size(), GetParam().dropped);
}

// Marks an expected missing close in the table below.
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// A bar is kept when any of its columns holds a value, so "x" or true among the closes only blanks
// that close. A column shorter than the stamps is padded with missing values, and surplus values
// are ignored. A stamp that is no number disappears with its row and is not counted as dropped.
// The impossible -9e12 is also left uncounted, while the all-null row counts as one. Arrays nested
// under tradingPeriods or unadjclose are never taken for the bars.
INSTANTIATE_TEST_SUITE_P(
    Table, ChartShapes,
    testing::Values(
        ChartShape{"Plain",
                   R"("timestamp":[60,120],"indicators":{"quote":[{"close":[1.5,2]}]})",
                   {60, 120},
                   {1.5, 2},
                   0},
        ChartShape{"SpacesAndExponents",
                   "\"timestamp\" : [ 60 ,\n 120 ] , \"indicators\" : { \"quote\" : [ { \"close\" "
                   ": [ 1e2 ,\t-2.5E-1 ] } ] }",
                   {60, 120},
                   {100, -0.25},
                   0},
        ChartShape{"IndicatorsFirst",
                   R"("indicators":{"quote":[{"close":[3,4]}]},"timestamp":[60,120])",
                   {60, 120},
                   {3, 4},
                   0},
        ChartShape{
            "NonNumbersAreMissing",
            R"("timestamp":[60,120,180,240],"indicators":{"quote":[{"close":[1,"x",true,3],"volume":[1,1,1,1]}]})",
            {60, 120, 180, 240},
            {1, kNone, kNone, 3},
            0},
        ChartShape{
            "BracketInAStringInsideTheBars",
            R"("timestamp":[60,120,180],"indicators":{"quote":[{"close":[1,"]",3],"volume":[1,1,1]}]})",
            {60, 120, 180},
            {1, kNone, 3},
            0},
        ChartShape{
            "NestedArrayInsideTheBars",
            R"("timestamp":[60,120,180],"indicators":{"quote":[{"close":[1,[2],3],"volume":[1,1,1]}]})",
            {60, 120, 180},
            {1, kNone, 3},
            0},
        ChartShape{
            "LookalikeArraysElsewhere",
            R"("tradingPeriods":[[{"timestamp":[5],"close":[9]}]],"timestamp":[60],"indicators":{"quote":[{"close":[7]}],"unadjclose":[{"close":[8]}]})",
            {60},
            {7},
            0},
        ChartShape{
            "ShortAndLongColumns",
            R"("timestamp":[60,120,180],"indicators":{"quote":[{"close":[1,2],"volume":[1,2,3,4]}]})",
            {60, 120, 180},
            {1, 2, kNone},
            0},
        ChartShape{"FirstOfDuplicateKeys",
                   R"("timestamp":[60],"indicators":{"quote":[{"close":[1],"close":[2]}]})",
                   {60},
                   {1},
                   0},
        ChartShape{"StampThatIsNoNumber",
                   R"("timestamp":[60,false,180],"indicators":{"quote":[{"close":[1,2,3]}]})",
                   {60, 180},
                   {1, 3},
                   0},
        ChartShape{
            "HolesAndImpossibleStampsDropped",
            R"("timestamp":[60,120,-9e12,180],"indicators":{"quote":[{"close":[1,null,5,3],"volume":[1,null,5,3]}]})",
            {60, 180},
            {1, 3},
            1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChartReader, EventsAreDatedLikeTheBarsAndKeptInTimeOrder) {
    const std::string ny = "America/New_York";
    // The split is the only bar; both dividends sit away from it, one before and one after.
    const auto split_at = local_time(ny, 2020, 8, 31, 9, 30),
               dividend_at = local_time(ny, 2020, 8, 7, 9, 30),
               later_dividend = local_time(ny, 2020, 11, 6, 9, 30);
    // Dividends are keyed out of time order. A dividend without an amount and a split with a zero
    // numerator are present, and a capital gain has an amount but no date field.
    const std::string body =
        R"({"chart":{"result":[{"meta":{"exchangeTimezoneName":")" + ny + R"("},"timestamp":[)" +
        std::to_string(split_at) + R"(],"events":{"dividends":{")" +
        std::to_string(later_dividend) + R"(":{"amount":0.205,"date":)" +
        std::to_string(later_dividend) + R"(},")" + std::to_string(dividend_at) +
        R"(":{"amount":0.82,"date":)" + std::to_string(dividend_at) +
        R"(},"1":{"date":1}},"splits":{")" + std::to_string(split_at) + R"(":{"date":)" +
        std::to_string(split_at) +
        R"(,"numerator":4,"denominator":1,"splitRatio":"4:1"},"2":{"date":2,"numerator":0,"denominator":1}},"capitalGains":{")" +
        std::to_string(later_dividend) +
        R"(":{"amount":1.5}}},"indicators":{"quote":[{"close":[129]}]}}],"error":null}})";

    const auto daily = read_chart(body, "1d").events;
    // Without an amount, or with a zero side to its ratio, an event is no event.
    ASSERT_EQ(daily.size(), 4u);
    EXPECT_EQ(daily[0].kind, PriceEvent::Kind::Dividend);
    // Dividends are dated by local midnight like daily bars.
    EXPECT_EQ(daily[0].date, local_time(ny, 2020, 8, 7));
    EXPECT_DOUBLE_EQ(daily[0].amount, 0.82);
    EXPECT_EQ(daily[1].kind, PriceEvent::Kind::Split);
    EXPECT_EQ(daily[1].date, local_time(ny, 2020, 8, 31));
    // The ratio sides are kept apart as 4 and 1, not reduced to one number.
    EXPECT_EQ(std::pair(daily[1].numerator, daily[1].denominator), std::pair(4.0, 1.0));
    EXPECT_EQ(daily[2].kind, PriceEvent::Kind::Dividend);
    EXPECT_DOUBLE_EQ(daily[2].amount, 0.205);
    // The capital gain follows the dividend it shares a date with.
    EXPECT_EQ(daily[3].kind, PriceEvent::Kind::CapitalGain);
    EXPECT_EQ(daily[3].date, local_time(ny, 2020, 11, 6));  // dated by its key
    EXPECT_DOUBLE_EQ(daily[3].amount, 1.5);

    // Intraday bars keep their instants, and so do the events beside them.
    EXPECT_EQ(read_chart(body, "1h").events.at(1).date, split_at);
}

struct BadChart {
    const char* name;
    std::string body;
    // The error kind each case must throw.
    ErrorKind kind;
    // A substring the message must contain, not the whole message.
    std::string message_part;
};

class ChartFailures : public testing::TestWithParam<BadChart> {};

// A chart whose first result is `result`: valid JSON, but not the chart's.
BadChart wrong_shape(const char* name, const std::string& result) {
    // Every wrong shape expects BadBody and the chart endpoint in parentheses in its message.
    return {name, R"({"chart":{"result":[)" + result + R"(],"error":null}})", ErrorKind::BadBody,
            "(/v8/finance/chart)"};
}

TEST_P(ChartFailures, ThrowOneReadableLine) {
    try {
        read_chart(GetParam().body, "1d");
        FAIL() << "no error";
    } catch (const MarketError& e) {
        EXPECT_EQ(e.kind(), GetParam().kind);
        EXPECT_NE(std::string(e.what()).find(GetParam().message_part), std::string::npos)
            << e.what();
        // The message must fit on one line, even when the body itself, as in the web page case,
        // holds newlines.
        EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos);
    }
}

// -inf and a trailing comma are not JSON and fail as unreadable. All-string closes or stamps make
// a wrong shape, whereas one "x" among numbers in ChartShapes only blanks a value. An empty result
// list gets its own message, separate from a result that has no content.
INSTANTIATE_TEST_SUITE_P(
    Table, ChartFailures,
    testing::Values(
        BadChart{
            "ServiceError",
            R"({"chart":{"result":null,"error":{"code":"Not Found","description":"No data found, symbol may be delisted"}}})",
            ErrorKind::Service, "No data found, symbol may be delisted"},
        BadChart{
            "NotJson", "<html>\n<body>Will be right back</body></html>", ErrorKind::BadBody,
            "Yahoo Finance sent a web page instead of data for the price history; it may be busy "
            "or blocking requests. Try again later."},
        BadChart{"Truncated", R"({"chart":{"result":[{"meta":{"currency":"USD"},"timestamp":[1,2)",
                 ErrorKind::BadBody,
                 "Yahoo Finance sent an incomplete answer for the price history; try again."},
        BadChart{"NoResult", R"({"chart":{"result":[],"error":null}})", ErrorKind::BadBody,
                 "without any result"},
        BadChart{
            "MinusInfinity",
            R"({"chart":{"result":[{"timestamp":[1,2],"indicators":{"quote":[{"close":[1,-inf]}]}}],"error":null}})",
            ErrorKind::BadBody, "an unreadable answer for the price history"},
        BadChart{
            "BrokenBarArray",
            R"({"chart":{"result":[{"timestamp":[1,2],"indicators":{"quote":[{"close":[1,]}]}}],"error":null}})",
            ErrorKind::BadBody, "an unreadable answer for the price history"},
        // Valid JSON of another shape is no empty history.
        BadChart{"ResultWithoutAnything", R"({"chart":{"result":[{}],"error":null}})",
                 ErrorKind::BadBody,
                 "Yahoo Finance sent the price history in an unknown shape (/v8/finance/chart)"},
        wrong_shape("ResultNotAnObject", "7"),
        wrong_shape("MetaOnly", R"({"meta":{"currency":"USD"}})"),
        wrong_shape("QuoteNotAList", R"({"meta":{},"timestamp":[1],"indicators":{"quote":"x"}})"),
        wrong_shape("QuoteBlockNotAnObject",
                    R"({"meta":{},"timestamp":[1],"indicators":{"quote":[5]}})"),
        wrong_shape("ColumnNotAList",
                    R"({"meta":{},"timestamp":[1],"indicators":{"quote":[{"close":7}]}})"),
        wrong_shape("StampsNotAList",
                    R"({"meta":{},"timestamp":"1","indicators":{"quote":[{"close":[7]}]}})"),
        wrong_shape(
            "ClosesAsStrings",
            R"({"meta":{},"timestamp":[1,2],"indicators":{"quote":[{"close":["1.5","2.5"]}]}})"),
        wrong_shape(
            "StampsAsStrings",
            R"({"meta":{},"timestamp":["1","2"],"indicators":{"quote":[{"close":[1.5,2.5]}]}})"),
        BadChart{"Empty", "", ErrorKind::BadBody,
                 "Yahoo Finance sent an empty answer for the price history"}),
    [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------ time series

TEST(TimeSeries, BuildsRowsInStatementOrderWithNewestColumnFirst) {
    // Accumulates values by series key across reads; later reads add to the same map.
    SeriesValues values;
    // Only annual series enter the table: the quarterly revenue never becomes a row. The leading
    // null point is skipped, and the meta-only element adds nothing.
    read_timeseries(
        R"({"timeseries":{"result":[
          {"meta":{"symbol":["X"],"type":["annualNetIncome"]},"timestamp":[1,2],
           "annualNetIncome":[null,{"asOfDate":"2023-09-30","reportedValue":{"raw":5}},{"asOfDate":"2024-09-30","reportedValue":{"raw":6}}]},
          {"meta":{"symbol":["X"],"type":["annualGainOnSaleOfSecurity"]}},
          {"meta":{"symbol":["X"],"type":["quarterlyTotalRevenue"]},"quarterlyTotalRevenue":[{"asOfDate":"2024-06-30","reportedValue":{"raw":9}}]},
          {"meta":{"symbol":["X"],"type":["annualTotalRevenue"]},"annualTotalRevenue":[{"asOfDate":"2024-09-30","reportedValue":{"raw":100}}]}
        ],"error":null}})",
        "annual", values);
    const auto t = build_statement(StatementKind::Income, values);
    // Rows follow the statement's own key order, revenue before net income, whatever the body's
    // order.
    EXPECT_EQ(t.rows, (std::vector<std::string>{"Total Revenue", "Net Income"}));
    // Columns are the union of reported dates, newest first.
    EXPECT_EQ(t.columns, (std::vector<std::string>{"2024-09-30", "2023-09-30"}));
    // Cells are indexed row, then column. Revenue has no 2023 point, so that cell is an empty
    // monostate.
    EXPECT_EQ(t.cells[0][0], Cell{100.0});
    EXPECT_TRUE(std::holds_alternative<std::monostate>(t.cells[0][1]));
    EXPECT_EQ(t.cells[1][1], Cell{5.0});
}

// Each value keeps the currency its entry names: statements in NOK, earnings per
// share in USD beside revenue in CNY; a code that is no three letters names none.
TEST(TimeSeries, KeepsTheCurrencyOfEachValue) {
    // Wraps one series element with its type named in both meta and key.
    const auto series = [](const char* type, const char* points) {
        return std::string(R"({"meta":{"symbol":["X"],"type":[")") + type + R"("]},")" + type +
               R"(":[)" + points + "]}";
    };
    // The 2024 EPS code holds markup and the 2024 income code has four letters, so both are
    // refused. The 2022 income point has no reported value, which is why no 2022 column appears.
    const std::string body =
        R"({"timeseries":{"result":[)" +
        series(
            "annualTotalRevenue",
            R"({"asOfDate":"2023-03-31","currencyCode":"CNY","reportedValue":{"raw":868687000000}},)"
            R"({"asOfDate":"2024-03-31","currencyCode":"CNY","reportedValue":{"raw":941168000000}})") +
        "," +
        series(
            "annualBasicEPS",
            R"({"asOfDate":"2023-03-31","currencyCode":"USD","reportedValue":{"raw":2.79}},)"
            R"({"asOfDate":"2024-03-31","currencyCode":"<b>US</b>","reportedValue":{"raw":3.2}})") +
        "," +
        series(
            "annualNetIncome",
            R"({"asOfDate":"2023-03-31","reportedValue":{"raw":72509000000}},)"
            R"({"asOfDate":"2024-03-31","currencyCode":"EURO","reportedValue":{"raw":79741000000}},)"
            R"({"asOfDate":"2022-03-31","currencyCode":"NOK"})") +
        R"(],"error":null}})";
    SeriesValues values;
    SeriesCurrencies currencies;
    // Passing the currencies map is optional; the description names the statement in any error.
    read_timeseries(body, "annual", values, "the financial statement", &currencies);
    const auto t = build_statement(StatementKind::Income, values, currencies);
    ASSERT_EQ(t.rows, (std::vector<std::string>{"Total Revenue", "Net Income", "Basic EPS"}));
    ASSERT_EQ(t.columns, (std::vector<std::string>{"2024-03-31", "2023-03-31"}));
    // One list per row, in column order, newest first: revenue has CNY twice. Net income is empty
    // twice, once for a missing code and once for a refused one. EPS is empty for 2024's refused
    // code and USD for 2023.
    EXPECT_EQ(t.currencies,
              (std::vector<std::vector<std::string>>{{"CNY", "CNY"}, {"", ""}, {"", "USD"}}));

    // Without a place for currencies the reader reads the values as before.
    SeriesValues alone;
    read_timeseries(body, "annual", alone);
    EXPECT_EQ(alone, values);
    // Without currencies the grid still has one empty entry per cell: three rows of two.
    EXPECT_EQ(build_statement(StatementKind::Income, alone).currencies,
              (std::vector<std::vector<std::string>>(3, {"", ""})));
}

TEST(TimeSeries, MetaOnlyAnswerIsAnEmptyTable) {
    SeriesValues values;
    read_timeseries(
        R"({"timeseries":{"result":[{"meta":{"symbol":["SPY"],"type":["annualTotalRevenue"]}}],"error":null}})",
        "annual", values);
    // A series named in meta but carrying no points yields no rows and no columns.
    EXPECT_TRUE(build_statement(StatementKind::Income, values).empty());
}

// Each body, read, fails with exactly `message`: valid JSON of another shape.
void expect_unknown_shape(std::initializer_list<const char*> bodies,
                          const std::function<void(std::string_view)>& read, const char* message) {
    for (const char* body : bodies) {
        try {
            // Each body is passed in through the callback, so one helper can serve readers with
            // different signatures.
            read(body);
            // ADD_FAILURE keeps checking the remaining bodies.
            ADD_FAILURE() << "read as an empty answer: " << body;
        } catch (const MarketError& e) {
            EXPECT_EQ(e.kind(), ErrorKind::BadBody) << body;
            // The whole message is compared exactly, description and endpoint included.
            EXPECT_STREQ(e.what(), message) << body;
        }
    }
}

TEST(TimeSeries, ElementsWithoutATypeAreAnErrorNamingTheEndpoint) {
    // The bodies cover an empty element, a number, a meta without a type, an object in place of
    // the list, and a list in place of the object.
    expect_unknown_shape(
        {R"({"timeseries":{"result":[{}],"error":null}})",
         R"({"timeseries":{"result":[1],"error":null}})",
         R"({"timeseries":{"result":[{"meta":{"symbol":["X"]}}],"error":null}})",
         R"({"timeseries":{"result":{},"error":null}})", R"({"timeseries":[]})"},
        [](std::string_view body) {
            SeriesValues values;
            read_timeseries(body, "annual", values, "the annual income statement of X");
        },
        "Yahoo Finance sent the annual income statement of X in an unknown shape "
        "(/ws/fundamentals-timeseries/v1/finance/timeseries)");
    // Nothing reported is no financials, not an error.
    for (const char* body : {R"({"timeseries":{"result":[],"error":null}})",
                             R"({"timeseries":{"result":null,"error":null}})"}) {
        SeriesValues values;
        EXPECT_NO_THROW(read_timeseries(body, "annual", values)) << body;
        EXPECT_TRUE(values.empty());
    }
}

TEST(QuoteSummaryReader, APriceModuleWithoutFieldsIsAnErrorNamingTheEndpoint) {
    // A price module that is empty or holds only maxAge counts as unknown, as do a result without
    // the module and an empty result list.
    expect_unknown_shape(
        {R"({"quoteSummary":{"result":[{"price":{}}],"error":null}})",
         R"({"quoteSummary":{"result":[{"price":{"maxAge":1}}],"error":null}})",
         R"({"quoteSummary":{"result":[{}],"error":null}})", R"({"quoteSummary":{"result":[]}})"},
        [](std::string_view body) { read_quote_summary_price(body, "the company details of X"); },
        "Yahoo Finance sent the company details of X in an unknown shape "
        "(/v10/finance/quoteSummary)");
    // Without a longName, the shortName is expected under longName in the returned map.
    const auto info = read_quote_summary_price(
        R"({"quoteSummary":{"result":[{"price":{"maxAge":1,"shortName":"X Corp","currency":"EUR"}}],"error":null}})");
    EXPECT_EQ(info.at("longName"), "X Corp");
    EXPECT_EQ(info.at("currency"), "EUR");
}

TEST(TimeSeries, EveryStatementKeyListIsDistinctAndLeadsWithItsTopLine) {
    for (auto kind : {StatementKind::Income, StatementKind::Balance, StatementKind::CashFlow}) {
        // auto copies the list, so the sort below leaves the reader's own order untouched.
        auto keys = statement_keys(kind);
        const auto size = keys.size();
        std::sort(keys.begin(), keys.end());
        // After sorting, unique reaches the end only when no two keys are equal.
        EXPECT_EQ(std::unique(keys.begin(), keys.end()), keys.end());
        EXPECT_GT(size, 100u);
    }
    const auto& income = statement_keys(StatementKind::Income);
    // If TotalRevenue were missing, find would give the end and the distance would be the list's
    // size, over 100, failing the check.
    EXPECT_LT(std::find(income.begin(), income.end(), "TotalRevenue") - income.begin(), 5);
}

struct NameCase {
    const char* key;
    const char* readable;
};

class MetricNames : public testing::TestWithParam<NameCase> {};

TEST_P(MetricNames, SplitWordsAndKeepAcronyms) {
    EXPECT_EQ(readable_metric_name(GetParam().key), GetParam().readable);
}

// A run of capitals stays one word, and its last capital begins the next word when a lowercase
// letter follows. So NetPPEPurchase gives "Net PPE Purchase", while EBITDA stays whole.
INSTANTIATE_TEST_SUITE_P(
    Table, MetricNames,
    testing::Values(NameCase{"TotalRevenue", "Total Revenue"}, NameCase{"NetPPE", "Net PPE"},
                    NameCase{"DilutedEPS", "Diluted EPS"}, NameCase{"EBITDA", "EBITDA"},
                    NameCase{"NetPPEPurchaseAndSale", "Net PPE Purchase And Sale"},
                    NameCase{"InterestPaidCFF", "Interest Paid CFF"}));

// ------------------------------------------------------------------ memory

// A long answer leaves no parse buffers as large as itself behind on its thread.
TEST(Readers, GiveBackParseBuffersOverAMegabyteAfterUse) {
    const auto in_use = [] {
        // glibc's mallinfo2: uordblks counts bytes allocated in the arenas and hblkhd bytes in
        // mmapped blocks, so their sum is the heap in use.
        const struct mallinfo2 m = mallinfo2();
        return static_cast<long long>(m.uordblks + m.hblkhd);
    };
    // The first read creates the thread's buffers, so their small base size falls outside the
    // measured difference.
    read_search(R"({"quotes":[]})");  // the thread's buffers exist, small
    // 8 << 20 is 8,388,608 characters, about 8 MiB of name.
    std::string body =
        R"({"quotes":[{"symbol":"A","longname":")" + std::string(8 << 20, 'x') + R"("}]})";
    // Measured after the body is built, so the body string itself is not counted.
    const long long before = in_use();
    // The returned Value is a temporary gone by the end of this statement, so its copy of the long
    // name does not count either.
    EXPECT_EQ(read_search(body).as_mapping()->at("quotes").as_list()->size(), 1u);
    // Growth must stay under 1 << 20, 1,048,576 bytes, an eighth of the body's size.
    EXPECT_LT(in_use() - before, 1 << 20);
}

// ------------------------------------------------------------------ URL encoding

TEST(UrlEncoding, FormAndPathEncodingFollowRfc3986) {
    // In form encoding a space becomes a plus sign.
    EXPECT_EQ(percent_encode("apple inc", true), "apple+inc");
    // Each UTF-8 byte of a non-ASCII letter is encoded separately, in upper-case hex: é becomes
    // %C3%A9.
    EXPECT_EQ(percent_encode("Société Générale", true), "Soci%C3%A9t%C3%A9+G%C3%A9n%C3%A9rale");
    // Reserved characters, including + and % themselves, are encoded, while the unreserved ~ . _ -
    // stay as they are.
    EXPECT_EQ(percent_encode("a&b=c/d?e#f+g%~._-", true), "a%26b%3Dc%2Fd%3Fe%23f%2Bg%25~._-");
    EXPECT_EQ(path_segment("^GSPC"), "%5EGSPC");
    EXPECT_EQ(path_segment("EURUSD=X"), "EURUSD%3DX");
    // The slash is encoded so a symbol can never add a path level. The dots then remain, since
    // "..%2Fx" is no dot segment.
    EXPECT_EQ(path_segment("../x"), "..%2Fx");
    // A bare ".." is fully encoded so it cannot act as a dot segment that climbs a path level.
    EXPECT_EQ(path_segment(".."), "%2E%2E");
}
