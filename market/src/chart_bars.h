// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The bars of a chart as columns, and the rules that put them in order and hand them
// to a table: the reader of one answer and the joining of several answers (the windows
// of a long minute history) follow the same ones, so a bar means the same in both.

#include "internal.h"

#include <date/date.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "chart_arrays.h"
#include "market/interval.h"
#include "market/readers.h"
#include "market/types.h"

namespace market::chart {

// The bars as columns: stamps, exchange-local days, and one column per value the
// answer carries.
struct Bars {
    std::vector<std::int64_t> t;
    std::vector<date::local_days> day;
    std::array<std::optional<std::vector<double>>, kColumns> values;

    std::size_t size() const { return t.size(); }
    double at(Column c, std::size_t i) const { return values[c] ? (*values[c])[i] : kMissing; }
    bool present(Column c) const { return values[c].has_value(); }
    // Bar `from` in place of bar `to` (to <= from): how the columns are compacted.
    void move(std::size_t from, std::size_t to) {
        t[to] = t[from];
        day[to] = day[from];
        for (auto& column : values)
            if (column) (*column)[to] = (*column)[from];
    }
    void resize(std::size_t n) {
        t.resize(n);
        day.resize(n);
        for (auto& column : values)
            if (column) column->resize(n);
    }
};

// The table's column of each value column but the adjusted close, which is in the
// prices by then.
inline constexpr std::array<std::optional<std::vector<double>> PriceTable::*, kAdjClose>
    kTableColumns = {&PriceTable::open, &PriceTable::high, &PriceTable::low, &PriceTable::close,
                     &PriceTable::volume};

// In time order, with the running session the service may append merged into the bar
// it belongs to.
void merge_live_bar(Bars& bars, Interval interval);

// The close of the regular session before the day of the latest price, from the bars
// of a day or less: the last regular bar of an earlier day, where the bars reach back
// to that session without skipping one. None where they do not: the day's change is
// then left out rather than counted from another day.
std::optional<double> previous_session_close(const ChartAnswer& answer, Interval interval);

// The columns become the table's; nothing is copied.
void fill_table(Bars& bars, PriceTable& table);

}  // namespace market::chart
