// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Statements made up for the Financials tests, the way the client delivers them.

#include <string>
#include <vector>

#include "market/types.h"

// A statement of the given metrics and period labels; cells[row][column], and the
// currency of each where given.
inline market::StatementTable make_statement(
    std::vector<std::string> rows, std::vector<std::string> columns,
    std::vector<std::vector<market::Cell>> cells,
    std::vector<std::vector<std::string>> currencies = {}) {
    return {std::move(rows), std::move(columns), std::move(cells), std::move(currencies)};
}

// A one-metric statement with a value in every period.
inline market::StatementTable make_statement(std::vector<std::string> columns) {
    std::vector<market::Cell> row;
    for (std::size_t i = 0; i < columns.size(); ++i) row.emplace_back(1000.0 * double(i + 1));
    return {{"Total Revenue"}, std::move(columns), {std::move(row)}, {}};
}
