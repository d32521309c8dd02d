// SPDX-License-Identifier: GPL-3.0-or-later
#include "market/number_text.h"

#include <cstdio>
#include <cstring>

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
    char buf[400];  // the widest double written in full
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    const bool zero = std::strspn(buf + 1, "0.") == std::strlen(buf + 1);
    return group_thousands(buf[0] == '-' && zero ? buf + 1 : buf);
}

}  // namespace market
