#pragma once
// Ticks of the chart's time axis on the exchange's calendar: the starts of years,
// quarters, months, weeks (Mondays), days, hours or minutes on its wall clock, the
// unit chosen by the span in view so that the labels do not crowd.

#include <QString>
#include <QStringList>
#include <vector>

#include "market/exchange_clock.h"

namespace prices {

enum class TickUnit { Minute, Hour, Day, Week, Month, Quarter, Year };

struct CalendarTicks {
    TickUnit unit = TickUnit::Day;
    int step = 1;            // units from one tick to the next
    std::vector<double> at;  // UTC seconds, ascending, each within the span
    QStringList labels;      // one per tick, labelled for the unit
};

// The finest ticks between `lower` and `upper` (UTC seconds) of which there are at
// most `most` (at least one unit is always chosen, the coarsest when none fits).
// Without a time of day no unit finer than a day is used. Labels: "2024" for years,
// "2024 Q2" for quarters, "2024-04" for months, "2024-04-15" for weeks and days,
// "2024-04-15\n10:30" for hours and minutes.
CalendarTicks calendar_ticks(double lower, double upper, const market::ExchangeClock& clock,
                             bool with_time, int most);

}  // namespace prices
