// SPDX-License-Identifier: GPL-3.0-or-later
// Costs of the Financials tab on the UI thread: from selecting a row to the page with
// its trend panel painted, for a statement of 200 metrics over 8 quarters (the table
// showing four of them). Goal: within one frame, 16 ms.
//
// Run with QT_QPA_PLATFORM=offscreen (set by default) so no display is needed.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPixmap>
#include <QTabWidget>
#include <QTreeWidget>
#include <memory>

#include "app/finance_app.h"
#include "financials/statement_select.h"
#include "financials/trend_panel.h"
#include "quiet_market.h"

namespace {

// `metrics` rows over `quarters` quarter ends, newest first, in NOK; every seventh
// metric misses a quarter and every fifth runs below zero now and then.
market::StatementTable statement(int metrics, int quarters) {
    const char* const ends[] = {"2024-12-31", "2024-09-30", "2024-06-30", "2024-03-31",
                                "2023-12-31", "2023-09-30", "2023-06-30", "2023-03-31"};
    market::StatementTable t;
    for (int q = 0; q < quarters; ++q) t.columns.push_back(ends[q % 8]);
    for (int m = 0; m < metrics; ++m) {
        t.rows.push_back("Metric " + std::to_string(m));
        std::vector<market::Cell> row;
        for (int q = 0; q < quarters; ++q) {
            if (m % 7 == 3 && q == 2) {
                row.emplace_back();
                continue;
            }
            const double sign = m % 5 == 1 && q % 3 == 0 ? -1.0 : 1.0;
            row.emplace_back(sign * (1e6 * (m + 1)) * (1.0 + 0.03 * q));
        }
        t.cells.push_back(std::move(row));
        t.currencies.emplace_back(static_cast<std::size_t>(quarters), "NOK");
    }
    return t;
}

// A window on the Financials page with the statement loaded as quarterly, All: the
// table lists four quarters of every metric.
std::unique_ptr<FinanceApp> loaded_window(int metrics, int quarters) {
    auto w = std::make_unique<FinanceApp>(std::make_shared<QuietMarket>());
    w->notebook->setCurrentWidget(w->fin_tab);
    w->show();
    QCoreApplication::processEvents();
    market::StatementTable table = statement(metrics, quarters);
    auto records = financials::chosen_records(table, market::Frequency::Quarterly, std::nullopt,
                                              financials::Quarter::All);
    w->_update_financials_ui(
        {std::move(records),
         {std::move(table), market::StatementKind::Income, market::Frequency::Quarterly}});
    QCoreApplication::processEvents();
    return w;
}

// Selecting a row (as a click or an arrow key does) until `painted` is painted: the
// trend panel alone, or the whole page with the table's new selection (more than a
// frame repaints, which redraws only the rows that changed).
template <class Painted>
void select_rows(benchmark::State& state, Painted painted) {
    const auto w =
        loaded_window(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const int rows = w->fin_tree->topLevelItemCount();
    int step = 0;
    for (auto _ : state) {
        w->fin_tree->setCurrentItem(w->fin_tree->topLevelItem((++step * 37) % rows));
        const QPixmap pixels = painted(*w)->grab();
        benchmark::DoNotOptimize(pixels.cacheKey());
    }
    if (w->fin_trend->showing_hint()) state.SkipWithError("the panel shows no metric");
    state.SetLabel(std::to_string(state.range(0)) + " metrics x " + std::to_string(state.range(1)) +
                   " quarters");
}

void BM_SelectRowToPaintedPanel(benchmark::State& state) {
    select_rows(state, [](const FinanceApp& w) -> QWidget* { return w.fin_trend; });
}
BENCHMARK(BM_SelectRowToPaintedPanel)->Args({200, 8})->Unit(benchmark::kMillisecond);

void BM_SelectRowToPaintedPage(benchmark::State& state) {
    select_rows(state, [](const FinanceApp& w) { return w.fin_tab; });
}
BENCHMARK(BM_SelectRowToPaintedPage)->Args({200, 8})->Unit(benchmark::kMillisecond);

}  // namespace
