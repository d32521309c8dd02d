// SPDX-License-Identifier: GPL-3.0-or-later
#include "market/short_number.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <utility>

#include "market/number_text.h"

namespace market {

namespace {

struct Unit {
    int exponent;
    const char* suffix;
    const char* word;
};
constexpr Unit kUnits[] = {{12, "T", " trillion"},
                           {9, "B", " billion"},
                           {6, "M", " million"},
                           {3, "K", " thousand"},
                           {0, "", ""}};

// The number's digits, sign included, and the unit they count in (none past the units).
std::pair<std::string, const Unit*> shortened(double value) {
    if (!std::isfinite(value)) return {};
    // printf rounds to three significant digits in decimal, exactly, and carries
    // 999,999 over to 1.00e+06: the unit is chosen after the rounding, never before.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2e", std::fabs(value));
    const std::string digits{buf[0], buf[2], buf[3]};
    if (digits == "000") return {"0", nullptr};
    const int exponent = std::atoi(buf + 5);
    // Past a thousand trillions no unit helps: the digits and their power of ten.
    if (exponent >= 18) {
        std::snprintf(buf, sizeof buf, "%.2g", value);
        return {buf, nullptr};
    }

    const Unit* in = &kUnits[std::size(kUnits) - 1];
    for (const Unit& u : kUnits) {
        if (exponent >= u.exponent) {
            in = &u;
            break;
        }
    }
    const int unit = in->exponent;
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
    if (whole > 3) text = group_thousands(text);
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') text.pop_back();
    }
    return {(value < 0 ? "-" : "") + text, in};
}

}  // namespace

std::string short_number(double value) {
    const auto [text, unit] = shortened(value);
    return unit ? text + unit->suffix : text;
}

std::string short_number_words(double value) {
    const auto [text, unit] = shortened(value);
    return unit ? text + unit->word : text;
}

}  // namespace market
