// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/sample_prices.h"

#include <date/tz.h>

#include <chrono>

market::PriceTable make_daily_prices(int n, const std::string& tz) {
    market::PriceTable t;
    t.clock = market::ExchangeClock(tz);
    t.open.emplace();
    t.high.emplace();
    t.low.emplace();
    t.close.emplace();
    t.volume.emplace();
    const date::time_zone* zone = date::locate_zone(tz);
    // Consecutive calendar days, weekends included, so bar i is dated i days after the first.
    const date::local_days first = date::local_days{date::year{2024} / 1 / 2};
    for (int i = 0; i < n; ++i) {
        // to_sys turns the exchange's local midnight into UTC, so in New York a winter bar is
        // stamped 05:00 UTC and a summer one 04:00.
        const auto midnight = zone->to_sys(first + date::days{i});
        t.date.push_back(
            std::chrono::duration_cast<std::chrono::seconds>(midnight.time_since_epoch()).count());
        const double c = 100.0 + i;
        t.open->push_back(c - 0.5);
        t.high->push_back(c + 1.0);
        t.low->push_back(c - 1.0);
        t.close->push_back(c);
        t.volume->push_back(1000.0 * (i + 1));
    }
    return t;
}
