// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as a search answer, through both readings.
#include <cstdint>
#include <string_view>

#include "market/errors.h"
#include "market/readers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const auto hits = market::read_direct_search(body, 10);  // noexcept by contract
    if (hits.size() > 10) __builtin_trap();
    for (const auto& h : hits)
        if (h.symbol.empty()) __builtin_trap();
    try {
        market::read_search(body);
    } catch (const market::MarketError&) {
    }
    return 0;
}
