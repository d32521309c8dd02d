// "Load Financials": fetch one statement on a background thread, narrow it to the
// chosen period and show it.

#include <QApplication>
#include <QPushButton>
#include <QThread>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <stdexcept>

#include "app/background.h"
#include "app/finance_app.h"
#include "financials/statement_select.h"

namespace {
// What the user sees when the chosen columns hold no value at all: an empty table
// would look like a broken load.
const char* const kNoValues = "No values reported for the selected period.";
}  // namespace

void FinanceApp::on_load_financials() {
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    const QString ticker = ticker_var.get().trimmed().toUpper();
    if (ticker.isEmpty()) {
        dialogs().warning(this, QStringLiteral("Missing ticker"),
                          QStringLiteral("Please select a company/ticker first (Prices tab)."));
        return;
    }
    const market::StatementKind report = _chosen_report();
    const market::Frequency freq = _chosen_frequency();
    const std::optional<int> year = financials::year_of(year_var.get());
    const financials::Quarter quarter = _chosen_quarter();

    _set_busy(true, QStringLiteral("Loading %1 - %2...").arg(report_var.get(), freq_var.get()));
    background::run(
        this,
        [client = client_ptr(), ticker, report, freq, year, quarter] {
            return _load_financials_worker(*client, ticker, report, freq, year, quarter);
        },
        [this](Result<std::vector<FinancialRecord>> loaded) {
            if (!loaded.ok())
                _on_error(loaded.error(), loaded.details());
            else
                _update_financials_ui(std::move(loaded.value()));
        });
}

Result<std::vector<FinancialRecord>> FinanceApp::_load_financials_worker(
    market::MarketData& client, const QString& ticker, market::StatementKind report,
    market::Frequency freq, std::optional<int> year, financials::Quarter quarter) {
    return attempt(
        [&] {
            const market::StatementTable table = client.statement(ticker.toStdString(), report, freq);
            if (table.empty()) throw std::runtime_error("No financials available.");
            auto records = financials::build_records(
                table, financials::select_columns(table.columns, freq, year, quarter));
            if (records.empty()) throw std::runtime_error(kNoValues);
            return records;
        },
        QStringLiteral("Loading the %1 of %2 failed.").arg(financials::report_text(report), ticker));
}

void FinanceApp::_update_financials_ui(std::vector<FinancialRecord> records) {
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    financials_df = std::move(records);

    fin_tree->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(financials_df.size()));
    for (std::size_t i : financials::display_order(financials_df)) {
        auto* item = new QTreeWidgetItem(financials::display_cells(financials_df[i]));
        item->setTextAlignment(0, Qt::AlignLeft | Qt::AlignVCenter);
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(2, Qt::AlignLeft | Qt::AlignVCenter);
        items.append(item);
    }
    fin_tree->addTopLevelItems(items);

    save_fin_btn->setEnabled(true);
    _set_busy(false, QStringLiteral("Loaded %1 financial rows.").arg(financials_df.size()));
}
