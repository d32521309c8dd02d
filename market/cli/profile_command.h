// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// `quorvane-cli profile SYMBOL`: the company at a glance, the figures of the window's
// company panel, one a line or (--json) as one JSON object.

#include <string>

#include "market/yahoo_client.h"
#include "options.h"

// The lines: "Name", "Symbol", "As of" where known, then each figure's name and text,
// separated by a tab.
std::string profile_lines(const std::string& symbol, const market::CompanyDetails& details,
                          std::int64_t now);

// The same as one JSON object: keys in English ("trailing_pe"), numbers as numbers
// (ratios as fractions), dates and the as-of time in ISO 8601; a line of its own.
std::string profile_json(const std::string& symbol, const market::CompanyDetails& details,
                         std::int64_t now);

int profile(market::YahooClient& client, const Args& args, const Options& options);
