#pragma once
// A FinanceApp on a FakeMarket with recorded dialogs, and the small helpers the
// Financials and export window tests share: a user's choice in a list, waiting
// for background work to land, and a latch to control when a fake call returns.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QTest>
#include <future>
#include <memory>

#include "app/background.h"
#include "app/finance_app.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/fake_market.h"

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        market = std::make_shared<FakeMarket>();
        app = std::make_unique<FinanceApp>(market, std::make_unique<RecordingDialogs>(dialogs));
    }
    void TearDown() override {
        settle();
        app.reset();
    }

    // Waits until every background request has posted its result, then lets the
    // UI thread apply what was posted.
    static bool settle(int timeout_ms = 10000) {
        const bool done =
            QTest::qWaitFor([] { return background::in_flight().load() == 0; }, timeout_ms);
        QCoreApplication::processEvents();
        return done;
    }

    // A choice made by the user: the list's value changes and `activated` fires.
    static void choose(QComboBox* cb, const QString& text) {
        const int i = cb->findText(text, Qt::MatchExactly);
        ASSERT_GE(i, 0) << "no value " << text.toStdString() << " in " << cb->objectName().toStdString();
        cb->setCurrentIndex(i);
        Q_EMIT cb->activated(i);
    }

    static QStringList values(const QComboBox* cb) {
        QStringList out;
        for (int i = 0; i < cb->count(); ++i) out << cb->itemText(i);
        return out;
    }

    std::shared_ptr<FakeMarket> market;
    std::shared_ptr<DialogLog> dialogs = std::make_shared<DialogLog>();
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

// A statement of the given metrics and period labels; cells[row][column].
inline market::StatementTable make_statement(std::vector<std::string> rows,
                                             std::vector<std::string> columns,
                                             std::vector<std::vector<market::Cell>> cells) {
    return {std::move(rows), std::move(columns), std::move(cells)};
}

// A one-metric statement with a value in every period.
inline market::StatementTable make_statement(std::vector<std::string> columns) {
    std::vector<market::Cell> row;
    for (std::size_t i = 0; i < columns.size(); ++i) row.emplace_back(1000.0 * double(i + 1));
    return {{"Total Revenue"}, std::move(columns), {std::move(row)}};
}
