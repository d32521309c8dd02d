#pragma once
// Splits, dividends and capital gains beside the bars: which bar each belongs to and
// how the read-out names it.

#include <QString>
#include <cstddef>
#include <vector>

#include "market/types.h"

namespace prices {

// "split 4:1", "dividend 0.24", "capital gain 1.5".
QString event_text(const market::PriceEvent& event);

// The events of one bar, named, joined with ", ".
struct BarEvents {
    std::size_t bar = 0;
    QString text;
};

// Each event on the bar whose period holds it: the last bar at or before its date,
// for the newest bar only within one bar step after it. Events before the first bar
// or after the newest bar's period belong to none. In bar order.
std::vector<BarEvents> events_by_bar(const std::vector<double>& xs, const std::vector<market::PriceEvent>& events);

// The named events of bar `bar`; empty when it has none.
QString events_of_bar(const std::vector<BarEvents>& by_bar, std::size_t bar);

}  // namespace prices
