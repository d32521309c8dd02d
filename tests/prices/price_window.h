#pragma once
// A FinanceApp on a scripted FakeMarket, shown on the offscreen platform, with the
// helpers the Prices tab tests share.

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QPushButton>
#include <QTest>
#include <QTimeZone>
#include <QTreeWidget>
#include <memory>
#include <vector>

#include "app/constants.h"
#include "app/finance_app.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/fake_market.h"

namespace prices_test {

// `n` daily bars from 2024-01-02 with closes 100, 101, ..., each stamped at midnight
// in New York as the service stamps daily bars, on both sides of the switch to
// summer time (a fixed 24 h step would drift to 01:00 from March on).
inline market::PriceTable daily_prices(int n) {
    market::PriceTable t = make_daily_prices(n, "America/New_York");
    const QTimeZone new_york("America/New_York");
    for (int i = 0; i < n; ++i)
        t.date[i] = QDateTime(QDate(2024, 1, 2).addDays(i), QTime(0, 0), new_york).toSecsSinceEpoch();
    return t;
}

class PriceWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        market = std::make_shared<FakeMarket>();
        market->on_info = [](const std::string&) {
            return std::map<std::string, std::string>{{"longName", "Example Corp"},
                                                      {"currency", "USD"}};
        };
        app = std::make_unique<FinanceApp>(market, std::make_unique<RecordingDialogs>(log));
        app->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(app.get()));
    }

    // Presses Fetch with `ticker` in the Ticker field and waits until the fetch has
    // ended (the busy state gives the button back).
    void fetch(const QString& ticker) {
        app->ticker_var.set(ticker);
        app->fetch_btn->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return app->fetch_btn->isEnabled(); }, 5000))
            << "the fetch never ended";
    }

    void serve(market::PriceTable table) {
        market->on_history = [table = std::move(table)](const std::string&, const std::string&,
                                                        const std::string&) { return table; };
    }

    QString cell(int row, int column) const {
        return app->price_tree->topLevelItem(row)->text(column);
    }
    int rows() const { return app->price_tree->topLevelItemCount(); }

    std::shared_ptr<FakeMarket> market;
    std::shared_ptr<DialogLog> log = std::make_shared<DialogLog>();
    std::vector<DialogLog::Box>* boxes = &log->boxes;
    std::unique_ptr<FinanceApp> app;
};

}  // namespace prices_test
