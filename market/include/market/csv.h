// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one CSV writer of the program, for the window's saved files and the command
// line alike: UTF-8, CRLF record ends, RFC 4180 quoting, raw values (reals in their
// shortest round-trip form, missing values as empty fields), bar times on the
// exchange's clock with their UTC offset.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "market/exchange_clock.h"
#include "market/types.h"

namespace market::csv {

// One field: quoted when it holds a comma, a double quote, a carriage return or a
// line feed, with inner quotes doubled; as it is otherwise.
std::string field(std::string_view text);

// Appends one record: the fields, quoted where needed, joined by commas, then CRLF.
void append_record(std::string& out, std::initializer_list<std::string_view> fields);
void append_record(std::string& out, const std::vector<std::string>& fields);

// The shortest text that reads back as the same double, without an exponent for the
// magnitudes prices and statements have; "inf"/"-inf" for infinities, empty for NaN.
std::string real_text(double x);

// A whole number without exponent or decimals (volumes are counts); empty for NaN.
std::string whole_text(double x);

// ISO 8601 on the exchange's clock with its offset at that instant
// ("2024-03-01T00:00:00-05:00"); in UTC with "Z" when the clock is UTC's fallback.
std::string iso_timestamp(std::int64_t utc_seconds, const ExchangeClock& clock);

// Columns date, open, high, low, close, volume (those the table has), one record per
// bar in the table's order.
std::string price_history(const PriceTable& table);

// The same, handed to `write` in blocks of some 64 KB as they fill, so that a long
// history is never held whole as text.
void price_history(const PriceTable& table, const std::function<void(std::string_view)>& write);

}  // namespace market::csv
