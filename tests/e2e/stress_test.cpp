// SPDX-License-Identifier: GPL-3.0-or-later
// Opening and closing the window many times while its requests are still running:
// no crash, every late result dropped, and (under LeakSanitizer) nothing leaked.
#include <gtest/gtest.h>

#include <future>

#include "app/background.h"
#include "app/finance_app.h"
#include "support/fake_market.h"
#include "support/recording_dialogs.h"
#include "support/wait.h"

// Each window leaves a price fetch and a company search blocked on one shared future, then closes
// while both are still in flight.
TEST(Stress, TwoHundredWindowsClosedWithRequestsInFlight) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    auto market = std::make_shared<FakeMarket>();
    market->on_history = [released](const std::string&, const market::Period&,
                                    const market::Interval&) {
        // Holds the worker until the test releases all of them at once.
        released.wait();
        return make_daily_prices(500);
    };
    market->on_info = [](const std::string&) {
        return std::map<std::string, std::string>{{"longName", "Example Corp"},
                                                  {"currency", "USD"}};
    };
    market->on_search = [released](const std::string&) {
        released.wait();
        return market::Value(market::Mapping{});
    };
    auto log = std::make_shared<DialogLog>();

    constexpr int kWindows = 200;
    for (int i = 0; i < kWindows; ++i) {
        auto app = std::make_unique<FinanceApp>(market, std::make_unique<RecordingDialogs>(log));
        app->show();
        app->ticker_var.set(QStringLiteral("T%1").arg(i));
        app->on_fetch_prices();
        app->_do_company_search(QStringLiteral("example %1").arg(i));
        app->close();
    }
    // Two per window, a fetch and a search, and none can have finished yet because all of them are
    // blocked.
    EXPECT_EQ(background::in_flight().load(), 2 * kWindows);

    release.set_value();
    // After release every request finishes; the late results must be dropped without a message
    // box, while each window's history call is still counted once.
    ASSERT_TRUE(settle(60000));
    EXPECT_EQ(market->count("history"), kWindows);
    EXPECT_TRUE(log->boxes.empty());
}
