// "Load Financials": fetch one statement on a background thread, narrow it to the
// chosen period and show it.

#include <QApplication>
#include <QPushButton>
#include <QThread>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <exception>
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
    const QString report = report_var.get();
    const QString freq = freq_var.get();
    const QString year_str = year_var.get().trimmed();
    const QString quarter = quarter_var.get();

    _set_busy(true, QStringLiteral("Loading %1 - %2...").arg(report, freq));
    background::run(
        this,
        [client = client_ptr(), ticker, report, freq, year_str, quarter] {
            return _load_financials_worker(*client, ticker, report, freq, year_str, quarter);
        },
        [this](FinancialsLoadResult result) {
            if (!result.error.isEmpty())
                _on_error(result.error);
            else
                _update_financials_ui(std::move(result.ui_df), std::move(result.raw_df));
        });
}

FinancialsLoadResult FinanceApp::_load_financials_worker(market::MarketData& client,
                                                         const QString& ticker,
                                                         const QString& report,
                                                         const QString& freq,
                                                         const QString& year_str,
                                                         const QString& quarter) {
    FinancialsLoadResult result;
    try {
        const market::StatementTable table =
            client.statement(ticker.toStdString(), financials::statement_kind(report),
                             financials::statement_frequency(freq));
        if (table.empty()) throw std::runtime_error("No financials available.");
        const auto columns = financials::select_columns(table.columns, freq, year_str, quarter);
        result.raw_df = financials::build_records(table, columns);
        if (result.raw_df.empty()) throw std::runtime_error(kNoValues);
        result.ui_df = financials::display_copy(result.raw_df);
    } catch (const std::exception& e) {
        result = {};
        result.error = QString::fromUtf8(e.what());
        if (result.error.isEmpty())
            result.error = QStringLiteral("Loading the %1 of %2 failed.").arg(report, ticker);
    } catch (...) {
        result = {};
        result.error = QStringLiteral("Loading the %1 of %2 failed.").arg(report, ticker);
    }
    return result;
}

void FinanceApp::_update_financials_ui(std::vector<FinancialRecord> ui_df,
                                       std::vector<FinancialRecord> raw_df) {
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    const std::size_t n = raw_df.size();
    financials_df = std::move(raw_df);

    fin_tree->clear();
    financials::sort_for_display(ui_df);
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(ui_df.size()));
    for (const auto& rec : ui_df) {
        auto* item = new QTreeWidgetItem(
            {rec.metric, financials::fmt_num(rec.value), rec.as_of});
        item->setTextAlignment(0, Qt::AlignLeft | Qt::AlignVCenter);
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(2, Qt::AlignLeft | Qt::AlignVCenter);
        items.append(item);
    }
    fin_tree->addTopLevelItems(items);

    save_fin_btn->setEnabled(true);
    _set_busy(false, QStringLiteral("Loaded %1 financial rows.").arg(n));
}
