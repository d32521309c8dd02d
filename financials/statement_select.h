// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The stateless rules of the Financials tab: reading period-end labels, choosing
// which statement columns to show, turning cells into records, the display text
// of a value and the display order. No widgets here, so each rule can be checked
// on its own.

#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "financials/financial_record.h"
#include "market/types.h"

namespace financials {

// A period-end label read as a date. The calendar date is kept as written (time of
// day and zone dropped); `instant` orders labels that carry a time or an offset.
struct PeriodDate {
    int year = 0;
    unsigned month = 0;
    unsigned day = 0;
    std::int64_t instant = 0;  // seconds since the epoch; UTC where the label gives an offset

    std::string iso_date() const;  // "2024-09-30"
};

// Accepts an ISO 8601 calendar date ("2024-09-30") or date-time, with "T" or a
// space between date and time, optional seconds and fraction, and an optional
// "Z" or numeric offset ("+05:30", "-0400", "+02"). Surrounding blanks are ignored.
std::optional<PeriodDate> parse_period_label(std::string_view label);

// A statement column whose label reads as a date.
struct DatedColumn {
    std::size_t index = 0;  // position in the statement's columns
    PeriodDate date;
};

// The columns whose labels read as dates, in the statement's order. The client's
// reader lets only dated periods through; a statement from elsewhere may also hold
// labels such as "TTM", which are left out.
std::vector<DatedColumn> dated_columns(const std::vector<std::string>& labels);

// The calendar years of the labels that read as dates: distinct, newest first.
std::vector<int> years_from_labels(const std::vector<std::string>& labels);

// Calendar quarter (1..4) of a month (1..12).
int calendar_quarter(unsigned month);

// A calendar quarter, or all of them: the Quarter list's choices.
enum class Quarter { All, Q1, Q2, Q3, Q4 };

// The texts the Report, Frequency and Quarter lists show for each choice
// ("Income Statement", "Annual", "Q3"); each list item carries its choice as data.
QString report_text(market::StatementKind kind);
QString frequency_text(market::Frequency frequency);
QString quarter_text(Quarter quarter);

// The Year field's text as a year; none when it is empty or holds no year.
std::optional<int> year_of(const QString& text);

// The columns to show out of a statement's dated columns, newest first: those whose
// date falls in `year` (when given) and, for quarterly data with a quarter other than
// All, in that calendar quarter; the statement's first dated column when none
// matches (none when it has none). Annual data and single quarters give one column,
// quarterly All up to four.
std::vector<DatedColumn> select_columns(const std::vector<DatedColumn>& columns,
                                        market::Frequency frequency, std::optional<int> year,
                                        Quarter quarter);

// A statement cell as a record's value: a number (a text that reads as one becomes
// that number), any other text as it is; none for a missing cell or NaN.
std::optional<std::variant<double, std::string>> cell_value(const market::Cell& cell);

// One record per present cell of the given columns, column by column, rows in the
// statement's order. Missing cells give no record; a text cell that reads as a
// number becomes that number, any other text is kept as it is.
std::vector<FinancialRecord> build_records(const market::StatementTable& table,
                                           const std::vector<DatedColumn>& columns);

// The records of the chosen periods of a loaded statement. Throws with what the user
// is told: a statement without columns has no financials, one without a dated column
// names its first label, and chosen periods without a value say so.
std::vector<FinancialRecord> chosen_records(const market::StatementTable& table,
                                            market::Frequency frequency, std::optional<int> year,
                                            Quarter quarter);

// Display text of a record value: whole number, half to even, "," grouping; empty
// for NaN and infinities; text values as they are.
QString fmt_num(double x);
QString fmt_num(const std::variant<double, std::string>& x);

// A record's cells in the table: metric, value's display text, as-of date.
QStringList display_cells(const FinancialRecord& record);

// The order in which the table lists the records, as indices into them: newest
// period first, then metric by character code (upper case before lower); records
// equal in both keep their order.
std::vector<std::size_t> display_order(const std::vector<FinancialRecord>& records);

}  // namespace financials
