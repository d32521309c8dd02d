// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Splits, dividends and capital gains beside the bars: which bar each belongs to, the
// marks that stand for them along the chart's bottom, and how the read-out names them.

#include <QString>
#include <cstddef>
#include <optional>
#include <vector>

#include "market/types.h"

namespace prices {

// "split 4:1", "dividend 0.24", "capital gain 1.5".
QString event_text(const market::PriceEvent& event);

// The events of one bar: [first, last) of the list, and what the read-out says of them:
// each named with its figure, those of a kind together ("dividends 0.18 and 0.21,
// split 4:1"); more than three are counted by kind ("4 dividends").
struct BarEvents {
    std::size_t bar = 0;
    QString text;
    std::size_t first = 0, last = 0;
};

// Each event of date-ordered `events` on the bar whose period holds it: the last bar
// at or before its date, for the newest bar only within one bar step after it. Events
// before the first bar or after the newest bar's period belong to none. In bar order.
std::vector<BarEvents> events_by_bar(const std::vector<double>& xs,
                                     const std::vector<market::PriceEvent>& events);

// What the read-out says of bar `bar`'s events; empty when it has none.
QString events_of_bar(const std::vector<BarEvents>& by_bar, std::size_t bar);

// One mark along the chart's bottom, standing for events [first, last) of the list.
struct EventMark {
    double at = 0;  // where it stands: the place of its first event
    // Its shape: a split's if it holds one, else a capital gain's if it holds one.
    market::PriceEvent::Kind kind = market::PriceEvent::Kind::Dividend;
    std::size_t first = 0, last = 0;
};

// The marks of date-ordered `events` standing at `places` on the time axis (one each,
// ascending: their dates, or their places in trading time) where a mark covers
// `apart` of the axis: each takes the events less than `apart` after its first, so
// that no two marks overlap however dense the events are.
std::vector<EventMark> event_marks(const std::vector<market::PriceEvent>& events,
                                   const std::vector<double>& places, double apart);

// The bar of the mark the pointer is on at `x` on the time axis where marks cover
// `apart` of it: that of the mark's first event with a bar, for the mark nearest to `x` within
// half its width; none off the marks.
std::optional<std::size_t> bar_of_mark_at(const std::vector<BarEvents>& by_bar,
                                          const std::vector<EventMark>& marks, double x,
                                          double apart);

}  // namespace prices
