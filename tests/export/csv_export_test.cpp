// SPDX-License-Identifier: GPL-3.0-or-later
// The two "Save CSV" buttons as the user meets them: guards, the save dialog and
// its suggested name, the written file, the status line and failed saves.

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "file_size_limit.h"
#include "support/csv_reader.h"
#include "support/window.h"

namespace {

// Window fixture for the two save buttons, fed with in-memory data instead of fetched data.
class SaveCsv : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // The Prices tab normally owns these lists; stand-ins keep the test
        // independent of how that tab is built.
        if (!app->period_var.widget()) app->period_var = TextVar::bind(own_list(&period_list));
        if (!app->interval_var.widget())
            app->interval_var = TextVar::bind(own_list(&interval_list));
    }

    // Editable, so that texts such as "1y" or "5d" can be set without being entries of the list.
    static QComboBox* own_list(std::unique_ptr<QComboBox>* slot) {
        *slot = std::make_unique<QComboBox>();
        (*slot)->setEditable(true);
        return slot->get();
    }

    void give_prices(int bars) {
        app->df_price = make_daily_prices(bars);
        app->ticker_info = {"AAPL", "Apple Inc.", "USD", "6mo", "1d"};
    }
    void give_financials() {
        // Covers a comma and quotes inside a metric name, a large whole value and a fractional
        // one.
        app->financials_df = {
            {"Total Revenue", 383285000000.0, "2024-09-30"},
            {"EPS, \"basic\"", 6.165, "2024-09-30"},
            {"Net Income", 93736000000.5, "2023-09-30"},
        };
    }

    // One save button: how to press it, how to give it data, its guard text, its dialog title and
    // its status prefix.
    struct Op {
        const char* name;
        std::function<void(FinanceApp&)> press;
        std::function<void(SaveCsv&)> give_data;
        const char* guard;
        const char* title;
        const char* success_prefix;
    };
    static std::vector<Op> ops() {
        return {
            {"prices", [](FinanceApp& a) { a.on_save_prices_csv(); },
             [](SaveCsv& t) { t.give_prices(3); }, "Please fetch price data first.",
             "Save price data as CSV", "Saved CSV to "},
            {"financials", [](FinanceApp& a) { a.on_save_financials_csv(); },
             [](SaveCsv& t) { t.give_financials(); }, "Please load financials first.",
             "Save financials as CSV", "Saved financials CSV to "},
        };
    }

    QTemporaryDir dir;
    std::unique_ptr<QComboBox> period_list, interval_list;
};

// Before any data, each button shows only an information box with its guard text and never opens a
// save dialog.
TEST_F(SaveCsv, NothingToSaveBeforeData) {
    for (const Op& op : ops()) {
        SCOPED_TRACE(op.name);
        log->boxes.clear();
        op.press(*app);
        ASSERT_EQ(log->boxes.size(), 1u);
        EXPECT_EQ(log->boxes[0].kind, QStringLiteral("information"));
        EXPECT_EQ(log->boxes[0].title, QStringLiteral("Nothing to save"));
        EXPECT_EQ(log->boxes[0].text, QString::fromUtf8(op.guard));
    }
    EXPECT_TRUE(log->save_requests.empty());
}

