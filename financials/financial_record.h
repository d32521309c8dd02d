// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One loaded statement value: the unit of the Financials table and its CSV file.

#include <QString>
#include <variant>

struct FinancialRecord {
    QString metric;
    // A real number (possibly infinite), or the cell's own value where it is not
    // numeric; in the display copy, the display text.
    std::variant<double, QString> value;
    QString as_of;  // ISO 8601 calendar date, e.g. 2024-09-30
};
