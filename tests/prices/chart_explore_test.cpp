// SPDX-License-Identifier: GPL-3.0-or-later
// Exploring the chart as a user does: the wheel, dragging, double-clicks and keys on
// the canvas, rows picked in the table, events on the bars and notes on the data.

#include <QAccessible>
#include <QLabel>
#include <QMouseEvent>
#include <QTreeWidget>
#include <QWheelEvent>
#include <tuple>

#include "price_window.h"
#include "prices/chart_plots.h"
#include "prices/chart_view.h"
#include "prices/price_format.h"
#include "prices/qcustomplot_include.h"

namespace prices_test {
namespace {

class ChartExplore : public PriceWindowTest {
protected:
    QCPAxis* x_axis() const { return app->ax->axis(QCPAxis::atBottom); }
    QCPAxis* y_axis() const { return app->ax->axis(QCPAxis::atLeft); }
    prices::AxisSpan x_range() const { return {x_axis()->range().lower, x_axis()->range().upper}; }
    prices::AxisSpan y_range() const { return {y_axis()->range().lower, y_axis()->range().upper}; }

    // The pixel of bar `i` at the plot's vertical middle.
    QPointF over_bar(std::size_t i) const {
        return {x_axis()->coordToPixel(app->chart.series.x[i]),
                double(app->ax->rect().center().y())};
    }
    void mouse(QEvent::Type type, QPointF pos, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent ev(type, pos, app->canvas->mapToGlobal(pos), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(app->canvas, &ev);
    }
    void move_to(QPointF pos, Qt::MouseButtons held = Qt::NoButton) {
        mouse(QEvent::MouseMove, pos, Qt::NoButton, held);
    }
    void wheel(QPointF pos, int notches) {
        QWheelEvent ev(pos, app->canvas->mapToGlobal(pos), QPoint(), QPoint(0, 120 * notches),
                       Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(app->canvas, &ev);
    }
    void key(int k) { QTest::keyClick(app->canvas, Qt::Key(k)); }
    QString spoken() const {
        return QAccessible::queryAccessibleInterface(app->canvas)->text(QAccessible::Description);
    }
    int selected_row() const {
        const auto picked = app->price_tree->selectedItems();
        return picked.isEmpty() ? -1 : app->price_tree->indexOfTopLevelItem(picked.front());
    }
};

TEST_F(ChartExplore, WheelZoomsAroundThePointerAndTheDoubleClickShowsTheWhole) {
    serve(daily_prices(200));
    fetch(QStringLiteral("XYZ"));
    const prices::AxisSpan full_x = x_range(), full_y = y_range();

    const QPointF at = over_bar(120);
    const double under_pointer = x_axis()->pixelToCoord(at.x());
    wheel(at, 3);
    const prices::AxisSpan zoomed = x_range();
    EXPECT_LT(zoomed.upper - zoomed.lower, 0.6 * (full_x.upper - full_x.lower));
    // The time under the pointer keeps its place, and the read-out marks it.
    EXPECT_NEAR(x_axis()->pixelToCoord(at.x()), under_pointer, 60.0);
    EXPECT_EQ(app->chart.read_out.bar, 120u);
    EXPECT_TRUE(app->hover_float->isVisible());
    // The price axis fits the bars in view, with the air of the whole view.
    const prices::BarRange in_view = prices::bars_in(app->chart.series.x, zoomed);
    EXPECT_EQ(y_range(),
              prices::price_span(100.0 + double(in_view.first), 100.0 + double(in_view.last - 1)));
    // Ticks stay on the exchange's calendar: midnights in New York.
    const market::ExchangeClock new_york("America/New_York");
    for (double tick : x_axis()->tickVector())
        EXPECT_EQ(new_york.seconds_into_day(static_cast<std::int64_t>(tick)), 0);

    // Zooming out stops at the whole series, exactly as it was drawn.
    wheel(at, -20);
    EXPECT_EQ(x_range(), full_x);
    EXPECT_EQ(y_range(), full_y);

    wheel(at, 4);
    ASSERT_NE(x_range(), full_x);
    mouse(QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(x_range(), full_x);
    EXPECT_EQ(y_range(), full_y);

    // Zooming in stops with a few bars still in view.
    wheel(at, 60);
    EXPECT_GE(prices::bars_in(app->chart.series.x, x_range()).size(), 4u);
}

TEST_F(ChartExplore, DraggingPansAndStopsAtTheEnds) {
    serve(daily_prices(200));
    fetch(QStringLiteral("XYZ"));
    const prices::AxisSpan full_x = x_range();
    wheel(over_bar(100), 5);
    const prices::AxisSpan before = x_range();
    const double per_pixel = (before.upper - before.lower) / app->ax->width();

    const QPointF from = over_bar(100);
    mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    move_to(from - QPointF(100, 0), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, from - QPointF(100, 0), Qt::LeftButton, Qt::NoButton);
    // Dragged leftwards by 100 px: later times come into view.
    EXPECT_NEAR(x_range().lower, before.lower + 100 * per_pixel, 1.0);
    EXPECT_NEAR(x_range().upper, before.upper + 100 * per_pixel, 1.0);

    mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    move_to(from + QPointF(5000, 0), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, from + QPointF(5000, 0), Qt::LeftButton, Qt::NoButton);
    EXPECT_DOUBLE_EQ(x_range().lower, full_x.lower);
    // Motion without a button held moves nothing.
    const prices::AxisSpan rest = x_range();
    move_to(from - QPointF(200, 0));
    EXPECT_EQ(x_range(), rest);
}

TEST_F(ChartExplore, ReadOutMarksABarInViewAtEveryZoom) {
    serve(daily_prices(200));
    fetch(QStringLiteral("XYZ"));
    // A view that begins a tenth of a day after bar 100: at the plot's very left edge
    // bar 100 is nearest in time, but out of sight; the read-out takes bar 101.
    app->_set_chart_view({app->chart.series.x[100] + 8640, app->chart.series.x[140]});
    move_to(QPointF(app->ax->rect().left() + 1, app->ax->rect().center().y()));
    EXPECT_EQ(app->chart.read_out.bar, 101u);
    EXPECT_EQ(app->hover_float->text(), QStringLiteral("2024-04-12  |  201.00"));
}

TEST_F(ChartExplore, KeysMoveTheReadOutAndScreenReadersHearIt) {
    show_active();
    serve(daily_prices(200));
    fetch(QStringLiteral("XYZ"));
    // The chart takes the keyboard by Tab, after Clear.
    app->clear_btn->setFocus(Qt::TabFocusReason);
    QTest::keyClick(app->clear_btn, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), app->canvas);
    // The frame shows the focus in a colour of its own, which no series is drawn in.
    const QColor frame = app->ax->axis(QCPAxis::atTop)->basePen().color();
    EXPECT_EQ(frame, COLORS.focus);
    for (const QColor& series : {COLORS.accent, COLORS.accent_dim, COLORS.muted, COLORS.border})
        EXPECT_NE(frame, series) << series.name().toStdString();
    for (int g = 0; g < app->canvas->graphCount(); ++g)
        EXPECT_NE(app->canvas->graph(g)->pen().color(), frame) << g;

    key(Qt::Key_End);
    EXPECT_EQ(app->chart.read_out.bar, 199u);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(app->canvas)->role(), QAccessible::Chart);
    EXPECT_EQ(spoken(), QStringLiteral("2024-07-19, close 299.00"));
    EXPECT_EQ(app->hover_float->text(), QStringLiteral("2024-07-19  |  299.00"));
    EXPECT_TRUE(app->hover_float->isVisible());
    key(Qt::Key_Left);
    EXPECT_EQ(app->chart.read_out.bar, 198u);
    EXPECT_EQ(spoken(), QStringLiteral("2024-07-18, close 298.00"));
    key(Qt::Key_PageUp);  // a tenth of the 200 bars in view
    EXPECT_EQ(app->chart.read_out.bar, 178u);
    key(Qt::Key_PageDown);
    EXPECT_EQ(app->chart.read_out.bar, 198u);
    key(Qt::Key_Right);
    key(Qt::Key_Right);  // stops at the newest bar
    EXPECT_EQ(app->chart.read_out.bar, 199u);

    // + zooms in around the read-out, which stays in view; - zooms out again.
    const prices::AxisSpan full_x = x_range();
    key(Qt::Key_Plus);
    key(Qt::Key_Plus);
    EXPECT_LT(x_range().upper - x_range().lower, full_x.upper - full_x.lower);
    EXPECT_TRUE(prices::bars_in(app->chart.series.x, x_range()).contains(199));
    // Moving past the view's edge brings the bar into view.
    for (int i = 0; i < 150; ++i) key(Qt::Key_Left);
    EXPECT_EQ(app->chart.read_out.bar, 49u);
    EXPECT_TRUE(prices::bars_in(app->chart.series.x, x_range()).contains(49));
    key(Qt::Key_Minus);
    key(Qt::Key_Minus);
    key(Qt::Key_Minus);
    EXPECT_EQ(x_range(), full_x);

    // Home shows the whole series with the read-out on the first bar.
    key(Qt::Key_Plus);
    key(Qt::Key_Home);
    EXPECT_EQ(x_range(), full_x);
    EXPECT_EQ(app->chart.read_out.bar, 0u);
    EXPECT_EQ(spoken(), QStringLiteral("2024-01-02, close 100.00"));

    key(Qt::Key_Escape);
    EXPECT_FALSE(app->hover_float->isVisible());
    EXPECT_FALSE(app->cross_vline->visible());
    // Dismissed, it stays so while the view changes; a key brings it back.
    key(Qt::Key_Plus);
    EXPECT_FALSE(app->hover_float->isVisible());
    key(Qt::Key_Right);
    EXPECT_TRUE(app->hover_float->isVisible());
    key(Qt::Key_Escape);

    // Keys leave the chart's frame when the keyboard does.
    QTest::keyClick(app->canvas, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), app->price_tree);
    EXPECT_EQ(app->ax->axis(QCPAxis::atTop)->basePen().color(), COLORS.border);
}

TEST_F(ChartExplore, TableAndReadOutFollowEachOther) {
    show_active();
    serve(daily_prices(200));  // the table lists bars 100 to 199
    fetch(QStringLiteral("XYZ"));
    app->canvas->setFocus();

    key(Qt::Key_End);
    ASSERT_EVENTUALLY(selected_row() == 99);
    key(Qt::Key_Left);
    key(Qt::Key_Left);
    ASSERT_EVENTUALLY(selected_row() == 97);
    // Into the table: its arrows go on from the row the read-out picked.
    QTest::keyClick(app->canvas, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), app->price_tree);
    QTest::keyClick(app->price_tree, Qt::Key_Down);
    EXPECT_EQ(selected_row(), 98);
    EXPECT_EQ(app->chart.read_out.bar, 198u);
    // With the keyboard in the table, a row the pointer picked is where its arrows
    // go on from.
    move_to(over_bar(180));
    ASSERT_EVENTUALLY(selected_row() == 80);
    QTest::keyClick(app->price_tree, Qt::Key_Down);
    EXPECT_EQ(selected_row(), 81);
    EXPECT_EQ(app->chart.read_out.bar, 181u);
    app->canvas->setFocus();
    // A bar older than the table's: no row stands for it.
    key(Qt::Key_Home);
    ASSERT_EVENTUALLY(selected_row() == -1);

