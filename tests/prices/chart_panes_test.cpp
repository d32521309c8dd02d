// SPDX-License-Identifier: GPL-3.0-or-later
// What the chart draws around its series, and how a screen reader finds it: the bands
// of pre- and post-market bars, the legend, the panes as the keyboard comes and goes,
// and the open chart menu in the accessible tree.

#include <QAccessible>
#include <QLabel>
#include <QToolButton>
#include <QTreeWidget>

#include "prices/chart_plots.h"
#include "tests/prices/chart_window.h"

namespace prices_test {
namespace {

// Hourly bars whose last is the post-market's first hour, after a half-hour bar at
// 15:30: its band is that whole hour, 16:00 to 17:00, on the calendar and in trading
// time, not a sliver the width of the closest two bars.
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
    EXPECT_EQ(band->topLeft->coords().x(), double(open + 23400));
    EXPECT_EQ(band->bottomRight->coords().x(), double(open + 23400 + 3600));
    key(Qt::Key_T);
    ASSERT_EQ(app->extended_bands.size(), 1u);
    band = app->extended_bands[0];
    EXPECT_DOUBLE_EQ(band->topLeft->coords().x(), 7);
    EXPECT_DOUBLE_EQ(band->bottomRight->coords().x(), 8);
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

}  // namespace
}  // namespace prices_test
