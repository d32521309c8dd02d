// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window tests' one fixture: a FinanceApp on a scripted FakeMarket (or any
// client a test opens it on) with recorded dialogs, and the helpers the tests of
// every tab share.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <future>
#include <memory>

#include "app/finance_app.h"
#include "support/fake_market.h"
#include "support/recording_dialogs.h"
#include "support/wait.h"

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override { open(market); }
    void TearDown() override {
        settle();
        app.reset();
        settle();
    }

    // (Re)opens the window on `client`; dialogs keep recording into the same log.
    void open(std::shared_ptr<market::MarketData> client) {
        app = std::make_unique<FinanceApp>(std::move(client),
                                           std::make_unique<RecordingDialogs>(log));
    }
    // Shown and laid out.
    void show() {
        app->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(app.get()));
    }
    // Shown and active: keys typed go to its focus widget.
    void show_active() {
        app->show();
        app->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(app.get()));
    }

    // Presses Fetch with `ticker` in the Ticker field and waits until the fetch has
    // ended (the busy state gives the button back).
    void fetch(const QString& ticker) {
        app->ticker_var.set(ticker);
        app->fetch_btn->click();
        ASSERT_EVENTUALLY(app->fetch_btn->isEnabled());
    }
    // Every history the market is asked for is `table`.
    void serve(market::PriceTable table) {
        market->on_history = [table = std::move(table)](const std::string&, const market::Period&,
                                                        const market::Interval&) { return table; };
    }

    // A choice made by the user: the list's value changes and `activated` fires.
    static void choose(QComboBox* cb, const QString& text) {
        const int i = cb->findText(text, Qt::MatchExactly);
        ASSERT_GE(i, 0) << "no value " << text.toStdString() << " in "
                        << cb->objectName().toStdString();
        cb->setCurrentIndex(i);
        Q_EMIT cb->activated(i);
    }
    static QStringList values(const QComboBox* cb) {
        QStringList out;
        for (int i = 0; i < cb->count(); ++i) out << cb->itemText(i);
        return out;
    }
    QString last_box() const { return log->boxes.empty() ? QString() : log->boxes.back().text; }

    std::shared_ptr<FakeMarket> market = std::make_shared<FakeMarket>();
    std::shared_ptr<DialogLog> log = std::make_shared<DialogLog>();
    std::vector<DialogLog::Box>* boxes = &log->boxes;
    std::unique_ptr<FinanceApp> app;
};

// Holds a fake call until the test opens it; opens itself when the test ends so no
// worker stays blocked behind a failed assertion.
class Latch {
public:
    Latch() : future_(promise_.get_future().share()) {}
    ~Latch() { open(); }
    void open() {
        if (!opened_) {
            opened_ = true;
            promise_.set_value();
        }
    }
    // What a fake call waits on; a copy, so the call never touches the Latch itself.
    std::shared_future<void> gate() const { return future_; }

private:
    std::promise<void> promise_;
    std::shared_future<void> future_;
    bool opened_ = false;
};
