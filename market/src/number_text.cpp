// SPDX-License-Identifier: GPL-3.0-or-later
#include "market/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace market {

std::string group_thousands(std::string_view number) {
    std::string out;
    std::size_t p = 0;
    if (p < number.size() && number[p] == '-') out += number[p++];
    std::size_t int_end = p;
    while (int_end < number.size() && number[int_end] >= '0' && number[int_end] <= '9') ++int_end;
    const std::size_t int_len = int_end - p;
    for (std::size_t i = 0; i < int_len; ++i) {
        if (i > 0 && (int_len - i) % 3 == 0) out += ',';
        out += number[p + i];
    }
    out += number.substr(int_end);
    return out;
}

std::string fixed_text(double value, int decimals) {
    if (!std::isfinite(value)) return std::isnan(value) ? "nan" : value < 0 ? "-inf" : "inf";
    decimals = std::max(decimals, 0);
    // The shortest decimal that reads back as `value` is the one the service wrote
    // ("273.135"); its binary neighbour (273.13499...) must not decide the rounding.
    char sci[32];
    const auto written =
        std::to_chars(sci, sci + sizeof sci, std::fabs(value), std::chars_format::scientific);
    const char* e = std::find(sci, written.ptr, 'e');
    std::string digits;  // the significant digits, the first before the point
    for (const char* c = sci; c < e; ++c)
        if (*c != '.') digits += *c;
    int exponent = 0;
    std::from_chars(e + 1 + (e[1] == '+'), written.ptr, exponent);
    const int point = exponent + 1;  // digits before the decimal point

    // Every digit up to the last decimal kept, zeros where the written number has none.
    const int kept = point + decimals;
    std::string out;
    for (int i = std::min(point, 0); i < kept; ++i)
        out += i >= 0 && i < int(digits.size()) ? digits[std::size_t(i)] : '0';
    if (out.empty()) out = "0";
    // Half away from zero: the first digit left out decides.
    if (kept >= 0 && kept < int(digits.size()) && digits[std::size_t(kept)] >= '5') {
        std::size_t i = out.size();
        while (i > 0 && out[i - 1] == '9') out[--i] = '0';
        if (i == 0)
            out.insert(out.begin(), '1');
        else
            ++out[i - 1];
    }
    const std::size_t whole = out.size() - std::size_t(decimals);
    std::string text = whole == 0 ? "0" : out.substr(0, whole);
    if (decimals > 0) text += '.' + out.substr(whole);
    // A value that rounds to zero has no sign: "-0.00" reads like a sign error.
    const bool zero = text.find_first_not_of("0.") == std::string::npos;
    return group_thousands(value < 0 && !zero ? "-" + text : text);
}

}  // namespace market
