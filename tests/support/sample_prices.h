// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Price tables made up for tests, the way the client delivers them.

#include <string>

#include "market/types.h"

// A daily price table of `n` bars, one per calendar day from 2024-01-02, stamped at
// midnight on the exchange's clock in `tz` (summer time included); opens c - 0.5,
// highs c + 1, lows c - 1, closes c = 100, 101, ..., volumes 1000, 2000, ...
market::PriceTable make_daily_prices(int n, const std::string& tz = "America/New_York");
