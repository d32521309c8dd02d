// SPDX-License-Identifier: GPL-3.0-or-later
#include "market/short_number.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace market {

std::string short_number(double value) {
    if (!std::isfinite(value)) return {};
    // printf rounds to three significant digits in decimal, exactly, and carries
    // 999,999 over to 1.00e+06: the unit is chosen after the rounding, never before.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2e", std::fabs(value));
    const std::string digits{buf[0], buf[2], buf[3]};
    if (digits == "000") return "0";
    const int exponent = std::atoi(buf + 5);
    // Past a thousand trillions no unit helps: the digits and their power of ten.
    if (exponent >= 18) {
        std::snprintf(buf, sizeof buf, "%.2g", value);
        return buf;
    }

    constexpr struct {
        int exponent;
        const char* suffix;
    } kUnits[] = {{12, "T"}, {9, "B"}, {6, "M"}, {3, "K"}, {0, ""}};
    int unit = 0;
    const char* suffix = "";
    for (const auto& u : kUnits) {
        if (exponent >= u.exponent) {
            unit = u.exponent;
            suffix = u.suffix;
            break;
        }
    }
    // Digits before the decimal point once scaled to the unit.
    const int whole = exponent - unit + 1;
    std::string text;
    if (whole <= 0)
        text = "0." + std::string(std::size_t(-whole), '0') + digits;
    else if (whole >= 3)
        text = digits + std::string(std::size_t(whole - 3), '0');
    else
        text = digits.substr(0, std::size_t(whole)) + "." + digits.substr(std::size_t(whole));
    // Thousands of trillions, grouped as every other number of the program is.
    for (int at = int(text.size()) - 3; whole > 3 && at > 0; at -= 3) text.insert(std::size_t(at), 1, ',');
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') text.pop_back();
    }
    return (value < 0 ? "-" : "") + text + suffix;
}

}  // namespace market
