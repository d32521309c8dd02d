// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the program writes numbers, alike in the window and on the command line:
// thousands grouped with ",", the decimal point ".".

#include <string>
#include <string_view>

namespace market {

// Inserts "," between groups of three digits of the integer part of a number already
// written in digits ("-1234567.89" gives "-1,234,567.89").
std::string group_thousands(std::string_view number);

// `value` with `decimals` decimals, thousands grouped: "1,234.50". The one rounding
// rule of every figure shown: the decimal the service sent (the shortest that reads
// back as `value`: 273.135, not its binary neighbour 273.13499...) rounded half away
// from zero, so 273.135 is "273.14" and -0.125 is "-0.13". A value that rounds to
// zero has no sign ("-0.00" reads like a sign error). `value` must be finite.
std::string fixed_text(double value, int decimals);

}  // namespace market
