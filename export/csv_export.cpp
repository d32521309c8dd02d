// The two "Save CSV" buttons: refuse empty data, ask where to save under a
// suggested name, write the file in one step, report the outcome.

#include <QApplication>
#include <QThread>
#include <exception>

#include "app/finance_app.h"
#include "export/csv.h"

namespace {

const QString kCsvSuffix = QStringLiteral("csv");
const QString kCsvFilter = QStringLiteral("CSV files (*.csv)");

// Builds the file text and writes it; an error text on failure, else empty. A
// failure while building (memory) is a failed save like any other.
template <class Build>
QString build_and_write(const QString& path, Build build) {
    try {
        return csv_export::write_file_atomically(path, build());
    } catch (const std::exception& e) {
        return QStringLiteral("Could not write %1: %2").arg(path, QString::fromUtf8(e.what()));
    }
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

    const QString error = build_and_write(path, [this] { return csv_export::price_csv(df_price); });
    if (!error.isEmpty()) {
        dialogs().error(this, QStringLiteral("Save failed"), error);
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
    const QString name = csv_export::financials_file_name(
        ticker_info.ticker, ticker_var.get(), report_var.get(), freq_var.get(), year_var.get(),
        quarter_var.get());
    const QString path = dialogs().save_file(
        this, SaveRequest{QStringLiteral("Save financials as CSV"), name, kCsvSuffix, kCsvFilter});
    if (path.isEmpty()) return;

    const QString error =
        build_and_write(path, [this] { return csv_export::financials_csv(financials_df); });
    if (!error.isEmpty()) {
        dialogs().error(this, QStringLiteral("Save failed"), error);
        return;
    }
    status_var.set(QStringLiteral("Saved financials CSV to %1").arg(path));
}
