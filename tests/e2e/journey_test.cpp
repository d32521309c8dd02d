// SPDX-License-Identifier: GPL-3.0-or-later
// End-to-end journeys: the real window, driven by key and mouse events, through the
// real client against the loopback fake service.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <atomic>

#include "app/background.h"
#include "app/finance_app.h"
#include "prices/qcustomplot_include.h"
#include "support/csv_reader.h"
#include "support/fake_yahoo.h"
#include "support/window.h"

namespace {

class Journey : public WindowTest {
protected:
    void SetUp() override {
        install_aapl_scenario(fake);
        start();
    }
    // The window on the real client; shown, so its warm-up runs against the fake as
    // it stands now.
    void start() {
        market::YahooSettings s = fake.settings();
        // The two-second total timeout is shorter than the four-second stall in the fault table,
        // so the client gives up first and the error box is expected to contain "time".
        s.total_timeout = std::chrono::seconds(2);  // keeps the stalled-answer case short
        // The client is built from the fake's settings at this moment, so anything a SetUp
        // installs must come before start() for the warm-up to see it.
        open(market::make_yahoo_client(s));
        show();
    }

    void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }
    // Returns once the Fetch button is enabled again, which is what marks the end of the fetch for
    // these tests.
    void fetch_and_wait() {
        click(app->fetch_btn);
        ASSERT_EVENTUALLY(app->fetch_btn->isEnabled());
    }

    FakeYahoo fake;
    QTemporaryDir dir;
};

