// SPDX-License-Identifier: GPL-3.0-or-later
// The market chart and its read-out: the closes as a line, or candles or OHLC bars,
// with a volume pane, moving averages and other symbols laid over them, on the
// calendar or in trading time, on a linear or log scale; a crosshair through one bar
// and a floating label with what it holds. The pointer places the read-out on the bar
// nearest in time; with the chart focused, keys move it bar by bar; a row picked in
// the table moves it to that bar, and a read-out at rest picks its row there. The
// wheel zooms the time axis, dragging pans it, a drag with the right button (or Shift
// and the left) measures, a double-click (or Home) shows the whole series again; the
// price axis always fits the bars in view. The chart's menu and keys are in
// chart_menu.cpp, comparisons in chart_compare.cpp.
//
// Only the build, the redraw after a fetch, a choice, the reset on Clear and a change
// of view draw the whole figure. The crosshair and the measuring band live on a layer
// with its own paint buffer, so moving the read-out repaints that layer alone, once
// per turn of the event loop.

#include "prices/qcustomplot_include.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "app/constants.h"
#include "app/event_hook.h"
#include "app/finance_app.h"
#include "app/theme.h"
#include "prices/calendar_ticks.h"
#include "prices/chart_plots.h"
#include "prices/measure.h"
#include "prices/price_format.h"

namespace {

using prices::kOverlayLayer;

QCPTextElement* title_of(QCustomPlot* canvas) {
    return qobject_cast<QCPTextElement*>(canvas->plotLayout()->element(0, 0));
}

void set_labels(QCPAxisRect* ax, const QString& title, const QString& x, const QString& y) {
    if (auto* t = title_of(ax->parentPlot())) t->setText(title);
    ax->axis(QCPAxis::atBottom)->setLabel(x);
    ax->axis(QCPAxis::atLeft)->setLabel(y);
}

void hide_crosshair(QCPItemStraightLine* v, QCPItemStraightLine* h) {
    v->setVisible(false);
    h->setVisible(false);
}

QCPItemStraightLine* make_crosshair_line(QCustomPlot* canvas, QCPAxisRect* ax, bool vertical) {
    auto* line = new QCPItemStraightLine(canvas);
    line->setLayer(kOverlayLayer);
    line->setClipAxisRect(ax);
    line->setClipToAxisRect(true);
    line->setSelectable(false);
    QPen pen(prices::with_alpha(COLORS.accent, 0.7), 1, Qt::DashLine);
    line->setPen(pen);
    // Two points a unit apart along one axis give the line's direction; only the
    // shared coordinate moves with the pointer.
    if (vertical) {
        line->point1->setCoords(0, 0);
        line->point2->setCoords(0, 1);
    } else {
        line->point1->setCoords(0, 0);
        line->point2->setCoords(1, 0);
    }
    line->setVisible(false);
    return line;
}

// The widest digit of the label's font: with it, a text of digits is as wide as any
// text of that digit pattern can be.
QChar widest_digit(const QFontMetricsF& metrics) {
    QChar widest = QLatin1Char('0');
    for (char d = '1'; d <= '9'; ++d)
        if (metrics.horizontalAdvance(QLatin1Char(d)) > metrics.horizontalAdvance(widest))
            widest = QLatin1Char(d);
    return widest;
}

// The label gets one size per series and style, that of the widest read-out the
// series can show: digits of a proportional font differ in width ("59.87" is wider
// than "11.11"), and measuring each text as the pointer moves would cost most of a
// motion.
QSize read_out_size(QLabel* label, const prices::BarReading& pattern, double low, double high) {
    const QChar widest = widest_digit(QFontMetricsF(label->font()));
    QSize size;
    for (const QString& text : prices::widest_read_outs(pattern, low, high, widest)) {
        label->setText(text);
        size = size.expandedTo(label->sizeHint());
    }
    // The read-out is hidden after a redraw; the next motion writes its text.
    label->clear();
    return size;
}

// The width that what follows the bar's own values (changes, the mark, events) adds
// to its read-out, their digits counted as the widest; one measurement, only for the
// bars that have such parts.
int extra_width(const QLabel* label, const QString& extra) {
    if (extra.isEmpty()) return 0;
    const QFontMetricsF metrics(label->font());
    const QChar widest = widest_digit(metrics);
    QString text = extra;
    for (QChar& c : text)
        if (c.isDigit()) c = widest;
    return static_cast<int>(std::ceil(metrics.horizontalAdvance(text)));
}

// Screen readers are told the canvas is a chart, not a blank pane; its description
// carries the read-out and the last change of the chart.
QAccessibleInterface* chart_accessible(const QString& class_name, QObject* object) {
    if (class_name == QLatin1String("QCustomPlot") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Chart);
    return nullptr;
}

// How far one notch of the wheel (or one press of + or -) zooms.
constexpr double kZoomStep = 0.8;
// How long the read-out must rest on a bar under the pointer before the table
// follows it; keys and the table itself move it at once.
constexpr int kTableFollowMs = 150;
// How far the pointer must move with the right button held before the press is a
// measure rather than a click for the menu.
constexpr int kDragStart = 4;

// The keys that move the read-out.
std::optional<prices::ReadOutStep> read_out_step(int key) {
    using Step = prices::ReadOutStep;
    switch (key) {
        case Qt::Key_Left:
            return Step::Back;
        case Qt::Key_Right:
            return Step::Forward;
        case Qt::Key_PageUp:
            return Step::PageBack;
        case Qt::Key_PageDown:
            return Step::PageForward;
        case Qt::Key_Home:
            return Step::First;
        case Qt::Key_End:
            return Step::Last;
        default:
            return std::nullopt;
    }
}

QVector<double> to_qvector(const std::vector<double>& v) {
    return QVector<double>(v.begin(), v.end());
}

}  // namespace

