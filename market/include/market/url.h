// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Pieces of URLs built from outside text: a ticker in a path, a query in a query
// string. Everything that is not plainly safe is percent-encoded, so outside text
// can never change a URL's path, host or parameters.

#include <string>
#include <string_view>

namespace market {

// Percent-encodes everything outside RFC 3986's unreserved set; with `plus_for_space`
// a space becomes '+' (application/x-www-form-urlencoded).
std::string percent_encode(std::string_view text, bool plus_for_space);

// A single URL path segment: percent-encoded, and never "." or "..".
std::string path_segment(std::string_view text);

}  // namespace market
