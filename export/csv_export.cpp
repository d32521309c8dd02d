// The two "Save CSV" buttons: refuse empty data, ask where to save under a
// suggested name, write the file in one step, report the outcome.

#include <QApplication>
#include <QThread>

#include "app/finance_app.h"
#include "export/csv.h"

namespace {

const QString kCsvSuffix = QStringLiteral("csv");
const QString kCsvFilter = QStringLiteral("CSV files (*.csv)");

// Builds the file text and writes it. A failure while building (memory) is a failed
// save like any other.
template <class Build>
Result<Done> build_and_write(const QString& path, Build build) {
    const auto text = attempt(build, QStringLiteral("the file's text could not be built"));
    if (!text.ok()) return Failure{QStringLiteral("Could not write %1: %2").arg(path, text.error())};
    return csv_export::write_file_atomically(path, text.value());
}

}  // namespace

void FinanceApp::on_save_prices_csv() {
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    if (df_price.empty()) {
        dialogs().information(this, QStringLiteral("Nothing to save"),
                              QStringLiteral("Please fetch price data first."));
        return;
    }
    const QString name =
        csv_export::price_file_name(ticker_info.ticker, period_var.get(), interval_var.get());
    const QString path = dialogs().save_file(
        this, SaveRequest{QStringLiteral("Save price data as CSV"), name, kCsvSuffix, kCsvFilter});
    if (path.isEmpty()) return;

    const auto saved = build_and_write(path, [this] { return csv_export::price_csv(df_price); });
    if (!saved.ok()) {
        dialogs().error(this, QStringLiteral("Save failed"), saved.error());
        return;
    }
    status_var.set(QStringLiteral("Saved CSV to %1").arg(path));
}

void FinanceApp::on_save_financials_csv() {
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    if (financials_df.empty()) {
        dialogs().information(this, QStringLiteral("Nothing to save"),
                              QStringLiteral("Please load financials first."));
        return;
    }
    const QString name =
        csv_export::financials_file_name(ticker_info.ticker, ticker_var.get(), _chosen_report(),
                                         _chosen_frequency(), year_var.get(), _chosen_quarter());
    const QString path = dialogs().save_file(
        this, SaveRequest{QStringLiteral("Save financials as CSV"), name, kCsvSuffix, kCsvFilter});
    if (path.isEmpty()) return;

    const auto saved =
        build_and_write(path, [this] { return csv_export::financials_csv(financials_df); });
    if (!saved.ok()) {
        dialogs().error(this, QStringLiteral("Save failed"), saved.error());
        return;
    }
    status_var.set(QStringLiteral("Saved financials CSV to %1").arg(path));
}