void FinanceApp::_build_chart(QWidget* parent) {
    static const bool chart_role = (QAccessible::installFactory(chart_accessible), true);
    Q_UNUSED(chart_role);
    canvas = new QCustomPlot(parent);
    // QCustomPlot queues a replot of its own when made; the canvas's first resize
    // replots anyway, so the queued one would only paint the same chart once more
    // before the window's first frame.
    QCoreApplication::removePostedEvents(canvas, QEvent::MetaCall);
    canvas->setObjectName(QStringLiteral("canvas"));
    canvas->setAccessibleName(QStringLiteral("Price chart"));
    // Click or Tab gives it the keyboard, for the read-out keys.
    canvas->setFocusPolicy(Qt::StrongFocus);
    canvas->setMouseTracking(true);
    canvas->setBackground(COLORS.panel);
    canvas->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // QCustomPlot gives the overlay layer (the crosshair's) an image of its own, so that
    // the pointer repaints only it; before there are bars to point at, one image paints the
    // empty chart, sparing the first frame a second chart-sized image to fault in and fill.
    canvas->layer(kOverlayLayer)->setMode(QCPLayer::lmLogical);
    canvas->setMinimumSize(120, 90);
    // A jagged intraday line drawn as one wide anti-aliased polyline makes the raster
    // engine stroke a self-crossing outline, which costs hundreds of milliseconds for
    // a long series; segment by segment it is a few.
    canvas->setPlottingHint(QCP::phFastPolylines, true);
    ax = canvas->axisRect();
    ax->setBackground(COLORS.panel);

    QFont title_font(ui_font_family(), 12);
    canvas->plotLayout()->insertRow(0);
    auto* title = new QCPTextElement(canvas, QStringLiteral("Price"), title_font);
    title->setTextColor(COLORS.text);
    canvas->plotLayout()->addElement(0, 0, title);
    set_labels(ax, QStringLiteral("Price"), QStringLiteral("Date"), QStringLiteral("Close"));
    prices::style_axes(ax);
    ax->axis(QCPAxis::atLeft)->setTicker(QSharedPointer<prices::PriceTicker>::create());
    if (auto* layout = parent->layout()) layout->addWidget(canvas);

    _build_chart_series();
    _build_previous_close();
    event_marks = new prices::EventMarks(ax);
    _build_read_out(parent);
    _build_measure();
    _build_chart_menu(parent);
    // No replot here: the canvas has no size yet, and its first resize replots.
    _connect_chart_input();
}

// What draws the series besides its lines: candles or bars over the prices, and the
// volume pane below them (out of the layout until shown), whose time axis follows the
// prices'.
void FinanceApp::_build_chart_series() {
    price_bars = new prices::PriceBars(ax, &chart, &df_price);
    vol_ax = new QCPAxisRect(canvas);
    vol_ax->setBackground(COLORS.panel);
    prices::style_axes(vol_ax);
    vol_ax->axis(QCPAxis::atLeft)->setTicker(QSharedPointer<prices::VolumeTicker>::create());
    vol_ax->axis(QCPAxis::atLeft)->ticker()->setTickCount(3);
    vol_ax->axis(QCPAxis::atLeft)->setLabel(QStringLiteral("Volume"));
    auto* margins = new QCPMarginGroup(canvas);
    ax->setMarginGroup(QCP::msLeft | QCP::msRight, margins);
    vol_ax->setMarginGroup(QCP::msLeft | QCP::msRight, margins);
    volume_bars = new prices::VolumeBars(vol_ax, &price_bars->merged, &chart, &df_price);
    vol_ax->setVisible(false);
    QCPAxis* x = ax->axis(QCPAxis::atBottom);
    connect(x, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), vol_ax->axis(QCPAxis::atBottom),
            qOverload<const QCPRange&>(&QCPAxis::setRange));
    axis_breaks = {new prices::AxisBreaks(ax, &chart), new prices::AxisBreaks(vol_ax, &chart)};
    // The volume pane's axis fits the columns in view as the replot will merge them.
    connect(canvas, &QCustomPlot::beforeReplot, this, [this] {
        if (prices::volume_shown(chart))
            vol_ax->axis(QCPAxis::atLeft)->setRange(0, std::max(1.0, volume_bars->highest() * 1.1));
    });
}

// The lines the style and the options call for: averages below, the close line (in
// the line style), the comparisons on top. Without a series, none.
void FinanceApp::_make_series_lines() {
    canvas->clearGraphs();
    close_line = nullptr;
    average_lines.fill(nullptr);
    compare_lines.fill(nullptr);
    const prices::ChartSeries& s = chart.series;
    if (s.empty()) return;
    QCPAxis* x = ax->axis(QCPAxis::atBottom);
    QCPAxis* y = ax->axis(QCPAxis::atLeft);
    for (std::size_t k = 0; k < average_lines.size() && int(k) < chart.options.averages; ++k) {
        average_lines[k] = canvas->addGraph(x, y);
        average_lines[k]->setPen(QPen(prices::average_colour(k), 1));
    }
    if (prices::drawn_style(chart) == prices::ChartStyle::Line) {
        close_line = canvas->addGraph(x, y);
        close_line->setPen(QPen(COLORS.accent, 1.5));
        // A line needs two points; a lone close is drawn as a dot.
        const auto closes = std::count_if(s.close.begin(), s.close.end(),
                                          [](double c) { return std::isfinite(c); });
        if (closes < 2)
            close_line->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, COLORS.accent, 7));
    }
    for (std::size_t i = 0; i < compare_lines.size() && i < chart.comparisons.size(); ++i) {
        compare_lines[i] = canvas->addGraph(x, y);
        compare_lines[i]->setPen(QPen(prices::comparison_colour(i), 1.5));
    }
    _draw_series_lines();
}

