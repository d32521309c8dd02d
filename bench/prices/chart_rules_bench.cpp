// SPDX-License-Identifier: GPL-3.0-or-later
// The market chart's rules without a window, at the sizes the window meets them: a
// long daily history merged into a plot's columns, comparisons re-based as the view
// moves, the moving averages of a series, and trading time's axis and ticks. The
// window's own budgets (painted frames) are measured in prices_bench.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "prices/bar_merge.h"
#include "prices/compare.h"
#include "prices/moving_average.h"
#include "prices/trading_time.h"

namespace {

// `n` daily bars of a random-looking walk, one per weekday from 1986 on, stamped at
// midnight in New York; `seed` makes different series of the same dates.
market::PriceTable daily_series(int n, double seed = 0) {
    market::PriceTable t;
    t.clock = market::ExchangeClock("America/New_York");
    t.open.emplace();
    t.high.emplace();
    t.low.emplace();
    t.close.emplace();
    t.volume.emplace();
    std::int64_t day = 5845;  // 1986-01-02, a Thursday
    double price = 30.0;
    for (int i = 0; i < n; ++i) {
        while ((day + 3) % 7 >= 5) ++day;  // Saturday and Sunday
        t.date.push_back(t.clock.utc_seconds(day * 86400));
        ++day;
        const double next =
            price * (1.0 + 0.01 * std::sin(i * 0.7 + seed) + 0.004 * std::cos(i * 1.3));
        t.open->push_back(price);
        t.high->push_back(std::max(price, next) * 1.005);
        t.low->push_back(std::min(price, next) * 0.995);
        t.close->push_back(next);
        t.volume->push_back(1e6 + (i * 7919) % 500000);
        price = next;
    }
    return t;
}

std::vector<double> instants(const market::PriceTable& t) { return {t.date.begin(), t.date.end()}; }

// 100,000 bars into 1,000 columns: the whole series, then a view of a fifth of it
// moved along, as zooming and panning redraw them. Goal: well within a frame; no
// allocation after the first.
void BM_MergeColumns(benchmark::State& state) {
    const market::PriceTable t = daily_series(100000);
    const std::vector<double> xs = instants(t);
    const double first = xs.front(), span = xs.back() - xs.front();
    std::vector<prices::MergedBar> merged;
    const bool whole = state.range(0) == 0;
    int step = 0;
    for (auto _ : state) {
        const double from = whole ? first : first + span * 0.01 * (step++ % 80);
        prices::merge_columns(t, xs, {from, whole ? first + span : from + span / 5}, 1000, false,
                              merged);
        benchmark::DoNotOptimize(merged.data());
    }
    state.SetLabel(whole ? "100000 bars, all in view" : "100000 bars, 20000 in view");
}
BENCHMARK(BM_MergeColumns)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Three comparisons of 16,000 bars, matched to the main series once, then the main
// series and all three re-based for every view, as each zoom or pan step does.
void BM_RebaseThreeComparisons(benchmark::State& state) {
    const market::PriceTable main = daily_series(16000);
    const std::vector<double> xs = instants(main);
    std::vector<std::vector<double>> aligned(3), percent(4);
    for (int k = 0; k < 3; ++k)
        prices::align_closes(main, daily_series(16000, k + 1.0), true, aligned[k]);
    const double first = xs.front(), span = xs.back() - xs.front();
    int step = 0;
    for (auto _ : state) {
        const double from = first + span * 0.01 * (step++ % 50);
        const prices::BarRange view = prices::bars_in(xs, {from, from + span / 2});
        double change = prices::rebase(*main.close, view, percent[3]);
        for (int k = 0; k < 3; ++k) change += prices::rebase(aligned[k], view, percent[k]);
        benchmark::DoNotOptimize(change);
    }
    state.SetLabel("main + 3 x 16000 bars per view");
}
BENCHMARK(BM_RebaseThreeComparisons)->Unit(benchmark::kMicrosecond);

// Matching one comparison of 16,000 bars to the main series, once per fetch.
void BM_AlignCloses(benchmark::State& state) {
    const market::PriceTable main = daily_series(16000), other = daily_series(16000, 1);
    std::vector<double> aligned;
    for (auto _ : state) benchmark::DoNotOptimize(prices::align_closes(main, other, true, aligned));
    state.SetLabel("16000 bars by date");
}
BENCHMARK(BM_AlignCloses)->Unit(benchmark::kMicrosecond);

// The 20-, 50- and 200-bar averages of 100,000 closes, once per series.
void BM_MovingAverages(benchmark::State& state) {
    const market::PriceTable t = daily_series(100000);
    std::vector<double> averages[3];
    for (auto _ : state) {
        prices::moving_average(*t.close, 20, averages[0]);
        prices::moving_average(*t.close, 50, averages[1]);
        prices::moving_average(*t.close, 200, averages[2]);
        benchmark::DoNotOptimize(averages[2].data());
    }
    state.SetLabel("100000 bars, 3 averages");
}
BENCHMARK(BM_MovingAverages)->Unit(benchmark::kMicrosecond);

// Trading time's axis for 100,000 bars, made once per series.
void BM_TradingAxis(benchmark::State& state) {
    const market::PriceTable t = daily_series(100000);
    for (auto _ : state) benchmark::DoNotOptimize(prices::trading_axis(t).spacing);
    state.SetLabel("100000 bars");
}
BENCHMARK(BM_TradingAxis)->Unit(benchmark::kMillisecond);

// Trading time's ticks for a view, as every replot asks: the whole series, and a
// tenth of it.
void BM_TradingTicks(benchmark::State& state) {
    const prices::TradingAxis axis = prices::trading_axis(daily_series(100000));
    const double width = state.range(0) == 0 ? 100000 : 10000;
    const prices::AxisSpan view{45000 - width / 2, 45000 + width / 2};
    for (auto _ : state)
        benchmark::DoNotOptimize(prices::trading_ticks(axis, view, false, 10).at.size());
    state.SetLabel(std::to_string(int(width)) + " of 100000 bars in view");
}
BENCHMARK(BM_TradingTicks)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