    // A row picked in the table moves the read-out there, panning a zoomed chart.
    wheel(over_bar(20), 8);
    ASSERT_FALSE(prices::bars_in(app->chart.series.x, x_range()).contains(150));
    app->price_tree->setCurrentItem(app->price_tree->topLevelItem(50));
    EXPECT_EQ(app->chart.read_out.bar, 150u);
    EXPECT_TRUE(prices::bars_in(app->chart.series.x, x_range()).contains(150));
    EXPECT_TRUE(app->hover_float->isVisible());
    EXPECT_EQ(app->hover_float->text(), QStringLiteral("2024-05-31  |  250.00"));
    QTest::keyClick(app->price_tree, Qt::Key_Down);
    EXPECT_EQ(app->chart.read_out.bar, 151u);

    // Under the pointer the table follows once the read-out rests.
    app->canvas->setFocus();
    key(Qt::Key_End);
    move_to(over_bar(190));
    EXPECT_EQ(app->chart.read_out.bar, 190u);
    EXPECT_EVENTUALLY(selected_row() == 90);
}

// Ticks are made before the layout follows a resize; they must fit the new width.
TEST_F(ChartExplore, DateLabelsKeepApartAfterTheWindowNarrows) {
    app->resize(2400, app->height());
    serve(daily_prices(1500));
    fetch(QStringLiteral("XYZ"));
    settle();
    // The first picture drawn at the new width is the one to judge: a later redraw
    // would hide labels placed for the old width.
    QVector<double> ticks;
    QVector<QString> labels;
    QMetaObject::Connection first =
        QObject::connect(app->canvas, &QCustomPlot::afterReplot, app.get(), [&] {
            ticks = x_axis()->tickVector();
            labels = x_axis()->tickVectorLabels();
            QObject::disconnect(first);
        });
    app->resize(app->minimumWidth(), app->height());
    settle();
    ASSERT_GE(ticks.size(), 2);
    // Labels placed for the wide window would crowd the narrow one: no more of them
    // than full dates fit side by side, and no two overlapping.
    const QFontMetrics metrics(x_axis()->tickLabelFont());
    EXPECT_LE(ticks.size() * metrics.horizontalAdvance(QStringLiteral("0000-00-00")),
              app->ax->width());
    for (int i = 1; i < ticks.size(); ++i) {
        const double gap = x_axis()->coordToPixel(ticks[i]) - x_axis()->coordToPixel(ticks[i - 1]);
        const int half_widths =
            (metrics.horizontalAdvance(labels[i]) + metrics.horizontalAdvance(labels[i - 1])) / 2;
        EXPECT_GT(gap, half_widths)
            << labels[i - 1].toStdString() << " / " << labels[i].toStdString();
    }
}

// `n` daily bars on the weekdays from 2024-01-03 (a Wednesday), New York midnights,
// closes 100, 101, ...
market::PriceTable weekday_prices(int n) {
    market::PriceTable t = daily_prices(n);
    const QTimeZone new_york("America/New_York");
    QDate day(2024, 1, 3);
    for (int i = 0; i < n; ++i, day = day.addDays(1)) {
        while (day.dayOfWeek() > 5) day = day.addDays(1);
        t.date[i] = QDateTime(day, QTime(0, 0), new_york).toSecsSinceEpoch();
    }
    return t;
}

// A short daily series is labelled on its bars' own days, the newest bar's in full.
TEST_F(ChartExplore, FewDailyBarsLabelTheirOwnDaysTheNewestReadable) {
    // Labels as wide as a large font makes them.
    x_axis()->setTickLabelFont(QFont(x_axis()->tickLabelFont().family(), 12));
    serve(weekday_prices(6));  // Wednesday to Wednesday, a weekend between
    fetch(QStringLiteral("XYZ"));
    app->canvas->replot(QCustomPlot::rpImmediateRefresh);
    EXPECT_EQ(x_axis()->tickVectorLabels(),
              (QVector<QString>{"2024-01-03", "2024-01-04", "2024-01-05", "2024-01-08",
                                "2024-01-09", "2024-01-10"}));
    // The newest label lies wholly on the canvas, where QCustomPlot draws it.
    const QFontMetrics metrics(x_axis()->tickLabelFont());
    const double newest = x_axis()->coordToPixel(app->chart.series.x.back());
    EXPECT_LE(newest + metrics.horizontalAdvance(QStringLiteral("2024-01-10")) / 2.0,
              app->canvas->viewport().right());
}

// On a plot 1,080 px wide, every zoom from the whole series to the narrowest view shows
// at least four date labels, spread evenly enough never to crowd.
TEST_F(ChartExplore, EveryZoomKeepsEnoughDateLabels) {
    serve(weekday_prices(2000));
    fetch(QStringLiteral("XYZ"));
    app->resize(app->width() + 1080 - app->ax->width(), app->height());
    settle();
    ASSERT_EQ(app->ax->width(), 1080);
    const QFontMetrics metrics(x_axis()->tickLabelFont());
    const int label = metrics.horizontalAdvance(QStringLiteral("0000-00-00"));
    for (int step = 0; step < 40; ++step) {
        app->canvas->replot(QCustomPlot::rpImmediateRefresh);
        const QVector<double> ticks = x_axis()->tickVector();
        SCOPED_TRACE(testing::Message() << "step " << step << ", "
                                        << x_axis()->tickVectorLabels().value(0).toStdString());
        EXPECT_GE(ticks.size(), 4);
        for (int i = 1; i < ticks.size(); ++i)
            EXPECT_GT(x_axis()->coordToPixel(ticks[i]) - x_axis()->coordToPixel(ticks[i - 1]),
                      label);
        wheel(over_bar(1999), 1);
    }
    // Reached the narrowest.
    EXPECT_LE(prices::bars_in(app->chart.series.x, x_range()).size(), 10u);
}

TEST_F(ChartExplore, SplitsAndDividendsMarkTheChartAndTheReadOut) {
    const market::PriceTable series = daily_prices(30);
    market::PriceEvent split;
    split.kind = market::PriceEvent::Kind::Split;
    split.date = series.date[5];
    split.numerator = 4;
    split.denominator = 1;
    market::PriceEvent dividend;
    dividend.kind = market::PriceEvent::Kind::Dividend;
    dividend.date = series.date[20];
    dividend.amount = 0.24;
    market->events = {split, dividend};
    serve(series);
    fetch(QStringLiteral("XYZ"));
    ASSERT_EQ(app->price_events.size(), 2u);
    EXPECT_EQ(app->price_tree->columnCount(), 6);  // not among the table's columns

    move_to(over_bar(5));
    EXPECT_EQ(app->hover_float->text(), QStringLiteral("2024-01-07  |  105.00  |  split 4:1"));
    EXPECT_GE(app->hover_float->width(), app->hover_float->sizeHint().width());
    move_to(over_bar(20));
    EXPECT_EQ(app->hover_float->text(), QStringLiteral("2024-01-22  |  120.00  |  dividend 0.24"));
    EXPECT_GE(app->hover_float->width(), app->hover_float->sizeHint().width());
    move_to(over_bar(6));
    EXPECT_EQ(app->hover_float->text(), QStringLiteral("2024-01-08  |  106.00"));

    // Marks at the plot's bottom: the split's in `accent`, the dividend's in `muted`.
    const QImage plot = app->canvas->toPixmap().toImage();
    const auto colour_near = [&](std::size_t bar, const QColor& want) {
        const int x = qRound(x_axis()->coordToPixel(app->chart.series.x[bar]));
        for (int y = app->ax->rect().bottom() - 10; y < app->ax->rect().bottom(); ++y)
            if (plot.pixelColor(x, y) == want) return true;
        return false;
    };
    EXPECT_TRUE(colour_near(5, COLORS.accent));
    EXPECT_TRUE(colour_near(20, COLORS.muted));
    EXPECT_FALSE(colour_near(12, COLORS.muted));

    app->clear_btn->click();
    EXPECT_TRUE(app->price_events.empty());
}

// A fund's long history: its events crowd at the whole view and merge into marks; the
// read-out still names the events of its own bar. It keeps clear of the marks' row.
TEST_F(ChartExplore, DenseMarksMergeAndTheReadOutKeepsClearOfThem) {
    show_active();
    market::PriceTable fund = daily_prices(6000);
    (*fund.close).back() = 50;  // the newest close the lowest: its read-out sits low
    market->events.clear();
    for (std::size_t bar = 100; bar + 2 < 6000; bar += 400) {
        // Two dividends and a capital gain within three days.
        for (const auto& [kind, at, amount] :
             {std::tuple{market::PriceEvent::Kind::Dividend, bar, 0.1},
              std::tuple{market::PriceEvent::Kind::Dividend, bar + 1, 0.2},
              std::tuple{market::PriceEvent::Kind::CapitalGain, bar + 2, 1.5}}) {
            market::PriceEvent e;
            e.kind = kind;
            e.date = fund.date[at];
            e.amount = amount;
            market->events.push_back(e);
        }
    }
    serve(fund);
    fetch(QStringLiteral("FUND"));
    app->canvas->setFocus();

    // Three days are half a pixel at the whole view: one mark, yet the read-out is of
    // its bar.
    app->_show_read_out(4101, std::nullopt);
    EXPECT_TRUE(app->hover_float->text().endsWith(QStringLiteral("  |  dividend 0.2")))
        << app->hover_float->text().toStdString();
    EXPECT_TRUE(spoken().endsWith(QStringLiteral(", dividend 0.2")));
    EXPECT_GE(app->hover_float->width(), app->hover_float->sizeHint().width());
    // The pointer on the marks' row reads the mark under it, though a pixel there holds
    // several bars: the bar of its first event.
    move_to(QPointF(over_bar(2100).x() + 2, app->ax->rect().bottom() - 5));
    EXPECT_EQ(app->chart.read_out.bar, 2100u);
    EXPECT_TRUE(app->hover_float->text().endsWith(QStringLiteral("  |  dividend 0.1")));
    move_to(QPointF(over_bar(2300).x(), app->ax->rect().bottom() - 5));  // between marks
    EXPECT_EQ(app->hover_float->text().count(QLatin1Char('|')), 1);
    app->_show_read_out(4101, std::nullopt);
    // Zoomed in until the days stand apart, the same.
    for (int i = 0; i < 30; ++i) key(Qt::Key_Plus);
    EXPECT_EQ(app->chart.read_out.bar, 4101u);
    EXPECT_TRUE(app->hover_float->text().endsWith(QStringLiteral("  |  dividend 0.2")))
        << app->hover_float->text().toStdString();
    key(Qt::Key_Home);

    // At the newest bar, low on the plot, the label stays above the marks' row, which
    // ends 16 px above the plot's bottom; so does the pointer's near the bottom.
    const QRect plot(app->canvas->mapTo(app->plot_frame, app->ax->rect().topLeft()),
                     app->ax->rect().size());
    key(Qt::Key_End);
    ASSERT_TRUE(app->hover_float->isVisible());
    EXPECT_LE(app->hover_float->geometry().bottom(), plot.bottom() - 16);
    move_to(QPointF(over_bar(3000).x(), app->ax->rect().bottom() - 2));
    ASSERT_TRUE(app->hover_float->isVisible());
    EXPECT_LE(app->hover_float->geometry().bottom(), plot.bottom() - 16);
}

// Quarterly bars of a fund that paid twice a quarter: at the whole view the marks of
// neighbouring quarters merge, and the read-out of one quarter names both dividends
// with their amounts, on the label and to a screen reader.
TEST_F(ChartExplore, AQuartersBarNamesEachOfItsDividends) {
    market::PriceTable quarters = daily_prices(160);
    const QTimeZone new_york("America/New_York");
    for (int i = 0; i < 160; ++i)
        quarters.date[i] =
            QDateTime(QDate(1985, 1, 1).addMonths(3 * i), QTime(0, 0), new_york).toSecsSinceEpoch();
    market->events.clear();
    for (int i = 0; i < 160; ++i)
        for (const auto& [days, amount] : {std::pair{10, 0.18}, std::pair{55, 0.21}}) {
            market::PriceEvent e;
            e.kind = market::PriceEvent::Kind::Dividend;
            e.date = quarters.date[i] + days * 86400;
            e.amount = amount;
            market->events.push_back(e);
        }
    serve(quarters);
    choose(app->interval_cb, QStringLiteral("3mo"));
    fetch(QStringLiteral("FUND"));
    ASSERT_LT(prices::event_marks(app->price_events, app->chart.series.event_x,
                                  prices::mark_span(app->ax))
                  .size(),
              app->price_events.size() / 2)
        << "the marks merge at the whole view";
    app->_show_read_out(100, std::nullopt);
    EXPECT_TRUE(app->hover_float->text().endsWith(QStringLiteral("  |  dividends 0.18 and 0.21")))
        << app->hover_float->text().toStdString();
    EXPECT_TRUE(spoken().endsWith(QStringLiteral(", dividends 0.18 and 0.21")))
        << spoken().toStdString();
    EXPECT_GE(app->hover_float->width(), app->hover_float->sizeHint().width());
}

TEST_F(ChartExplore, DataNotesShowUnderTheNameOnlyWhenSomethingLooksWrong) {
    market::PriceTable pence = daily_prices(30);
    (*pence.close)[12] /= 100;  // one day in pounds among days in pence
    // Two bars the service sent empty, dated like the bars.
    market->dropped = {pence.date[29] + 2 * 86400, pence.date[29] + 3 * 86400};
    serve(pence);
    // Weekly bars: the age of made-up bars from 2024 is no matter here.
    choose(app->interval_cb, QStringLiteral("1wk"));
    fetch(QStringLiteral("XYZ.L"));
    EXPECT_TRUE(app->health_lbl->isVisible());
    EXPECT_EQ(app->health_lbl->text(),
              QStringLiteral("Data notes: closes jump ×100 or ÷100 on 2 dates; "
                             "2 bars without values left out"));
    EXPECT_TRUE(app->health_lbl->toolTip().contains(QStringLiteral("2024-01-14, 2024-01-15")))
        << app->health_lbl->toolTip().toStdString();
    // The bars left out are named by their dates too.
    EXPECT_TRUE(
        app->health_lbl->toolTip().contains(QStringLiteral("left out: 2024-02-02, 2024-02-03.")))
        << app->health_lbl->toolTip().toStdString();
    EXPECT_EQ(app->health_lbl->accessibleDescription(), app->health_lbl->toolTip());
    // The data are shown as they came.
    EXPECT_EQ(app->chart.series.close[12], 1.12);

    market->dropped.clear();
    serve(daily_prices(30));
    fetch(QStringLiteral("XYZ"));
    EXPECT_FALSE(app->health_lbl->isVisible());

    serve(pence);
    fetch(QStringLiteral("XYZ.L"));
    ASSERT_TRUE(app->health_lbl->isVisible());
    app->clear_btn->click();
    EXPECT_FALSE(app->health_lbl->isVisible());
}

}  // namespace
}  // namespace prices_test
