// SPDX-License-Identifier: GPL-3.0-or-later
// What the chart draws around its series, and how a screen reader finds it: the bands
// of pre- and post-market bars, the legend, the panes as the keyboard comes and goes,
// and the open chart menu in the accessible tree.

#include <QAccessible>
#include <QLabel>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>

#include "prices/chart_plots.h"
#include "tests/prices/chart_window.h"

namespace prices_test {
namespace {

// The first node under `from`, walked as a screen reader walks the window's tree, with
// `role` and `name`; none if the walk does not reach one.
QAccessibleInterface* reached(QAccessibleInterface* from, QAccessible::Role role,
                              const QString& name) {
    if (from->role() == role && from->text(QAccessible::Name) == name) return from;
    for (int i = 0; i < from->childCount(); ++i)
        if (QAccessibleInterface* child = from->child(i))
            if (QAccessibleInterface* found = reached(child, role, name)) return found;
    return nullptr;
}

// Hourly bars whose last is the post-market's first hour, after a half-hour bar at
// 15:30: its band is that bar's whole slot, a bar wide around it (from halfway after
// the 15:30 bar), on the calendar and in trading time, not a sliver the width of the
// closest two bars.
TEST_F(ChartChoicesTest, AnExtendedHoursBandCoversItsBarsWholeSlots) {
    const std::int64_t open = 1728999000;  // 2024-10-15 09:30 EDT
    market::PriceTable bars = daily_prices(8);
    for (int i = 0; i < 7; ++i) bars.date[i] = open + i * 3600;  // 09:30 to 15:30
    bars.date[7] = open + 23400;                                 // 16:00
    market->sessions = {{open, open + 23400}};
    serve(bars);
    choose(app->period_cb, QStringLiteral("1d"));
    choose(app->interval_cb, QStringLiteral("1h"));
    fetch(QStringLiteral("XYZ"));
    ASSERT_EQ(app->extended_bands.size(), 1u);
    const QCPItemRect* band = app->extended_bands[0];
    EXPECT_EQ(band->topLeft->coords().x(), double(open + 23400 - 900));
    EXPECT_EQ(band->bottomRight->coords().x(), double(open + 23400 + 1800));
    key(Qt::Key_T);
    ASSERT_EQ(app->extended_bands.size(), 1u);
    band = app->extended_bands[0];
    EXPECT_DOUBLE_EQ(band->topLeft->coords().x(), 6.5);
    EXPECT_DOUBLE_EQ(band->bottomRight->coords().x(), 7.5);
}

// Daily bars come stamped at their day's midnight, before the session the answer names
// for that day; they are of no session: nothing shaded, nothing said of it.
TEST_F(ChartChoicesTest, DailyBarsAreNeitherPreNorPostMarket) {
    const market::PriceTable days = daily_prices(30);
    const std::int64_t open = days.date.back() + 9 * 3600 + 1800;  // the newest day's 09:30
    market->sessions = {{open, open + 23400}};
    serve(days);
    fetch(QStringLiteral("XYZ"));
    EXPECT_TRUE(app->extended_bands.empty());
    app->canvas->setFocus();
    key(Qt::Key_End);
    EXPECT_EQ(app->hover_float->text(), QStringLiteral("2024-01-31  |  129.00"));
    EXPECT_EQ(said(), QStringLiteral("2024-01-31, close 129.00"));
}

// The chart's frame takes the focus colour as the keyboard comes and goes; the panes
// stay as laid out, the dates under the volume alone.
TEST_F(ChartChoicesTest, TheKeyboardComingAndGoingLeavesThePanesAsTheyWere) {
    show_active();
    serve(daily_prices(30));
    fetch(QStringLiteral("XYZ"));
    key(Qt::Key_V);
    app->canvas->replot();
    const int prices_height = app->ax->rect().height();
    for (QWidget* to : {static_cast<QWidget*>(app->canvas), static_cast<QWidget*>(app->price_tree),
                        static_cast<QWidget*>(app->canvas)}) {
        to->setFocus(Qt::TabFocusReason);
        ASSERT_EVENTUALLY(to->hasFocus());
        app->canvas->replot();
        EXPECT_FALSE(app->ax->axis(QCPAxis::atBottom)->tickLabels()) << "dates under the prices";
        EXPECT_TRUE(app->vol_ax->axis(QCPAxis::atBottom)->tickLabels());
        EXPECT_EQ(app->ax->rect().height(), prices_height);
        EXPECT_EQ(app->ax->axis(QCPAxis::atTop)->basePen().color(),
                  to == app->canvas ? COLORS.focus : COLORS.border);
    }
}

// The legend refilled while it shows, as a screen reader finds it: after the second
// press of A and after each further comparison, every entry shows at the size its text
// needs, inside the legend, and a comparison's × removes it when clicked.
TEST_F(ChartCompareTest, EveryFillOfTheLegendShowsWhole) {
    fetch(QStringLiteral("XYZ"));
    const auto shown = [this](const QStringList& want) {
        QCoreApplication::processEvents();  // what Qt leaves for later, as the window would
        QAccessibleInterface* legend = QAccessible::queryAccessibleInterface(app->chart_legend);
        ASSERT_NE(legend, nullptr);
        EXPECT_FALSE(legend->state().invisible);
        QStringList names;
        for (int i = 0; i < legend->childCount(); ++i) {
            QAccessibleInterface* entry = legend->child(i);
            if (entry->state().invisible) continue;
            names << entry->text(QAccessible::Name);
            const QSize needs = static_cast<QWidget*>(entry->object())->sizeHint();
            EXPECT_GE(entry->rect().width(), needs.width()) << names.back().toStdString();
            EXPECT_GE(entry->rect().height(), needs.height()) << names.back().toStdString();
            EXPECT_TRUE(legend->rect().contains(entry->rect())) << names.back().toStdString();
        }
        ASSERT_EQ(names.size(), want.size()) << names.join(QLatin1Char('|')).toStdString();
        for (int i = 0; i < want.size(); ++i)
            EXPECT_TRUE(names[i].startsWith(want[i])) << names[i].toStdString();
    };
    app->canvas->setFocus();
    key(Qt::Key_A);
    shown({QStringLiteral("MA 20")});
    key(Qt::Key_A);
    shown({QStringLiteral("MA 20"), QStringLiteral("MA 50")});
    key(Qt::Key_A);
    key(Qt::Key_A);
    compare(QStringLiteral("ABC"));
    shown({QStringLiteral("XYZ"), QStringLiteral("ABC +"), QStringLiteral("Remove ABC")});
    compare(QStringLiteral("DEF"));
    compare(QStringLiteral("GHI"));
    shown({QStringLiteral("XYZ"), QStringLiteral("ABC +"), QStringLiteral("Remove ABC"),
           QStringLiteral("DEF +"), QStringLiteral("Remove DEF"), QStringLiteral("GHI +"),
           QStringLiteral("Remove GHI")});
    auto* remove = app->chart_legend->findChild<QToolButton*>(QStringLiteral("remove_2"));
    ASSERT_NE(remove, nullptr);
    QTest::mouseClick(remove, Qt::LeftButton);
    ASSERT_EQ(app->chart.comparisons.size(), 2u);
    EXPECT_EQ(said(), QStringLiteral("GHI removed"));
    shown({QStringLiteral("XYZ"), QStringLiteral("ABC +"), QStringLiteral("Remove ABC"),
           QStringLiteral("DEF +"), QStringLiteral("Remove DEF")});
}

// The legend stands above the plot, where it hides none of the lines; the plot gives
// it that room while it shows and takes it back when it goes.
TEST_F(ChartCompareTest, TheLegendCoversNoData) {
    fetch(QStringLiteral("XYZ"));
    app->canvas->replot();
    const int top_alone = app->ax->rect().top();
    const auto plot = [this] {
        app->canvas->replot();
        return QRect(app->canvas->mapTo(app->plot_frame, app->ax->rect().topLeft()),
                     app->ax->rect().size());
    };
    const QRect canvas(app->canvas->mapTo(app->plot_frame, QPoint(0, 0)), app->canvas->size());
    app->canvas->setFocus();
    key(Qt::Key_A);
    ASSERT_TRUE(app->chart_legend->isVisible());
    EXPECT_FALSE(app->chart_legend->geometry().intersects(plot()));
    EXPECT_TRUE(canvas.contains(app->chart_legend->geometry()));
    compare(QStringLiteral("ABC"));
    compare(QStringLiteral("DEF"));
    ASSERT_TRUE(app->chart_legend->isVisible());
    EXPECT_FALSE(app->chart_legend->geometry().intersects(plot()));
    EXPECT_TRUE(canvas.contains(app->chart_legend->geometry()));
    EXPECT_FALSE(app->chart_legend->geometry().intersects(app->chart_menu_btn->geometry()));
    // Its left edge is the plot's.
    EXPECT_EQ(app->chart_legend->x(), plot().left());

    app->_remove_comparison(1);
    app->_remove_comparison(0);
    for (int i = 0; i < 3; ++i) key(Qt::Key_A);  // 20 and 50, all three, none
    EXPECT_FALSE(app->chart_legend->isVisible());
    app->canvas->replot();
    EXPECT_EQ(app->ax->rect().top(), top_alone);
}

// The open chart menu, however opened, is in the window's accessible tree under the
// menu button, with its entries; closed, it is gone from there.
TEST_F(ChartChoicesTest, TheOpenMenuAndItsEntriesAreInTheAccessibleTree) {
    serve(daily_prices(30));
    fetch(QStringLiteral("XYZ"));
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(app.get());
    QAccessibleInterface* button = QAccessible::queryAccessibleInterface(app->chart_menu_btn);
    EXPECT_EQ(button->role(), QAccessible::ButtonMenu);
    EXPECT_TRUE(button->state().hasPopup);
    const QString name = QStringLiteral("Chart menu");
    const std::function<void()> openers[] = {
        [&] { app->chart_menu_btn->click(); },
        [&] {
            mouse(QEvent::MouseButtonPress, over_bar(5), Qt::RightButton, Qt::RightButton);
            mouse(QEvent::MouseButtonRelease, over_bar(5), Qt::RightButton, Qt::NoButton);
        },
        [&] {
            // The menu key, as the platform hands it to the chart with the keyboard.
            QContextMenuEvent menu_key(QContextMenuEvent::Keyboard, QPoint(), QPoint());
            QCoreApplication::sendEvent(app->canvas, &menu_key);
        },
    };
    for (const auto& open : openers) {
        open();
        ASSERT_EVENTUALLY(app->chart_menu->isVisible());
        QAccessibleInterface* menu = reached(window, QAccessible::PopupMenu, name);
        ASSERT_NE(menu, nullptr) << "no open menu in the tree";
        EXPECT_EQ(menu->object(), app->chart_menu);
        EXPECT_EQ(button->indexOfChild(menu), 0);
        QStringList entries;
        for (int i = 0; i < menu->childCount(); ++i) {
            QAccessibleInterface* entry = menu->child(i);
            EXPECT_EQ(entry->parent()->object(), app->chart_menu);
            if (entry->role() != QAccessible::Separator) entries << entry->text(QAccessible::Name);
        }
        EXPECT_TRUE(entries.contains(QStringLiteral("Candles\tC")))
            << entries.join('|').toStdString();
        EXPECT_TRUE(entries.contains(QStringLiteral("Compare with…\tP")));
        // Chosen through the tree, as a screen reader would.
        QAccessibleInterface* volume =
            reached(menu, QAccessible::MenuItem, QStringLiteral("Volume\tV"));
        ASSERT_NE(volume, nullptr);
        ASSERT_NE(volume->actionInterface(), nullptr);
        const bool volume_shown = app->chart.options.volume;
        volume->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_NE(app->chart.options.volume, volume_shown);
        app->chart_menu->close();
        ASSERT_EVENTUALLY(!app->chart_menu->isVisible());
        EXPECT_EQ(reached(window, QAccessible::PopupMenu, name), nullptr);
        EXPECT_EQ(button->childCount(), 0);
    }
}

}  // namespace
}  // namespace prices_test
