// SPDX-License-Identifier: GPL-3.0-or-later
// The one CSV writer: quoting, raw values, bar times on the exchange's clock, and the
// price-history file.

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>

#include "market/csv.h"
#include "support/csv_reader.h"
#include "support/sample_prices.h"

namespace {

// NaN stands for a missing value: real_text turns it into an empty string, so a bar's missing cell
// is left empty.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// ---- fields ----

TEST(CsvField, QuotesOnlyWhatRfc4180Needs) {
    // Quotes are added only for a comma, a double quote, LF or CR. An inner quote is doubled, so
    // "core" becomes ""core"" inside the outer quotes, while spaces and the empty string pass
    // untouched.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"Total Revenue", "Total Revenue"},
        {"", ""},
        {" padded ", " padded "},
        {"EPS, diluted", "\"EPS, diluted\""},
        {"the \"core\" margin", "\"the \"\"core\"\" margin\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\rhere", "\"cr\rhere\""},
    };
    for (const auto& c : cases) EXPECT_EQ(market::csv::field(c.in), c.out) << c.in;
}

// Each call appends one record. The empty third field leaves a trailing comma before CRLF, and the
// LF inside x\ny is quoted, so it is part of a field and not the end of a record.
TEST(CsvRecord, FieldsJoinedByCommasEndedByCrLf) {
    std::string out;
    market::csv::append_record(out, {"a", "b,c", ""});
    market::csv::append_record(out, std::vector<std::string>{"x\ny"});
    EXPECT_EQ(out, "a,\"b,c\",\r\n\"x\ny\"\r\n");
}