TEST_F(SaveCsv, DialogRequestAndCancel) {
    for (const Op& op : ops()) {
        SCOPED_TRACE(op.name);
        op.give_data(*this);
        log->save_requests.clear();
        // An empty answer stands for Cancel: nothing is written, no box appears and the status
        // stays "Ready".
        log->save_answer.clear();  // the user cancels
        op.press(*app);
        ASSERT_EQ(log->save_requests.size(), 1u);
        const SaveRequest& req = log->save_requests[0];
        EXPECT_EQ(req.title, QString::fromUtf8(op.title));
        EXPECT_EQ(req.default_suffix, QStringLiteral("csv"));
        EXPECT_EQ(req.filter, QStringLiteral("CSV files (*.csv)"));
        EXPECT_TRUE(req.suggested_name.endsWith(".csv"));
        EXPECT_TRUE(log->boxes.empty());
        EXPECT_EQ(app->status_var.get(), QStringLiteral("Ready"));
    }
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

// The name is built when the button is pressed, from the fields as they stand then, not as they
// stood when the data came.
TEST_F(SaveCsv, SuggestedNamesReadTheFieldsAtPressTime) {
    give_financials();
    const auto financials_name = [&] {
        log->save_requests.clear();
        app->on_save_financials_csv();
        return log->save_requests.at(0).suggested_name;
    };

    // Before any fetch: ticker from the Ticker field.
    app->ticker_var.set("xyz");
    app->report_var.set("Cash Flow");
    app->freq_var.set("Quarterly");
    app->_set_year_options({2024, 2023});
    choose(app->quarter_cb, "Q2");
    // Ticker upper-cased, report with spaces removed, frequency lower-cased, the first year 2024,
    // and the quarter Q2 as q2.
    EXPECT_EQ(financials_name(), QStringLiteral("XYZ_CashFlow_quarterly_2024_q2.csv"));

    app->report_var.set("Income Statement");
    app->freq_var.set("Annual");
    app->_set_year_options({});
    // With no years and Annual, the year part becomes "all" and the quarter part "na".
    EXPECT_EQ(financials_name(), QStringLiteral("XYZ_IncomeStatement_annual_all_na.csv"));

    // A fetched ticker comes first, even when another one was typed since.
    give_prices(3);
    app->ticker_var.set("msft");
    EXPECT_EQ(financials_name(), QStringLiteral("AAPL_IncomeStatement_annual_all_na.csv"));

    // Prices: period and interval as the lists show them now, not as fetched.
    app->period_var.set("1y");
    app->interval_var.set("5d");
    log->save_requests.clear();
    app->on_save_prices_csv();
    EXPECT_EQ(log->save_requests.at(0).suggested_name, QStringLiteral("AAPL_1y_5d.csv"));
}

TEST_F(SaveCsv, SuggestedFinancialsNameAfterClearTakesTickerField) {
    give_financials();
    give_prices(3);
    // The state Clear on the Prices tab leaves: no prices, no fetched ticker.
    app->df_price = {};
    app->ticker_info = {};
    app->ticker_var.set("nvda");
    app->on_save_financials_csv();
    EXPECT_EQ(log->save_requests.at(0).suggested_name,
              QStringLiteral("NVDA_IncomeStatement_annual_all_na.csv"));

    // With an empty field too, the name falls back to DATA.
    app->ticker_var.set("");
    log->save_requests.clear();
    app->on_save_financials_csv();
    EXPECT_EQ(log->save_requests.at(0).suggested_name,
              QStringLiteral("DATA_IncomeStatement_annual_all_na.csv"));
}

TEST_F(SaveCsv, PricesWrittenWholeWithStatus) {
    give_prices(250);
    (*app->df_price.close)[200] = market::kMissing;
    const QString path = dir.filePath("AAPL_6mo_1d.csv");
    log->save_answer = path;
    app->on_save_prices_csv();

    EXPECT_TRUE(log->boxes.empty());
    EXPECT_EQ(app->status_var.get(), "Saved CSV to " + path);
    const CsvRows rows = read_csv_file(path.toStdString());
    ASSERT_EQ(rows.size(), 251u);  // header and every bar, not only the 100 on screen
    // The expected closes follow 100 plus the bar index: 100 for bar 0 and 349 for bar 249.
    EXPECT_EQ(rows[1][4], "100");
    EXPECT_EQ(rows[201][4], "");  // a missing close stays missing
    EXPECT_EQ(rows[250][4], "349");
}

TEST_F(SaveCsv, FinancialsWrittenInRecordOrderUnformatted) {
    give_financials();
    const QString path = dir.filePath("fin.csv");
    log->save_answer = path;
    app->on_save_financials_csv();

    EXPECT_EQ(app->status_var.get(), "Saved financials CSV to " + path);
    // CRLF line ends, the comma field quoted with its quotes doubled, 383285000000.0 written as a
    // whole number and 93736000000.5 kept as it is.
    EXPECT_EQ(read_file(path.toStdString()),
              "metric,value,as_of\r\n"
              "Total Revenue,383285000000,2024-09-30\r\n"
              "\"EPS, \"\"basic\"\"\",6.165,2024-09-30\r\n"
              "Net Income,93736000000.5,2023-09-30\r\n");
}

TEST_F(SaveCsv, FailedWriteShowsSaveFailedAndChangesNothing) {
    for (const Op& op : ops()) {
        SCOPED_TRACE(op.name);
        op.give_data(*this);
        const auto prices_before = app->df_price.close;
        const auto records_before = app->financials_df.size();
        app->status_var.set("before");

        // A folder that does not exist.
        log->boxes.clear();
        // A path inside folders that do not exist, so the write fails and the box must name the
        // path.
        log->save_answer = dir.filePath("missing/folder/out.csv");
        op.press(*app);
        ASSERT_EQ(log->boxes.size(), 1u);
        EXPECT_EQ(log->boxes[0].kind, QStringLiteral("error"));
        EXPECT_EQ(log->boxes[0].title, QStringLiteral("Save failed"));
        EXPECT_TRUE(log->boxes[0].text.contains(log->save_answer))
            << log->boxes[0].text.toStdString();

        // A full disk while replacing an existing file: the old file stays whole.
        const QString existing = dir.filePath(QStringLiteral("%1.csv").arg(op.name));
        {
            QFile f(existing);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("keep me\r\n");
        }
        log->boxes.clear();
        log->save_answer = existing;
        {
            // Caps file size only inside this block, so the write runs out of room part-way
            // through.
            FileSizeLimit disk_full(4);
            op.press(*app);
        }
        ASSERT_EQ(log->boxes.size(), 1u);
        EXPECT_EQ(log->boxes[0].title, QStringLiteral("Save failed"));
        // The old file is still whole afterwards, so a failed save leaves an existing file
        // untouched.
        EXPECT_EQ(read_file(existing.toStdString()), "keep me\r\n");

        // A failed save changes neither the status line nor the data held in memory.
        EXPECT_EQ(app->status_var.get(), QStringLiteral("before"));
        EXPECT_EQ(app->df_price.close, prices_before);
        EXPECT_EQ(app->financials_df.size(), records_before);
    }
}

}  // namespace