// The crosshair, the floating label and the timer that lets the table follow them.
void FinanceApp::_build_read_out(QWidget* parent) {
    cross_vline = make_crosshair_line(canvas, ax, true);
    cross_hline = make_crosshair_line(canvas, ax, false);

    hover_float = new QLabel(parent);
    hover_float->setObjectName(QStringLiteral("hover_float"));
    hover_float->setStyleSheet(
        QStringLiteral("QLabel#hover_float { background-color: %1; color: %2;"
                       " border: 1px solid %3; padding: 1px 3px; }")
            .arg(COLORS.panel.name(), COLORS.text.name(), COLORS.border.name()));
    hover_float->setTextFormat(Qt::PlainText);
    hover_float->setFocusPolicy(Qt::NoFocus);
    // The label may come to lie under the pointer near the edges; it must not steal
    // the motion (and a leave event) from the chart below it.
    hover_float->setAttribute(Qt::WA_TransparentForMouseEvents);
    hover_float->hide();

    _table_follow = new QTimer(this);
    _table_follow->setSingleShot(true);
    connect(_table_follow, &QTimer::timeout, this, [this] { _select_read_out_row(); });
}

// The measuring band between two bars with its label at the top, and the keyboard's
// mark; on the crosshair's layer, so that they follow the read-out without a replot.
void FinanceApp::_build_measure() {
    measure_band = new QCPItemRect(canvas);
    measure_label = new QCPItemText(canvas);
    mark_line = new QCPItemStraightLine(canvas);
    for (QCPAbstractItem* item :
         {static_cast<QCPAbstractItem*>(measure_band), static_cast<QCPAbstractItem*>(measure_label),
          static_cast<QCPAbstractItem*>(mark_line)}) {
        item->setLayer(kOverlayLayer);
        item->setClipAxisRect(ax);
        item->setClipToAxisRect(true);
        item->setSelectable(false);
        item->setVisible(false);
    }
    for (QCPItemPosition* p : {measure_band->topLeft, measure_band->bottomRight}) {
        p->setTypeX(QCPItemPosition::ptPlotCoords);
        p->setTypeY(QCPItemPosition::ptAxisRectRatio);
    }
    measure_band->topLeft->setCoords(0, 0);
    measure_band->bottomRight->setCoords(0, 1);
    measure_band->setPen(QPen(prices::with_alpha(COLORS.text, 0.35), 1));
    measure_band->setBrush(prices::with_alpha(COLORS.text, 0.08));
    measure_label->position->setTypeX(QCPItemPosition::ptPlotCoords);
    measure_label->position->setTypeY(QCPItemPosition::ptAxisRectRatio);
    measure_label->setPositionAlignment(Qt::AlignHCenter | Qt::AlignTop);
    measure_label->setColor(COLORS.text);
    measure_label->setBrush(COLORS.panel);
    measure_label->setPen(QPen(COLORS.border, 1));
    measure_label->setPadding(QMargins(4, 2, 4, 2));
    mark_line->setPen(QPen(COLORS.text, 1, Qt::DotLine));
    mark_line->point1->setCoords(0, 0);
    mark_line->point2->setCoords(0, 1);
}

// The previous session's close: a dashed line across the prices, under the series'
// lines (made after it), and its value as a tag over the price axis's labels.
void FinanceApp::_build_previous_close() {
    prev_close_line = new QCPItemStraightLine(canvas);
    prev_close_line->setClipAxisRect(ax);
    prev_close_line->setPen(QPen(COLORS.muted, 1, Qt::DashLine));
    prev_close_line->point1->setCoords(0, 0);
    prev_close_line->point2->setCoords(1, 0);
    prev_close_label = new QCPItemText(canvas);
    prev_close_label->setLayer(QStringLiteral("legend"));  // above the axes' labels
    prev_close_label->setClipToAxisRect(false);
    prev_close_label->position->setAxisRect(ax);
    prev_close_label->position->setTypeX(QCPItemPosition::ptAxisRectRatio);
    prev_close_label->position->setTypeY(QCPItemPosition::ptPlotCoords);
    prev_close_label->setPositionAlignment(Qt::AlignRight | Qt::AlignVCenter);
    prev_close_label->setColor(COLORS.text);
    prev_close_label->setBrush(COLORS.panel);
    prev_close_label->setPen(QPen(COLORS.muted, 1, Qt::DashLine));
    prev_close_label->setPadding(QMargins(3, 1, 3, 1));
    for (QCPAbstractItem* item : {static_cast<QCPAbstractItem*>(prev_close_line),
                                  static_cast<QCPAbstractItem*>(prev_close_label)}) {
        item->setSelectable(false);
        item->setVisible(false);
    }
}

