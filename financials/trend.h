// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One metric of a loaded statement over every period it covers: the trend panel's
// bars, their labels and read-outs, the changes between periods, the axis, what a
// screen reader says, and the caption naming the statement's currencies. No widgets
// here, so that each rule can be checked on its own.

#include <QString>
#include <QStringList>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "financials/statement_select.h"
#include "market/types.h"

namespace financials {

// What a metric's values count: money, money per share, or shares.
enum class MetricUnit { Money, PerShare, Shares };

// By the metric's readable name ("Basic EPS", "Diluted Average Shares").
MetricUnit metric_unit(std::string_view metric);

struct TrendBar {
    PeriodDate end;
    QString label;                // "FY2024", "2024 Q3"; the date where two periods would share one
    QString spoken_label;         // "2024", "2024 Q3"
    std::optional<double> value;  // none: no value (missing, or not a number)
    QString currency;  // the value's currency code; empty for shares and where none was given
};

struct Trend {
    std::string metric;  // the statement's row
    MetricUnit unit = MetricUnit::Money;
    bool quarterly = false;
    // Of income a negative value is a loss, of cash flows an outflow.
    market::StatementKind kind = market::StatementKind::Income;
    std::vector<TrendBar> bars;  // one per period end, oldest first
    QStringList currencies;      // the distinct currencies of its values, sorted
};

// Row `row` of `table` over every column whose label is a date, oldest first. Columns
// of one calendar date make one bar, valued by the first of them that holds a number.
Trend metric_trend(const market::StatementTable& table, std::size_t row, market::StatementKind kind,
                   market::Frequency frequency);

// The statement row of that name; none when there is none.
std::optional<std::size_t> row_of(const market::StatementTable& table, const std::string& metric);

// The bar of the period ending on `iso_date` ("2024-09-30").
std::optional<std::size_t> bar_of(const Trend& trend, const std::string& iso_date);

// The bars a change of `bar` is told against: the period before it and, for quarters,
// the one ending about a year earlier.
std::optional<std::size_t> period_before(const Trend& trend, std::size_t bar);
std::optional<std::size_t> year_before(const Trend& trend, std::size_t bar);

// "+6.1 % on Q2", "-3.0 % on FY2023", "from a loss in 2023 Q3", "to a loss from Q2",
// "62.9 % larger outflow on FY2023": `bar` against `earlier`; two figures below zero by
// the change of their size, one across zero in words. None when either has no value,
// the earlier one is zero or their currencies differ.
std::optional<QString> change_text(const Trend& trend, std::size_t bar, std::size_t earlier);

// "2024 Q3: 94,930,000,000 · +6.1 % on Q2 · +6.1 % on 2023 Q3"; the value as in the
// table (a per-share figure with its decimals: "0.04"), followed by its currency
// where the metric's values differ in currency.
QString read_out(const Trend& trend, std::size_t bar);

// What the panel's heading names beside the metric: "NOK", "USD per share",
// "CNY and USD", "number of shares"; empty where no currency is known.
QString unit_text(const Trend& trend);

// What a screen reader says of the whole metric: "Total Revenue in NOK, 5 years: 2020
// 274.5 billion, …, 2024 391 billion; up 42 % over the period".
QString spoken_summary(const Trend& trend);

// The caption above the table: "Values in NOK", "Values in CNY; per-share figures in
// USD"; empty when the statement names no currency. Share counts name none.
QString statement_caption(const market::StatementTable& table);

// Numbers in words for speech: "274.5 billion", "6.11". (Axis labels take
// market::short_number: "1.2B", "340M".)
QString spoken_number(double x);

// The value axis: round steps from below the lowest value (or zero) to above the
// highest (or zero), labelled in short units.
struct ValueAxis {
    double low = 0.0;
    double high = 1.0;
    std::vector<double> ticks;
    QStringList labels;
};
ValueAxis value_axis(const Trend& trend);

}  // namespace financials
