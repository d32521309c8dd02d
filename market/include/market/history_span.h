// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How a price history is asked for within the service's limits: a period that reaches
// further back than the service keeps its bars is cut to what it keeps, and a span
// longer than one request may cover goes out as windows side by side. The client asks
// so, and the window and the command line say so, each from these rules.

#include <cstdint>
#include <string>
#include <vector>

#include "market/exchange_clock.h"
#include "market/interval.h"

namespace market {

// Seconds since the Unix epoch (UTC), from `start` up to, not including, `end`.
struct Span {
    std::int64_t start = 0, end = 0;
    friend bool operator==(const Span&, const Span&) = default;
};

// Where a history of `period` in bars of `interval` asked for at `now` starts, and
// whether that is later than the period's own start because the service keeps such
// bars for less.
struct Reach {
    std::int64_t start = 0;
    bool clamped = false;
};
Reach reach(Period period, Interval interval, std::int64_t now);

// `span` as the windows one request each of `interval` may cover, oldest first: one
// window when the interval has no such limit or the span fits into one.
std::vector<Span> request_windows(Span span, Interval interval);

// "1m bars reach back 30 days"; empty for bars the service keeps for the whole history.
std::string reach_text(Interval interval);

// "no bars from 2026-02-10 09:23 to 2026-02-17 09:23 EST": a span of a history the
// service sent no bars for, on the exchange's clock.
std::string gap_text(Span gap, const ExchangeClock& clock);

}  // namespace market
