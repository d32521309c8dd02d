// SPDX-License-Identifier: GPL-3.0-or-later
// One fetch through the real client, against the loopback fake of the service with
// its recorded AAPL answers: the window's view of what the client delivers.

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include "app/finance_app.h"
#include "market/yahoo_client.h"
#include "support/fake_yahoo.h"
#include "support/window.h"

namespace prices_test {
namespace {

class PriceFetchThroughClient : public WindowTest {
protected:
    FakeYahoo fake;
    // The quote line as read, an hour after the close of the answers' Monday 2024-10-14.
    QString quote_line_after_the_close() {
        app->quote_now = [] { return std::int64_t{1728936000 + 3600}; };
        app->_show_quote();
        return QAccessible::queryAccessibleInterface(app->quote_lbl)->text(QAccessible::Name);
    }
};

// While the client waits for a busy service the status line says so, the window
// answers the user, and closing it ends the wait at once instead of ten seconds on.
TEST_F(PriceFetchThroughClient, ABusyServiceIsWaitedForWithTheWindowResponsiveAndClosable) {
    install_aapl_scenario(fake);
    fake.serve("/v8/finance/chart/AAPL",
               FakeResponse::text("Edge: Too Many Requests", 429).with_header("Retry-After", "10"));
    open(market::make_yahoo_client(fake.settings()));
    show_active();
    app->ticker_var.set(QStringLiteral("AAPL"));
    app->fetch_btn->click();
    ASSERT_EVENTUALLY(app->status_var.get() ==
                      QStringLiteral("The service is busy; trying again in 10 s…"));
    EXPECT_FALSE(app->fetch_btn->isEnabled());
    // The user works on meanwhile: typing lands, the other tab opens.
    app->company_entry->setFocus();
    QTest::keyClicks(app->company_entry, QStringLiteral("Mic"));
    EXPECT_EQ(app->company_var.get(), QStringLiteral("Mic"));
    app->notebook->setCurrentWidget(app->fin_tab);
    EXPECT_TRUE(app->fin_tab->isVisible());

    app.reset();
    EXPECT_TRUE(settle(5000)) << "the fetch still waited after the window closed";
    EXPECT_EQ(fake.count("/v8/finance/chart/AAPL"), 1);
    EXPECT_TRUE(boxes->empty());
}

// A busy service that answers the second time: the fetch ends as any other.
TEST_F(PriceFetchThroughClient, ABusyServiceThatAnswersAfterItsWaitFillsTheTab) {
    install_aapl_scenario(fake);
    fake.serve_sequence(
        "/v8/finance/chart/AAPL",
        {FakeResponse::text("Edge: Too Many Requests", 429).with_header("Retry-After", "0"),
         FakeResponse::json(FakeYahoo::fixture("market/chart_aapl_daily.json"))});
    open(market::make_yahoo_client(fake.settings()));
    show();
    fetch(QStringLiteral("AAPL"));
    ASSERT_TRUE(boxes->empty()) << boxes->front().text.toStdString();
    EXPECT_EQ(app->status_var.get(), QStringLiteral("Fetched 10 price rows."));
    EXPECT_EQ(fake.count("/v8/finance/chart/AAPL"), 2);
}

// A service still busy after the one wait: the error says the program waited and
// asked again, so the user does not think nothing was tried.
TEST_F(PriceFetchThroughClient, AServiceStillBusyAfterTheWaitIsToldSo) {
    install_aapl_scenario(fake);
    fake.serve("/v8/finance/chart/AAPL",
               FakeResponse::text("Edge: Too Many Requests", 429).with_header("Retry-After", "0"));
    open(market::make_yahoo_client(fake.settings()));
    show();
    fetch(QStringLiteral("AAPL"));
    ASSERT_EQ(boxes->size(), 1u);
    EXPECT_EQ(last_box(), QStringLiteral("Yahoo Finance answered 429 Too Many Requests, and again "
                                         "when asked once more after a wait; try again in a "
                                         "minute."));
    EXPECT_EQ(fake.count("/v8/finance/chart/AAPL"), 2);
}

// The Year list's quiet refresh after a fetch may meet a busy service too; it waits
// without a word, so the fetch's outcome stays in the status line.
TEST_F(PriceFetchThroughClient, TheYearListsRefreshWaitsForABusyServiceQuietly) {
    install_aapl_scenario(fake);
    const std::string statements = "/ws/fundamentals-timeseries/v1/finance/timeseries/AAPL";
    fake.serve_sequence(
        statements,
        {FakeResponse::text("Edge: Too Many Requests", 429).with_header("Retry-After", "0"),
         FakeResponse::json(FakeYahoo::fixture("market/timeseries_aapl_annual.json"))});
    open(market::make_yahoo_client(fake.settings()));
    show();
    fetch(QStringLiteral("AAPL"));
    ASSERT_EVENTUALLY(app->year_cb->count() > 0);
    EXPECT_EQ(fake.count(statements), 2);
    EXPECT_EQ(app->status_var.get(), QStringLiteral("Fetched 10 price rows."));
}

TEST_F(PriceFetchThroughClient, AaplDailyHistoryFillsTheTab) {
    install_aapl_scenario(fake);
    open(market::make_yahoo_client(fake.settings()));
    show();
    fetch(QStringLiteral(" aapl"));

    ASSERT_TRUE(boxes->empty()) << boxes->front().text.toStdString();
    EXPECT_EQ(app->status_var.get(), QStringLiteral("Fetched 10 price rows."));
    EXPECT_EQ(app->name_lbl->text(), QStringLiteral("Apple Inc. (AAPL)"));
    EXPECT_EQ(app->price_lbl->text(), QStringLiteral("Last Close: 231.30 USD"));
    EXPECT_EQ(app->ticker_info.currency, QStringLiteral("USD"));
    // The details' change, delay and market value; the history's trading day and 52 weeks.
    EXPECT_EQ(
        quote_line_after_the_close(),
        QStringLiteral("▲ +3.75 (+1.65 %) today as of 16:00 EDT · After hours · Real time · "
                       "Day 228.60 – 231.73 · 52 wk 164.08 – 237.23 · Vol 39.9M · Cap 3.52T"));
    EXPECT_GE(fake.count("/v8/finance/chart/AAPL"), 1);

    // Daily bars read as dates in New York, oldest at the top.
    ASSERT_EQ(app->price_tree->topLevelItemCount(), 10);
    EXPECT_EQ(app->price_tree->topLevelItem(0)->text(0), QStringLiteral("2024-10-01"));
    EXPECT_EQ(app->price_tree->topLevelItem(9)->text(0), QStringLiteral("2024-10-14"));
    EXPECT_EQ(app->price_tree->topLevelItem(9)->text(4), QStringLiteral("231.30"));
    for (int c = 1; c < 6; ++c)
        EXPECT_FALSE(app->price_tree->topLevelItem(9)->text(c).isEmpty()) << c;
    EXPECT_FALSE(app->chart.series.has_time);
    EXPECT_EQ(app->chart.series.x.size(), 10u);

    // The answer's dividend of 2024-10-07 reaches the chart beside the table.
    ASSERT_EQ(app->price_events.size(), 1u);
    EXPECT_EQ(app->price_events[0].kind, market::PriceEvent::Kind::Dividend);
    EXPECT_EQ(prices::events_of_bar(app->chart.series.events, 4), QStringLiteral("dividend 0.25"));
    // Bars of 2024 are long past: the notes say so, with the newest bar's date.
    EXPECT_TRUE(app->health_lbl->isVisible());
    EXPECT_TRUE(
        app->health_lbl->toolTip().startsWith(QStringLiteral("The newest bar, 2024-10-14, is ")))
        << app->health_lbl->toolTip().toStdString();
}

}  // namespace
}  // namespace prices_test