TEST_F(Journey, SearchPickFetchHoverSaveThenLoadAndSaveFinancials) {
    // Type a company name; the pop-up appears under the field while typing goes on.
    app->company_entry->setFocus();
    QTest::keyClicks(app->company_entry, "apple");
    // The suggestion pop-up shows only after the search answer arrives, so this waits rather than
    // checks at once.
    ASSERT_EVENTUALLY(app->_suggest_visible());
    // Focus must stay in the field while the pop-up is open, so that typing can go on.
    EXPECT_EQ(QApplication::focusWidget(), app->company_entry);
    ASSERT_GT(app->suggest_list->count(), 0);

    // Down moves into the list, Return picks the selected hit.
    QTest::keyClick(app->company_entry, Qt::Key_Down);
    // Down hands focus from the field to the list, and that may happen later, so it is awaited.
    ASSERT_EVENTUALLY(QApplication::focusWidget() == app->suggest_list);
    QTest::keyClick(app->suggest_list, Qt::Key_Return);
    EXPECT_FALSE(app->_suggest_visible());
    // Picking a hit fills the Ticker field with the symbol and the company field with its name.
    EXPECT_EQ(app->ticker_var.get(), "AAPL");
    const QString picked_name = app->company_var.get();
    EXPECT_FALSE(picked_name.isEmpty());

    // Fetch through the real client.
    fetch_and_wait();
    // On failure, the text of the last message box is streamed, so the test log shows why the
    // fetch failed.
    ASSERT_TRUE(log->boxes.empty()) << last_box().toStdString();
    const std::size_t bars = app->df_price.size();
    ASSERT_GT(bars, 0u);
    EXPECT_EQ(app->status_var.get(), QStringLiteral("Fetched %1 price rows.").arg(bars));
    EXPECT_TRUE(app->name_lbl->text().endsWith("(AAPL)"));
    EXPECT_TRUE(app->price_lbl->text().startsWith("Last Close: "));
    // The price table shows at most 100 rows; 250 bars would give 100 rows and 40 bars 40 rows.
    EXPECT_EQ(app->price_tree->topLevelItemCount(), int(std::min<std::size_t>(bars, 100)));

    // Hover the middle of the plot: crosshair and read-out follow.
    const QPoint mid = app->ax->rect().center();
    // A synthetic move to the centre of the axis rectangle, sent straight to the canvas, so no
    // real pointer is needed under Xvfb.
    QMouseEvent move(QEvent::MouseMove, QPointF(mid), QPointF(app->canvas->mapToGlobal(mid)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(app->canvas, &move);
    EXPECT_TRUE(app->hover_float->isVisible());
    // The read-out joins its parts with "  |  ", so finding that separator shows that a full
    // read-out was built.
    EXPECT_TRUE(app->hover_float->text().contains("  |  "));
    EXPECT_TRUE(app->cross_vline->visible());

    // Save the whole history.
    const QString prices_csv = dir.filePath("prices.csv");
    log->save_answers << prices_csv;
    click(app->save_btn);
    ASSERT_EQ(log->save_requests.size(), 1u);
    // The suggested name is ticker_period_interval, here the scenario's 6mo of 1d bars.
    EXPECT_EQ(log->save_requests[0].suggested_name, "AAPL_6mo_1d.csv");
    EXPECT_EQ(app->status_var.get(), "Saved CSV to " + prices_csv);
    const CsvRows price_rows = read_csv_file(prices_csv.toStdString());
    // One header row plus every bar, not only the rows shown on screen.
    ASSERT_EQ(price_rows.size(), bars + 1);
    EXPECT_EQ(price_rows[0],
              (std::vector<std::string>{"date", "open", "high", "low", "close", "volume"}));
    // Column 4 is close, so the last row must equal the last close held in memory.
    EXPECT_EQ(std::stod(price_rows.back()[4]), (*app->df_price.close)[bars - 1]);

    // Financials: the Year list has filled from the income statement.
    QTabBar* tabs = app->notebook->tabBar();
    // Clicks the centre of the second tab's rectangle, so the tab bar is used the way a user would
    // use it.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    ASSERT_EQ(app->notebook->currentIndex(), 1);
    // The Year list fills from the income statement after the tab opens, so it is awaited.
    ASSERT_EVENTUALLY(app->year_cb->count() > 0);
    EXPECT_EQ(app->sel_company_lbl->text(), app->name_lbl->text());

    click(app->load_fin_btn);
    ASSERT_EVENTUALLY(app->load_fin_btn->isEnabled());
    ASSERT_TRUE(log->boxes.empty()) << last_box().toStdString();
    const std::size_t annual = app->financials_df.size();
    ASSERT_GT(annual, 0u);
    EXPECT_EQ(app->status_var.get(), QStringLiteral("Loaded %1 financial rows.").arg(annual));
    const QString year = app->year_var.get();
    // Every loaded record must belong to the chosen year; for example, year 2024 accepts as_of
    // 2024-09-30.
    for (const FinancialRecord& r : app->financials_df)
        EXPECT_TRUE(QString::fromStdString(r.as_of).startsWith(year));

    // Quarterly, chosen with the keyboard: the year list refreshes, the quarter list opens.
    app->freq_cb->setFocus();
    // One Down on the focused list moves from Annual to the next entry, which the next check
    // expects to be Quarterly.
    QTest::keyClick(app->freq_cb, Qt::Key_Down);
    EXPECT_EQ(app->freq_var.get(), "Quarterly");
    // Switching to Quarterly reloads the years and enables the quarter list, both asynchronously.
    ASSERT_EVENTUALLY(app->quarter_cb->isEnabled() && app->year_cb->count() > 0);
    click(app->load_fin_btn);
    ASSERT_EVENTUALLY(app->load_fin_btn->isEnabled());
    ASSERT_TRUE(log->boxes.empty()) << last_box().toStdString();
    EXPECT_GT(app->fin_tree->topLevelItemCount(), 0);

    const QString fin_csv = dir.filePath("fin.csv");
    log->save_answers << fin_csv;
    click(app->save_fin_btn);
    EXPECT_EQ(app->status_var.get(), "Saved financials CSV to " + fin_csv);
    const CsvRows fin_rows = read_csv_file(fin_csv.toStdString());
    // A header plus one line per record, in record order.
    ASSERT_EQ(fin_rows.size(), app->financials_df.size() + 1);
    EXPECT_EQ(fin_rows[0], (std::vector<std::string>{"metric", "value", "as_of"}));
    for (std::size_t i = 0; i < app->financials_df.size(); ++i) {
        const FinancialRecord& r = app->financials_df[i];
        EXPECT_EQ(fin_rows[i + 1][0], r.metric);
        EXPECT_EQ(fin_rows[i + 1][2], r.as_of);
        // Only numeric values are compared; values held as other variant types are not checked.
        if (const double* v = std::get_if<double>(&r.value)) {
            EXPECT_EQ(std::stod(fin_rows[i + 1][1]), *v);
        }
    }
}

TEST_F(Journey, FaultsMidwayShowAMessageAndKeepTheEarlierData) {
    // A lower-case entry; the fault messages below still name AAPL, so the symbol is expected in
    // upper case.
    app->ticker_var.set("aapl");
    fetch_and_wait();
    ASSERT_TRUE(log->boxes.empty()) << last_box().toStdString();
    const std::size_t bars = app->df_price.size();
    const int rows = app->price_tree->topLevelItemCount();
    const QString name = app->name_lbl->text();

    // One injected answer for the chart route, with the parts its error box must show.
    struct Fault {
        const char* name;
        FakeResponse answer;
        const char* message_part;  // what the user must read in the error box
        const char* details_part;  // what its details hold
    };
    // A whole, valid chart body whose transfer is broken off part-way, so the failure comes from
    // the connection and not from the JSON.
    FakeResponse cut_short = FakeResponse::json(FakeYahoo::fixture("market/chart_aapl_daily.json"));
    cut_short.fault = FakeResponse::Fault::CutShort;
    const Fault faults[] = {
        {"rate limited", FakeResponse::text("Edge: Too Many Requests", 429), "429", ""},
        {"stalled answer", FakeResponse::stall(std::chrono::seconds(4)), "time", ""},
        {"web page",
         FakeResponse::text("<!DOCTYPE html>\n<html lang=\"en\">Will be right back</html>"),
         "Yahoo Finance sent a web page instead of data for the price history of AAPL; it may be "
         "busy "
         "or blocking requests. Try again later.",
         "<!DOCTYPE html> <html lang=\"en\">"},
        {"cut-off JSON", FakeResponse::json(R"({"chart":{"result":[{"meta":{"currency":"USD")"),
         "Yahoo Finance sent an incomplete answer for the price history of AAPL; try again.",
         R"({"chart":{"result":[{"meta")"},
        {"connection broke off", cut_short,
         "The connection to Yahoo Finance broke off while the price history of AAPL was arriving; "
         "try again.",
         "remaining to read"},
    };
    // Each fault replaces the chart route in turn; after each one, the data from the first good
    // fetch must still be on screen.
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.name);
        fake.serve("/v8/finance/chart/AAPL", f.answer);
        log->boxes.clear();
        fetch_and_wait();
        ASSERT_EQ(log->boxes.size(), 1u);
        EXPECT_EQ(log->boxes[0].title, "Error");
        EXPECT_TRUE(log->boxes[0].text.contains(f.message_part, Qt::CaseInsensitive))
            << log->boxes[0].text.toStdString();
        EXPECT_TRUE(log->boxes[0].details.contains(f.details_part))
            << log->boxes[0].details.toStdString();
        // Raw answer bytes such as HTML belong only in the details, never in the message itself.
        EXPECT_FALSE(log->boxes[0].text.contains('<')) << "raw bytes of the answer in the message";
        EXPECT_EQ(app->status_var.get(), "Error");
        EXPECT_EQ(app->df_price.size(), bars);
        EXPECT_EQ(app->price_tree->topLevelItemCount(), rows);
        EXPECT_EQ(app->name_lbl->text(), name);
    }

    // An expired crumb: the client renews cookie and crumb once and the fetch succeeds.
    install_aapl_scenario(fake);
    // Atomic because the handler runs on the fake's threads while the test thread reads the count.
    std::atomic<int> summary_calls{0};  // counted on the fake's own threads
    fake.get("/v10/finance/quoteSummary/AAPL", [&summary_calls](const FakeRequest& r) {
        // The first call is always refused as an invalid crumb, and so is any later call without
        // the crumb fakeCrumb01, so success needs a renewal and a retry.
        if (++summary_calls == 1 || r.param("crumb") != "fakeCrumb01")
            return FakeResponse::json(
                R"({"finance":{"result":null,"error":{"code":"Unauthorized","description":"Invalid Crumb"}}})",
                401);
        return FakeResponse::json(FakeYahoo::fixture("market/quote_summary_aapl_price.json"));
    });
    log->boxes.clear();
    fetch_and_wait();
    EXPECT_TRUE(log->boxes.empty()) << last_box().toStdString();
    EXPECT_EQ(app->status_var.get(), QStringLiteral("Fetched %1 price rows.").arg(bars));
    // At least two calls: the refused one and the retry after renewal.
    EXPECT_GE(summary_calls.load(), 2);
}

