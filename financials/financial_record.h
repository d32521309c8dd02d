// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One loaded statement value: the unit of the Financials table and its CSV file. Its
// texts are the statement's own; the table turns them into display text.

#include <string>
#include <variant>

struct FinancialRecord {
    std::string metric;
    // A real number (possibly infinite), or the cell's own value where it is not numeric.
    std::variant<double, std::string> value;
    std::string as_of;  // ISO 8601 calendar date, e.g. 2024-09-30
};
