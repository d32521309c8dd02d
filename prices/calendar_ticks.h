// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Ticks of the chart's time axis on the exchange's calendar: the starts of years,
// half years, quarters, months, weeks (Mondays), days with bars, hours or minutes on
// its wall clock, the step chosen by the span in view so that the labels do not crowd.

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

// The instants at which the days holding bars `xs` (ascending UTC seconds) began on
// the exchange's clock, ascending, each day once.
std::vector<double> bar_days(const std::vector<double>& xs, const market::ExchangeClock& clock);

// The finest ticks between `lower` and `upper` (UTC seconds) of which there are at
// most `most`, no two closer than nine tenths of an even spread of `most` (a February
// among months of about 30 days); the coarsest when none fits. Day ticks fall only on
// `days` (bar_days of the series), every first, second or third of them counted back
// from the newest, so that the newest bar's date is labelled whenever days are.
// Without a time of day no unit finer than a day is used. Labels: "2024" for years,
// "2024 Q2" for quarters, "2024-04" for months and half years, "2024-04-15" for weeks
// and days, "2024-04-15\n10:30" for hours and minutes.
CalendarTicks calendar_ticks(double lower, double upper, const market::ExchangeClock& clock,
                             bool with_time, int most, const std::vector<double>& days);

}  // namespace prices
