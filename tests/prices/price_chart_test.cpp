// SPDX-License-Identifier: GPL-3.0-or-later
// The chart and its hover read-out, driven by real pointer events on the canvas.

#include <QLabel>
#include <QMouseEvent>
#include <QSet>

#include "price_window.h"
#include "prices/price_format.h"
#include "prices/qcustomplot_include.h"

namespace prices_test {
namespace {

class PriceChartTest : public PriceWindowTest {
protected:
    void SetUp() override {
        PriceWindowTest::SetUp();
        QObject::connect(app->canvas, &QCustomPlot::afterReplot, [this] { ++full_replots; });
    }

    QCPAxis* x_axis() const { return app->ax->axis(QCPAxis::atBottom); }
    QCPAxis* y_axis() const { return app->ax->axis(QCPAxis::atLeft); }
    QString title() const {
        return qobject_cast<QCPTextElement*>(app->canvas->plotLayout()->element(0, 0))->text();
    }

    void move_to(QPointF pos) {
        QMouseEvent ev(QEvent::MouseMove, pos, app->canvas->mapToGlobal(pos), Qt::NoButton,
                       Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(app->canvas, &ev);
    }
    void leave() {
        QEvent ev(QEvent::Leave);
        QCoreApplication::sendEvent(app->canvas, &ev);
    }
    // The pixel of bar `i`, at the plot's vertical middle.
    QPointF over_bar(std::size_t i, double dx_seconds = 0) const {
        return {x_axis()->coordToPixel(app->chart.series.x[i] + dx_seconds),
                double(app->ax->rect().center().y())};
    }
    bool read_out_shown() const {
        return app->hover_float->isVisible() || app->cross_vline->visible() ||
               app->cross_hline->visible();
    }

    int full_replots = 0;
};

TEST_F(PriceChartTest, EmptyChartBeforeTheFirstFetchShowsNoReadOut) {
    EXPECT_EQ(title(), QStringLiteral("Price"));
    EXPECT_EQ(x_axis()->label(), QStringLiteral("Date"));
    EXPECT_EQ(y_axis()->label(), QStringLiteral("Close"));
    EXPECT_EQ(app->canvas->graphCount(), 0);
    move_to(app->ax->rect().center());
    EXPECT_FALSE(read_out_shown());
    EXPECT_TRUE(app->hover_float->text().isEmpty());
}

TEST_F(PriceChartTest, FetchDrawsTheCloseLineAndPreparesHoverData) {
    serve(daily_prices(30));
    fetch(QStringLiteral("XYZ"));
    EXPECT_EQ(title(), QStringLiteral("XYZ Close Price"));
    EXPECT_EQ(x_axis()->label(), QStringLiteral("Date/Time"));
    EXPECT_EQ(y_axis()->label(), QStringLiteral("Close"));
    ASSERT_EQ(app->canvas->graphCount(), 1);
    EXPECT_EQ(app->canvas->graph(0)->dataCount(), 30);
    EXPECT_EQ(app->canvas->graph(0)->pen().color(), COLORS.accent);
    ASSERT_EQ(app->chart.series.x.size(), 30u);
    ASSERT_EQ(app->chart.series.close.size(), 30u);
    EXPECT_EQ(app->chart.series.x.front(), double(app->df_price.date.front()));
    EXPECT_EQ(app->chart.series.close.back(), 129.0);
    EXPECT_FALSE(app->chart.series.has_time);
    // The ranges follow the line; the hidden crosshair at 0 never widened them.
    EXPECT_GT(x_axis()->range().lower, 1.7e9);
    EXPECT_GT(y_axis()->range().lower, 90.0);
    EXPECT_FALSE(read_out_shown());
}

TEST_F(PriceChartTest, DateTicksFallOnExchangeMidnightsAndReadLikeTheTable) {
    serve(daily_prices(30));
    fetch(QStringLiteral("XYZ"));
    const market::ExchangeClock new_york("America/New_York");
    const QVector<double> ticks = x_axis()->tickVector();
    const QVector<QString> labels = x_axis()->tickVectorLabels();
    ASSERT_FALSE(ticks.isEmpty());
    ASSERT_EQ(ticks.size(), labels.size());
    for (int i = 0; i < ticks.size(); ++i) {
        const auto at = static_cast<std::int64_t>(ticks[i]);
        EXPECT_EQ(new_york.local_seconds(at) % 86400, 0) << labels[i].toStdString();
        EXPECT_EQ(labels[i], prices::format_bar_time(at, new_york, false));
    }
}

// The price axis writes its numbers as the read-out and the table do.
TEST_F(PriceChartTest, PriceTicksAreGroupedLikeTheReadOut) {
    market::PriceTable t = daily_prices(30);
    for (double& c : *t.close) c += 12000;
    serve(t);
    fetch(QStringLiteral("XYZ"));
    app->canvas->replot(QCustomPlot::rpImmediateRefresh);
    const QVector<double> ticks = y_axis()->tickVector();
    const QVector<QString> labels = y_axis()->tickVectorLabels();
    ASSERT_GE(ticks.size(), 2);
    const double step = ticks[1] - ticks[0];
    for (int i = 0; i < ticks.size(); ++i) {
        EXPECT_TRUE(labels[i].startsWith(QStringLiteral("12,1"))) << labels[i].toStdString();
        EXPECT_EQ(labels[i], prices::axis_number(ticks[i], step));
    }
}

// A series the line alone cannot span: one bar (a "1d" fetch, a week with one
// session) or closes that never move. The axes still fit around the data, with real
// dates on the ticks, and a lone bar is drawn as a point.
struct FitCase {
    const char* name;
    std::vector<std::int64_t> dates;  // New York
    std::vector<double> closes;
};
void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

class ChartFit : public PriceChartTest, public ::testing::WithParamInterface<FitCase> {};

TEST_P(ChartFit, AxesSurroundTheBarsWithRoomToSpare) {
    const FitCase& c = GetParam();
    market::PriceTable t;
    t.clock = market::ExchangeClock("America/New_York");
    t.date = c.dates;
    t.close = c.closes;
    serve(t);
    fetch(QStringLiteral("XYZ"));
    ASSERT_TRUE(boxes->empty());
    app->canvas->replot(QCustomPlot::rpImmediateRefresh);

    const QCPRange x = x_axis()->range();
    const QCPRange y = y_axis()->range();
    EXPECT_GT(x.size(), 0.0);
    EXPECT_GT(y.size(), 0.0);
    for (std::size_t i = 0; i < c.dates.size(); ++i) {
        EXPECT_LT(x.lower, double(c.dates[i])) << i;
        EXPECT_GT(x.upper, double(c.dates[i])) << i;
        EXPECT_LT(y.lower, c.closes[i]) << i;
        EXPECT_GT(y.upper, c.closes[i]) << i;
    }
    const QVector<QString> labels = x_axis()->tickVectorLabels();
    ASSERT_FALSE(labels.isEmpty());
    for (const QString& label : labels)
        EXPECT_TRUE(label.startsWith(QStringLiteral("2024-"))) << label.toStdString();
    // No date (or date and time) stands under two ticks.
    EXPECT_EQ(QSet<QString>(labels.begin(), labels.end()).size(), labels.size());

    // Every bar shows: the accent colour is painted at its place.
    const QImage plot = app->canvas->toPixmap().toImage();
    for (std::size_t i = 0; i < c.dates.size(); ++i) {
        const QPoint at(qRound(x_axis()->coordToPixel(double(c.dates[i]))),
                        qRound(y_axis()->coordToPixel(c.closes[i])));
        bool accent = false;
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) {
                const QColor px = plot.pixelColor(at + QPoint(dx, dy));
                accent = accent || (px.green() > px.red() + 60 && px.green() > px.blue() + 40);
            }
        EXPECT_TRUE(accent) << "bar " << i << " not drawn at " << at.x() << "," << at.y();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Series, ChartFit,
    ::testing::Values(FitCase{"one_daily_bar", {1709269200}, {187.5}},     // 2024-03-01
                      FitCase{"one_intraday_bar", {1709321400}, {187.5}},  // 2024-03-01 14:30
                      FitCase{"flat_series", {1709269200, 1709355600, 1709442000}, {50, 50, 50}},
                      FitCase{"zero_priced_bar", {1709269200}, {0.0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PriceChartTest, HoverMarksTheNearestBarWithoutAFullReplot) {
    serve(daily_prices(30));
    fetch(QStringLiteral("XYZ"));
    const int replots_after_fetch = full_replots;

    // Halfway between bars 10 and 11 (12 hours after bar 10) takes the earlier one.
    move_to(over_bar(10, 43200));
    EXPECT_TRUE(app->hover_float->isVisible());
    EXPECT_EQ(app->hover_float->text(), QStringLiteral("2024-01-12  |  110.00"));
    EXPECT_TRUE(app->cross_vline->visible());
    EXPECT_TRUE(app->cross_hline->visible());
    EXPECT_EQ(app->cross_vline->point1->key(), app->chart.series.x[10]);
    EXPECT_EQ(app->cross_hline->point1->value(), 110.0);

    move_to(over_bar(11, 1));  // just past a bar's time
    EXPECT_EQ(app->hover_float->text(), QStringLiteral("2024-01-13  |  111.00"));
    move_to(over_bar(29));  // exact hit on the last bar
    EXPECT_EQ(app->hover_float->text(), QStringLiteral("2024-01-31  |  129.00"));

    // The label stays inside the chart area with its 16 px margins.
    const QRect label = app->hover_float->geometry();
    EXPECT_GE(label.left(), 16);
    EXPECT_GE(label.top(), 16);
    EXPECT_LE(label.right() + 1, app->plot_frame->width() - 16);
    EXPECT_LE(label.bottom() + 1, app->plot_frame->height() - 16);

    // The crosshair layer alone is repainted, after the burst, never the whole figure.
    QCoreApplication::processEvents();
    EXPECT_EQ(full_replots, replots_after_fetch);
    EXPECT_FALSE(app->_hover_redraw_pending);
}

TEST_F(PriceChartTest, LabelFollowsThePointerAndStaysOverThePlot) {
    serve(daily_prices(30));
    fetch(QStringLiteral("XYZ"));
    const QPoint canvas_in_frame = app->canvas->mapTo(app->plot_frame, QPoint(0, 0));

    const QPointF middle = over_bar(15);
    move_to(middle);
    EXPECT_EQ(app->hover_float->pos(), (middle.toPoint() + canvas_in_frame + QPoint(14, 14)));

    // Near the plot's right and bottom edges the label stops inside its frame.
    const QRect plot(app->canvas->mapTo(app->plot_frame, app->ax->rect().topLeft()),
                     app->ax->rect().size());
    move_to(QPointF(over_bar(29).x(), app->ax->rect().bottom() - 2));
    EXPECT_EQ(app->hover_float->geometry().right(), plot.right() - 1);
    EXPECT_EQ(app->hover_float->geometry().bottom(), plot.bottom() - 1);
    // Near its top the label follows the pointer down, below it.
    move_to(QPointF(over_bar(15).x(), app->ax->rect().top() + 1));
    EXPECT_EQ(app->hover_float->y(), plot.top() + 1 + 14);
}

// Digits of a proportional font differ in width, so two read-outs of one digit
// pattern need not be equally wide ("11.11" against "59.87"): the label is sized for
// each text it shows, at every bar, the narrowest and the widest alike.
TEST_F(PriceChartTest, ReadOutAlwaysFitsItsWholeText) {
    market::PriceTable t = daily_prices(8);
    *t.close = {2.11, 11.11, 59.87, 11.11, 111.11, 399.98, 1.11, 2.56};
    serve(t);
    fetch(QStringLiteral("XYZ"));
    for (std::size_t i = 0; i < t.size(); ++i) {
        move_to(over_bar(i));
        ASSERT_TRUE(app->hover_float->isVisible());
        const QSize need = app->hover_float->sizeHint();
        EXPECT_GE(app->hover_float->width(), need.width())
            << app->hover_float->text().toStdString();
        EXPECT_GE(app->hover_float->height(), need.height());
        // Held over the plot, its right edge included.
        const QRect plot(app->canvas->mapTo(app->plot_frame, app->ax->rect().topLeft()),
                         app->ax->rect().size());
        EXPECT_TRUE(plot.contains(app->hover_float->geometry())) << i;
    }
}

TEST_F(PriceChartTest, IntradayLabelShowsTheTime) {
    market::PriceTable t;
    t.clock = market::ExchangeClock("America/New_York");
    t.date = {1709269200, 1709321400};  // 2024-03-01 00:00 and 14:30 in New York
    t.close = std::vector<double>{1000.0, 1234.5};
    serve(t);
    fetch(QStringLiteral("XYZ"));
    EXPECT_TRUE(app->chart.series.has_time);
    move_to(over_bar(1));
    EXPECT_EQ(app->hover_float->text(), QStringLiteral("2024-03-01 14:30  |  1,234.50"));
    move_to(over_bar(0));
    EXPECT_EQ(app->hover_float->text(), QStringLiteral("2024-03-01 00:00  |  1,000.00"));
}

TEST_F(PriceChartTest, BarWithoutACloseShowsNaAndNoLevelLine) {
    market::PriceTable t = daily_prices(3);
    (*t.close)[1] = market::kMissing;
    serve(t);
    fetch(QStringLiteral("XYZ"));
    move_to(over_bar(1));
    EXPECT_EQ(app->hover_float->text(), QStringLiteral("2024-01-03  |  n/a"));
    EXPECT_TRUE(app->cross_vline->visible());
    EXPECT_FALSE(app->cross_hline->visible());
}

TEST_F(PriceChartTest, ReadOutHidesOffThePlotAndWhenThePointerLeaves) {
    serve(daily_prices(30));
    fetch(QStringLiteral("XYZ"));
    const QRect plot = app->ax->rect();

    move_to(over_bar(5));
    ASSERT_TRUE(read_out_shown());
    move_to(QPointF(plot.center().x(), plot.top() - 5));  // onto the title
    EXPECT_FALSE(read_out_shown());
    move_to(over_bar(5));  // back over the plot
    EXPECT_TRUE(read_out_shown());
    move_to(QPointF(plot.left() - 10, plot.center().y()));  // onto the tick labels
    EXPECT_FALSE(read_out_shown());

    move_to(over_bar(5));
    leave();
    EXPECT_FALSE(read_out_shown());
}

TEST_F(PriceChartTest, ClearEmptiesTheChartAndTheReadOut) {
    serve(daily_prices(30));
    fetch(QStringLiteral("XYZ"));
    move_to(over_bar(3));
    ASSERT_TRUE(read_out_shown());

    app->clear_btn->click();
    EXPECT_FALSE(read_out_shown());
    EXPECT_EQ(app->canvas->graphCount(), 0);
    EXPECT_EQ(title(), QStringLiteral("Price"));
    EXPECT_EQ(x_axis()->label(), QStringLiteral("Date"));
    EXPECT_EQ(y_axis()->label(), QStringLiteral("Close"));
    // The crosshair lines survive the reset, hidden.
    EXPECT_TRUE(app->canvas->hasItem(app->cross_vline));
    EXPECT_TRUE(app->canvas->hasItem(app->cross_hline));

    move_to(app->ax->rect().center());
    EXPECT_FALSE(read_out_shown());
}

TEST_F(PriceChartTest, SecondFetchShowsOnlyTheNewSeries) {
    serve(daily_prices(30));
    fetch(QStringLiteral("AAA"));
    move_to(over_bar(3));

    market::PriceTable second = daily_prices(10);
    for (double& c : *second.close) c += 1000;
    serve(second);
    fetch(QStringLiteral("BBB"));
    EXPECT_FALSE(read_out_shown());  // hidden after a redraw until the next motion
    EXPECT_EQ(title(), QStringLiteral("BBB Close Price"));
    EXPECT_EQ(app->canvas->graphCount(), 1);
    EXPECT_TRUE(app->canvas->hasItem(app->cross_vline));

    move_to(over_bar(9));
    EXPECT_EQ(app->hover_float->text(), QStringLiteral("2024-01-11  |  1,109.00"));
    EXPECT_EQ(app->cross_hline->point1->value(), 1109.0);
}

}  // namespace
}  // namespace prices_test
