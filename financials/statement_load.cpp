// SPDX-License-Identifier: GPL-3.0-or-later
// "Load Financials": fetch one statement on a background thread, narrow it to the
// chosen period and show it.

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include "app/background.h"
#include "app/finance_app.h"
#include "financials/statement_select.h"
#include "financials/trend.h"
#include "financials/trend_panel.h"

// Whatever the outcome, the load ends in one of the two callbacks below: an error report or a
// filled table.
void FinanceApp::on_load_financials() {
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    // An empty ticker ends the load before anything is set busy, so the table and the trend stay
    // as they were.
    const QString ticker =
        _ticker_or_warn(QStringLiteral("Please select a company/ticker first (Prices tab)."));
    if (ticker.isEmpty()) return;
    // The choices are read here, on the GUI thread, and handed to the worker as copies; the
    // background lambda holds only values and the client pointer, never the lists.
    const market::StatementKind report = _chosen_report();
    const market::Frequency freq = _chosen_frequency();
    const std::optional<int> year = _chosen_year();
    const financials::Quarter quarter = _chosen_quarter();

    // The message uses the lists' display texts, e.g. "Loading Income Statement - Annual...".
    _set_busy(true, QStringLiteral("Loading %1 - %2...").arg(report_var.get(), freq_var.get()));
    background::run(
        this,
        [client = client_ptr(), ticker, report, freq, year, quarter] {
            return _load_financials_worker(*client, ticker, report, freq, year, quarter);
        },
        [this](Result<StatementLoad> loaded) {
            // This callback runs back on the GUI thread, where _update_financials_ui asserts it
            // must be.
            if (!loaded.ok())
                _on_error(loaded.error(), loaded.details());
            else
                _update_financials_ui(std::move(loaded.value()));
        });
}

Result<StatementLoad> FinanceApp::_load_financials_worker(
    market::MarketData& client, const QString& ticker, market::StatementKind report,
    market::Frequency freq, std::optional<int> year, financials::Quarter quarter) {
    // attempt turns any exception from the fetch or from chosen_records (an empty table, undated
    // columns, no values for the period) into a failed Result carrying the message below.
    return attempt(
        [&] {
            market::StatementTable table = client.statement(ticker.toStdString(), report, freq);
            auto records = financials::chosen_records(table, freq, year, quarter);
            // The whole table travels with the narrowed records so the trend panel can draw every
            // period of a metric, not only the loaded ones.
            return StatementLoad{std::move(records), {std::move(table), report, freq}};
        },
        QStringLiteral("Loading the %1 of %2 failed.")
            .arg(financials::report_text(report), ticker));
}

void FinanceApp::_update_financials_ui(StatementLoad loaded) {
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    // The metric the trend panel shows stays in view across loads where it is there.
    const std::string shown = fin_trend->showing_hint() ? std::string() : fin_trend->trend().metric;
    // The kept metric is read above, before the records and the tree change; an empty name means
    // the panel was showing its hint.
    financials_df = std::move(loaded.records);
    fin_statement = std::move(loaded.statement);
    fin_currency_lbl->setText(financials::statement_caption(fin_statement.table));

    fin_tree->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(financials_df.size()));
    QTreeWidgetItem* keep = nullptr;
    // Rows follow display_order, not the order of the records, so each item stores its record's
    // index.
    for (std::size_t i : financials::display_order(financials_df)) {
        auto* item = new QTreeWidgetItem(financials::display_cells(financials_df[i]));
        item->setTextAlignment(0, Qt::AlignLeft | Qt::AlignVCenter);
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(2, Qt::AlignLeft | Qt::AlignVCenter);
        // The record behind the row, for the trend panel.
        item->setData(0, Qt::UserRole, QVariant::fromValue(qulonglong(i)));
        // Only the first match is kept: with Quarterly and All, a metric appears up to four times,
        // newest first, so the newest period's row is chosen.
        if (!keep && !shown.empty() && financials_df[i].metric == shown) keep = item;
        items.append(item);
    }
    fin_tree->addTopLevelItems(items);
    // Making the kept row current selects it, and the selection handler redraws its trend from the
    // new table.
    if (keep)
        fin_tree->setCurrentItem(keep);
    else
        fin_trend->show_hint();

    // Save CSV stays disabled until a load succeeds.
    save_fin_btn->setEnabled(true);
    _set_busy(false, QStringLiteral("Loaded %1 financial rows.").arg(financials_df.size()));
}

void FinanceApp::_show_trend_of_selection() {
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    const QList<QTreeWidgetItem*> picked = fin_tree->selectedItems();
    // No selection maps to size(), the same out-of-range index as a stale one, so the single check
    // below shows the hint for both.
    const std::size_t index = picked.isEmpty()
                                  ? financials_df.size()
                                  : picked.front()->data(0, Qt::UserRole).value<qulonglong>();
    if (index >= financials_df.size()) {
        fin_trend->show_hint();
        return;
    }
    const FinancialRecord& record = financials_df[index];
    // The metric is looked up in the full table; a metric the table lacks shows the hint.
    const auto row = financials::row_of(fin_statement.table, record.metric);
    if (!row) {
        fin_trend->show_hint();
        return;
    }
    financials::Trend trend = financials::metric_trend(fin_statement.table, *row,
                                                       fin_statement.kind, fin_statement.frequency);
    // bar_of finds the record's period among the trend's bars, so the panel can mark the period of
    // the selected row.
    const auto bar = financials::bar_of(trend, record.as_of);
    fin_trend->show_trend(std::move(trend), bar);
}