void FinanceApp::_connect_chart_input() {
    connect(canvas, &QCustomPlot::mouseMove, this, [this](QMouseEvent* e) {
        if (chart.drag.from && chart.drag.kind == prices::Drag::Kind::Pan &&
            (e->buttons() & Qt::LeftButton))
            _set_chart_view(prices::dragged_view(chart, e->position().x(), ax->width()));
        _on_chart_hover(e->position(), e->globalPosition().toPoint());
        if (chart.drag.from && chart.drag.kind == prices::Drag::Kind::Measure) _drag_measure(e);
    });
    connect(canvas, &QCustomPlot::mousePress, this, [this](QMouseEvent* e) { _on_chart_press(e); });
    connect(canvas, &QCustomPlot::mouseRelease, this,
            [this](QMouseEvent* e) { _on_chart_release(e); });
    connect(canvas, &QCustomPlot::mouseWheel, this, [this](QWheelEvent* e) { _on_chart_wheel(e); });
    connect(canvas, &QCustomPlot::mouseDoubleClick, this, [this](QMouseEvent* e) {
        if (chart.series.empty() || !_on_plot(e->position())) return;
        _set_chart_view(chart.series.full);
        _on_chart_hover(e->position(), e->globalPosition().toPoint());
    });
    // A widget under the pointer is sent a leave event while it is being destroyed;
    // by then it is no longer a QCustomPlot and its items are gone.
    EventHook::install(canvas, canvas, [this](QObject* watched, QEvent* e) {
        if (!qobject_cast<QCustomPlot*>(watched)) return false;
        switch (e->type()) {
            case QEvent::Leave:
                _hide_hover();
                return false;
            case QEvent::KeyPress:
                return _on_chart_key(static_cast<QKeyEvent*>(e));
            case QEvent::FocusIn:
            case QEvent::FocusOut:
                _show_chart_focus(e->type() == QEvent::FocusIn);
                return false;
            case QEvent::Resize:
                _place_chart_controls();
                return false;
            case QEvent::ContextMenu: {
                // The right button is the measure's, and opens the menu on its release;
                // the menu key (or Shift+F10) opens it at the chart's corner.
                auto* menu = static_cast<QContextMenuEvent*>(e);
                if (menu->reason() == QContextMenuEvent::Keyboard) _open_chart_menu(std::nullopt);
                return true;
            }
            default:
                return false;
        }
    });
}

// Whether a pixel of the canvas lies on the prices' plot or on the volume pane.
bool FinanceApp::_on_plot(const QPointF& pixel) const {
    const QPoint at = pixel.toPoint();
    return ax->rect().contains(at) || (prices::volume_shown(chart) && vol_ax->rect().contains(at));
}

void FinanceApp::_redraw_chart(const QString& ticker, const market::PriceTable& df) {
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    hide_crosshair(cross_vline, cross_hline);
    // A read-out of the previous series must not linger over the new one.
    hover_float->hide();
    canvas->setAccessibleDescription(QString());
    canvas->setBackground(COLORS.panel);
    ax->setBackground(COLORS.panel);

    prices::show_series(
        chart, df, price_events,
        prices::previous_close_of(price_session_close, ticker_info.period, ticker_info.interval));
    price_bars->merged.forget();
    title_of(canvas)->setText(QStringLiteral("%1 Close Price").arg(ticker));
    ax->axis(QCPAxis::atBottom)->setLabel(QStringLiteral("Date/Time"));
    prices::style_axes(ax, canvas->hasFocus());
    _draw_series();
    canvas->layer(kOverlayLayer)->setMode(QCPLayer::lmBuffered);
    canvas->replot(QCustomPlot::rpImmediateRefresh);
}

// Everything the style and the options decide, drawn for the series shown: the data
// of the lines, what shows, the axes' scales and ticks, the volume pane, the legend,
// the ranges of the view and the read-out's size.
void FinanceApp::_draw_series() {
    const prices::ChartSeries& s = chart.series;
    const bool comparing = !chart.comparisons.empty();
    const bool log = prices::log_shown(chart);
    _make_series_lines();
    QCPAxis* y = ax->axis(QCPAxis::atLeft);
    y->setScaleType(log ? QCPAxis::stLogarithmic : QCPAxis::stLinear);
    if (log)
        y->setTicker(QSharedPointer<prices::LogTicker>::create(y));
    else
        y->setTicker(QSharedPointer<prices::PriceTicker>::create(comparing));
    y->setLabel(comparing ? QStringLiteral("Change (%)")
                : prices::drawn_style(chart) == prices::ChartStyle::Line ? QStringLiteral("Close")
                                                                         : QStringLiteral("Price"));
    _set_time_axis();
    _show_volume_pane(prices::volume_shown(chart));
    event_marks->set_events(price_events, s.event_x);
    _draw_previous_close();
    _draw_extended_hours();
    _fill_chart_legend();
    _fit_chart_axes();
    _size_read_out();
}

// The lines' data: closes (those the log scale shows), or while comparing every
// series re-based to the view, which changes with it.
void FinanceApp::_draw_series_lines() {
    const prices::ChartSeries& s = chart.series;
    const QVector<double> x = to_qvector(s.x);
    const bool comparing = !chart.comparisons.empty();
    const bool log = prices::log_shown(chart);
    if (close_line)
        close_line->setData(x,
                            to_qvector(comparing ? chart.percent
                                       : log     ? s.log_close
                                                 : s.close),
                            true);
    for (std::size_t k = 0; k < average_lines.size(); ++k) {
        if (!average_lines[k]) continue;
        std::vector<double> values = s.averages[k];
        if (comparing)
            for (double& v : values) v = prices::drawn_price(chart, v);
        else if (log)
            for (double& v : values)
                if (!(v > 0)) v = market::kMissing;
        average_lines[k]->setData(x, to_qvector(values), true);
    }
    for (std::size_t i = 0; i < compare_lines.size(); ++i)
        if (compare_lines[i])
            compare_lines[i]->setData(x, to_qvector(chart.comparisons[i].percent), true);
}

