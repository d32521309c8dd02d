// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The financial statements from the fundamentals time series, each in one request, and
// the statements just received, which answer again for a while: the Year list and a
// load of the same statement share one answer (the service caches these answers for
// as long itself).

#include "internal.h"

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>

#include "http.h"
#include "market/types.h"
#include "market/yahoo_settings.h"

namespace market {

// Thread-safe.
class Statements {
public:
    Statements(const YahooSettings& settings, HttpTransport& http);

    StatementTable get(const std::string& symbol, StatementKind kind, Frequency frequency);

private:
    StatementTable fetch(const std::string& symbol, StatementKind kind, Frequency frequency);
    std::optional<StatementTable> received(const std::string& symbol, StatementKind kind,
                                           Frequency frequency);
    void keep(const std::string& symbol, StatementKind kind, Frequency frequency,
              const StatementTable& table);

    const YahooSettings& settings_;
    HttpTransport& http_;
    struct Received {
        StatementTable table;
        std::chrono::steady_clock::time_point at;
    };
    std::mutex mutex_;
    // By symbol in upper case: a symbol is one symbol in any letter case.
    std::map<std::tuple<std::string, StatementKind, Frequency>, Received> received_;
};

}  // namespace market
