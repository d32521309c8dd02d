// SPDX-License-Identifier: GPL-3.0-or-later
// The trend panel's period axis without a window: labels thinned to what fits under
// many quarters, breaks in time, and the runs of periods without a value.

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <utility>

#include "financials/trend_axis.h"
#include "statements.h"
#include "support/wait.h"

namespace {

using financials::GapRun;
using financials::Trend;
using market::Cell;

// Quarters 2013 Q2 to 2024 Q4 with two and a half years left out (2016 Q2 to 2018 Q3):
// 37 bars. No value in 2019 Q1 to Q3 and 2021 Q2.
Trend many_quarters() {
    const std::set<std::pair<int, int>> gaps = {{2019, 1}, {2019, 2}, {2019, 3}, {2021, 2}};
    std::vector<std::string> columns;
    std::vector<Cell> values;
    for (int year = 2013; year <= 2024; ++year)
        for (int quarter = 1; quarter <= 4; ++quarter) {
            if ((year == 2013 && quarter == 1) || (std::pair(year, quarter) >= std::pair(2016, 2) &&
                                                   std::pair(year, quarter) <= std::pair(2018, 3)))
                continue;
            static const char* const kEnds[] = {"-03-31", "-06-30", "-09-30", "-12-31"};
            columns.push_back(std::to_string(year) + kEnds[quarter - 1]);
            values.push_back(gaps.count({year, quarter}) ? Cell{} : Cell{1000.0 + year});
        }
    return financials::metric_trend(make_statement({"Total Revenue"}, columns, {values}), 0,
                                    market::StatementKind::Income, market::Frequency::Quarterly);
}

Trend years(int first, int last) {
    std::vector<std::string> columns;
    std::vector<Cell> values;
    for (int year = first; year <= last; ++year) {
        columns.push_back(std::to_string(year) + "-12-31");
        values.push_back(Cell{double(year)});
    }
    return financials::metric_trend(make_statement({"Total Revenue"}, columns, {values}), 0,
                                    market::StatementKind::Income, market::Frequency::Annual);
}

// Seven pixels a character: what matters is how the widths compare.
int seven_a_character(const QString& text) { return 7 * int(text.size()); }

struct LabelCase {
    const char* name;
    Trend trend;
    double slot;
    std::optional<std::size_t> keep;
    const char* shown;  // the labels drawn, in order, with a blank between
};
void PrintTo(const LabelCase& c, std::ostream* os) { *os << c.name; }

std::vector<LabelCase> label_cases() {
    const Trend quarters = many_quarters();
    return {
        {"every_label_where_all_fit", years(2020, 2024), 60, std::nullopt,
         "FY2020 FY2021 FY2022 FY2023 FY2024"},
        {"quarters_short_where_short_ones_fit",
         financials::metric_trend(
             make_statement({"2014-06-30", "2014-03-31", "2013-12-31", "2013-09-30"}), 0,
             market::StatementKind::Income, market::Frequency::Quarterly),
         30, std::nullopt, "Q3 Q4 2014 Q2"},
        {"every_second_quarter", quarters, 20, std::nullopt,
         "Q3 2014 Q3 2015 Q3 2016 2019 Q3 2020 Q3 2021 Q3 2022 Q3 2023 Q3 2024 Q3"},
        // Across the break round years lie closer: 2016 gives way to 2019, which tells
        // where time went on.
        {"every_fourth_quarter_by_its_year", quarters, 12, std::nullopt,
         "2014 2015 2019 2020 2021 2022 2023 2024"},
        {"every_eighth_quarter_on_even_years", quarters, 5, std::nullopt, "2014 2020 2022 2024"},
        // The selected bar is named in full; the labels it would run into give way.
        {"the_selected_bar_in_full", quarters, 12, quarters.bars.size() - 1,
         "2014 2015 2019 2020 2021 2022 2023 2024 Q4"},
        {"every_second_year", years(2013, 2024), 30, std::nullopt,
         "FY2014 FY2016 FY2018 FY2020 FY2022 FY2024"},
        {"every_fifth_year", years(1990, 2024), 14, std::nullopt,
         "FY1990 FY1995 FY2000 FY2005 FY2010 FY2015 FY2020"},
    };
}

class PeriodLabels : public testing::TestWithParam<LabelCase> {};

TEST_P(PeriodLabels, ThinnedToWhatFits) {
    const LabelCase& c = GetParam();
    const QStringList labels =
        financials::period_labels(c.trend, c.slot, seven_a_character, c.keep);
    ASSERT_EQ(std::size_t(labels.size()), c.trend.bars.size());
    QStringList shown = labels;
    shown.removeAll(QString());
    EXPECT_EQ(shown.join(QLatin1Char(' ')), QString::fromLatin1(c.shown));
}

INSTANTIATE_TEST_SUITE_P(Axes, PeriodLabels, testing::ValuesIn(label_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TrendAxis, ABreakInTimeWhereAPeriodOrMoreIsLeftOut) {
    const Trend quarters = many_quarters();
    std::vector<std::size_t> breaks;
    for (std::size_t i = 0; i < quarters.bars.size(); ++i)
        if (financials::break_before(quarters, i)) breaks.push_back(i);
    ASSERT_EQ(breaks.size(), 1u);
    EXPECT_EQ(quarters.bars[breaks[0]].label, QStringLiteral("2018 Q4"));

    // A moved year end (nine months) and quarters of 13 weeks are no break; a year
    // left out is.
    const auto annual = [](std::vector<std::string> ends) {
        return financials::metric_trend(make_statement(std::move(ends)), 0,
                                        market::StatementKind::Income, market::Frequency::Annual);
    };
    EXPECT_FALSE(financials::break_before(annual({"2023-12-31", "2023-03-31"}), 1));
    EXPECT_TRUE(financials::break_before(annual({"2024-12-31", "2022-12-31"}), 1));
    EXPECT_FALSE(financials::break_before(
        financials::metric_trend(make_statement({"2024-08-24", "2024-05-25"}), 0,
                                 market::StatementKind::Income, market::Frequency::Quarterly),
        1));
}

TEST(TrendAxis, RunsOfPeriodsWithoutAValue) {
    const Trend quarters = many_quarters();
    const auto index_of = [&](const char* label) {
        for (std::size_t i = 0; i < quarters.bars.size(); ++i)
            if (quarters.bars[i].label == QLatin1String(label)) return i;
        ADD_FAILURE() << label;
        return std::size_t{0};
    };
    EXPECT_EQ(financials::gap_runs(quarters),
              (std::vector<GapRun>{{index_of("2019 Q1"), index_of("2019 Q3")},
                                   {index_of("2021 Q2"), index_of("2021 Q2")}}));
    // A break in time ends a run: the gaps on either side are two.
    const Trend split = financials::metric_trend(
        make_statement({"EBITDA"}, {"2024-12-31", "2021-12-31", "2020-12-31"},
                       {{Cell{}, Cell{}, 5.0}}),
        0, market::StatementKind::Income, market::Frequency::Annual);
    EXPECT_EQ(financials::gap_runs(split), (std::vector<GapRun>{{1, 1}, {2, 2}}));
}

}  // namespace