// The time axis's ticks: on the exchange's calendar, or at the bars that start a
// period in trading time. With the volume pane shown its axis carries the labels.
void FinanceApp::_set_time_axis() {
    const prices::ChartSeries& s = chart.series;
    QCPAxis* x_axis = ax->axis(QCPAxis::atBottom);
    // The newest bar's date is labelled centred on it, a little inside the plot's right
    // edge; QCustomPlot leaves out a label that would stick out of the canvas, so half
    // a label's width stays free right of the plot.
    const QFontMetrics metrics(x_axis->tickLabelFont());
    QMargins margins = ax->minimumMargins();  // the top is the legend's
    margins.setRight(metrics.horizontalAdvance(QStringLiteral("0000-00-00")) / 2 + 1);
    ax->setMinimumMargins(margins);
    for (QCPAxis* axis : {x_axis, vol_ax->axis(QCPAxis::atBottom)}) {
        prices::TimeTicker::Maker make;
        if (chart.options.trading_time)
            make = [this, with_time = s.has_time](const QCPRange& r, int most) {
                return prices::trading_ticks(chart.series.trading, {r.lower, r.upper}, with_time,
                                             most);
            };
        else
            make = [this, with_time = s.has_time](const QCPRange& r, int most) {
                return prices::calendar_ticks(r.lower, r.upper, chart.series.clock, with_time, most,
                                              chart.series.days);
            };
        axis->setTicker(QSharedPointer<prices::TimeTicker>::create(axis, std::move(make)));
    }
}

void FinanceApp::_show_volume_pane(bool shown) {
    QCPLayoutGrid* layout = canvas->plotLayout();
    const bool in_layout = layout->hasElement(2, 0) && layout->element(2, 0) == vol_ax;
    if (shown && !in_layout) {
        layout->addElement(2, 0, vol_ax);
        layout->setRowStretchFactor(1, 4);
        layout->setRowStretchFactor(2, 1);
        layout->setRowSpacing(0);
    } else if (!shown && in_layout) {
        layout->take(vol_ax);
        layout->simplify();
    }
    vol_ax->setVisible(shown);
    for (QCPAxis* a : vol_ax->axes()) a->setVisible(shown && a->axisType() != QCPAxis::atTop);
    // The dates stand under the lowest pane.
    ax->axis(QCPAxis::atBottom)->setTickLabels(!shown);
    ax->axis(QCPAxis::atBottom)->setLabel(shown ? QString() : QStringLiteral("Date/Time"));
    vol_ax->axis(QCPAxis::atBottom)->setLabel(shown ? QStringLiteral("Date/Time") : QString());
}

// Ranges follow the bars alone (items never widen them), with a little air; a lone
// bar or a flat line still gets axes with a width and a height.
void FinanceApp::_fit_chart_axes() {
    if (chart.series.empty()) return;
    ax->axis(QCPAxis::atBottom)->setRange(chart.view.lower, chart.view.upper);
    _fit_price_axis();
}

// The price axis fits the bars in view, with the air of the whole view; with no
// price in view it stays where it was.
void FinanceApp::_fit_price_axis() {
    if (const auto y = prices::price_axis(chart, df_price))
        ax->axis(QCPAxis::atLeft)->setRange(y->lower, y->upper);
}

// The previous close where drawn, at its level as the price axis reads it: a price, or
// while comparing a percentage, which follows the view.
void FinanceApp::_draw_previous_close() {
    const double level = prices::previous_close_level(chart);
    const bool shown = std::isfinite(level);
    prev_close_line->setVisible(shown);
    prev_close_label->setVisible(shown);
    if (!shown) return;
    prev_close_line->point1->setCoords(0, level);
    prev_close_line->point2->setCoords(1, level);
    prev_close_label->position->setCoords(0, level);
    prev_close_label->setText(chart.comparisons.empty() ? prices::format_price(level)
                                                        : prices::signed_percent(level));
}

// The read-out's label is sized for the series' widest text in the style shown.
void FinanceApp::_size_read_out() {
    const prices::ChartSeries& s = chart.series;
    if (s.empty()) return;
    prices::BarReading pattern = prices::reading_of(chart, df_price, QString(), 0, QString());
    pattern.changes.clear();
    pattern.from_mark.reset();
    double low = 0, high = 0, volume = 0;
    if (const auto closes = prices::close_range(s.close, {0, s.close.size()})) {
        low = closes->low;
        high = closes->high;
    }
    if (pattern.ohlc) {
        for (const auto* column : {&df_price.open, &df_price.high, &df_price.low})
            if (*column)
                if (const auto r = prices::close_range(**column, {0, (*column)->size()})) {
                    low = std::min(low, r->low);
                    high = std::max(high, r->high);
                }
        if (df_price.volume)
            if (const auto r = prices::close_range(*df_price.volume, {0, df_price.volume->size()}))
                volume = r->high;
        pattern.volume = df_price.volume ? volume : market::kMissing;
    }
    chart.read_out.size = read_out_size(hover_float, pattern, low, high);
    hover_float->resize(chart.read_out.size);
}

void FinanceApp::_reset_chart() {
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    hide_crosshair(cross_vline, cross_hline);
    ax->setBackground(COLORS.panel);
    event_marks->set_events({}, {});
    _hide_hover();
    prices::clear_series(chart);
    price_bars->merged.forget();
    _make_series_lines();
    _show_volume_pane(false);
    set_labels(ax, QStringLiteral("Price"), QStringLiteral("Date"), QStringLiteral("Close"));
    _fill_chart_legend();
    _draw_measure();
    _draw_previous_close();
    _draw_extended_hours();
    // Back to the empty plot's own axes: plain numbers over the default ranges.
    auto* x = ax->axis(QCPAxis::atBottom);
    x->setTicker(QSharedPointer<QCPAxisTicker>::create());
    x->setRange(0, 5);
    QCPAxis* y = ax->axis(QCPAxis::atLeft);
    y->setScaleType(QCPAxis::stLinear);
    y->setTicker(QSharedPointer<prices::PriceTicker>::create());
    y->setRange(0, 5);
    canvas->replot(QCustomPlot::rpImmediateRefresh);
    canvas->unsetCursor();
    canvas->setAccessibleDescription(QString());
}

