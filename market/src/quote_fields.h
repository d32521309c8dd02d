// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading of a quote's fields, which the chart's meta data and the price module of
// the company details name alike; simdjson stays inside the library.

#include "internal.h"

#include <simdjson.h>

#include <optional>

#include "market/types.h"

namespace market {

// A number as the service writes it: plain (formatted=false) or as {"raw": ...,
// "fmt": ...}; nothing for a member that is absent, null, text or not finite.
std::optional<double> quote_number(simdjson::simdjson_result<simdjson::dom::element> member);

// Every field of `fields` that a quote holds, into `quote`; what is absent or of
// another kind is left as it was, and nothing throws.
void read_quote_fields(simdjson::dom::object fields, Quote& quote);

}  // namespace market
