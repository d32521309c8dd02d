// SPDX-License-Identifier: GPL-3.0-or-later
// The stateless rules of the Financials tab: period labels, column selection,
// records, display text and display order.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "financials/statement_select.h"

using financials::fmt_num;
using financials::parse_period_label;

namespace {

// NaN and infinity feed both the record cases, where a NaN cell is dropped and an infinite cell is
// kept, and the format cases, where both must show as empty text.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// ---- period labels ----

struct LabelCase {
    // Becomes the gtest case name through the generator lambda at instantiation, so it must be
    // unique within the table and contain only letters, digits and underscores.
    const char* name;
    const char* label;
    // A null pointer here means parse_period_label must return an empty optional, not a date with
    // some default value.
    const char* iso_date;  // nullptr: not a date
};

class PeriodLabel : public ::testing::TestWithParam<LabelCase> {};

// A label either parses to exactly the expected calendar date or yields nothing; the ASSERT stops
// the case before d is dereferenced when parsing unexpectedly fails.
TEST_P(PeriodLabel, ReadsCalendarDate) {
    const auto& c = GetParam();
    const auto d = parse_period_label(c.label);
    if (c.iso_date == nullptr) {
        EXPECT_FALSE(d.has_value());
    } else {
        ASSERT_TRUE(d.has_value());
        EXPECT_EQ(d->iso_date(), c.iso_date);
    }
}

// Accepted forms include a bare date, a time after T or a space, minutes without seconds,
// fractions, Z, colon and compact offsets, and surrounding blanks. Rejected labels show the parse
// is strict: a one-digit month, trailing characters, hour 25, a one-digit offset and an impossible
// calendar date all give no date.
const LabelCase kLabelCases[] = {
    {"PlainDate", "2024-09-30", "2024-09-30"},
    {"DateTimeWithT", "2024-09-30T00:00:00", "2024-09-30"},
    {"DateTimeWithSpace", "2024-09-30 16:00:00", "2024-09-30"},
    {"MinutesOnly", "2024-09-30T16:00", "2024-09-30"},
    {"FractionAndZulu", "2024-09-30T23:59:59.500Z", "2024-09-30"},
    // The calendar date is kept as written, whatever the offset.
    {"NegativeOffsetKeepsLocalDate", "2024-09-30T22:00:00-05:00", "2024-09-30"},
    {"CompactOffset", "2024-03-31T00:00:00+0530", "2024-03-31"},
    {"SurroundingBlanks", "  2023-12-31 ", "2023-12-31"},
    {"LeapDay", "2024-02-29", "2024-02-29"},
    {"Empty", "", nullptr},
    {"Word", "TTM", nullptr},
    {"NoLeapDay", "2023-02-29", nullptr},
    {"MonthThirteen", "2024-13-01", nullptr},
    {"ShortMonth", "2024-9-30", nullptr},
    {"TrailingJunk", "2024-09-30x", nullptr},
    {"HourOutOfRange", "2024-09-30T25:00:00", nullptr},
    {"BadOffset", "2024-09-30T10:00:00+5", nullptr},
};

INSTANTIATE_TEST_SUITE_P(Cases, PeriodLabel, ::testing::ValuesIn(kLabelCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The offset is ignored for iso_date but counts for instant: 23:00 at UTC-05:00 is 04:00 UTC on
// 2024-10-01, two hours after the other label's 02:00 UTC.
TEST(PeriodLabel, OffsetOrdersByInstant) {
    // 2024-09-30 23:00 at UTC-05:00 is later than 2024-10-01 02:00 UTC.
    const auto west = parse_period_label("2024-09-30T23:00:00-05:00");
    const auto utc = parse_period_label("2024-10-01T02:00:00Z");
    ASSERT_TRUE(west && utc);
    EXPECT_GT(west->instant, utc->instant);
}

// years_from_labels keeps one entry per year, sorts newest first whatever the input order, and
// silently drops labels that are not dates; no input or no dates gives an empty list.
TEST(YearsFromLabels, DistinctNewestFirstSkippingNonDates) {
    EXPECT_EQ(
        financials::years_from_labels({"2024-09-30", "2023-09-30", "2023-06-30", "2022-09-30"}),
        (std::vector<int>{2024, 2023, 2022}));
    // Client order is not trusted to be newest first.
    EXPECT_EQ(financials::years_from_labels({"2021-12-31", "TTM", "2023-12-31", "2022-12-31"}),
              (std::vector<int>{2023, 2022, 2021}));
    EXPECT_TRUE(financials::years_from_labels({}).empty());
    EXPECT_TRUE(financials::years_from_labels({"TTM", "n/a"}).empty());
}

TEST(StatementChoice, TextsOfTheLists) {
    using financials::Quarter;
    using market::Frequency;
    using market::StatementKind;
    EXPECT_EQ(financials::report_text(StatementKind::Income), QStringLiteral("Income Statement"));
    EXPECT_EQ(financials::report_text(StatementKind::Balance), QStringLiteral("Balance Sheet"));
    EXPECT_EQ(financials::report_text(StatementKind::CashFlow), QStringLiteral("Cash Flow"));
    EXPECT_EQ(financials::frequency_text(Frequency::Annual), QStringLiteral("Annual"));
    EXPECT_EQ(financials::frequency_text(Frequency::Quarterly), QStringLiteral("Quarterly"));
    EXPECT_EQ(financials::quarter_text(Quarter::All), QStringLiteral("All"));
    EXPECT_EQ(financials::quarter_text(Quarter::Q3), QStringLiteral("Q3"));
}

// year_of trims blanks before reading the number; empty or non-numeric text gives nullopt, which
// the column cases below treat as no year chosen.
TEST(StatementChoice, YearFieldText) {
    EXPECT_EQ(financials::year_of(QStringLiteral("2024")), 2024);
    EXPECT_EQ(financials::year_of(QStringLiteral(" 2023 ")), 2023);
    EXPECT_EQ(financials::year_of(QString()), std::nullopt);
    EXPECT_EQ(financials::year_of(QStringLiteral("all")), std::nullopt);
}

// ---- column selection ----

using financials::Quarter;
using market::Frequency;
constexpr Frequency kAnnualData = Frequency::Annual;
constexpr Frequency kQuarterlyData = Frequency::Quarterly;
// An empty optional means no year was chosen, which makes select_columns fall back to the newest
// periods.
constexpr std::optional<int> kAnyYear;

struct SelectCase {
    const char* name;
    std::vector<std::string> labels;  // in the client's order
    Frequency freq;
    std::optional<int> year;
    Quarter quarter;
    // Each index is a position in labels as the client supplied them, not a position after
    // sorting.
    std::vector<std::size_t> expected;  // column indices shown, in order
};

class SelectColumns : public ::testing::TestWithParam<SelectCase> {};

// Runs the two-step pipeline: dated_columns parses the labels, then select_columns picks from
// them; only the index of each pick is compared, in the order returned.
TEST_P(SelectColumns, PicksPeriods) {
    const auto& c = GetParam();
    const auto picked =
        financials::select_columns(financials::dated_columns(c.labels), c.freq, c.year, c.quarter);
    std::vector<std::size_t> indices;
    for (const auto& p : picked) indices.push_back(p.index);
    EXPECT_EQ(indices, c.expected);
}

const std::vector<std::string> kAnnual = {"2024-09-30", "2023-09-30", "2022-09-30"};
// Six quarters, newest first, running from 2024 Q3 back to 2023 Q2, so 2024 holds only three of
// them.
const std::vector<std::string> kQuarters = {"2024-09-30", "2024-06-30", "2024-03-31",
                                            "2023-12-31", "2023-09-30", "2023-06-30"};

// Annual data yields one column: the given year, else the newest by date, and the quarter is
// ignored. Quarterly data with All yields the four newest, or every column of the given year. A
// single quarter is found by the calendar month of the end date, so a January end counts as Q1.
// When nothing matches, the statement's first column in client order is used, even if it is older.
const SelectCase kSelectCases[] = {
    {"AnnualByYear", kAnnual, kAnnualData, 2023, Quarter::All, {1}},
    {"AnnualEmptyYearTakesNewest", kAnnual, kAnnualData, kAnyYear, Quarter::All, {0}},
    {"AnnualNewestEvenWhenClientListsOldestFirst",
     {"2022-09-30", "2023-09-30", "2024-09-30"},
     kAnnualData,
     kAnyYear,
     Quarter::All,
     {2}},
    {"AnnualIgnoresQuarter", kAnnual, kAnnualData, 2023, Quarter::Q1, {1}},
    {"QuarterlyAllTakesFourNewest",
     kQuarters,
     kQuarterlyData,
     kAnyYear,
     Quarter::All,
     {0, 1, 2, 3}},
    {"QuarterlyAllInYearWithThreeQuarters",
     kQuarters,
     kQuarterlyData,
     2024,
     Quarter::All,
     {0, 1, 2}},
    {"QuarterlyQ3OfYear", kQuarters, kQuarterlyData, 2024, Quarter::Q3, {0}},
    {"QuarterlyQ3NewestOfSeveral",
     {"2023-09-30", "2024-07-31", "2024-09-30"},
     kQuarterlyData,
     2024,
     Quarter::Q3,
     {2}},
    {"FiscalQuarterEndingJanuaryIsCalendarQ1",
     {"2024-04-30", "2024-01-31", "2023-10-31"},
     kQuarterlyData,
     2024,
     Quarter::Q1,
     {1}},
    {"QuarterWithoutYearTakesNewestOfAnyYear",
     kQuarters,
     kQuarterlyData,
     kAnyYear,
     Quarter::Q4,
     {3}},
    // A year taken from the income statement that this statement lacks: the
    // statement's first column, even when it is not the newest.
    {"YearNotCoveredFallsBackToFirstColumn",
     {"2022-12-31", "2023-12-31"},
     kAnnualData,
     2024,
     Quarter::All,
     {0}},
    {"QuarterNotCoveredFallsBackToFirstColumn",
     {"2024-06-30", "2024-03-31"},
     kQuarterlyData,
     2024,
     Quarter::Q4,
     {0}},
    {"NonDateColumnsSkipped",
     {"TTM", "2023-12-31", "2024-12-31"},
     kAnnualData,
     kAnyYear,
     Quarter::All,
     {2}},
    {"EqualDatesKeepClientOrder",
     {"2024-06-30", "2024-06-30T00:00:00", "2024-03-31"},
     kQuarterlyData,
     kAnyYear,
     Quarter::All,
     {0, 1, 2}},
};

INSTANTIATE_TEST_SUITE_P(Cases, SelectColumns, ::testing::ValuesIn(kSelectCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Neither column is a date, so the first-column fallback lands on "TTM"; chosen_records must throw
// runtime_error naming that label, and reaching FAIL means nothing was thrown.
TEST(SelectColumnsFailure, FallbackColumnThatIsNoDateNamesTheLabel) {
    try {
        financials::chosen_records(
            {{"Total Revenue"}, {"TTM", "also not a date"}, {{1.0, 2.0}}, {}}, Frequency::Annual,
            std::nullopt, Quarter::All);
        FAIL() << "expected a failure";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("TTM"), std::string::npos) << e.what();
    }
}

// ---- records ----

market::StatementTable statement(std::vector<std::string> rows, std::vector<std::string> cols,
                                 std::vector<std::vector<market::Cell>> cells) {
    // Leaves the fourth member of StatementTable value-initialized so the tests only spell out
    // rows, columns and cells.
    return {std::move(rows), std::move(cols), std::move(cells), {}};
}

// Quarterly with no year keeps both columns. Records come out column by column, rows in table
// order: the 2024 column loses Net Income (an empty Cell) and EBITDA (NaN), which gives 2 records,
// and the 2023 column keeps all 4, including an infinite value, for 6 in all. as_of keeps only the
// date part of the label.
TEST(BuildRecords, ColumnByColumnInRowOrderSkippingMissing) {
    const auto table = statement({"Total Revenue", "Net Income", "EBITDA", "Note"},
                                 {"2024-09-30T00:00:00", "2023-09-30"},
                                 {{391035000000.0, 383285000000.0},
                                  {market::Cell{}, 96995000000.0},
                                  {kNaN, kInf},
                                  {std::string("restated"), std::string(" -12.5e3 ")}});
    const auto cols = financials::select_columns(financials::dated_columns(table.columns),
                                                 Frequency::Quarterly, std::nullopt, Quarter::All);
    const auto recs = financials::build_records(table, cols);

    ASSERT_EQ(recs.size(), 6u);
    const char* metrics[] = {"Total Revenue", "Note",   "Total Revenue",
                             "Net Income",    "EBITDA", "Note"};
    const char* dates[] = {"2024-09-30", "2024-09-30", "2023-09-30",
                           "2023-09-30", "2023-09-30", "2023-09-30"};
    for (std::size_t i = 0; i < recs.size(); ++i) {
        EXPECT_EQ(recs[i].metric, metrics[i]) << i;
        EXPECT_EQ(recs[i].as_of, dates[i]) << i;
    }
    EXPECT_EQ(std::get<double>(recs[0].value), 391035000000.0);
    EXPECT_EQ(std::get<std::string>(recs[1].value), "restated");
    EXPECT_TRUE(std::isinf(std::get<double>(recs[4].value)));
    // A text cell that reads as a number becomes that number.
    EXPECT_EQ(std::get<double>(recs[5].value), -12500.0);
}

TEST(BuildRecords, RaggedRowsAndSpelledOutNanAreMissing) {
    const auto table = statement({"A", "B", "C"}, {"2024-12-31", "2023-12-31"},
                                 {{1.0, 2.0}, {3.0}, {std::string("NaN"), 4.0}});
    // The selected column is built by hand as an index plus a parsed period, bypassing
    // select_columns; row B has no second cell, so it produces no record instead of an
    // out-of-range read.
    const auto recs = financials::build_records(table, {{1, *parse_period_label("2023-12-31")}});
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(recs[0].metric, "A");
    EXPECT_EQ(recs[1].metric, "C");
    EXPECT_EQ(std::get<double>(recs[1].value), 4.0);
}

// ---- display text ----

struct FmtCase {
    const char* name;
    std::variant<double, std::string> value;
    const char* text;
};

class FmtNum : public ::testing::TestWithParam<FmtCase> {};

// fmt_num returns a QString, so it is converted before being compared with the expected text.
TEST_P(FmtNum, DisplayText) { EXPECT_EQ(fmt_num(GetParam().value).toStdString(), GetParam().text); }

// Values are rounded half to even (0.5 to 0, 2.5 to 2, -2.5 to -2) and grouped by commas every
// three digits. A result of zero never carries a minus sign, values beyond the 64-bit integer
// range still format fully, non-finite values give empty text, and text passes through unchanged.
const FmtCase kFmtCases[] = {
    {"Billions", 383285000000.0, "383,285,000,000"},
    {"ThreeDigitsNoComma", 999.0, "999"},
    {"FourDigits", 1000.0, "1,000"},
    {"Zero", 0.0, "0"},
    {"HalfToEvenZero", 0.5, "0"},
    {"HalfToEvenTwoFromOneAndHalf", 1.5, "2"},
    {"HalfToEvenTwoFromTwoAndHalf", 2.5, "2"},
    {"NegativeHalfToEven", -2.5, "-2"},
    {"NegativeHalfToZeroHasNoSign", -0.5, "0"},
    {"SmallNegativeHasNoSign", -0.4, "0"},
    {"AboveHalfRoundsUp", 2.500001, "3"},
    {"Negative", -1234567.4, "-1,234,567"},
    {"NegativeMillionsExact", -96995000000.0, "-96,995,000,000"},
    {"HugeBeyondInt64", 1e20, "100,000,000,000,000,000,000"},
    {"NaNIsEmpty", kNaN, ""},
    {"InfinityIsEmpty", kInf, ""},
    {"NegativeInfinityIsEmpty", -kInf, ""},
    {"TextAsIs", std::string("restated"), "restated"},
};

INSTANTIATE_TEST_SUITE_P(Cases, FmtNum, ::testing::ValuesIn(kFmtCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- display order ----

TEST(DisplayOrder, NewestPeriodFirstThenMetricByCharacterCode) {
    // Records are sorted by as_of newest first, then by metric using raw character codes, so
    // capitals sort before lower case: "Ebit" < "Net Income" < "net income". The two identical
    // "Net Income" entries check that the sort keeps their input order (3.0 before 6.0).
    std::vector<FinancialRecord> recs = {
        {"Total Revenue", 1.0, "2023-09-30"}, {"net income", 2.0, "2024-09-30"},
        {"Net Income", 3.0, "2024-09-30"},    {"EBITDA", 4.0, "2023-09-30"},
        {"Ebit", 5.0, "2024-09-30"},          {"Net Income", 6.0, "2024-09-30"},
    };
    std::vector<std::pair<std::string, double>> got;
    // display_order returns indices into recs and leaves the vector itself in place, so the loop
    // reads each record through recs[i].
    for (std::size_t i : financials::display_order(recs))
        got.emplace_back(recs[i].metric + " " + recs[i].as_of, std::get<double>(recs[i].value));
    const std::vector<std::pair<std::string, double>> want = {
        {"Ebit 2024-09-30", 5.0},          {"Net Income 2024-09-30", 3.0},
        {"Net Income 2024-09-30", 6.0},  // equal keys keep their order
        {"net income 2024-09-30", 2.0},    {"EBITDA 2023-09-30", 4.0},
        {"Total Revenue 2023-09-30", 1.0},
    };
    EXPECT_EQ(got, want);
}

// The value cell follows fmt_num: 1234.5 rounds half to even down to "1,234", infinity gives empty
// text, and text stays as written; metric and date pass through unchanged.
TEST(DisplayCells, MetricValueTextAndDate) {
    EXPECT_EQ(financials::display_cells({"A", 1234.5, "2024-09-30"}),
              (QStringList{"A", "1,234", "2024-09-30"}));
    EXPECT_EQ(financials::display_cells({"B", kInf, "2024-09-30"}),
              (QStringList{"B", "", "2024-09-30"}));
    EXPECT_EQ(financials::display_cells({"C", std::string("n/a"), "2023-09-30"}),
              (QStringList{"C", "n/a", "2023-09-30"}));
}

}  // namespace