QString FinanceApp::_format_dt(double instant) const {
    return prices::format_bar_time(std::llround(instant), chart.series.clock,
                                   chart.series.has_time);
}

void FinanceApp::_on_chart_hover(const QPointF& pixel, const QPoint& global_pos) {
    if (chart.series.empty() || !_on_plot(pixel)) {
        _hide_hover();
        return;
    }
    const double x = ax->axis(QCPAxis::atBottom)->pixelToCoord(pixel.x());
    // The nearest bar among those in view: at any zoom the read-out marks a bar the
    // user can see.
    auto bar = prices::bar_at(chart, x);
    // On the marks' row the pointer reads the mark under it, whose events' bars it
    // would rarely hit where many bars share a pixel.
    const QRect plot = ax->rect();
    if (bar && !chart.series.events.empty() && pixel.y() <= plot.bottom() &&
        pixel.y() >= plot.bottom() - prices::kMarksRow) {
        const double apart = prices::mark_span(ax);
        const auto marked = prices::bar_of_mark_at(
            chart.series.events, prices::event_marks(price_events, chart.series.event_x, apart), x,
            apart);
        if (marked && prices::bars_in_view(chart).contains(*marked)) bar = marked;
    }
    if (!bar) {
        _hide_hover();
        return;
    }
    // Pointer position inside the chart area, its padding included.
    _show_read_out(*bar, QPointF(global_pos - plot_frame->mapToGlobal(QPoint(0, 0))));
}

// The level the crosshair marks at a bar: its close as drawn; none without one.
double FinanceApp::_level_of(std::size_t bar) const {
    const double close =
        prices::log_shown(chart) ? chart.series.log_close[bar] : chart.series.close[bar];
    return prices::drawn_price(chart, close);
}

void FinanceApp::_show_read_out(std::size_t bar, std::optional<QPointF> pointer) {
    const double x_val = chart.series.x[bar];
    const double y_val = _level_of(bar);
    // Back after being hidden counts as a move: the table follows it again.
    const bool moved = prices::place_read_out(chart, bar, pointer.has_value());

    cross_vline->point1->setCoords(x_val, 0);
    cross_vline->point2->setCoords(x_val, 1);
    cross_vline->setVisible(true);
    // A bar without a close has no level to mark.
    cross_hline->point1->setCoords(0, y_val);
    cross_hline->point2->setCoords(1, y_val);
    cross_hline->setVisible(std::isfinite(y_val));

    if (moved) {
        _write_read_out(bar);
        if (chart.marks.mark) _draw_measure();
        // Moved by the table, the table already shows it; under the pointer it must
        // rest a moment first, so that sweeping across the chart does not scroll it.
        if (!_table_following) _table_follow->start(pointer ? kTableFollowMs : 0);
    }
    if (!pointer) {
        _place_read_out_at_bar();
        return;
    }
    hover_float->move(prices::hover_label_pos(_read_out_bounds(), hover_float->size(), *pointer));
    if (!hover_float->isVisible()) {
        hover_float->show();
        hover_float->raise();
    }
    _request_hover_redraw();
}

void FinanceApp::_write_read_out(std::size_t bar) {
    const prices::ChartSeries& s = chart.series;
    // The bar's own events, each named, however the marks in view merge them.
    const QString events = prices::events_of_bar(s.events, bar);
    const QString hours = bar < s.hours.size() ? prices::hours_name(s.hours[bar]) : QString();
    const QString marks = hours.isEmpty() || events.isEmpty()
                              ? hours + events
                              : hours + QStringLiteral(", ") + events;
    prices::BarReading reading =
        prices::reading_of(chart, df_price, ticker_info.ticker, bar, marks);
    const QString text = prices::read_out_text(reading);
    hover_float->setText(text);
    // The label's size for the bar's own values, and what the rest adds.
    reading.changes.clear();
    reading.from_mark.reset();
    reading.events.clear();
    const QString extra = text.mid(prices::read_out_text(reading).size());
    const QSize size(chart.read_out.size.width() + extra_width(hover_float, extra),
                     chart.read_out.size.height());
    if (hover_float->size() != size) hover_float->resize(size);
    // What a screen reader says as the read-out moves.
    canvas->setAccessibleDescription(prices::spoken_read_out(
        prices::reading_of(chart, df_price, ticker_info.ticker, bar, marks)));
}

// The label stays over the plot, clear of the event marks' row. An area not yet laid
// out (or too small) puts the label in the corner, 16 px in.
QRect FinanceApp::_read_out_bounds() const {
    const QRect plot(canvas->mapTo(plot_frame, ax->rect().topLeft()), ax->rect().size());
    return prices::hover_label_bounds(
        plot_frame->size(), plot.adjusted(0, 0, 0, price_events.empty() ? 0 : -prices::kMarksRow));
}

// A read-out moved by keys or the table stands beside its bar's point; off the view
// it is hidden until the view comes back to it.
void FinanceApp::_place_read_out_at_bar() {
    if (!chart.read_out.bar) return;
    const std::size_t bar = *chart.read_out.bar;
    if (!prices::bars_in_view(chart).contains(bar)) {
        hide_crosshair(cross_vline, cross_hline);
        hover_float->hide();
        _request_hover_redraw();
        return;
    }
    const double level = _level_of(bar);
    const double y = std::isfinite(level) ? ax->axis(QCPAxis::atLeft)->coordToPixel(level)
                                          : ax->rect().center().y();
    const QPointF at(ax->axis(QCPAxis::atBottom)->coordToPixel(chart.series.x[bar]), y);
    hover_float->move(
        prices::hover_label_pos(_read_out_bounds(), hover_float->size(),
                                at + QPointF(canvas->mapTo(plot_frame, QPoint(0, 0)))));
    cross_vline->setVisible(true);
    cross_hline->setVisible(std::isfinite(level));
    if (!hover_float->isVisible()) {
        hover_float->show();
        hover_float->raise();
    }
    _request_hover_redraw();
}

