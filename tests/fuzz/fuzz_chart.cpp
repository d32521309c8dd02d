// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as a chart answer: the reader either gives a table or a MarketError.
#include <cstdint>
#include <string_view>

#include "market/errors.h"
#include "market/readers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    for (const market::Interval interval : {market::Interval("1d"), market::Interval("1wk"),
                                            market::Interval("1mo"), market::Interval("1m")}) {
        try {
            const auto answer = market::read_chart(body, interval);
            const auto& t = answer.table;
            // Every column present must cover every bar.
            for (const auto* c : {&t.open, &t.high, &t.low, &t.close, &t.volume})
                if (*c && (*c)->size() != t.date.size()) __builtin_trap();
            for (std::size_t i = 1; i < answer.events.size(); ++i)
                if (answer.events[i].date < answer.events[i - 1].date) __builtin_trap();
        } catch (const market::MarketError&) {
        }
    }
    return 0;
}