// Whole numbers lose any ".0" and stay in plain digits even at twelve digits, while very small or
// very large magnitudes such as 1e-10 and 1.5e+22 keep an exponent. Negative zero prints as "0",
// NaN as empty, and the infinities as inf and -inf.
TEST(RealText, ShortestRoundTripWithoutNeedlessExponent) {
    const struct {
        double in;
        const char* out;
    } cases[] = {
        {0.1, "0.1"},
        {100.0, "100"},
        {187.25, "187.25"},
        {383285000000.0, "383285000000"},
        {-96995000000.0, "-96995000000"},
        {1.0 / 3.0, "0.3333333333333333"},
        {-0.0, "0"},
        {1e-10, "1e-10"},
        {1.5e22, "1.5e+22"},
        {kNaN, ""},
        {kInf, "inf"},
        {-kInf, "-inf"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(market::csv::real_text(c.in), c.out) << c.in;
        // Only finite values are parsed back, since NaN never compares equal even to itself.
        if (std::isfinite(c.in)) {
            EXPECT_EQ(parse_double(market::csv::real_text(c.in)), c.in) << "round trip " << c.in;
        }
    }
}

// The offset is the zone's offset at that instant, so one zone gives -05:00 in winter and -04:00
// in summer, and a half-hour offset appears as +05:30. A zone that is at UTC writes +00:00, but an
// empty or unknown zone falls back to UTC and writes Z.
TEST(IsoTimestamp, OffsetOfTheExchangesClockAtThatInstant) {
    const struct {
        std::int64_t epoch;
        const char* zone;
        const char* out;
    } cases[] = {
        {1709269200, "America/New_York", "2024-03-01T00:00:00-05:00"},  // winter
        {1719806400, "America/New_York", "2024-07-01T00:00:00-04:00"},  // summer time
        {1709303400, "America/New_York", "2024-03-01T09:30:00-05:00"},  // intraday
        {1709251200, "Asia/Kolkata", "2024-03-01T05:30:00+05:30"},      // half-hour offset
        {1709251200, "Europe/London", "2024-03-01T00:00:00+00:00"},     // zone at UTC
        {1709251200, "", "2024-03-01T00:00:00Z"},                       // no zone given
        {1709251200, "Not/A_Zone", "2024-03-01T00:00:00Z"},             // unknown zone: UTC
        {-86400, "", "1969-12-31T00:00:00Z"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(market::csv::iso_timestamp(c.epoch, market::ExchangeClock(c.zone)), c.out)
            << c.epoch << " " << c.zone;
}

// ---- the price history ----

TEST(PriceHistoryCsv, EveryBarWithMissingValuesLeftEmpty) {
    // Bar 120's close and volume are made missing, and bar 0's open gets a fractional value, so
    // the file must show both the gaps and 99.125 exactly as set.
    auto table = make_daily_prices(150);
    (*table.close)[120] = kNaN;
    (*table.volume)[120] = kNaN;
    (*table.open)[0] = 99.125;

    const std::string text = market::csv::price_history(table);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    const CsvRows rows = read_csv_text(text);
    // One header row plus one row per bar: 150 bars give 151 rows.
    ASSERT_EQ(rows.size(), 151u);
    EXPECT_EQ(rows[0],
              (std::vector<std::string>{"date", "open", "high", "low", "close", "volume"}));
    EXPECT_EQ(rows[1], (std::vector<std::string>{"2024-01-02T00:00:00-05:00", "99.125", "101", "99",
                                                 "100", "1000"}));
    // Bar 120 falls in New York summer time: its midnight carries the summer offset.
    EXPECT_EQ(rows[121], (std::vector<std::string>{"2024-05-01T00:00:00-04:00", "219.5", "221",
                                                   "219", "", ""}));
    // The last row holds bar 149, whose volume must be written as plain digits.
    EXPECT_EQ(rows[150][5], "150000");
}

// With a callback, the same text arrives in more than two blocks of at most 80 KiB each, and their
// concatenation must equal the single-string form byte for byte.
TEST(PriceHistoryCsv, WrittenInBlocksAsTheWholeText) {
    const auto table = make_daily_prices(3000);  // some 200 KB of text
    std::vector<std::string> blocks;
    market::csv::price_history(table, [&](std::string_view block) { blocks.emplace_back(block); });
    ASSERT_GT(blocks.size(), 2u);
    std::string joined;
    for (const std::string& block : blocks) {
        EXPECT_LE(block.size(), 80u * 1024);
        joined += block;
    }
    EXPECT_EQ(joined, market::csv::price_history(table));
    EXPECT_EQ(read_csv_text(joined).size(), 3001u);
}

// Only the columns the table has are written, date first. close has one value for two dates, so
// the second row's close is left empty rather than failing, and with no zone set the times end in
// Z.
TEST(PriceHistoryCsv, OnlyTheColumnsTheTableHas) {
    market::PriceTable table;
    table.date = {1709251200, 1709337600};
    table.close = std::vector<double>{187.5};  // shorter than the dates
    const CsvRows rows = read_csv_text(market::csv::price_history(table));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"date", "close"}));
    EXPECT_EQ(rows[1], (std::vector<std::string>{"2024-03-01T00:00:00Z", "187.5"}));
    EXPECT_EQ(rows[2], (std::vector<std::string>{"2024-03-02T00:00:00Z", ""}));
}

TEST(PriceHistoryCsv, VolumeIsWholeNumber) {
    market::PriceTable table;
    table.date = {1709251200};
    table.volume = std::vector<double>{123456789012.0};
    const CsvRows rows = read_csv_text(market::csv::price_history(table));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][1], "123456789012");
}

// A gap written as an empty cell must parse back as NaN, and a value with many significant digits
// must parse back exactly.
TEST(PriceHistoryCsv, RoundTripKeepsValuesAndGaps) {
    auto table = make_daily_prices(3);
    (*table.high)[1] = kNaN;
    (*table.close)[2] = 101.123456789012;
    const CsvRows rows = read_csv_text(market::csv::price_history(table));
    ASSERT_EQ(rows.size(), 4u);
    // The columns are listed in file order after date, so column c of bar b is field c + 1 of row
    // b + 1.
    const std::vector<double>* columns[] = {&*table.open, &*table.high, &*table.low, &*table.close,
                                            &*table.volume};
    for (std::size_t bar = 0; bar < 3; ++bar) {
        for (std::size_t c = 0; c < 5; ++c) {
            const double want = (*columns[c])[bar];
            const double got = parse_double(rows[bar + 1][c + 1]);
            if (std::isnan(want)) {
                EXPECT_TRUE(std::isnan(got)) << bar << "," << c;
            } else {
                EXPECT_EQ(got, want) << bar << "," << c;
            }
        }
    }
}

}  // namespace
