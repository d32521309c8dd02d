// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Search answers made up for tests, in the shapes the client hands them over.

#include <string>
#include <vector>

#include "market/types.h"

// One entry of a search answer; empty texts are left out, as the service leaves them.
inline market::Mapping quote(const std::string& sym, const std::string& longname = "",
                             const std::string& exch = "") {
    market::Mapping m;
    if (!sym.empty()) m["symbol"] = sym;
    if (!longname.empty()) m["longname"] = longname;
    if (!exch.empty()) m["exchDisp"] = exch;
    return m;
}

// `n` entries "S0"/"Company 0"/"NMS", ... and the hits they give.
inline market::List quotes(int n) {
    market::List l;
    for (int i = 0; i < n; ++i)
        l.push_back(quote("S" + std::to_string(i), "Company " + std::to_string(i), "NMS"));
    return l;
}

inline std::vector<market::SearchResult> hits(int n) {
    std::vector<market::SearchResult> h;
    for (int i = 0; i < n; ++i)
        h.push_back({"S" + std::to_string(i), "Company " + std::to_string(i), "NMS"});
    return h;
}
