// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as a fundamentals time-series answer, then built into a statement.
#include <cstdint>
#include <string_view>

#include "market/errors.h"
#include "market/readers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    // The values are passed by reference, so after a rejected read the statement is still built
    // from whatever they hold, possibly nothing.
    market::SeriesValues values;
    try {
        market::read_timeseries(body, "annual", values);
    } catch (const market::MarketError&) {
    }
    // Whatever the values hold, the built table must be rectangular: one cell row per row label,
    // each row as long as the column list.
    const auto table = market::build_statement(market::StatementKind::Income, values);
    if (table.cells.size() != table.rows.size()) __builtin_trap();
    for (const auto& row : table.cells)
        if (row.size() != table.columns.size()) __builtin_trap();
    return 0;
}
