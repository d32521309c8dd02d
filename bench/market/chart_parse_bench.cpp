// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and normalising a long daily chart answer, beside simdjson's bare parse of
// the same bytes (the floor no reader can beat). Goal: at least 300 MB/s.

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <cstdint>
#include <string>
#include <vector>

#include "market/readers.h"

namespace {

// 16,000 daily bars of New York session opens, with a dividend-adjusted close.
std::string daily_chart(int bars) {
    std::string ts, open, high, low, close, volume, adj;
    long long t = 1000000000 + 13 * 3600 + 1800;  // a 09:30 EDT open
    for (int i = 0; i < bars; ++i) {
        const double c = 100.0 + (i % 500) * 0.37;
        auto add = [](std::string& s, const std::string& v) {
            if (!s.empty()) s += ',';
            s += v;
        };
        add(ts, std::to_string(t));
        add(open, std::to_string(c - 0.5));
        add(high, std::to_string(c + 1.25));
        add(low, std::to_string(c - 1.75));
        add(close, std::to_string(c));
        add(volume, std::to_string(1000000 + i * 37));
        add(adj, std::to_string(c * 0.98));
        t += (i % 5 == 4) ? 3 * 86400 : 86400;
    }
    return R"({"chart":{"result":[{"meta":{"currency":"USD","symbol":"BENCH","exchangeTimezoneName":"America/New_York","dataGranularity":"1d","range":""},"timestamp":[)" +
           ts + R"(],"indicators":{"quote":[{"open":[)" + open + R"(],"high":[)" + high +
           R"(],"low":[)" + low + R"(],"close":[)" + close + R"(],"volume":[)" + volume +
           R"(]}],"adjclose":[{"adjclose":[)" + adj + R"(]}]}}],"error":null}})";
}

const std::string& body() {
    static const std::string b = daily_chart(16000);
    return b;
}

void ReadChart16kDaily(benchmark::State& state) {
    for (auto _ : state) {
        auto answer = market::read_chart(body(), "1d");
        benchmark::DoNotOptimize(answer.table.date.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body().size()));
    state.counters["bars"] = 16000;
}
BENCHMARK(ReadChart16kDaily)->Unit(benchmark::kMillisecond);

// The same bytes read as intraday bars: no calendar work, so the difference to the
// daily reading is the cost of placing bars on exchange-local dates.
void ReadChart16kAsIntraday(benchmark::State& state) {
    for (auto _ : state) {
        auto answer = market::read_chart(body(), "1h");
        benchmark::DoNotOptimize(answer.table.date.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body().size()));
}
BENCHMARK(ReadChart16kAsIntraday)->Unit(benchmark::kMillisecond);

void SimdjsonParseOnly(benchmark::State& state) {
    simdjson::dom::parser parser;
    const simdjson::padded_string padded(body());
    for (auto _ : state) {
        simdjson::dom::element doc;
        auto error = parser.parse(padded).get(doc);
        benchmark::DoNotOptimize(error);
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body().size()));
}
BENCHMARK(SimdjsonParseOnly)->Unit(benchmark::kMillisecond);

}  // namespace

// A month of minute bars as the client receives it: five windows of 2,000 bars each,
// joined into one series. Goal: within 1 ms.
void JoinFivePiecesOf2000Bars(benchmark::State& state) {
    constexpr int kPieces = 5, kBars = 2000;
    std::vector<market::ChartAnswer> pieces(kPieces);
    std::vector<market::Span> windows;
    std::int64_t t = 1700000000;
    for (auto& piece : pieces) {
        const std::int64_t start = t;
        market::PriceTable& table = piece.table;
        for (auto* column : {&table.open, &table.high, &table.low, &table.close, &table.volume})
            column->emplace();
        for (int i = 0; i < kBars; ++i, t += 60) {
            table.date.push_back(t);
            for (auto* column : {&table.open, &table.high, &table.low, &table.close})
                (*column)->push_back(100.0 + double(i % 97) / 8);
            table.volume->push_back(double(1000 + i));
        }
        piece.meta = {{"exchangeTimezoneName", "America/New_York"}, {"currency", "USD"}};
        windows.push_back({start, t});
    }
    for (auto _ : state) {
        auto joined = market::join_chart_pieces(pieces, windows, "1m");
        benchmark::DoNotOptimize(joined.table.date.data());
    }
    state.counters["bars"] = kPieces * kBars;
}
BENCHMARK(JoinFivePiecesOf2000Bars)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
