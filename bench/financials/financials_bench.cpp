// SPDX-License-Identifier: GPL-3.0-or-later
// Costs of the Financials tab on the UI thread: from selecting a row to the page with
// its trend panel painted, for a statement of 200 metrics over 8 quarters (the table
// showing four of them); a fetch's company put in the company panel, to the panel
// painted, and a summary of 100 kB unfolded. Goal: within one frame, 16 ms.
//
// Run with QT_QPA_PLATFORM=offscreen (set by default) so no display is needed.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <memory>

#include "app/finance_app.h"
#include "financials/company_panel.h"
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

// A company with every figure the panel shows, and a summary of `summary_chars`.
market::CompanyProfile full_profile(std::size_t summary_chars) {
    market::CompanyProfile p;
    p.sector = "Technology";
    p.industry = "Consumer Electronics";
    p.country = "United States";
    p.website = "https://www.example.com";
    p.employees = 150000;
    while (p.summary.size() < summary_chars)
        p.summary += "The company designs, makes and sells phones, computers and watches. ";
    p.currency = p.financial_currency = "USD";
    p.market_cap = 3.69e12;
    p.trailing_pe = 38.9;
    p.forward_pe = 29.5;
    p.price_to_sales = 9.3;
    p.price_to_book = 55.3;
    p.trailing_eps = 6.31;
    p.beta = 1.2;
    p.dividend_rate = 1;
    p.dividend_yield = 0.0041;
    p.payout_ratio = 0.157;
    p.revenue = 3.96e11;
    p.profit_margin = 0.243;
    p.return_on_equity = 1.365;
    p.total_cash = 5.38e10;
    p.total_debt = 9.68e10;
    p.target_mean_price = 252.23;
    p.recommendation = "buy";
    p.recommendation_mean = 2.07;
    p.analysts = 40;
    p.earnings_dates = {1746010740, 1746446400};
    p.ex_dividend_date = 1739145600;
    p.dividend_date = 1739404800;
    return p;
}

std::unique_ptr<FinanceApp> financials_window() {
    auto w = std::make_unique<FinanceApp>(std::make_shared<QuietMarket>());
    w->notebook->setCurrentWidget(w->fin_tab);
    w->show();
    QCoreApplication::processEvents();
    return w;
}

// A fund: its own figures and a few of a company's.
market::CompanyProfile fund_profile() {
    market::CompanyProfile p;
    p.summary = "The trust holds the stocks of the index in its weights and follows it. ";
    p.currency = "USD";
    p.fund_family = "Invesco";
    p.fund_category = "Large Growth";
    p.legal_type = "Exchange Traded Fund";
    p.expense_ratio = 0.002;
    p.net_assets = 3.31e11;
    p.fund_yield = 0.0056;
    p.trailing_pe = 35.2;
    return p;
}

// A fetch's company, as its update hands it over, to the panel painted. Two companies
// in turn, with every figure and a summary of about 1,000 characters (0), or a company
// and a fund, whose figures differ (1).
void BM_FillCompanyPanel(benchmark::State& state) {
    const auto w = financials_window();
    const financials::CompanyCard cards[] = {
        financials::company_card(QStringLiteral("Apple Inc. (AAPL)"), {}, full_profile(1000), {},
                                 0),
        state.range(0) == 0
            ? financials::company_card(QStringLiteral("Microsoft Corporation (MSFT)"), {},
                                       full_profile(900), {}, 0)
            : financials::company_card(QStringLiteral("Invesco QQQ Trust (QQQ)"), {},
                                       fund_profile(), {}, 0)};
    int i = 0;
    for (auto _ : state) {
        w->_show_company(cards[++i % 2]);
        const QPixmap pixels = w->fin_company->grab();
        benchmark::DoNotOptimize(pixels.cacheKey());
    }
    state.SetLabel(state.range(0) == 0 ? "two companies" : "a company and a fund");
}
BENCHMARK(BM_FillCompanyPanel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// "More" on a summary of 100 kB, to the panel painted, and "Less" again.
void BM_UnfoldHugeSummary(benchmark::State& state) {
    const auto w = financials_window();
    w->_show_company(financials::company_card(QStringLiteral("Widget Co (WDGT)"), {},
                                              full_profile(100'000), {}, 0));
    QPushButton* more = w->fin_company->more_button();
    for (auto _ : state) {
        more->click();
        const QPixmap whole = w->fin_company->grab();
        more->click();
        const QPixmap folded = w->fin_company->grab();
        benchmark::DoNotOptimize(whole.cacheKey() + folded.cacheKey());
    }
}
BENCHMARK(BM_UnfoldHugeSummary)->Unit(benchmark::kMillisecond);

}  // namespace
