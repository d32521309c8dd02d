// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window fixture shown, with a company behind every fetch, and the helpers the
// Prices tab tests share.

#include <QDate>
#include <QDateTime>
#include <QTimeZone>
#include <QTreeWidget>

#include "app/constants.h"
#include "support/window.h"

namespace prices_test {

// `n` daily bars from 2024-01-02 with closes 100, 101, ..., each stamped at midnight
// in New York as the service stamps daily bars, on both sides of the switch to
// summer time (a fixed 24 h step would drift to 01:00 from March on).
inline market::PriceTable daily_prices(int n) {
    market::PriceTable t = make_daily_prices(n, "America/New_York");
    const QTimeZone new_york("America/New_York");
    for (int i = 0; i < n; ++i)
        t.date[i] =
            QDateTime(QDate(2024, 1, 2).addDays(i), QTime(0, 0), new_york).toSecsSinceEpoch();
    return t;
}

class PriceWindowTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        market->on_info = [](const std::string&) {
            return std::map<std::string, std::string>{{"longName", "Example Corp"},
                                                      {"currency", "USD"}};
        };
        show();
    }

    QString cell(int row, int column) const {
        return app->price_tree->topLevelItem(row)->text(column);
    }
    int rows() const { return app->price_tree->topLevelItemCount(); }
};

}  // namespace prices_test
