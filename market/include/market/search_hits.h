// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The rules by which the service's search entries become hits, once for the window's
// pop-up and the command line.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "market/types.h"

namespace market {

// One entry's field by key: its text, or empty where it is missing or not a text.
using EntryField = std::function<std::string(std::string_view key)>;

// The hit of one entry: the symbol; the name from "longname", else "shortname", else
// the entry's `last_name_key` (the client's own entries carry "name", the search
// endpoint's quotes "quoteType"); the exchange from "exchDisp", else "exchange".
SearchResult search_hit(const EntryField& field, std::string_view last_name_key);

// The name fallbacks of the two sources.
inline constexpr std::string_view kClientNameKey = "name";
inline constexpr std::string_view kEndpointNameKey = "quoteType";

// Leaves out the hits without a symbol, which cannot be picked; the rest keep their
// order.
void drop_symbolless(std::vector<SearchResult>& hits);

// The client's search answer (a table, a mapping with "quotes" or else "items", or a
// list) as hits in source order, symbol-less entries dropped. Null means no answer.
// All or nothing: one malformed entry under "quotes"/"items" yields no hits at all,
// so that a caller falls back to another source rather than show a fragment.
std::vector<SearchResult> search_hits(const Value* answer);

}  // namespace market