// Load Financials names the statement and the symbol, as the fetch does.
TEST_F(Journey, AStatementThatCameAsAWebPageIsNamed) {
    FakeResponse page =
        FakeResponse::text("<!DOCTYPE html>\n<html><body>Will be right back</body></html>");
    // Served with an HTML content type, like a real error page.
    page.content_type = "text/html";
    fake.serve("/ws/fundamentals-timeseries/v1/finance/timeseries/AAPL", page);
    // The ticker is only typed, with no fetch, so Load Financials must take the symbol from the
    // field.
    app->ticker_var.set("AAPL");
    click(app->load_fin_btn);
    ASSERT_EVENTUALLY(app->load_fin_btn->isEnabled());
    ASSERT_EQ(log->boxes.size(), 1u);
    EXPECT_EQ(
        log->boxes[0].text,
        "Yahoo Finance sent a web page instead of data for the annual income statement of AAPL; "
        "it may be busy or blocking requests. Try again later.");
    // The details show the start of the page with its newline turned into a space: "<!DOCTYPE
    // html>\n<html>" becomes "<!DOCTYPE html> <html>".
    EXPECT_TRUE(log->boxes[0].details.startsWith("<!DOCTYPE html> <html>"))
        << log->boxes[0].details.toStdString();
}

// The wall stands from the start, before the warm-up that showing the window begins.
class JourneyBehindConsent : public Journey {
protected:
    void SetUp() override {
        install_aapl_scenario(fake);
        // The consent loop is installed before start(), so even the first requests of the warm-up
        // meet it.
        install_consent_loop(fake);
        start();
    }
};

TEST_F(JourneyBehindConsent, ConsentWallOnTheFirstFetchIsWalkedThrough) {
    app->ticker_var.set("AAPL");
    fetch_and_wait();
    ASSERT_TRUE(log->boxes.empty()) << last_box().toStdString();
    // Three visits to /consent are expected while the wall is walked through, and the company
    // details are asked for only once.
    EXPECT_EQ(fake.count("/consent"), 3);
    EXPECT_EQ(fake.count("/v10/finance/quoteSummary/AAPL"), 1);
    EXPECT_EQ(app->name_lbl->text(), "Apple Inc. (AAPL)");
    EXPECT_EQ(app->status_var.get(),
              QStringLiteral("Fetched %1 price rows.").arg(app->df_price.size()));
}

}  // namespace