void FinanceApp::_hide_hover() {
    if (!canvas || !hover_float) return;
    const bool shown = cross_vline->visible() || cross_hline->visible() || hover_float->isVisible();
    chart.read_out.hidden = true;  // until the pointer, a key or the table places it again
    // A read-out that swept past on its way out never came to rest.
    if (chart.read_out.at_pointer) _table_follow->stop();
    hide_crosshair(cross_vline, cross_hline);
    hover_float->hide();
    if (chart.marks.mark) _draw_measure();
    // Motion outside the plot arrives constantly; only a change needs a repaint.
    if (shown) _request_hover_redraw();
}

void FinanceApp::_request_hover_redraw() {
    if (_hover_redraw_pending) return;
    _hover_redraw_pending = true;
    QTimer::singleShot(0, canvas, [this] {
        _hover_redraw_pending = false;
        if (QCPLayer* layer = canvas->layer(kOverlayLayer)) layer->replot();
    });
}

// ------------------------------------------------------------ measuring

// A faint band behind each run of pre- and post-market bars, over their whole slots:
// from the first bar's start to the last bar's end, the night around them unshaded.
void FinanceApp::_draw_extended_hours() {
    chart.series.hours =
        prices::bar_hours(df_price.date, price_sessions, df_price.clock, ticker_info.interval);
    const auto runs = prices::extended_runs(chart.series.hours);
    while (extended_bands.size() > runs.size()) {
        canvas->removeItem(extended_bands.back());
        extended_bands.pop_back();
    }
    while (extended_bands.size() < runs.size()) {
        auto* band = new QCPItemRect(canvas);
        band->setClipAxisRect(ax);
        for (QCPItemPosition* p : {band->topLeft, band->bottomRight}) {
            p->setAxes(ax->axis(QCPAxis::atBottom), ax->axis(QCPAxis::atLeft));
            p->setTypeX(QCPItemPosition::ptPlotCoords);
            p->setTypeY(QCPItemPosition::ptAxisRectRatio);
        }
        band->setPen(Qt::NoPen);
        band->setBrush(prices::with_alpha(COLORS.muted, 0.12));
        band->setSelectable(false);
        band->setLayer(QStringLiteral("grid"));
        extended_bands.push_back(band);
    }
    // A bar is its interval wide, or the usual distance between the bars where they
    // came closer than that; in trading time every bar is one unit.
    const prices::ChartSeries& s = chart.series;
    const double bar = chart.options.trading_time
                           ? 1.0
                           : std::min(double(ticker_info.interval.seconds()), s.trading.spacing);
    const auto spans = prices::run_spans(runs, s.x, bar / 2);
    for (std::size_t k = 0; k < spans.size(); ++k) {
        extended_bands[k]->topLeft->setCoords(spans[k].first, 0);
        extended_bands[k]->bottomRight->setCoords(spans[k].second, 1);
    }
}

// The band between the measured bars with its figures, and the keyboard's mark.
void FinanceApp::_draw_measure() {
    const auto bars = prices::measured_bars(chart);
    const auto m = bars ? prices::measure(df_price, bars->first, bars->second) : std::nullopt;
    measure_band->setVisible(bars.has_value());
    measure_label->setVisible(bars.has_value());
    if (bars) {
        const double from = chart.series.x[std::min(bars->first, bars->second)];
        const double to = chart.series.x[std::max(bars->first, bars->second)];
        measure_band->topLeft->setCoords(from, 0);
        measure_band->bottomRight->setCoords(to, 1);
        measure_label->position->setCoords((from + to) / 2, 0.02);
        measure_label->setText(m ? prices::measure_text(*m, chart.series.has_time)
                                 : QStringLiteral("n/a"));
    }
    mark_line->setVisible(chart.marks.mark.has_value());
    if (chart.marks.mark) {
        const double at = chart.series.x[*chart.marks.mark];
        mark_line->point1->setCoords(at, 0);
        mark_line->point2->setCoords(at, 1);
    }
    _request_hover_redraw();
}

// A drag with the right button, or Shift and the left, spans a band from the bar it
// began at to the bar under the pointer.
void FinanceApp::_drag_measure(QMouseEvent* event) {
    if (!chart.drag.from) return;
    const double moved = std::abs(event->position().x() - *chart.drag.from);
    if (!chart.marks.band_to && moved < kDragStart) return;
    const auto bar =
        prices::bar_at(chart, ax->axis(QCPAxis::atBottom)->pixelToCoord(event->position().x()));
    if (!bar || !chart.marks.band_from) return;
    chart.marks.band_to = *bar;
    _draw_measure();
}

// ------------------------------------------------------------ exploring

void FinanceApp::_set_chart_view(prices::AxisSpan view) {
    if (!prices::set_view(chart, view)) return;
    ax->axis(QCPAxis::atBottom)->setRange(view.lower, view.upper);
    // While comparing every line is re-based to the new view.
    if (!chart.comparisons.empty()) {
        _draw_series_lines();
        _draw_previous_close();
        _update_chart_legend();
    }
    _fit_price_axis();
    if (chart.read_out.shown()) {
        // While comparing, the changes are counted from the new view's first bar.
        if (!chart.comparisons.empty()) _write_read_out(*chart.read_out.bar);
        if (!chart.read_out.at_pointer) _place_read_out_at_bar();
    }
    // Several steps in one turn of the event loop (a fast wheel) draw once.
    canvas->replot(QCustomPlot::rpQueuedReplot);
}

