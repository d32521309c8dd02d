// The closing-price chart and its hover read-out: a crosshair through the bar
// nearest the pointer and a floating label with its date and close.
//
// Only the build, the redraw after a fetch and the reset on Clear draw the whole
// figure. The crosshair lives on a layer with its own paint buffer, so pointer
// motion repaints that layer alone, and only once per turn of the event loop.

#include "prices/qcustomplot_include.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <limits>

#include "app/constants.h"
#include "app/event_hook.h"
#include "app/finance_app.h"
#include "app/theme.h"
#include "prices/price_format.h"

namespace {

const QString kCrosshairLayer = QStringLiteral("overlay");  // QCustomPlot's buffered top layer

QColor with_alpha(QColor c, double alpha) {
    c.setAlphaF(static_cast<float>(alpha));
    return c;
}

QCPTextElement* title_of(QCustomPlot* canvas) {
    return qobject_cast<QCPTextElement*>(canvas->plotLayout()->element(0, 0));
}

void set_labels(QCPAxisRect* ax, const QString& title, const QString& x, const QString& y) {
    if (auto* t = title_of(ax->parentPlot())) t->setText(title);
    ax->axis(QCPAxis::atBottom)->setLabel(x);
    ax->axis(QCPAxis::atLeft)->setLabel(y);
}

// Ticks and tick labels `muted`, the four frame lines `border`, the grid `border`
// at alpha 0.3. The top and right axes only draw the frame.
void style_axes(QCPAxisRect* ax) {
    const QPen frame(COLORS.border, 1);
    const QPen ticks(COLORS.muted, 1);
    const QPen grid(with_alpha(COLORS.border, 0.3), 1, Qt::SolidLine);
    for (QCPAxis* a : ax->axes()) {
        a->setVisible(true);
        a->setBasePen(frame);
        a->setTickPen(ticks);
        a->setSubTickPen(ticks);
        a->setTickLabelColor(COLORS.muted);
        a->setLabelColor(COLORS.muted);
        const bool main_axis = a->axisType() == QCPAxis::atBottom || a->axisType() == QCPAxis::atLeft;
        a->setTicks(main_axis);
        a->setTickLabels(main_axis);
        a->grid()->setVisible(main_axis);
        a->grid()->setPen(grid);
        a->grid()->setZeroLinePen(grid);
        a->grid()->setSubGridVisible(false);
    }
}

void hide_crosshair(QCPItemStraightLine* v, QCPItemStraightLine* h) {
    v->setVisible(false);
    h->setVisible(false);
}

QCPItemStraightLine* make_crosshair_line(QCustomPlot* canvas, QCPAxisRect* ax, bool vertical) {
    auto* line = new QCPItemStraightLine(canvas);
    line->setLayer(kCrosshairLayer);
    line->setClipAxisRect(ax);
    line->setClipToAxisRect(true);
    line->setSelectable(false);
    QPen pen(with_alpha(COLORS.accent, 0.7), 1, Qt::DashLine);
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

// The label gets one size per series, that of the widest read-out the series can
// show: digits of a proportional font differ in width ("59.87" is wider than
// "11.11"), and measuring each text as the pointer moves would cost most of a motion.
void size_hover_label(QLabel* label, const QString& when, double low, double high) {
    const QFontMetricsF metrics(label->font());
    QChar widest = QLatin1Char('0');
    for (char d = '1'; d <= '9'; ++d)
        if (metrics.horizontalAdvance(QLatin1Char(d)) > metrics.horizontalAdvance(widest))
            widest = QLatin1Char(d);
    QSize size;
    for (const QString& text : prices::widest_read_outs(when, low, high, widest)) {
        label->setText(text);
        size = size.expandedTo(label->sizeHint());
    }
    // The read-out is hidden after a redraw; the next motion writes its text.
    label->clear();
    label->resize(size);
}

// Date ticks on the exchange's clock, labelled like the table's dates. Day-sized
// steps count from the tick origin, which is put at a local midnight so that they
// fall on the dates. A series of whole days never steps by less than a day: finer
// steps (a lone bar spans two days) would write one date under several ticks.
class DateTicker final : public QCPAxisTickerDateTime {
public:
    DateTicker(market::ExchangeClock clock, bool with_time)
        : clock_(std::move(clock)), with_time_(with_time) {}

protected:
    double getTickStep(const QCPRange& range) override {
        const double step = QCPAxisTickerDateTime::getTickStep(range);
        return with_time_ ? step : std::max(step, 86400.0);
    }
    QString getTickLabel(double tick, const QLocale&, QChar, int) override {
        QString label = prices::format_bar_time(std::llround(tick), clock_, with_time_);
        return label.replace(QLatin1Char(' '), QLatin1Char('\n'));  // time under the date
    }

private:
    market::ExchangeClock clock_;
    bool with_time_;
};

}  // namespace

void FinanceApp::_build_chart(QWidget* parent) {
    canvas = new QCustomPlot(parent);
    canvas->setObjectName(QStringLiteral("canvas"));
    canvas->setAccessibleName(QStringLiteral("Price chart"));
    canvas->setFocusPolicy(Qt::NoFocus);
    canvas->setMouseTracking(true);
    canvas->setBackground(COLORS.panel);
    canvas->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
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
    style_axes(ax);
    if (auto* layout = parent->layout()) layout->addWidget(canvas);

    cross_vline = make_crosshair_line(canvas, ax, true);
    cross_hline = make_crosshair_line(canvas, ax, false);
    canvas->replot(QCustomPlot::rpImmediateRefresh);

    hover_float = new QLabel(parent);
    hover_float->setObjectName(QStringLiteral("hover_float"));
    hover_float->setStyleSheet(QStringLiteral("QLabel#hover_float { background-color: %1; color: %2;"
                                              " border: 1px solid %3; padding: 1px 3px; }")
                                   .arg(COLORS.panel.name(), COLORS.text.name(),
                                        COLORS.border.name()));
    hover_float->setTextFormat(Qt::PlainText);
    hover_float->setFocusPolicy(Qt::NoFocus);
    // The label may come to lie under the pointer near the edges; it must not steal
    // the motion (and a leave event) from the chart below it.
    hover_float->setAttribute(Qt::WA_TransparentForMouseEvents);
    hover_float->hide();

    connect(canvas, &QCustomPlot::mouseMove, this, [this](QMouseEvent* e) {
        _on_chart_hover(e->position(), e->globalPosition().toPoint());
    });
    // A widget under the pointer is sent a leave event while it is being destroyed;
    // by then it is no longer a QCustomPlot and its items are gone.
    EventHook::install(canvas, canvas, [this](QObject* watched, QEvent* e) {
        if (e->type() == QEvent::Leave && qobject_cast<QCustomPlot*>(watched)) _hide_hover();
        return false;
    });
}

void FinanceApp::_redraw_chart(const QString& ticker, const market::PriceTable& df) {
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    canvas->clearGraphs();
    hide_crosshair(cross_vline, cross_hline);
    // A read-out of the previous series must not linger over the new one.
    hover_float->hide();
    canvas->setBackground(COLORS.panel);
    ax->setBackground(COLORS.panel);

    // The hover data are the line's own points, so they are settled first.
    _prepare_hover_data(df);

    QCPGraph* line = canvas->addGraph(ax->axis(QCPAxis::atBottom), ax->axis(QCPAxis::atLeft));
    line->setPen(QPen(COLORS.accent, 1.5));
    line->setData(QVector<double>(_hover_x.begin(), _hover_x.end()),
                  QVector<double>(_hover_y.begin(), _hover_y.end()), true);

    auto axis_ticker = QSharedPointer<DateTicker>::create(df.clock, _hover_has_time);
    if (!df.empty()) axis_ticker->setTickOrigin(double(df.clock.day_start(df.date.front())));
    ax->axis(QCPAxis::atBottom)->setTicker(axis_ticker);

    set_labels(ax, QStringLiteral("%1 Close Price").arg(ticker), QStringLiteral("Date/Time"),
               QStringLiteral("Close"));
    style_axes(ax);

    // Ranges follow the bars alone (items never widen them), with a little air; a
    // lone bar or a flat line still gets axes with a width and a height.
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    int closes = 0;
    for (double y : _hover_y) {
        if (!std::isfinite(y)) continue;
        low = std::min(low, y);
        high = std::max(high, y);
        ++closes;
    }
    if (closes == 0) low = high = 0;
    if (!_hover_x.empty()) {
        const auto t = prices::time_span(_hover_x.front(), _hover_x.back(), _hover_has_time);
        ax->axis(QCPAxis::atBottom)->setRange(t.lower, t.upper);
    }
    const auto p = prices::price_span(low, high);
    ax->axis(QCPAxis::atLeft)->setRange(p.lower, p.upper);
    if (!_hover_x.empty()) size_hover_label(hover_float, _format_dt(_hover_x.front()), low, high);
    // A line needs two points; a lone close is drawn as a dot.
    line->setScatterStyle(closes < 2 ? QCPScatterStyle(QCPScatterStyle::ssDisc, COLORS.accent, 7)
                                     : QCPScatterStyle());
    canvas->replot(QCustomPlot::rpImmediateRefresh);
}

void FinanceApp::_reset_chart() {
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    canvas->clearGraphs();
    hide_crosshair(cross_vline, cross_hline);
    set_labels(ax, QStringLiteral("Price"), QStringLiteral("Date"), QStringLiteral("Close"));
    ax->setBackground(COLORS.panel);
    // Back to the empty plot's own axes: plain numbers over the default ranges.
    auto* x = ax->axis(QCPAxis::atBottom);
    x->setTicker(QSharedPointer<QCPAxisTicker>::create());
    x->setRange(0, 5);
    ax->axis(QCPAxis::atLeft)->setRange(0, 5);
    canvas->replot(QCustomPlot::rpImmediateRefresh);
    _hide_hover();
    _hover_x.clear();
    _hover_y.clear();
    _hover_has_time = false;
    _hover_clock = {};
}

void FinanceApp::_prepare_hover_data(const market::PriceTable& df) {
    _hover_clock = df.clock;
    _hover_x.assign(df.date.begin(), df.date.end());
    if (df.close)
        _hover_y.assign(df.close->begin(), df.close->end());
    else
        _hover_y.assign(df.size(), market::kMissing);
    _hover_has_time = prices::series_has_time(df.date, _hover_clock);
}

QString FinanceApp::_format_dt(double axis_seconds) const {
    return prices::format_bar_time(std::llround(axis_seconds), _hover_clock, _hover_has_time);
}

void FinanceApp::_on_chart_hover(const QPointF& pixel, const QPoint& global_pos) {
    if (_hover_x.empty() || !ax->rect().contains(pixel.toPoint())) {
        _hide_hover();
        return;
    }
    const double x = ax->axis(QCPAxis::atBottom)->pixelToCoord(pixel.x());
    if (!std::isfinite(x)) {
        _hide_hover();
        return;
    }
    const std::size_t i = prices::nearest_bar(_hover_x, x);
    const double x_val = _hover_x[i];
    const double y_val = _hover_y[i];

    cross_vline->point1->setCoords(x_val, 0);
    cross_vline->point2->setCoords(x_val, 1);
    cross_vline->setVisible(true);
    // A bar without a close has no level to mark.
    cross_hline->point1->setCoords(0, y_val);
    cross_hline->point2->setCoords(1, y_val);
    cross_hline->setVisible(std::isfinite(y_val));

    const QString text = prices::read_out_text(_format_dt(x_val), y_val);
    if (hover_float->text() != text) hover_float->setText(text);
    // Pointer position inside the chart area, its padding included; the label stays
    // over the plot. An area not yet laid out (or too small) puts the label in the
    // corner, 16 px in.
    const QPoint origin = plot_frame->mapToGlobal(QPoint(0, 0));
    const QRect plot(canvas->mapTo(plot_frame, ax->rect().topLeft()), ax->rect().size());
    const QPoint at = prices::hover_label_pos(prices::hover_label_bounds(plot_frame->size(), plot),
                                              hover_float->size(), QPointF(global_pos - origin));
    hover_float->move(at);
    if (!hover_float->isVisible()) {
        hover_float->show();
        hover_float->raise();
    }
    _request_hover_redraw();
}

void FinanceApp::_hide_hover() {
    if (!canvas || !hover_float) return;
    const bool shown = cross_vline->visible() || cross_hline->visible() || hover_float->isVisible();
    hide_crosshair(cross_vline, cross_hline);
    hover_float->hide();
    // Motion outside the plot arrives constantly; only a change needs a repaint.
    if (shown) _request_hover_redraw();
}

void FinanceApp::_request_hover_redraw() {
    if (_hover_redraw_pending) return;
    _hover_redraw_pending = true;
    QTimer::singleShot(0, canvas, [this] {
        _hover_redraw_pending = false;
        if (QCPLayer* layer = canvas->layer(kCrosshairLayer)) layer->replot();
    });
}
