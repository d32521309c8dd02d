// SPDX-License-Identifier: GPL-3.0-or-later
// The chart's menu and its choices in the window: the button, the right button and
// the keys, what each choice draws and says, and that the line chart of a fetch is
// the same as ever until the user picks something else.

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>

#include "prices/chart_plots.h"
#include "prices/qcustomplot_include.h"
#include "tests/prices/chart_window.h"

namespace prices_test {
namespace {

using prices::ChartStyle;

// Closes only: no open, high, low or volume.
market::PriceTable closes_only(int n) {
    market::PriceTable t = daily_prices(n);
    t.open.reset();
    t.high.reset();
    t.low.reset();
    t.volume.reset();
    return t;
}

TEST_F(ChartChoicesTest, AFetchShowsTheLineChartAsBefore) {
    serve(daily_prices(30));
    fetch(QStringLiteral("XYZ"));
    EXPECT_EQ(app->chart.style, ChartStyle::Line);
    ASSERT_EQ(app->canvas->graphCount(), 1);
    EXPECT_EQ(app->canvas->graph(0), app->close_line);
    EXPECT_EQ(app->close_line->dataCount(), 30);
    EXPECT_EQ(y_axis()->label(), QStringLiteral("Close"));
    EXPECT_EQ(y_axis()->scaleType(), QCPAxis::stLinear);
    EXPECT_FALSE(volume_pane_laid_out());
    EXPECT_FALSE(app->chart_legend->isVisible());
    EXPECT_EQ(app->chart.series.x.front(), double(app->df_price.date.front()));  // the calendar
    EXPECT_EQ(status(), QStringLiteral("Fetched 30 price rows."));
}

// Extended hours: off by default; on intraday bars E fetches the series again with
// the pre- and post-market bars, which are shaded and named in the read-out; on daily
// bars the entry is disabled and says why.
TEST_F(ChartChoicesTest, ExtendedHoursFetchAgainAndMarkTheBarsOutsideTheSession) {
    serve(daily_prices(30));
    fetch(QStringLiteral("XYZ"));
    QAction* entry = menu_entry(QStringLiteral("Extended hours"));
    ASSERT_NE(entry, nullptr);
    EXPECT_FALSE(entry->isEnabled());
    EXPECT_EQ(entry->toolTip(),
              QStringLiteral("Daily and longer bars have no pre- or post-market hours"));
    key(Qt::Key_E);
    EXPECT_FALSE(app->chart.options.extended_hours);
    EXPECT_EQ(status(), QStringLiteral("Extended hours: daily and longer bars have none"));

    // Five-minute bars from 08:00 to 17:55 New York time, one day, the session 09:30 to 16:00.
    const std::int64_t day = 1728993600;  // 2024-10-15 08:00 EDT
    market::PriceTable bars = daily_prices(120);
    for (int i = 0; i < 120; ++i) bars.date[i] = day + i * 300;
    serve(bars);
    market->sessions = {{day + 5400, day + 28800}};
    choose(app->period_cb, QStringLiteral("1d"));
    choose(app->interval_cb, QStringLiteral("5m"));
    fetch(QStringLiteral("XYZ"));
    EXPECT_EQ(last_history(), "history XYZ 1d 5m");

    ASSERT_TRUE(menu_entry(QStringLiteral("Extended hours"))->isEnabled());
    key(Qt::Key_E);
    ASSERT_EVENTUALLY(app->fetch_btn->isEnabled());
    EXPECT_TRUE(app->chart.options.extended_hours);
    EXPECT_EQ(last_history(), "history XYZ 1d 5m extended");
    EXPECT_TRUE(menu_entry(QStringLiteral("Extended hours"))->isChecked());
    // 08:00 to 09:25 before the session, 16:00 to 17:55 after it: two bands.
    ASSERT_EQ(app->extended_bands.size(), 2u);
    EXPECT_EQ(app->chart.series.hours[0], prices::BarHours::Pre);
    EXPECT_EQ(app->chart.series.hours[18], prices::BarHours::Regular);
    EXPECT_EQ(app->chart.series.hours[96], prices::BarHours::Post);
    key(Qt::Key_Home);
    EXPECT_TRUE(app->hover_float->text().endsWith(QStringLiteral("pre-market")))
        << app->hover_float->text().toStdString();
    EXPECT_TRUE(said().contains(QStringLiteral("pre-market"))) << said().toStdString();
    key(Qt::Key_End);
    EXPECT_TRUE(app->hover_float->text().endsWith(QStringLiteral("post-market")));
    // Back to the regular session: fetched again without them.
    key(Qt::Key_E);
    ASSERT_EVENTUALLY(app->fetch_btn->isEnabled());
    EXPECT_EQ(last_history(), "history XYZ 1d 5m");
    // The table keeps its columns: the bars themselves are all an extended fetch adds.
    EXPECT_EQ(app->price_tree->columnCount(), 6);
}

TEST_F(ChartChoicesTest, ButtonAndMenuAreNamedAndEveryChoiceShowsItsKey) {
    EXPECT_EQ(app->chart_menu_btn->accessibleName(), QStringLiteral("Chart menu"));
    EXPECT_EQ(app->chart_menu->accessibleName(), QStringLiteral("Chart menu"));
    EXPECT_EQ(app->chart_menu_btn->focusPolicy(), Qt::StrongFocus);
    serve(daily_prices(30));
    fetch(QStringLiteral("XYZ"));
    EXPECT_EQ(menu_entries(), (QStringList{"Line\tC", "Candles\tC", "OHLC bars\tC", "Volume\tV",
                                           "Trading time\tT", "Extended hours\tE", "Log scale\tL",
                                           "Moving averages\tA", "Set mark at the read-out\tM",
                                           "Clear measure\tEsc", "Compare with…\tP"}));
    // The button sits in the chart's top-right corner.
    const QRect canvas(app->canvas->mapTo(app->plot_frame, QPoint(0, 0)), app->canvas->size());
    EXPECT_TRUE(canvas.contains(app->chart_menu_btn->geometry()));
    EXPECT_GT(app->chart_menu_btn->x(), canvas.center().x());
    EXPECT_LT(app->chart_menu_btn->y(), canvas.center().y());
}

TEST_F(ChartChoicesTest, TheButtonAndAClickOfTheRightButtonOpenTheMenu) {
    serve(daily_prices(30));
    fetch(QStringLiteral("XYZ"));
    app->chart_menu_btn->click();
    ASSERT_EVENTUALLY(app->chart_menu->isVisible());
    app->chart_menu->hide();

    // A right click without a drag asks for the menu and measures nothing.
    const QPointF at = over_bar(5);
    mouse(QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
    mouse(QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::NoButton);
    ASSERT_EVENTUALLY(app->chart_menu->isVisible());
    EXPECT_TRUE(app->chart.marks.empty());
    app->chart_menu->hide();
}

// Each key, pressed with the chart focused, makes its choice, draws it and says it.
TEST_F(ChartChoicesTest, EachKeyMakesItsChoiceAndAnnouncesIt) {
    serve(daily_prices(30));
    fetch(QStringLiteral("XYZ"));
    app->canvas->setFocus();

    key(Qt::Key_C);
    EXPECT_EQ(app->chart.style, ChartStyle::Candles);
    EXPECT_EQ(app->close_line, nullptr);  // the candles stand for the closes
    EXPECT_EQ(y_axis()->label(), QStringLiteral("Price"));
    EXPECT_EQ(status(), QStringLiteral("Candles"));
    EXPECT_EQ(said(), QStringLiteral("Candles"));
    // The price axis holds the highs and the lows, not only the closes.
    EXPECT_LE(y_axis()->range().lower, 99.0);
    EXPECT_GE(y_axis()->range().upper, 130.0);
    key(Qt::Key_C);
    EXPECT_EQ(app->chart.style, ChartStyle::OhlcBars);
    EXPECT_EQ(said(), QStringLiteral("OHLC bars"));

    key(Qt::Key_V);
    EXPECT_TRUE(volume_pane_laid_out());
    EXPECT_EQ(said(), QStringLiteral("Volume shown"));
    app->canvas->replot();                                           // lays the panes out
    EXPECT_GT(app->vol_ax->rect().top(), app->ax->rect().bottom());  // under the prices
    EXPECT_GT(app->ax->rect().height(), 3 * app->vol_ax->rect().height());
    EXPECT_EQ(app->vol_ax->axis(QCPAxis::atBottom)->range(),
              app->ax->axis(QCPAxis::atBottom)->range());

    key(Qt::Key_T);
    EXPECT_EQ(said(), QStringLiteral("Trading time"));
    EXPECT_EQ(app->chart.series.x[29], 29.0);  // bars side by side, weekends left out

    key(Qt::Key_L);
    EXPECT_EQ(said(), QStringLiteral("Log scale"));
    EXPECT_EQ(y_axis()->scaleType(), QCPAxis::stLogarithmic);

    key(Qt::Key_A);
    EXPECT_EQ(said(), QStringLiteral("Moving average 20"));
    ASSERT_NE(app->average_lines[0], nullptr);
    EXPECT_EQ(app->average_lines[1], nullptr);
    key(Qt::Key_A);
    EXPECT_NE(app->average_lines[1], nullptr);
    EXPECT_TRUE(app->chart_legend->isVisible());

    // And back, each key again.
    key(Qt::Key_C);
    key(Qt::Key_V);
    key(Qt::Key_T);
    key(Qt::Key_L);
    key(Qt::Key_A);
    key(Qt::Key_A);
    EXPECT_EQ(app->chart.style, ChartStyle::Line);
    EXPECT_FALSE(volume_pane_laid_out());
    EXPECT_EQ(said(), QStringLiteral("Moving averages off"));
    EXPECT_EQ(y_axis()->scaleType(), QCPAxis::stLinear);
    EXPECT_EQ(app->chart.series.x.front(), double(app->df_price.date.front()));
    ASSERT_EQ(app->canvas->graphCount(), 1);
    EXPECT_EQ(app->close_line->dataCount(), 30);
}

TEST_F(ChartChoicesTest, TheReadOutOfCandlesNamesTheRealBarsPrices) {
    serve(daily_prices(30));
    fetch(QStringLiteral("XYZ"));
    app->canvas->setFocus();
    key(Qt::Key_C);
    key(Qt::Key_End);
    key(Qt::Key_Left);  // bar 28: open 127.5, high 129, low 127, close 128, volume 29,000
    ASSERT_EQ(app->chart.read_out.bar, 28u);
    EXPECT_TRUE(app->hover_float->text().endsWith(
        QStringLiteral("open 127.50  high 129.00  low 127.00  close 128.00  volume 29,000")))
        << app->hover_float->text().toStdString();
    EXPECT_TRUE(said().endsWith(
        QStringLiteral(", open 127.50, high 129.00, low 127.00, close 128.00, volume 29,000")))
        << said().toStdString();
    // The style changed under a read-out: it says what the new style shows.
    key(Qt::Key_C);
    key(Qt::Key_C);
    EXPECT_TRUE(app->hover_float->text().endsWith(QStringLiteral("  |  128.00")))
        << app->hover_float->text().toStdString();
}

TEST_F(ChartChoicesTest, WithoutOpenHighLowOrVolumeTheChartSaysSoAndDrawsTheLine) {
    serve(closes_only(30));
    fetch(QStringLiteral("XYZ"));
    app->canvas->setFocus();
    key(Qt::Key_C);
    EXPECT_EQ(app->chart.style, ChartStyle::Candles);
    ASSERT_NE(app->close_line, nullptr);
    EXPECT_EQ(app->close_line->dataCount(), 30);
    EXPECT_TRUE(status().contains(QStringLiteral("drawn as a line"))) << status().toStdString();

    const QAction* volume = menu_entry(QStringLiteral("Volume"));
    ASSERT_NE(volume, nullptr);
    EXPECT_FALSE(volume->isEnabled());
    EXPECT_FALSE(volume->toolTip().isEmpty());
    key(Qt::Key_V);
    EXPECT_FALSE(volume_pane_laid_out());

    // All-zero volumes count as none.
    market::PriceTable zeros = daily_prices(30);
    std::fill(zeros.volume->begin(), zeros.volume->end(), 0.0);
    serve(zeros);
    fetch(QStringLiteral("IDX"));
    EXPECT_FALSE(volume_pane_laid_out());
    EXPECT_FALSE(menu_entry(QStringLiteral("Volume"))->isEnabled());
}

TEST_F(ChartChoicesTest, TheLogScaleLeavesOutBarsAtZeroAndSaysHowMany) {
    market::PriceTable t = daily_prices(30);
    (*t.close)[3] = 0;
    (*t.close)[4] = -2;
    serve(t);
    fetch(QStringLiteral("XYZ"));
    app->canvas->setFocus();
    key(Qt::Key_L);
    EXPECT_TRUE(status().startsWith(QStringLiteral("Log scale: 2 "))) << status().toStdString();
    EXPECT_GT(y_axis()->range().lower, 0.0);
    EXPECT_EQ(app->close_line->dataCount(), 30);  // the main chart keeps every bar
}

TEST_F(ChartChoicesTest, ChoicesHoldAcrossFetchesAndClear) {
    serve(daily_prices(30));
    fetch(QStringLiteral("XYZ"));
    app->canvas->setFocus();
    key(Qt::Key_C);
    key(Qt::Key_V);
    app->clear_btn->click();
    EXPECT_FALSE(volume_pane_laid_out());
    EXPECT_EQ(app->canvas->graphCount(), 0);
    fetch(QStringLiteral("ABC"));
    EXPECT_EQ(app->chart.style, ChartStyle::Candles);
    EXPECT_TRUE(volume_pane_laid_out());
    EXPECT_EQ(app->close_line, nullptr);
}

TEST_F(ChartChoicesTest, MarkFromTheKeyboardAndEscapeClearsIt) {
    serve(daily_prices(30));
    fetch(QStringLiteral("XYZ"));
    app->canvas->setFocus();
    key(Qt::Key_M);
    EXPECT_FALSE(app->chart.marks.mark);  // no read-out to mark yet
    key(Qt::Key_End);
    key(Qt::Key_Left);
    key(Qt::Key_Left);  // bar 27, close 127
    key(Qt::Key_M);
    ASSERT_EQ(app->chart.marks.mark, 27u);
    EXPECT_TRUE(app->mark_line->visible());
    key(Qt::Key_Right);
    key(Qt::Key_Right);  // bar 29, close 129
    EXPECT_TRUE(
        app->hover_float->text().contains(QStringLiteral("from the mark +2.00 (+1.6 %) · 2 bars")))
        << app->hover_float->text().toStdString();
    EXPECT_TRUE(said().contains(QStringLiteral("from the mark"))) << said().toStdString();
    EXPECT_TRUE(app->measure_band->visible());
    key(Qt::Key_Escape);
    EXPECT_TRUE(app->chart.marks.empty());
    EXPECT_FALSE(app->mark_line->visible());
    EXPECT_EQ(said(), QStringLiteral("Measure cleared"));
    EXPECT_TRUE(app->hover_float->isVisible());  // the first Escape takes the mark only
}

TEST_F(ChartChoicesTest, DraggingWithTheRightButtonMeasures) {
    serve(daily_prices(30));
    fetch(QStringLiteral("XYZ"));
    mouse(QEvent::MouseButtonPress, over_bar(2), Qt::RightButton, Qt::RightButton);
    mouse(QEvent::MouseMove, over_bar(12), Qt::NoButton, Qt::RightButton);
    mouse(QEvent::MouseButtonRelease, over_bar(12), Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(app->chart.marks.band_from, 2u);
    EXPECT_EQ(app->chart.marks.band_to, 12u);
    EXPECT_TRUE(app->measure_band->visible());
    EXPECT_TRUE(app->measure_label->text().startsWith(
        QStringLiteral("+10.00 (+9.8 %) · 10 bars · 10 days")))
        << app->measure_label->text().toStdString();
    EXPECT_TRUE(said().startsWith(QStringLiteral("Measured"))) << said().toStdString();
    EXPECT_FALSE(app->chart_menu->isVisible());
    // The view did not pan.
    EXPECT_TRUE(prices::is_full(app->chart.view, app->chart.series.full));
}

// The previous close is drawn only over one session of intraday bars, where it is the
// close of the session before; a longer period or a daily bar has none to draw.
TEST_F(ChartChoicesTest, ThePreviousCloseIsALevelOverOneIntradaySession) {
    struct Case {
        const char* period;
        const char* interval;
        bool drawn;
    };
    const Case cases[] = {
        {"1d", "5m", true},  {"1d", "1h", true},   {"5d", "5m", false},
        {"1d", "1d", false}, {"1mo", "1d", false},
    };
    // The session's closes 100..; the close before it well below them.
    market->quote.previous_close = 90.25;
    serve(daily_prices(30));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.period) + " " + c.interval);
        app->period_var.set(QString::fromLatin1(c.period));
        app->interval_var.set(QString::fromLatin1(c.interval));
        fetch(QStringLiteral("XYZ"));
        EXPECT_EQ(app->prev_close_line->visible(), c.drawn);
        EXPECT_EQ(app->prev_close_label->visible(), c.drawn);
        if (!c.drawn) {
            EXPECT_GT(y_axis()->range().lower, 90.25);  // the axis fits the closes alone
            continue;
        }
        EXPECT_EQ(app->prev_close_line->point1->coords().y(), 90.25);
        EXPECT_EQ(app->prev_close_line->point2->coords().y(), 90.25);
        EXPECT_EQ(app->prev_close_line->pen().style(), Qt::DashLine);
        EXPECT_EQ(app->prev_close_label->position->coords().y(), 90.25);
        EXPECT_EQ(app->prev_close_label->text(), QStringLiteral("90.25"));
        EXPECT_LT(y_axis()->range().lower, 90.25);  // in view
    }

