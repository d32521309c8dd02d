// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Large numbers in little room: axis labels of volumes and of financial statements,
// alike in the window and on the command line.

#include <string>

namespace market {

// `value` rounded to three significant digits and written with a unit for its
// thousands: "1.2M", "340M", "3.4B", "12.3K", "1.5T"; below a thousand without one
// ("999", "12.5", "0.25"); trailing zeros dropped, a sign only below zero. Trillions
// are the largest unit ("2,500T"); from 10^18 on, two digits and their power of ten
// ("1.7e+308"). Empty for NaN and infinities.
std::string short_number(double value);

// short_number as it is said: its unit in words ("6.49 million", "4.07 trillion",
// "12.3 thousand"), the rest as written.
std::string short_number_words(double value);

}  // namespace market