namespace prices_test {
namespace {

// The details fail but the history has come: the fetch shows the history, named by
// what the history itself says, else by the ticker.
TEST_F(PriceFetchThroughClient, FailedDetailsStillShowTheHistory) {
    install_aapl_scenario(fake);
    fake.serve("/v10/finance/quoteSummary/AAPL", FakeResponse::text("down", 503));
    std::string chart = FakeYahoo::fixture("market/chart_aapl_daily.json");
    for (const std::string field :
         {"\"longName\":\"Apple Inc.\",", "\"shortName\":\"Apple Inc.\","})
        chart.erase(chart.find(field), field.size());
    fake.serve("/v8/finance/chart/AAPL", FakeResponse::json(chart));
    open(market::make_yahoo_client(fake.settings()));
    show();
    fetch(QStringLiteral("AAPL"));

    ASSERT_TRUE(boxes->empty()) << last_box().toStdString();
    EXPECT_EQ(app->name_lbl->text(), QStringLiteral("AAPL (AAPL)"));
    EXPECT_EQ(app->price_lbl->text(), QStringLiteral("Last Close: 231.30 USD"));
    EXPECT_EQ(app->price_tree->topLevelItemCount(), 10);
    EXPECT_EQ(fake.count("/v8/finance/chart/AAPL"), 1);
    // What the history gives: the change from the bar of the session before (the
    // close before six months of bars is another day's), then its meta data.
    EXPECT_EQ(quote_line_after_the_close(),
              QStringLiteral("▲ +3.75 (+1.65 %) today as of 16:00 EDT · After hours · "
                             "Day 228.60 – 231.73 · 52 wk 164.08 – 237.23 · Vol 39.9M"));
}

// The window's first frame starts the client's warm-up; closing the window then waits
// for none of it (a session that never answers would otherwise hold the test until
// the fake service is torn down after it).
TEST_F(PriceFetchThroughClient, ClosingTheWindowDuringTheWarmUp) {
    install_aapl_scenario(fake);
    fake.serve("/", FakeResponse::stall(std::chrono::minutes(10)));
    open(market::make_yahoo_client(fake.settings()));
    show();
    ASSERT_EVENTUALLY(fake.count("/") >= 1) << "no warm-up after the first frame";
    app->close();
    app.reset();
    EXPECT_TRUE(boxes->empty()) << "the warm-up is silent";
}

}  // namespace
}  // namespace prices_test