    // Without a previous close in the answer there is none to draw; Clear takes it away.
    app->period_var.set(QStringLiteral("1d"));
    app->interval_var.set(QStringLiteral("5m"));
    market->quote.previous_close.reset();
    fetch(QStringLiteral("XYZ"));
    EXPECT_FALSE(app->prev_close_line->visible());
    market->quote.previous_close = 90.0;
    fetch(QStringLiteral("XYZ"));
    ASSERT_TRUE(app->prev_close_line->visible());

    // While comparing it stands at its change from the first close in view (100), as
    // the percent axis reads.
    app->canvas->setFocus();
    key(Qt::Key_P);
    QTest::keyClicks(app->compare_entry, QStringLiteral("ABC"));
    QTest::keyClick(app->compare_entry, Qt::Key_Return);
    ASSERT_EVENTUALLY(app->chart.comparisons.size() == 1u);
    EXPECT_TRUE(app->prev_close_line->visible());
    EXPECT_DOUBLE_EQ(app->prev_close_line->point1->coords().y(), -10.0);
    EXPECT_EQ(app->prev_close_label->text(), QStringLiteral("-10.0 %"));

    app->clear_btn->click();
    EXPECT_FALSE(app->prev_close_line->visible());
    EXPECT_FALSE(app->prev_close_label->visible());
}

TEST_F(ChartCompareTest, AComparisonIsTrimmedUpperCasedAndDrawnInPercent) {
    fetch(QStringLiteral("XYZ"));
    compare(QStringLiteral("  abc "));
    ASSERT_EQ(app->chart.comparisons.size(), 1u);
    EXPECT_EQ(app->chart.comparisons[0].symbol, QStringLiteral("ABC"));
    EXPECT_EQ(status(), QStringLiteral("Comparing with ABC"));
    EXPECT_EQ(y_axis()->label(), QStringLiteral("Change (%)"));
    ASSERT_NE(app->compare_lines[0], nullptr);
    EXPECT_EQ(app->compare_lines[0]->data()->at(0)->value, 0.0);  // re-based to the first bar
    EXPECT_TRUE(app->chart_legend->isVisible());
    const auto* legend = app->chart_legend->findChild<QLabel*>(QStringLiteral("legend_0"));
    ASSERT_NE(legend, nullptr);
    EXPECT_TRUE(legend->text().startsWith(QStringLiteral("ABC +"))) << legend->text().toStdString();

    // Removed from the legend: the chart is in prices again.
    app->chart_legend->findChild<QToolButton*>(QStringLiteral("remove_0"))->click();
    EXPECT_TRUE(app->chart.comparisons.empty());
    EXPECT_EQ(y_axis()->label(), QStringLiteral("Close"));
    EXPECT_EQ(said(), QStringLiteral("ABC removed"));
}

TEST_F(ChartCompareTest, FailuresAreNamedAndLeaveTheMainChartAsItWas) {
    fetch(QStringLiteral("XYZ"));
    compare(QStringLiteral("ABC"));
    const QCPRange y_before = y_axis()->range();
    compare(QStringLiteral("BAD"));
    EXPECT_TRUE(status().startsWith(QStringLiteral("Comparing with BAD failed")))
        << status().toStdString();
    compare(QStringLiteral("OLD"));
    EXPECT_EQ(status(), QStringLiteral("OLD: no common dates with XYZ"));
    ASSERT_EQ(app->chart.comparisons.size(), 1u);
    EXPECT_EQ(y_axis()->range(), y_before);
    EXPECT_EQ(app->chart.series.close.size(), 30u);

    compare(QStringLiteral("DEF"));
    compare(QStringLiteral("GHI"));
    ASSERT_EQ(app->chart.comparisons.size(), 3u);
    EXPECT_FALSE(menu_entry(QStringLiteral("Compare with…"))->isEnabled());
}

TEST_F(ChartCompareTest, ComparisonsComeAgainWithTheNextFetchAndGoWithClear) {
    fetch(QStringLiteral("XYZ"));
    compare(QStringLiteral("ABC"));
    const std::size_t asked = market->calls().size();
    fetch(QStringLiteral("XYZ"));
    ASSERT_EQ(app->chart.comparisons.size(), 1u);
    EXPECT_EQ(app->chart.comparisons[0].symbol, QStringLiteral("ABC"));
    EXPECT_GT(market->calls().size(), asked);
    app->clear_btn->click();
    EXPECT_TRUE(app->chart.comparisons.empty());
    fetch(QStringLiteral("XYZ"));
    EXPECT_TRUE(app->chart.comparisons.empty());
}

// The field has the Company field's type-ahead: typing shows the search's hits under
// it, and a hit picked is compared, the Ticker and Company fields left as they were.
TEST_F(ChartCompareTest, TheCompareFieldSuggestsSymbolsAndAPickIsCompared) {
    market->on_search = [](const std::string&) {
        market::List quotes;
        for (const char* symbol : {"^GSPC", "SPY"})
            quotes.push_back(
                market::Mapping{{"symbol", symbol}, {"longname", "S&P 500"}, {"exchDisp", "SNP"}});
        return market::Value(market::Mapping{{"quotes", quotes}});
    };
    fetch(QStringLiteral("XYZ"));
    app->canvas->setFocus();
    key(Qt::Key_P);
    QTest::keyClicks(app->compare_entry, QStringLiteral("s&p"));
    ASSERT_EVENTUALLY(app->_suggest_visible());
    ASSERT_EQ(app->suggest_list->count(), 2);
    EXPECT_TRUE(app->suggest_list->item(1)->text().contains(QStringLiteral("SPY")));
    EXPECT_EQ(app->company_var.get(), QString());  // the Company field took no part
    // Under the field, keeping its right edge.
    const QPoint field = app->compare_entry->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(app->suggest_win->geometry().top(), field.y() + app->compare_entry->height());
    EXPECT_EQ(app->suggest_win->geometry().right(), field.x() + app->compare_entry->width() - 1);

    app->suggest_list->setCurrentRow(1);
    QTest::keyClick(app->suggest_list, Qt::Key_Return);
    EXPECT_FALSE(app->_suggest_visible());
    EXPECT_FALSE(app->compare_entry->isVisible());
    ASSERT_EVENTUALLY(app->chart.comparisons.size() == 1u);
    EXPECT_EQ(app->chart.comparisons[0].symbol, QStringLiteral("SPY"));
    EXPECT_EQ(app->ticker_var.get(), QStringLiteral("XYZ"));
    EXPECT_EQ(app->company_var.get(), QString());

    // Escape closes the field and its list together.
    key(Qt::Key_P);
    QTest::keyClicks(app->compare_entry, QStringLiteral("s&p"));
    ASSERT_EVENTUALLY(app->_suggest_visible());
    QTest::keyClick(app->compare_entry, Qt::Key_Escape);
    EXPECT_FALSE(app->_suggest_visible());
    EXPECT_FALSE(app->compare_entry->isVisible());
}

}  // namespace
}  // namespace prices_test
