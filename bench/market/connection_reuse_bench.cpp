// SPDX-License-Identifier: GPL-3.0-or-later
// Two requests in a row to the loopback fake: the second must ride the first one's
// connection. Reports new connections per request and both latencies.

#include <benchmark/benchmark.h>

#include <chrono>

#include "market/yahoo_client.h"
#include "support/fake_yahoo.h"

namespace {

void TwoRequestsInARow(benchmark::State& state) {
    FakeYahoo fake;
    install_aapl_scenario(fake);
    double first_ms = 0, second_ms = 0, second_connects = 0, first_connects = 0;
    for (auto _ : state) {
        // A fresh client each round: its first request has to connect, the second not.
        market::YahooClient client(fake.settings());
        const auto t0 = std::chrono::steady_clock::now();
        client.history("AAPL", "6mo", "1d");
        const auto after_first = client.stats();
        const auto t1 = std::chrono::steady_clock::now();
        client.history("AAPL", "6mo", "1d");
        const auto t2 = std::chrono::steady_clock::now();
        const auto after_second = client.stats();
        first_ms += std::chrono::duration<double, std::milli>(t1 - t0).count();
        second_ms += std::chrono::duration<double, std::milli>(t2 - t1).count();
        first_connects += static_cast<double>(after_first.connections_opened);
        second_connects +=
            static_cast<double>(after_second.connections_opened - after_first.connections_opened);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["first_ms"] = first_ms / n;
    state.counters["second_ms"] = second_ms / n;
    state.counters["first_connects"] = first_connects / n;
    state.counters["second_connects"] = second_connects / n;
}
BENCHMARK(TwoRequestsInARow)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
