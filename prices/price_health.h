// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Signs that the service's data of a history look broken. They are only reported,
// never corrected: the user decides what to make of them.

#include <QString>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "market/exchange_clock.h"
#include "market/types.h"

namespace prices {

struct HealthFinding {
    enum class Kind {
        UnitSwitch,      // closes jump about ×100 or ÷100 from one bar to the next
        UnappliedSplit,  // across a split's date the closes jump by about its ratio
        NonPositive,     // a price of zero or below
        Dropped,         // bars the service sent without a single value
        Stale,           // the newest bar is more than a week old
    };
    Kind kind;
    std::vector<std::int64_t> dates;        // the bars where it shows; Dropped: the bars left out
    double factor = 0;                      // UnappliedSplit: the split's numerator / denominator
    std::size_t count = 0;                  // Dropped: how many bars; Stale: how many days old
    double numerator = 0, denominator = 0;  // UnappliedSplit: the split
};

// What a history needs to be checked.
struct HealthInput {
    const market::PriceTable* table = nullptr;
    const std::vector<market::PriceEvent>* events = nullptr;
    const std::vector<std::int64_t>* dropped = nullptr;  // the dates of bars sent without a value
    bool recent_bars = false;  // daily or intraday bars, which should be no older than a week
    std::int64_t now = 0;      // UTC seconds
};

// The findings, in the order of the kinds above; empty for a clean series.
std::vector<HealthFinding> check_health(const HealthInput& input);

// One line for all findings ("Data notes: ..."); empty when there are none.
QString health_line(const std::vector<HealthFinding>& findings);

// Each finding with its dates, one per line; bar times as the table writes them.
QString health_details(const std::vector<HealthFinding>& findings,
                       const market::ExchangeClock& clock, bool with_time);

}  // namespace prices