void FinanceApp::_zoom_chart(double factor, double anchor) {
    _set_chart_view(prices::zoomed_view(chart, factor, anchor));
}

void FinanceApp::_on_chart_wheel(QWheelEvent* event) {
    const QPointF at = event->position();
    if (chart.series.empty() || !_on_plot(at)) return;
    // One notch is 120; a touchpad sends smaller steps, which zoom as far in sum.
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0) return;
    _zoom_chart(std::pow(kZoomStep, notches), ax->axis(QCPAxis::atBottom)->pixelToCoord(at.x()));
    _on_chart_hover(at, event->globalPosition().toPoint());
    event->accept();
}

void FinanceApp::_on_chart_press(QMouseEvent* event) {
    const bool measure =
        event->button() == Qt::RightButton ||
        (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ShiftModifier));
    if (event->button() == Qt::RightButton &&
        (chart.series.empty() || !_on_plot(event->position()))) {
        _open_chart_menu(event->globalPosition().toPoint());
        return;
    }
    if ((event->button() != Qt::LeftButton && !measure) || chart.series.empty() ||
        !_on_plot(event->position()))
        return;
    chart.drag = {measure ? prices::Drag::Kind::Measure : prices::Drag::Kind::Pan,
                  event->position().x(), chart.view};
    if (measure) {
        // A new measure starts from the bar under the pointer; the old band goes.
        chart.marks.band_from =
            prices::bar_at(chart, ax->axis(QCPAxis::atBottom)->pixelToCoord(event->position().x()));
        chart.marks.band_to.reset();
        _draw_measure();
        return;
    }
    if (!prices::is_full(chart.view, chart.series.full)) canvas->setCursor(Qt::ClosedHandCursor);
}

void FinanceApp::_on_chart_release(QMouseEvent* event) {
    const bool measuring = chart.drag.from && chart.drag.kind == prices::Drag::Kind::Measure;
    if (event->button() != Qt::LeftButton && !(measuring && event->button() == Qt::RightButton)) {
        return;
    }
    chart.drag.from.reset();
    canvas->unsetCursor();
    if (!measuring) return;
    if (chart.marks.band_to) {
        if (const auto m = prices::measure(df_price, *chart.marks.band_from, *chart.marks.band_to))
            _announce(QStringLiteral("Measured ") +
                      prices::spoken_measure(*m, chart.series.has_time));
        return;
    }
    // A press without a drag measured nothing: with the right button it asks for the menu.
    chart.marks.band_from.reset();
    _draw_measure();
    if (event->button() == Qt::RightButton) _open_chart_menu(event->globalPosition().toPoint());
}

bool FinanceApp::_on_chart_key(QKeyEvent* event) {
    if (_on_chart_choice_key(event)) return true;
    if (chart.series.empty()) return false;
    const int key = event->key();
    if (key == Qt::Key_Plus || key == Qt::Key_Equal || key == Qt::Key_Minus) {
        const double anchor = chart.read_out.bar ? chart.series.x[*chart.read_out.bar]
                                                 : (chart.view.lower + chart.view.upper) / 2;
        _zoom_chart(key == Qt::Key_Minus ? 1 / kZoomStep : kZoomStep, anchor);
        return true;
    }
    if (key == Qt::Key_Escape) {
        if (!chart.marks.empty()) {
            _clear_measure();
            return true;
        }
        if (!hover_float->isVisible()) return false;
        _hide_hover();
        return true;
    }
    const auto step = read_out_step(key);
    if (!step) return false;
    // Home also shows the whole series again.
    if (*step == prices::ReadOutStep::First) _set_chart_view(chart.series.full);
    const std::size_t to = prices::stepped_bar(chart, *step);
    _set_chart_view(prices::revealing(chart.view, chart.series.full, chart.series.x[to]));
    _show_read_out(to, std::nullopt);
    return true;
}

void FinanceApp::_show_chart_focus(bool focused) {
    prices::frame_axes(ax, focused);
    canvas->replot(QCustomPlot::rpQueuedReplot);
}

// The table lists the newest bars; the read-out's bar, when among them, becomes the
// selected row, scrolled into view. Elsewhere no row is selected.
void FinanceApp::_select_read_out_row() {
    if (!chart.read_out.bar || chart.series.empty()) return;
    const auto row = prices::row_of_bar(*chart.read_out.bar, chart.series.x.size(),
                                        price_tree->topLevelItemCount());
    _table_following = true;
    if (row) {
        QTreeWidgetItem* item = price_tree->topLevelItem(*row);
        // Selected, not made current, while the keyboard (and a screen reader's
        // attention) is elsewhere; with the table's arrows in use they go on from here.
        const QModelIndex index = price_tree->indexFromItem(item);
        if (price_tree->hasFocus())
            price_tree->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        price_tree->selectionModel()->select(
            index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        price_tree->scrollToItem(item);
    } else {
        price_tree->clearSelection();
    }
    _table_following = false;
}

void FinanceApp::_on_price_row_selected() {
    if (_table_following || chart.series.empty()) return;
    const QList<QTreeWidgetItem*> picked = price_tree->selectedItems();
    if (picked.isEmpty()) return;
    const auto bar = prices::bar_of_row(price_tree->indexOfTopLevelItem(picked.front()),
                                        chart.series.x.size(), price_tree->topLevelItemCount());
    if (!bar) return;
    _table_following = true;
    _set_chart_view(prices::revealing(chart.view, chart.series.full, chart.series.x[*bar]));
    _show_read_out(*bar, std::nullopt);
    _table_following = false;
}
