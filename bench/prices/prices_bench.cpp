// SPDX-License-Identifier: GPL-3.0-or-later
// Costs of the Prices tab on the UI thread: from a finished fetch to a fully painted
// window, and one pointer motion over a long chart. Goals: 250 bars within 10 ms,
// 16,000 bars within 50 ms; a motion within 50 us, and a burst of 1,000 motions
// causing at most a handful of full replots (the crosshair layer repaints alone); a
// step of zooming or panning painted within 16 ms at 100,000 bars; on the market
// chart, a choice (style, volume, log scale) painted within 16 ms and, with candles
// and volume, a zoom step within 8 ms, a motion within 50 us and a result painted
// within 25 ms at 16,000 bars; three comparisons re-based and painted per view change
// within 16 ms.
//
// Run with QT_QPA_PLATFORM=offscreen (set by default) so no display is needed.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPixmap>
#include <QWheelEvent>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/finance_app.h"
#include "prices/chart_state.h"
#include "prices/qcustomplot_include.h"
#include "quiet_market.h"

namespace {

// A finished fetch of `df`, as the worker hands it to the UI thread.
PriceFetch fetched(double last, market::PriceTable df) {
    PriceFetch f;
    f.ticker = QStringLiteral("XYZ");
    f.long_name = QStringLiteral("Example Corp");
    f.currency = QStringLiteral("USD");
    f.last_close = last;
    f.df = std::move(df);
    return f;
}

// `n` bars, a random-looking walk, stamped every 5 minutes of a New York session so
// the series has a time of day and every row shows one.
market::PriceTable intraday_series(int n) {
    market::PriceTable t;
    t.clock = market::ExchangeClock("America/New_York");
    t.open.emplace();
    t.high.emplace();
    t.low.emplace();
    t.close.emplace();
    t.volume.emplace();
    const std::int64_t first = 1709303400;  // 2024-03-01 09:30 New York
    double price = 180.0;
    for (int i = 0; i < n; ++i) {
        const int day = i / 78, slot = i % 78;  // 78 five-minute bars a session
        t.date.push_back(first + std::int64_t(day) * 86400 + slot * 300);
        const double next = price * (1.0 + 0.002 * std::sin(i * 0.7) + 0.001 * std::cos(i * 1.3));
        t.open->push_back(price);
        t.high->push_back(std::max(price, next) + 0.1);
        t.low->push_back(std::min(price, next) - 0.1);
        t.close->push_back(next);
        t.volume->push_back(10000.0 + (i * 7919) % 50000);
        price = next;
    }
    return t;
}

std::unique_ptr<FinanceApp> make_window() {
    auto w = std::make_unique<FinanceApp>(std::make_shared<QuietMarket>());
    w->show();
    QCoreApplication::processEvents();
    return w;
}

// From the worker's result to `w` fully painted, `bars` bars a fetch: labels, chart
// and table.
void update_to_painted(benchmark::State& state, FinanceApp& w, int bars) {
    const market::PriceTable series = intraday_series(bars);
    for (auto _ : state) {
        state.PauseTiming();
        market::PriceTable df = series;
        const double last = df.close->back();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        w._update_prices_ui(fetched(last, std::move(df)));
        const QPixmap painted = w.grab();
        benchmark::DoNotOptimize(painted.cacheKey());
    }
}

void BM_UpdateToPainted(benchmark::State& state) {
    auto w = make_window();
    update_to_painted(state, *w, static_cast<int>(state.range(0)));
    state.SetLabel(std::to_string(state.range(0)) + " bars");
}
BENCHMARK(BM_UpdateToPainted)->Arg(250)->Arg(16000)->Unit(benchmark::kMillisecond);

struct HoverWindow {
    std::unique_ptr<FinanceApp> w = make_window();
    HoverWindow() {
        market::PriceTable df = intraday_series(100000);
        const double last = df.close->back();
        w->_update_prices_ui(fetched(last, std::move(df)));
        QCoreApplication::processEvents();
    }
    // A pointer position over the plot, stepping across it.
    QPointF at(int step) const {
        const QRect plot = w->ax->rect();
        return {plot.left() + 1.0 + (step * 37) % (plot.width() - 2),
                plot.top() + 1.0 + (step * 13) % (plot.height() - 2)};
    }
    void move(QPointF pos) const {
        QMouseEvent ev(QEvent::MouseMove, pos, w->canvas->mapToGlobal(pos), Qt::NoButton,
                       Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w->canvas, &ev);
    }
};

// Pointer motions stepping across the plot, one an iteration.
void move_across(benchmark::State& state, const HoverWindow& hw) {
    int step = 0;
    for (auto _ : state) hw.move(hw.at(++step));
    QCoreApplication::processEvents();
}

// One pointer motion over a chart of 100,000 bars, as delivered to the canvas:
// nearest bar, crosshair moved, label placed. The layer repaint it asks for runs
// later, once per burst, and is measured by the next benchmark.
void BM_HoverMotion(benchmark::State& state) {
    HoverWindow hw;
    move_across(state, hw);
    state.SetLabel("100000 bars");
}
BENCHMARK(BM_HoverMotion)->Unit(benchmark::kMicrosecond);

// A burst of 1,000 motions followed by the event loop's turn: counts the full
// replots (expected: none) and the crosshair layer repaints (expected: one).
void BM_HoverBurst(benchmark::State& state) {
    HoverWindow hw;
    int full_replots = 0;
    QObject::connect(hw.w->canvas, &QCustomPlot::afterReplot, [&] { ++full_replots; });
    int bursts = 0;
    int step = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) hw.move(hw.at(++step));
        QCoreApplication::processEvents();
        ++bursts;
    }
    state.counters["full_replots_per_burst"] = double(full_replots) / std::max(1, bursts);
    state.SetLabel("1000 motions, 100000 bars");
}
BENCHMARK(BM_HoverBurst)->Unit(benchmark::kMillisecond);

