// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Letter case the way the protocols compare names (host names, header and attribute
// names, symbols): the ASCII letters changed, every other byte as it is.

#include "internal.h"

#include <string>
#include <string_view>

namespace market {

inline std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

inline std::string ascii_upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

}  // namespace market
