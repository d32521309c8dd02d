// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A client that answers nothing, so that a window driven by a benchmark never sends a
// request out of the process (the Year list a price update asks for, the warm-up).

#include "market/market_data.h"

class QuietMarket final : public market::MarketData {
public:
    market::Value search(const std::string&) override { return {}; }
    std::vector<market::SearchResult> direct_search(const std::string&, int) override { return {}; }
    market::PriceTable history(const std::string&, market::Period, market::Interval,
                               market::Hours) override {
        return {};
    }
    std::map<std::string, std::string> info(const std::string&) override { return {}; }
    market::StatementTable statement(const std::string&, market::StatementKind,
                                     market::Frequency) override {
        return {};
    }
};