// What a step of exploring costs on the UI thread, until the chart is painted: the
// view changed, the price axis fitted to the bars in view, the figure replotted and
// the widget repainted. Goal: within 16 ms at 100,000 bars (one frame).
void finish_step(const HoverWindow& hw) {
    QCoreApplication::processEvents();  // the queued replot
    hw.w->canvas->repaint();
}

// One notch of the wheel over the plot an iteration, in and out by turns, painted.
void zoom_notches(benchmark::State& state, const HoverWindow& hw) {
    int notch = 1;
    for (auto _ : state) {
        const QPointF at = hw.at(7);
        QWheelEvent ev(at, hw.w->canvas->mapToGlobal(at), QPoint(), QPoint(0, 120 * notch),
                       Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(hw.w->canvas, &ev);
        finish_step(hw);
        notch = -notch;
    }
}

// Zooming from the whole series.
void BM_ZoomStep(benchmark::State& state) {
    HoverWindow hw;
    int replots = 0;
    QObject::connect(hw.w->canvas, &QCustomPlot::afterReplot, [&] { ++replots; });
    zoom_notches(state, hw);
    state.counters["replots_per_step"] = double(replots) / double(state.iterations());
    state.SetLabel("100000 bars");
}
BENCHMARK(BM_ZoomStep)->Unit(benchmark::kMillisecond);

// One motion of a drag, 40 px one way and back by turns, over a tenth of the series.
void BM_PanStep(benchmark::State& state) {
    HoverWindow hw;
    hw.w->_zoom_chart(0.1, (hw.w->chart.series.full.lower + hw.w->chart.series.full.upper) / 2);
    finish_step(hw);
    const QPointF from = hw.w->ax->rect().center();
    const auto send = [&](QEvent::Type type, QPointF pos, Qt::MouseButton button,
                          Qt::MouseButtons held) {
        QMouseEvent ev(type, pos, hw.w->canvas->mapToGlobal(pos), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(hw.w->canvas, &ev);
    };
    int replots = 0;
    QObject::connect(hw.w->canvas, &QCustomPlot::afterReplot, [&] { ++replots; });
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    int step = 0;
    for (auto _ : state) {
        send(QEvent::MouseMove, from + QPointF(++step % 2 ? -40 : 0, 0), Qt::NoButton,
             Qt::LeftButton);
        finish_step(hw);
    }
    send(QEvent::MouseButtonRelease, from, Qt::LeftButton, Qt::NoButton);
    state.counters["replots_per_step"] = double(replots) / double(state.iterations());
    state.SetLabel("100000 bars, a tenth in view");
}
BENCHMARK(BM_PanStep)->Unit(benchmark::kMillisecond);

// The market chart's choices on the same 100,000 bars. A choice (style, volume pane,
// log scale) made and the chart painted: goal within 16 ms. Arg: 0 the style cycled,
// 1 the volume pane shown and hidden, 2 the log scale on and off.
void BM_ChoicePainted(benchmark::State& state) {
    HoverWindow hw;
    FinanceApp& w = *hw.w;
    bool on = false;
    for (auto _ : state) {
        on = !on;
        switch (state.range(0)) {
            case 0:
                w._choose_style(prices::next_style(w.chart.style));
                break;
            case 1:
                w._choose_volume(on);
                break;
            default:
                w._choose_log_scale(on);
                break;
        }
        finish_step(hw);
    }
    static const char* const kChoices[] = {"style", "volume", "log scale"};
    state.SetLabel(std::string(kChoices[state.range(0)]) + ", 100000 bars");
}
BENCHMARK(BM_ChoicePainted)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// With candles and the volume pane: one notch of the wheel painted (goal 8 ms) and one
// pointer motion (goal 50 us), the bars merged into the plot's columns.
void BM_CandlesZoomStep(benchmark::State& state) {
    HoverWindow hw;
    hw.w->_choose_style(prices::ChartStyle::Candles);
    hw.w->_choose_volume(true);
    finish_step(hw);
    zoom_notches(state, hw);
    state.SetLabel("candles and volume, 100000 bars");
}
BENCHMARK(BM_CandlesZoomStep)->Unit(benchmark::kMillisecond);

void BM_CandlesHoverMotion(benchmark::State& state) {
    HoverWindow hw;
    hw.w->_choose_style(prices::ChartStyle::Candles);
    hw.w->_choose_volume(true);
    finish_step(hw);
    move_across(state, hw);
    state.SetLabel("candles and volume, 100000 bars");
}
BENCHMARK(BM_CandlesHoverMotion)->Unit(benchmark::kMicrosecond);

// From the worker's result to the window painted when candles and the volume pane were
// chosen before the fetch (the choices hold): goal 25 ms for 16,000 bars.
void BM_CandlesUpdateToPainted(benchmark::State& state) {
    auto w = make_window();
    w->_choose_style(prices::ChartStyle::Candles);
    w->_choose_volume(true);
    update_to_painted(state, *w, 16000);
    state.SetLabel("candles and volume, 16000 bars");
}
BENCHMARK(BM_CandlesUpdateToPainted)->Unit(benchmark::kMillisecond);

// Three comparisons of 16,000 bars over a series of as many: one notch of the wheel,
// every line re-based to the new view's first bar and the chart painted. Goal 16 ms.
void BM_ComparisonsViewStep(benchmark::State& state) {
    auto w = make_window();
    const market::PriceTable series = intraday_series(16000);
    w->_update_prices_ui(fetched(series.close->back(), series));
    for (const char* symbol : {"AAA", "BBB", "CCC"}) {
        market::PriceTable other = series;
        for (double& c : *other.close) c *= 1.5;
        const auto [shown, said] = w->_show_comparison(QString::fromLatin1(symbol), other);
        if (!shown) state.SkipWithError(said.toStdString().c_str());
        w->_after_chart_choice(said);
    }
    QCoreApplication::processEvents();
    int notch = 1;
    for (auto _ : state) {
        const QRect plot = w->ax->rect();
        const QPointF at(plot.center());
        QWheelEvent ev(at, w->canvas->mapToGlobal(at), QPoint(), QPoint(0, 120 * notch),
                       Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(w->canvas, &ev);
        QCoreApplication::processEvents();
        w->canvas->repaint();
        notch = -notch;
    }
    state.counters["comparisons"] = double(w->chart.comparisons.size());
    state.SetLabel("3 comparisons, 16000 bars each");
}
BENCHMARK(BM_ComparisonsViewStep)->Unit(benchmark::kMillisecond);

}  // namespace
