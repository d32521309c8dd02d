// SPDX-License-Identifier: GPL-3.0-or-later
// The two "Save CSV" buttons: refuse empty data, ask where to save under a
// suggested name, write the file in one step, report the outcome.

#include <QApplication>
#include <QThread>

#include "app/finance_app.h"
#include "export/csv.h"

namespace {

const QString kCsvSuffix = QStringLiteral("csv");
const QString kCsvFilter = QStringLiteral("CSV files (*.csv)");

// What tells the two saves apart; the steps are the same.
struct SaveCsv {
    bool has_data;
    const char* guard_text;  // "Nothing to save" box when there are no data
    const char* dialog_title;
    QString suggested_name;
    const char* success_text;  // status line, %1 the path
};

// Asks where to save, builds the file text and writes it. A failure while building
// (memory) is a failed save like any other.
template <class Build>
void save_csv(FinanceApp& app, const SaveCsv& save, Build build) {
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    if (!save.has_data) {
        app.dialogs().information(&app, QStringLiteral("Nothing to save"),
                                  QString::fromLatin1(save.guard_text));
        return;
    }
    const QString path =
        app.dialogs().save_file(&app, SaveRequest{QString::fromLatin1(save.dialog_title),
                                                  save.suggested_name, kCsvSuffix, kCsvFilter});
    if (path.isEmpty()) return;

    const auto text = attempt(build, QStringLiteral("the file's text could not be built"));
    const auto saved = text.ok() ? csv_export::write_file_atomically(path, text.value())
                                 : Result<Done>(csv_export::write_failure(path, text.error()));
    if (!saved.ok()) {
        app.dialogs().error(&app, QStringLiteral("Save failed"), saved.error(), QString());
        return;
    }
    app.status_var.set(QString::fromLatin1(save.success_text).arg(path));
}

}  // namespace

void FinanceApp::on_save_prices_csv() {
    save_csv(*this,
             {!df_price.empty(), "Please fetch price data first.", "Save price data as CSV",
              csv_export::price_file_name(ticker_info.ticker, period_var.get(), interval_var.get()),
              "Saved CSV to %1"},
             [this] { return csv_export::price_csv(df_price); });
}

void FinanceApp::on_save_financials_csv() {
    save_csv(
        *this,
        {!financials_df.empty(), "Please load financials first.", "Save financials as CSV",
         csv_export::financials_file_name(ticker_info.ticker, ticker_var.get(), _chosen_report(),
                                          _chosen_frequency(), year_var.get(), _chosen_quarter()),
         "Saved financials CSV to %1"},
        [this] { return csv_export::financials_csv(financials_df); });
}
