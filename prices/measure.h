// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A move between two bars, as the measuring band and the read-out's mark tell it:
// "+12.34 (+5.6 %) · 21 bars · 30 days".

#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "market/types.h"

namespace prices {

struct Measure {
    double change = 0;                  // the close at `to` less the close at `from`
    double percent = market::kMissing;  // of the close at `from`; missing unless that is above zero
    std::size_t bars = 0;               // bars from one to the other; 0 for the same bar
    std::int64_t days = 0;              // calendar days between their dates on the exchange's clock
    std::int64_t seconds = 0;           // time between them
};

// The move from bar `from` to bar `to` of `table`, in either order of time (the band
// passes the earlier first, the mark passes itself); the bars, days and seconds count
// the distance, whichever bar comes first. None when either bar is out of the table
// or has no close.
std::optional<Measure> measure(const market::PriceTable& table, std::size_t from, std::size_t to);

// "+12.34 (+5.6 %) · 21 bars · 30 days", "-0.50 (-0.2 %) · 1 bar · 1 day", "0.00 (0.0 %)
// · ...". Without a percentage the part in brackets is left out. The distance is in
// days; on a series with a time of day (`with_time`) a distance under a day is a
// duration instead: "· 45 bars · 45 min", "· 7 bars · 6 h 30 min".
QString measure_text(const Measure& m, bool with_time);

// The same for a screen reader: "up 12.34, 5.6 percent, over 21 bars, 30 days",
// "down 0.50, 0.2 percent, over 1 bar, 1 day", "unchanged over 0 bars, 0 days".
QString spoken_measure(const Measure& m, bool with_time);

// A change in percent with one decimal and its sign: "+5.6 %", "-0.2 %", "0.0 %";
// empty for a missing value.
QString signed_percent(double percent);

}  // namespace prices
