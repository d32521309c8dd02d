// SPDX-License-Identifier: GPL-3.0-or-later
// The trend panel's model without a window: statements in the shapes the service
// sends (NOK, a March and a February year end, CNY beside USD, gaps, a sign change,
// a single period) against the bars, their labels, read-outs and changes, the units
// and the caption; what a screen reader says; numbers and the value axis.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "financials/trend.h"
#include "statements.h"
#include "support/wait.h"

namespace {

using financials::Trend;
using market::Cell;
using market::Frequency;
using market::StatementKind;
using market::StatementTable;

// Every cell of every row in one currency.
StatementTable in_currency(StatementTable table, const std::string& code) {
    // Appends one currency row per cell row, each as long as its row and filled with the code, so
    // currencies[row][column] lines up with cells[row][column]. The table is taken by value and
    // returned, so the statement passed in is left as it was. make_statement leaves currencies
    // empty by default, so the result holds exactly one currency row per metric.
    for (const auto& row : table.cells) table.currencies.emplace_back(row.size(), code);
    return table;
}

// Gathers bar labels in bar order. Statements list periods newest first while every case lists its
// labels oldest first, so comparing against this checks that metric_trend turns the columns
// around.
QStringList labels_of(const Trend& t) {
    QStringList out;
    for (const auto& b : t.bars) out << b.label;
    return out;
}

// Asks read_out for every bar index in turn. Each read-out carries the bar's value and any change
// on the bar before and on the same period a year earlier, so one comparison checks values,
// formatting and changes together.
QStringList read_outs_of(const Trend& t) {
    QStringList out;
    for (std::size_t i = 0; i < t.bars.size(); ++i) out << financials::read_out(t, i);
    return out;
}

// One statement, the metric to chart from it, and everything expected of the resulting trend. name
// goes to SCOPED_TRACE so a failure says which case it came from. unit and caption are compared
// after decoding as UTF-8, and both are empty where the table carries no currencies.
struct TrendCase {
    const char* name;
    StatementTable table;
    StatementKind kind;
    Frequency frequency;
    const char* metric;
    QStringList labels;     // oldest first
    QStringList read_outs;  // of each bar
    const char* unit;
    const char* caption;
};

// Doubles a cell can hold that are still not figures; the gaps case expects both to read out as no
// value, like a missing cell or a string.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

std::vector<TrendCase> trend_cases() {
    return {
        {"NOK, calendar year",
         in_currency(make_statement({"Total Revenue", "Net Income"},
                                    {"2024-12-31", "2023-12-31", "2022-12-31", "2021-12-31"},
                                    {{180e6, 120e6, 150e6, 100e6}, {9e6, 8e6, 7e6, 6e6}}),
                     "NOK"),
         StatementKind::Income,
         Frequency::Annual,
         "Total Revenue",
         {"FY2021", "FY2022", "FY2023", "FY2024"},
         {"FY2021: 100,000,000", "FY2022: 150,000,000 · +50.0 % on FY2021",
          "FY2023: 120,000,000 · -20.0 % on FY2022", "FY2024: 180,000,000 · +50.0 % on FY2023"},
         "NOK",
         "Values in NOK"},
        {"JPY, March year end",
         in_currency(make_statement({"Total Revenue"}, {"2024-03-31", "2023-03-31", "2022-03-31"},
                                    {{45e12, 37e12, 31e12}}),
                     "JPY"),
         StatementKind::Income,
         Frequency::Annual,
         "Total Revenue",
         {"FY2022", "FY2023", "FY2024"},
         {"FY2022: 31,000,000,000,000", "FY2023: 37,000,000,000,000 · +19.4 % on FY2022",
          "FY2024: 45,000,000,000,000 · +21.6 % on FY2023"},
         "JPY",
         "Values in JPY"},
        {"JPY quarters, March year end: calendar quarters, the same one a year earlier",
         in_currency(
             make_statement({"Total Revenue"},
                            {"2024-06-30", "2024-03-31", "2023-12-31", "2023-09-30", "2023-06-30"},
                            {{12.5e12, 11e12, 12e12, 11e12, 10e12}}),
             "JPY"),
         StatementKind::Income,
         Frequency::Quarterly,
         "Total Revenue",
         {"2023 Q2", "2023 Q3", "2023 Q4", "2024 Q1", "2024 Q2"},
         {"2023 Q2: 10,000,000,000,000", "2023 Q3: 11,000,000,000,000 · +10.0 % on Q2",
          "2023 Q4: 12,000,000,000,000 · +9.1 % on Q3",
          "2024 Q1: 11,000,000,000,000 · -8.3 % on 2023 Q4",
          "2024 Q2: 12,500,000,000,000 · +13.6 % on Q1 · +25.0 % on 2023 Q2"},
         "JPY",
         "Values in JPY"},
        {"GBP, February year end",
         in_currency(
             make_statement({"Total Revenue"}, {"2024-02-24", "2023-02-25"}, {{68e9, 65e9}}),
             "GBP"),
         StatementKind::Income,
         Frequency::Annual,
         "Total Revenue",
         {"FY2023", "FY2024"},
         {"FY2023: 65,000,000,000", "FY2024: 68,000,000,000 · +4.6 % on FY2023"},
         "GBP",
         "Values in GBP"},
        {"GBP quarters of 13 weeks: a year earlier is 364 days back, 371 across a 53-week "
         "year",
         in_currency(make_statement({"Total Revenue"},
                                    {"2024-08-31", "2024-05-25", "2024-02-24", "2023-11-25",
                                     "2023-08-26", "2023-05-27"},
                                    {{16.8e9, 16e9, 15e9, 17.2e9, 16e9, 15.2e9}}),
                     "GBP"),
         StatementKind::Income,
         Frequency::Quarterly,
         "Total Revenue",
         {"2023 Q2", "2023 Q3", "2023 Q4", "2024 Q1", "2024 Q2", "2024 Q3"},
         {"2023 Q2: 15,200,000,000", "2023 Q3: 16,000,000,000 · +5.3 % on Q2",
          "2023 Q4: 17,200,000,000 · +7.5 % on Q3", "2024 Q1: 15,000,000,000 · -12.8 % on 2023 Q4",
          "2024 Q2: 16,000,000,000 · +6.7 % on Q1 · +5.3 % on 2023 Q2",
          "2024 Q3: 16,800,000,000 · +5.0 % on Q2 · +5.0 % on 2023 Q3"},
         "GBP",
         "Values in GBP"},
        {"CNY with earnings per share in USD: the per-share metric",
         make_statement({"Total Revenue", "Basic EPS", "Basic Average Shares"},
                        {"2024-03-31", "2023-03-31"}, {{941e9, 869e9}, {3.2, 2.79}, {2.5e9, 2.6e9}},
                        {{"CNY", "CNY"}, {"USD", "USD"}, {"USD", "USD"}}),
         StatementKind::Income,
         Frequency::Annual,
         "Basic EPS",
         {"FY2023", "FY2024"},
         {"FY2023: 2.79", "FY2024: 3.20 · +14.7 % on FY2023"},
         "USD per share",
         "Values in CNY; per-share figures in USD"},
        // Per-share figures keep their cents and any decimals sent past them; the
        // table's whole units would read 0.04 as 0.
        {"per-share figures keep their decimals",
         in_currency(make_statement({"Diluted EPS"},
                                    {"2024-12-31", "2024-09-30", "2024-06-30", "2024-03-31"},
                                    {{1.2345, 13.0, 0.04, 0.13}}),
                     "USD"),
         StatementKind::Income,
         Frequency::Quarterly,
         "Diluted EPS",
         {"2024 Q1", "2024 Q2", "2024 Q3", "2024 Q4"},
         {"2024 Q1: 0.13", "2024 Q2: 0.04 · -69.2 % on Q1", "2024 Q3: 13.00 · +32,400.0 % on Q2",
          "2024 Q4: 1.2345 · -90.5 % on Q3"},
         "USD per share",
         "Values in USD"},
        {"CNY with share counts marked USD: counts name no currency",
         make_statement({"Total Revenue", "Basic Average Shares"}, {"2024-03-31", "2023-03-31"},
                        {{941e9, 869e9}, {2.5e9, 2.6e9}}, {{"CNY", "CNY"}, {"USD", "USD"}}),
         StatementKind::Income,
         Frequency::Annual,
         "Basic Average Shares",
         {"FY2023", "FY2024"},
         {"FY2023: 2,600,000,000", "FY2024: 2,500,000,000 · -3.8 % on FY2023"},
         "number of shares",
         "Values in CNY"},
        {"currencies differing within a metric: named per bar, no change across them",
         make_statement({"Net Income", "Total Revenue"}, {"2024-03-31", "2023-03-31", "2022-03-31"},
                        {{20.0, 100.0, 90.0}, {1000.0, 900.0, 800.0}},
                        {{"USD", "CNY", "CNY"}, {"CNY", "CNY", "CNY"}}),
         StatementKind::Income,
         Frequency::Annual,
         "Net Income",
         {"FY2022", "FY2023", "FY2024"},
         {"FY2022: 90 CNY", "FY2023: 100 CNY · +11.1 % on FY2022", "FY2024: 20 USD"},
         "CNY and USD",
         "Values in CNY; some figures in USD"},
        {"gaps: missing, not a number, NaN and infinity",
         make_statement(
             {"EBITDA"},
             {"2024-09-30", "2023-09-30", "2022-09-30", "2021-09-30", "2020-09-30", "2019-09-30"},
             {{130.0, std::string("n/a"), Cell{}, 100.0, kNaN, kInf}}),
         StatementKind::Income,
         Frequency::Annual,
         "EBITDA",
         {"FY2019", "FY2020", "FY2021", "FY2022", "FY2023", "FY2024"},
         {"FY2019: no value", "FY2020: no value", "FY2021: 100", "FY2022: no value",
          "FY2023: no value", "FY2024: 130"},
         "",
         ""},
        {"a metric in some periods only; a year earlier still compares across a gap",
         make_statement({"Net Income"}, {"2024-09-30", "2024-06-30", "2023-09-30"},
                        {{12.0, Cell{}, 10.0}}),
         StatementKind::Income,
         Frequency::Quarterly,
         "Net Income",
         {"2023 Q3", "2024 Q2", "2024 Q3"},
         {"2023 Q3: 10", "2024 Q2: no value", "2024 Q3: 12 · +20.0 % on 2023 Q3"},
         "",
         ""},
        {"sign changes of income are told as losses",
         make_statement({"Net Income"}, {"2024-12-31", "2023-12-31", "2022-12-31", "2021-12-31"},
                        {{-10.0, 30.0, -20.0, -50.0}}),
         StatementKind::Income,
         Frequency::Annual,
         "Net Income",
         {"FY2021", "FY2022", "FY2023", "FY2024"},
         {"FY2021: -50", "FY2022: -20 · 60.0 % smaller loss on FY2021",
          "FY2023: 30 · from a loss in FY2022", "FY2024: -10 · to a loss from FY2023"},
         "",
         ""},
        {"cash flows below zero are outflows",
         make_statement({"Free Cash Flow"}, {"2024-12-31", "2023-12-31", "2022-12-31"},
                        {{5.0, -5.0, 4.0}}),
         StatementKind::CashFlow,
         Frequency::Annual,
         "Free Cash Flow",
         {"FY2022", "FY2023", "FY2024"},
         {"FY2022: 4", "FY2023: -5 · to an outflow from FY2022",
          "FY2024: 5 · from an outflow in FY2023"},
         "",
         ""},
        // Two figures below zero change by their size: capital expenditure that grew
        // is a larger outflow, not a fall.
        {"changes between outflows by their size",
         make_statement({"Capital Expenditure"}, {"2024-12-31", "2023-12-31", "2022-12-31"},
                        {{-12e9, -16.29e9, -10e9}}),
         StatementKind::CashFlow,
         Frequency::Annual,
         "Capital Expenditure",
         {"FY2022", "FY2023", "FY2024"},
         {"FY2022: -10,000,000,000", "FY2023: -16,290,000,000 · 62.9 % larger outflow on FY2022",
          "FY2024: -12,000,000,000 · 26.3 % smaller outflow on FY2023"},
         "",
         ""},
        {"balances below zero by their distance from it",
         make_statement({"Retained Earnings"}, {"2024-12-31", "2023-12-31", "2022-12-31"},
                        {{-150.0, -100.0, -100.0}}),
         StatementKind::Balance,
         Frequency::Annual,
         "Retained Earnings",
         {"FY2022", "FY2023", "FY2024"},
         {"FY2022: -100", "FY2023: -100 · 0.0 % on FY2022",
          "FY2024: -150 · 50.0 % further below zero on FY2023"},
         "",
         ""},
        {"a single period: one bar, no change",
         in_currency(make_statement({"Total Revenue"}, {"2024-09-30"}, {{391035000000.0}}), "USD"),
         StatementKind::Income,
         Frequency::Annual,
         "Total Revenue",
         {"FY2024"},
         {"FY2024: 391,035,000,000"},
         "USD",
         "Values in USD"},
        {"an earlier zero gives no change",
         make_statement({"Other Income Expense"}, {"2024-12-31", "2023-12-31"}, {{5.0, 0.0}}),
         StatementKind::Income,
         Frequency::Annual,
         "Other Income Expense",
         {"FY2023", "FY2024"},
         {"FY2023: 0", "FY2024: 5"},
         "",
         ""},
        {"one period end written twice is one bar, valued by the first number",
         make_statement({"Total Revenue"},
                        {"2024-09-30", "2024-09-30T00:00:00Z", "2023-09-30", "TTM"},
                        {{Cell{}, 200.0, 100.0, 999.0}}),
         StatementKind::Income,
         Frequency::Annual,
         "Total Revenue",
         {"FY2023", "FY2024"},
         {"FY2023: 100", "FY2024: 200 · +100.0 % on FY2023"},
         "",
         ""},
        {"a moved year end: two ends in one year go by their dates",
         make_statement({"Total Revenue"}, {"2023-12-31", "2023-03-31", "2022-03-31"},
                        {{30.0, 40.0, 36.0}}),
         StatementKind::Income,
         Frequency::Annual,
         "Total Revenue",
         {"FY2022", "2023-03-31", "2023-12-31"},
         {"FY2022: 36", "2023-03-31: 40 · +11.1 % on FY2022",
          "2023-12-31: 30 · -25.0 % on 2023-03-31"},
         "",
         ""},
    };
}

// The cases run in one loop rather than as parameters. SCOPED_TRACE puts the case name on every
// failure, and because an ASSERT returns from the test body, a metric not found stops every case
// after it too.
TEST(Trend, StatementsGiveBarsLabelsChangesUnitsAndCaption) {
    for (const TrendCase& c : trend_cases()) {
        SCOPED_TRACE(c.name);
        // The metric is found by its row name, and that row index is what metric_trend reads; it
        // is dereferenced only once the ASSERT has passed.
        const auto row = financials::row_of(c.table, c.metric);
        ASSERT_TRUE(row);
        // The statement kind decides how a change across or below zero is worded: income as a
        // loss, cash flow as an outflow, a balance as a distance below zero.
        const Trend t = financials::metric_trend(c.table, *row, c.kind, c.frequency);
        EXPECT_EQ(t.metric, c.metric);
        EXPECT_EQ(labels_of(t), c.labels);
        EXPECT_EQ(read_outs_of(t), c.read_outs);
        // unit_text depends on the trend alone, while statement_caption looks at the whole table.
        // That is why the CNY table with EPS in USD adds a per-share note, whereas share counts
        // marked USD add nothing to it.
        EXPECT_EQ(financials::unit_text(t), QString::fromUtf8(c.unit));
        EXPECT_EQ(financials::statement_caption(c.table), QString::fromUtf8(c.caption));
    }
}

// The columns run newest first, so bar 0 is 2023-09-30 with -7.5 and EUR, and bar 1 is 2024-09-30
// with an empty cell and an empty currency string.
TEST(Trend, BarsKeepValuesAndFindTheRowsPeriod) {
    const StatementTable table = make_statement({"Net Income"}, {"2024-09-30", "2023-09-30"},
                                                {{Cell{}, -7.5}}, {{"", "EUR"}});
    const Trend t = financials::metric_trend(table, 0, StatementKind::Income, Frequency::Annual);
    ASSERT_EQ(t.bars.size(), 2u);
    EXPECT_EQ(t.bars[0].value, -7.5);
    EXPECT_EQ(t.bars[0].currency, QStringLiteral("EUR"));
    EXPECT_FALSE(t.bars[1].value);  // a gap, never a zero bar
    // bar_of maps a column's period to a bar index after the reversal: 2024-09-30 is column 0 but
    // bar 1. A period the table does not have gives an empty result.
    EXPECT_EQ(financials::bar_of(t, "2024-09-30"), 1u);
    EXPECT_FALSE(financials::bar_of(t, "2022-09-30"));
    // A name absent from the table gives an empty result, not row 0.
    EXPECT_FALSE(financials::row_of(table, "EBITDA"));
    // A row past the table's end is a metric with no bars.
    EXPECT_TRUE(
        financials::metric_trend(table, 5, StatementKind::Income, Frequency::Annual).bars.empty());
}

// The unit comes from the metric name alone, with no table in sight. The cases include names
// without an obvious cue: Treasury Stock counts as money, Diluted Continuous Operations as per
// share, and Share Issued as a count of shares.
TEST(Trend, MetricUnitsByName) {
    using financials::MetricUnit;
    const struct {
        const char* metric;
        MetricUnit unit;
    } cases[] = {
        {"Total Revenue", MetricUnit::Money},
        {"Diluted NI Availto Com Stockholders", MetricUnit::Money},
        {"Treasury Stock", MetricUnit::Money},
        {"Basic EPS", MetricUnit::PerShare},
        {"Reported Normalized Diluted EPS", MetricUnit::PerShare},
        {"Dividend Per Share", MetricUnit::PerShare},
        {"Diluted Continuous Operations", MetricUnit::PerShare},
        {"Diluted Average Shares", MetricUnit::Shares},
        {"Ordinary Shares Number", MetricUnit::Shares},
        {"Share Issued", MetricUnit::Shares},
    };
    // The metric name is streamed into the failure message, since the loop has no SCOPED_TRACE.
    for (const auto& c : cases) EXPECT_EQ(financials::metric_unit(c.metric), c.unit) << c.metric;
}

// Every case charts row 0 as an income statement. The summary names the metric, its unit, the
// number of periods and each period oldest first, then the change from first to last. Worked
// example: 391.035 / 274.515 is 1.424, so up 42 %; 15.344 / 15.744 is 0.975, so down 2.5 %. A gap
// is read as no value. With a single period, or currencies that differ, no overall change is
// spoken.
TEST(Trend, SpokenSummaryNamesEveryPeriodAndTheWholeChange) {
    const struct {
        const char* name;
        StatementTable table;
        Frequency frequency;
        const char* spoken;
    } cases[] = {
        {"five years up",
         in_currency(
             make_statement({"Total Revenue"},
                            {"2024-09-30", "2023-09-30", "2022-09-30", "2021-09-30", "2020-09-30"},
                            {{391.035e9, 383.285e9, 394.328e9, 365.817e9, 274.515e9}}),
             "USD"),
         Frequency::Annual,
         "Total Revenue in USD, 5 years: 2020 274.5 billion, 2021 365.8 billion, 2022 394.3 "
         "billion, "
         "2023 383.3 billion, 2024 391 billion; up 42 % over the period"},
        {"quarters with a gap, from a loss",
         make_statement({"Net Income"}, {"2024-09-30", "2024-06-30", "2024-03-31"},
                        {{2.25e6, Cell{}, -1.5e6}}),
         Frequency::Quarterly,
         "Net Income, 3 quarters: 2024 Q1 -1.5 million, 2024 Q2 no value, 2024 Q3 2.25 million; "
         "from a loss "
         "over the period"},
        {"share counts, down a little",
         make_statement({"Basic Average Shares"}, {"2024-09-30", "2023-09-30"},
                        {{15.344e9, 15.744e9}}, {{"USD", "USD"}}),
         Frequency::Annual,
         "Basic Average Shares, number of shares, 2 years: 2023 15.74 billion, 2024 15.34 billion; "
         "down "
         "2.5 % over the period"},
        {"a single period",
         in_currency(make_statement({"Basic EPS"}, {"2024-09-30"}, {{6.11}}), "USD"),
         Frequency::Annual, "Basic EPS in USD per share, 1 year: 2024 6.11"},
        {"unchanged",
         make_statement({"Total Assets"}, {"2024-09-30", "2023-09-30"}, {{5000.0, 5000.0}}),
         Frequency::Annual,
         "Total Assets, 2 years: 2023 5,000, 2024 5,000; unchanged over the period"},
        {"across currencies nothing is compared",
         make_statement({"Net Income"}, {"2024-09-30", "2023-09-30"}, {{20.0, 100.0}},
                        {{"USD", "CNY"}}),
         Frequency::Annual, "Net Income in CNY and USD, 2 years: 2023 100 CNY, 2024 20 USD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The kind is fixed to Income for every case here, so the quarterly case that starts below
        // zero is told as from a loss.
        const Trend t = financials::metric_trend(c.table, 0, StatementKind::Income, c.frequency);
        EXPECT_EQ(financials::spoken_summary(t), QString::fromUtf8(c.spoken));
    }
}

// Over the whole period too, figures below zero change by their size.
TEST(Trend, SpokenSummaryOfFiguresBelowZero) {
    // Values are listed newest first, like statement columns. The overall change compares the
    // first and last periods by size, whatever the sign. The expected wording gives a whole
    // percent at 10 % and above and one decimal below that.
    const struct {
        StatementKind kind;
        std::vector<Cell> values;  // newest first
        const char* overall;
    } cases[] = {
        {StatementKind::CashFlow, {-10.65e9, -7e9, -5e9}, "113 % larger outflow"},
        {StatementKind::Income, {-2e6, -5e6}, "60 % smaller loss"},
        {StatementKind::Balance, {-104.0, -100.0}, "4.0 % further below zero"},
        {StatementKind::Balance, {-100.0, -100.0}, "unchanged"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> columns;
        // Column i is the year 2024 - i, so values[0] is the newest year. For the cash flow case
        // the oldest value is -5e9 and the newest -10.65e9, and 10.65 / 5 = 2.13 gives 113 %
        // larger outflow.
        for (std::size_t i = 0; i < c.values.size(); ++i)
            columns.push_back(std::to_string(2024 - i) + "-12-31");
        const Trend t = financials::metric_trend(make_statement({"Metric"}, columns, {c.values}), 0,
                                                 c.kind, Frequency::Annual);
        // Only the closing phrase is checked. The wording of the periods is covered by the test
        // above.
        const QString spoken = financials::spoken_summary(t);
        EXPECT_TRUE(spoken.endsWith(QStringLiteral("; %1 over the period").arg(c.overall)))
            << spoken.toStdString();
    }
}

// The cases pin down where scale words begin. 3.4e8 is spoken as 340 million rather than a
// fraction of a billion. Beyond a trillion the figure stays in trillions with grouping, as 2,500
// trillion. Below a million it is a grouped whole number, so 123456.7 rounds to 123,457. Small
// figures keep their decimals, as 6.11, 0.215 and 0.004.
TEST(Trend, NumbersInWords) {
    const struct {
        double x;
        const char* spoken;
    } cases[] = {
        {1.2e9, "1.2 billion"},
        {3.4e8, "340 million"},
        {-2.5e4, "-25,000"},
        {274.515e9, "274.5 billion"},
        {1.25e12, "1.25 trillion"},
        {2.5e15, "2,500 trillion"},
        {123456.7, "123,457"},
        {6.11, "6.11"},
        {0.2154, "0.215"},
        {0.004, "0.004"},
        {999.0, "999"},
        {0.0, "0"},
    };
    for (const auto& c : cases) {
        // The input is streamed into the message so a failure shows which number was spoken
        // wrongly.
        EXPECT_EQ(financials::spoken_number(c.x), QString::fromLatin1(c.spoken)) << c.x;
    }
}

// The axis must take in zero and every value, in round steps with short labels. Worked example:
// 1.2e9 and -3.4e8 give five ticks 500M apart, from -500M to 1.5B. When there are only zeros and
// gaps there is no spread to go by, yet the axis still runs from 0 to 1 in steps of 0.25.
TEST(Trend, ValueAxisSpansZeroAndTheValuesInRoundSteps) {
    const struct {
        const char* name;
        std::vector<Cell> values;
        QStringList labels;
    } cases[] = {
        {"huge and small on one axis, below zero too",
         {1.2e9, -3.4e8, 5e5},
         {"-500M", "0", "500M", "1B", "1.5B"}},
        {"per-share figures", {6.11, 5.61}, {"0", "2", "4", "6", "8"}},
        {"all below zero", {-3.0, -7.0}, {"-8", "-6", "-4", "-2", "0"}},
        {"nothing but gaps and zeros", {0.0, Cell{}}, {"0", "0.25", "0.5", "0.75", "1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> columns;
        for (std::size_t i = 0; i < c.values.size(); ++i)
            columns.push_back(std::to_string(2020 + i) + "-12-31");
        const Trend t =
            financials::metric_trend(make_statement({"Net Income"}, columns, {c.values}), 0,
                                     StatementKind::Income, Frequency::Annual);
        const financials::ValueAxis axis = financials::value_axis(t);
        EXPECT_EQ(axis.labels, c.labels);
        ASSERT_FALSE(axis.ticks.empty());
        // The axis ends exactly on its outer ticks, so the top and bottom of the panel are always
        // labelled.
        EXPECT_EQ(axis.low, axis.ticks.front());
        EXPECT_EQ(axis.high, axis.ticks.back());
        // Gaps have no value and are skipped; every bar that has a value must lie on the axis.
        for (const auto& b : t.bars)
            if (b.value) {
                EXPECT_LE(axis.low, *b.value);
                EXPECT_GE(axis.high, *b.value);
            }
    }
    // The extremes of the doubles still give a finite axis around them, labels short.
    const Trend extremes = financials::metric_trend(
        make_statement({"Net Income"}, {"2024-12-31", "2023-12-31"}, {{1.7e308, -1.7e308}}), 0,
        StatementKind::Income, Frequency::Annual);
    // ±1.7e308 sit close to the largest double (about 1.797e308). Their spread of 3.4e308 cannot
    // be held in a double, so the axis must still come out with finite ticks and labels of at most
    // ten characters.
    const financials::ValueAxis axis = financials::value_axis(extremes);
    EXPECT_LE(axis.low, -1.7e308);
    EXPECT_GE(axis.high, 1.7e308);
    for (double tick : axis.ticks) EXPECT_TRUE(std::isfinite(tick)) << tick;
    for (const QString& label : axis.labels) EXPECT_LE(label.size(), 10) << label.toStdString();
}

}  // namespace
