// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window fixture of the chart's tests: the chart's axes, keys, pointer, menu and
// what it says, and comparisons of a main series with other symbols.

#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <algorithm>
#include <stdexcept>

#include "prices/qcustomplot_include.h"
#include "tests/prices/price_window.h"

namespace prices_test {

class ChartChoicesTest : public PriceWindowTest {
protected:
    QCPAxis* y_axis() const { return app->ax->axis(QCPAxis::atLeft); }
    QString status() const { return app->status_var.get(); }
    QString said() const { return app->canvas->accessibleDescription(); }
    bool volume_pane_laid_out() const {
        QCPLayoutGrid* layout = app->canvas->plotLayout();
        return layout->hasElement(2, 0) && layout->element(2, 0) == app->vol_ax &&
               app->vol_ax->visible();
    }
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(app->canvas, k, mods);
    }
    QPointF over_bar(std::size_t i) const {
        return {app->ax->axis(QCPAxis::atBottom)->coordToPixel(app->chart.series.x[i]),
                double(app->ax->rect().center().y())};
    }
    void mouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent ev(type, at, app->canvas->mapToGlobal(at), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(app->canvas, &ev);
    }
    // The last history the market was asked for.
    std::string last_history() const {
        const auto calls = market->calls();
        const auto it = std::find_if(calls.rbegin(), calls.rend(), [](const std::string& c) {
            return c.rfind("history ", 0) == 0;
        });
        return it == calls.rend() ? std::string() : *it;
    }
    // The menu's entries as it would open now: their texts, keys included.
    QStringList menu_entries() {
        app->_fill_chart_menu();
        QStringList out;
        for (QAction* a : app->chart_menu->actions())
            if (!a->isSeparator()) out << a->text();
        return out;
    }
    QAction* menu_entry(const QString& name) {
        app->_fill_chart_menu();
        for (QAction* a : app->chart_menu->actions())
            if (a->objectName() == name) return a;
        return nullptr;
    }
};

class ChartCompareTest : public ChartChoicesTest {
protected:
    void SetUp() override {
        ChartChoicesTest::SetUp();
        // The main series and every other symbol: the same dates, others at twice the price.
        market->on_history = [](const std::string& symbol, const market::Period&,
                                const market::Interval&) {
            market::PriceTable t = daily_prices(30);
            if (symbol == "OLD") {
                for (auto& d : t.date) d -= 400 * 86400;
            } else if (symbol != "XYZ") {
                for (double& c : *t.close) c *= 2;
            }
            if (symbol == "BAD") throw std::runtime_error("Not Found");
            return t;
        };
    }
    void compare(const QString& typed) {
        app->canvas->setFocus();
        key(Qt::Key_P);
        ASSERT_TRUE(app->compare_entry->isVisible());
        ASSERT_TRUE(app->compare_entry->hasFocus());
        QTest::keyClicks(app->compare_entry, typed);
        const QString before = status();
        QTest::keyClick(app->compare_entry, Qt::Key_Return);
        ASSERT_EVENTUALLY(status() != before && !status().startsWith(QStringLiteral("Fetching")));
    }
};

}  // namespace prices_test
