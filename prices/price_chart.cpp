// The closing-price chart and its read-out: a crosshair through one bar and a
// floating label with its date, close and events. The pointer places it on the bar
// nearest in time; with the chart focused, keys move it bar by bar; a row picked in
// the table moves it to that bar, and a read-out at rest picks its row there. The
// wheel zooms the time axis, dragging pans it, a double-click (or Home) shows the
// whole series again; the price axis always fits the bars in view.
//
// Only the build, the redraw after a fetch, the reset on Clear and a change of view
// draw the whole figure. The crosshair lives on a layer with its own paint buffer, so
// moving the read-out repaints that layer alone, once per turn of the event loop.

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
#include <limits>

#include "app/constants.h"
#include "app/event_hook.h"
#include "app/finance_app.h"
#include "app/theme.h"
#include "prices/calendar_ticks.h"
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

// Ticks and tick labels `muted`, the four frame lines `border` (`focus` while the
// chart has the keyboard), the grid `border` at alpha 0.3. The top and right axes
// only draw the frame.
void style_axes(QCPAxisRect* ax, bool focused = false) {
    const QPen frame(focused ? COLORS.focus : COLORS.border, 1);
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

// The widest digit of the label's font: with it, a text of digits is as wide as any
// text of that digit pattern can be.
QChar widest_digit(const QFontMetricsF& metrics) {
    QChar widest = QLatin1Char('0');
    for (char d = '1'; d <= '9'; ++d)
        if (metrics.horizontalAdvance(QLatin1Char(d)) > metrics.horizontalAdvance(widest))
            widest = QLatin1Char(d);
    return widest;
}

// The label gets one size per series, that of the widest read-out the series can
// show: digits of a proportional font differ in width ("59.87" is wider than
// "11.11"), and measuring each text as the pointer moves would cost most of a motion.
QSize read_out_size(QLabel* label, const QString& when, double low, double high) {
    const QChar widest = widest_digit(QFontMetricsF(label->font()));
    QSize size;
    for (const QString& text : prices::widest_read_outs(when, low, high, widest)) {
        label->setText(text);
        size = size.expandedTo(label->sizeHint());
    }
    // The read-out is hidden after a redraw; the next motion writes its text.
    label->clear();
    return size;
}

// The width the events of a bar add to its read-out, their digits counted as the
// widest; one measurement, only for the few bars that have events.
int events_width(const QLabel* label, const QString& events) {
    if (events.isEmpty()) return 0;
    const QFontMetricsF metrics(label->font());
    const QChar widest = widest_digit(metrics);
    QString suffix = QStringLiteral("  |  ") + events;
    for (QChar& c : suffix)
        if (c.isDigit()) c = widest;
    return static_cast<int>(std::ceil(metrics.horizontalAdvance(suffix)));
}

// Date ticks on the exchange's calendar (prices::calendar_ticks), day ticks on the
// days with bars, as many as fit the axis's width with room between the labels.
class CalendarTicker final : public QCPAxisTicker {
public:
    CalendarTicker(QCPAxis* axis, market::ExchangeClock clock, bool with_time,
                   std::vector<double> days)
        : axis_(axis), clock_(std::move(clock)), with_time_(with_time), days_(std::move(days)) {}

protected:
    double getTickStep(const QCPRange& range) override {
        const QFontMetrics metrics(axis_->tickLabelFont());
        const int room = metrics.horizontalAdvance(QStringLiteral("0000-00-00")) + 2 * metrics.height();
        // Ticks are made before the layout follows a resize, so the plot's own width
        // may be that of the last one; the viewport has the new width already.
        const QCPAxisRect* rect = axis_->axisRect();
        const int width = axis_->parentPlot()->viewport().width() - rect->margins().left() - rect->margins().right();
        ticks_ = prices::calendar_ticks(range.lower, range.upper, clock_, with_time_,
                                        std::max(1, width / std::max(1, room)), days_);
        return 1;  // unused: the ticks are the calendar's
    }
    int getSubTickCount(double) override { return 0; }
    QVector<double> createTickVector(double, const QCPRange&) override {
        return QVector<double>(ticks_.at.begin(), ticks_.at.end());
    }
    QString getTickLabel(double tick, const QLocale&, QChar, int) override {
        const auto it = std::lower_bound(ticks_.at.begin(), ticks_.at.end(), tick);
        return it != ticks_.at.end() && *it == tick ? ticks_.labels[int(it - ticks_.at.begin())] : QString();
    }

private:
    QCPAxis* axis_;
    market::ExchangeClock clock_;
    bool with_time_;
    std::vector<double> days_;  // the days with bars
    prices::CalendarTicks ticks_;
};

// The price axis's ticks where QCustomPlot puts them, their numbers grouped like the
// read-out's and the table's.
class PriceTicker final : public QCPAxisTicker {
protected:
    double getTickStep(const QCPRange& range) override {
        return step_ = QCPAxisTicker::getTickStep(range);
    }
    QString getTickLabel(double tick, const QLocale&, QChar, int) override {
        return prices::axis_number(tick, step_);
    }

private:
    double step_ = 1;
};

// Screen readers are told the canvas is a chart, not a blank pane; its description
// carries the read-out.
QAccessibleInterface* chart_accessible(const QString& class_name, QObject* object) {
    if (class_name == QLatin1String("QCustomPlot") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Chart);
    return nullptr;
}

// The width of the widest event mark, a split's triangle: marks closer than this merge.
constexpr double kMarkWidth = 10;
// The row of the marks at the plot's bottom, which the read-out keeps clear of.
constexpr int kMarksRow = 16;

// How many seconds of the time axis a mark covers in the view.
double mark_span(const QCPAxisRect* rect) {
    return rect->axis(QCPAxis::atBottom)->range().size() * kMarkWidth / std::max(1, rect->width());
}

// How far one notch of the wheel (or one press of + or -) zooms.
constexpr double kZoomStep = 0.8;
// How long the read-out must rest on a bar under the pointer before the table
// follows it; keys and the table itself move it at once.
constexpr int kTableFollowMs = 150;

}  // namespace

namespace prices {

// The events as small marks along the bottom of the plot at their dates: a triangle
// for a split (`accent`), a dot for a dividend, a diamond for a capital gain (`muted`).
// Events closer than a mark's width share one mark, in the shape of the most telling
// of them, drawn twice, one a little above the other, as a stack.
class EventMarks final : public QCPLayerable {
public:
    EventMarks(QCustomPlot* plot, QCPAxisRect* rect) : QCPLayerable(plot, QStringLiteral("main")), rect_(rect) {}

    void set_events(std::vector<market::PriceEvent> events) { events_ = std::move(events); }

protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override {
        applyAntialiasingHint(painter, true, QCP::aeItems);
    }
    QRect clipRect() const override { return rect_->rect(); }
    void draw(QCPPainter* painter) override {
        const QCPAxis* x = rect_->axis(QCPAxis::atBottom);
        const QRect plot = rect_->rect();
        const double base = plot.bottom() - 3.0;
        for (const EventMark& m : event_marks(events_, mark_span(rect_))) {
            const double px = x->coordToPixel(m.at);
            if (px < plot.left() - kMarkWidth || px > plot.right() + kMarkWidth) continue;
            painter->setPen(Qt::NoPen);
            if (m.last - m.first > 1) {
                shape(painter, m.kind, px, base - 4);
                painter->setPen(QPen(COLORS.panel, 1));  // parts the two shapes of the stack
            }
            shape(painter, m.kind, px, base);
        }
    }

private:
    static void shape(QCPPainter* painter, market::PriceEvent::Kind kind, double px, double base) {
        switch (kind) {
            case market::PriceEvent::Kind::Split: {
                painter->setBrush(COLORS.accent);
                const QPointF tip[] = {{px, base - 9}, {px - 5, base}, {px + 5, base}};
                painter->drawPolygon(tip, 3);
                break;
            }
            case market::PriceEvent::Kind::Dividend:
                painter->setBrush(COLORS.muted);
                painter->drawEllipse(QPointF(px, base - 3.5), 3.5, 3.5);
                break;
            case market::PriceEvent::Kind::CapitalGain: {
                painter->setBrush(COLORS.muted);
                const QPointF diamond[] = {
                    {px, base - 9}, {px - 4, base - 4.5}, {px, base}, {px + 4, base - 4.5}};
                painter->drawPolygon(diamond, 4);
                break;
            }
        }
    }

private:
    QCPAxisRect* rect_;
    std::vector<market::PriceEvent> events_;
};

}  // namespace prices

void FinanceApp::_build_chart(QWidget* parent) {
    static const bool chart_role = (QAccessible::installFactory(chart_accessible), true);
    Q_UNUSED(chart_role);
    canvas = new QCustomPlot(parent);
    canvas->setObjectName(QStringLiteral("canvas"));
    canvas->setAccessibleName(QStringLiteral("Price chart"));
    // Click or Tab gives it the keyboard, for the read-out keys.
    canvas->setFocusPolicy(Qt::StrongFocus);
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
    ax->axis(QCPAxis::atLeft)->setTicker(QSharedPointer<PriceTicker>::create());
    if (auto* layout = parent->layout()) layout->addWidget(canvas);

    event_marks = new prices::EventMarks(canvas, ax);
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

    _table_follow = new QTimer(this);
    _table_follow->setSingleShot(true);
    connect(_table_follow, &QTimer::timeout, this, [this] { _select_read_out_row(); });

    connect(canvas, &QCustomPlot::mouseMove, this, [this](QMouseEvent* e) {
        if (_drag_from && (e->buttons() & Qt::LeftButton)) {
            const double per_pixel = (_drag_view.upper - _drag_view.lower) / std::max(1, ax->width());
            _set_chart_view(prices::panned(_drag_view, _full_view, (*_drag_from - e->position().x()) * per_pixel));
        }
        _on_chart_hover(e->position(), e->globalPosition().toPoint());
    });
    connect(canvas, &QCustomPlot::mousePress, this, [this](QMouseEvent* e) { _on_chart_press(e); });
    connect(canvas, &QCustomPlot::mouseRelease, this, [this](QMouseEvent* e) { _on_chart_release(e); });
    connect(canvas, &QCustomPlot::mouseWheel, this, [this](QWheelEvent* e) { _on_chart_wheel(e); });
    connect(canvas, &QCustomPlot::mouseDoubleClick, this, [this](QMouseEvent* e) {
        if (_hover_x.empty() || !ax->rect().contains(e->position().toPoint())) return;
        _set_chart_view(_full_view);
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
            default:
                return false;
        }
    });
}

void FinanceApp::_redraw_chart(const QString& ticker, const market::PriceTable& df) {
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    canvas->clearGraphs();
    hide_crosshair(cross_vline, cross_hline);
    // A read-out of the previous series must not linger over the new one.
    hover_float->hide();
    _read_out_bar.reset();
    _read_out_hidden = true;
    _drag_from.reset();
    canvas->setAccessibleDescription(QString());
    canvas->setBackground(COLORS.panel);
    ax->setBackground(COLORS.panel);

    // The hover data are the line's own points, so they are settled first.
    _prepare_hover_data(df);
    _bar_events = prices::events_by_bar(_hover_x, price_events);
    event_marks->set_events(price_events);

    QCPGraph* line = canvas->addGraph(ax->axis(QCPAxis::atBottom), ax->axis(QCPAxis::atLeft));
    line->setPen(QPen(COLORS.accent, 1.5));
    line->setData(QVector<double>(_hover_x.begin(), _hover_x.end()),
                  QVector<double>(_hover_y.begin(), _hover_y.end()), true);

    QCPAxis* x_axis = ax->axis(QCPAxis::atBottom);
    // The newest bar's date is labelled centred on it, a little inside the plot's right
    // edge; QCustomPlot leaves out a label that would stick out of the canvas, so half
    // a label's width stays free right of the plot.
    const QFontMetrics metrics(x_axis->tickLabelFont());
    ax->setMinimumMargins(
        QMargins(0, 0, metrics.horizontalAdvance(QStringLiteral("0000-00-00")) / 2 + 1, 0));
    x_axis->setTicker(QSharedPointer<CalendarTicker>::create(x_axis, df.clock, _hover_has_time,
                                                             prices::bar_days(_hover_x, df.clock)));

    set_labels(ax, QStringLiteral("%1 Close Price").arg(ticker), QStringLiteral("Date/Time"),
               QStringLiteral("Close"));
    style_axes(ax, canvas->hasFocus());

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
        _full_view = prices::time_span(_hover_x.front(), _hover_x.back(), _hover_has_time);
        x_axis->setRange(_full_view.lower, _full_view.upper);
    }
    const auto p = prices::price_span(low, high);
    ax->axis(QCPAxis::atLeft)->setRange(p.lower, p.upper);
    if (!_hover_x.empty()) {
        _read_out_size = read_out_size(hover_float, _format_dt(_hover_x.front()), low, high);
        hover_float->resize(_read_out_size);
    }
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
    event_marks->set_events({});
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
    _bar_events.clear();
    _full_view = {};
    _read_out_bar.reset();
    _read_out_hidden = true;
    _drag_from.reset();
    canvas->unsetCursor();
    canvas->setAccessibleDescription(QString());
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
    // The nearest bar among those in view: at any zoom the read-out marks a bar the
    // user can see.
    const prices::BarRange in_view = prices::bars_in(_hover_x, _chart_view());
    auto bar = std::isfinite(x) ? prices::nearest_bar_in(_hover_x, x, in_view) : std::nullopt;
    // On the marks' row the pointer reads the mark under it, whose events' bars it
    // would rarely hit where many bars share a pixel.
    if (bar && !_bar_events.empty() && pixel.y() >= ax->rect().bottom() - kMarksRow) {
        const double apart = mark_span(ax);
        const auto marked =
            prices::bar_of_mark_at(_bar_events, prices::event_marks(price_events, apart), x, apart);
        if (marked && in_view.contains(*marked)) bar = marked;
    }
    if (!bar) {
        _hide_hover();
        return;
    }
    // Pointer position inside the chart area, its padding included.
    _show_read_out(*bar, QPointF(global_pos - plot_frame->mapToGlobal(QPoint(0, 0))));
}

void FinanceApp::_show_read_out(std::size_t bar, std::optional<QPointF> pointer) {
    const double x_val = _hover_x[bar];
    const double y_val = _hover_y[bar];
    // Back after being hidden counts as a move: the table follows it again.
    const bool moved = _read_out_bar != bar || _read_out_hidden;
    _read_out_bar = bar;
    _read_out_hidden = false;
    _read_out_at_pointer = pointer.has_value();

    cross_vline->point1->setCoords(x_val, 0);
    cross_vline->point2->setCoords(x_val, 1);
    cross_vline->setVisible(true);
    // A bar without a close has no level to mark.
    cross_hline->point1->setCoords(0, y_val);
    cross_hline->point2->setCoords(1, y_val);
    cross_hline->setVisible(std::isfinite(y_val));

    if (moved) {
        _write_read_out(bar);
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
    const QString when = _format_dt(_hover_x[bar]);
    // The events as the marks in view show them: merged marks are counted.
    const QString events =
        prices::events_of_bar(_bar_events, bar).isEmpty()
            ? QString()
            : prices::marked_events_of_bar(_bar_events, bar, price_events,
                                           prices::event_marks(price_events, mark_span(ax)));
    hover_float->setText(prices::read_out_text(when, _hover_y[bar], events));
    const QSize size(_read_out_size.width() + events_width(hover_float, events),
                     _read_out_size.height());
    if (hover_float->size() != size) hover_float->resize(size);
    // What a screen reader says as the read-out moves.
    canvas->setAccessibleDescription(prices::spoken_read_out(when, _hover_y[bar], events));
}

// The label stays over the plot, clear of the event marks' row. An area not yet laid
// out (or too small) puts the label in the corner, 16 px in.
QRect FinanceApp::_read_out_bounds() const {
    const QRect plot(canvas->mapTo(plot_frame, ax->rect().topLeft()), ax->rect().size());
    return prices::hover_label_bounds(
        plot_frame->size(), plot.adjusted(0, 0, 0, price_events.empty() ? 0 : -kMarksRow));
}

// A read-out moved by keys or the table stands beside its bar's point; off the view
// it is hidden until the view comes back to it.
void FinanceApp::_place_read_out_at_bar() {
    if (!_read_out_bar) return;
    const std::size_t bar = *_read_out_bar;
    if (!prices::bars_in(_hover_x, _chart_view()).contains(bar)) {
        hide_crosshair(cross_vline, cross_hline);
        hover_float->hide();
        _request_hover_redraw();
        return;
    }
    const double y = std::isfinite(_hover_y[bar]) ? ax->axis(QCPAxis::atLeft)->coordToPixel(_hover_y[bar])
                                                  : ax->rect().center().y();
    const QPointF at(ax->axis(QCPAxis::atBottom)->coordToPixel(_hover_x[bar]), y);
    hover_float->move(
        prices::hover_label_pos(_read_out_bounds(), hover_float->size(),
                                at + QPointF(canvas->mapTo(plot_frame, QPoint(0, 0)))));
    cross_vline->setVisible(true);
    cross_hline->setVisible(std::isfinite(_hover_y[bar]));
    if (!hover_float->isVisible()) {
        hover_float->show();
        hover_float->raise();
    }
    _request_hover_redraw();
}

void FinanceApp::_hide_hover() {
    if (!canvas || !hover_float) return;
    const bool shown = cross_vline->visible() || cross_hline->visible() || hover_float->isVisible();
    _read_out_hidden = true;  // until the pointer, a key or the table places it again
    // A read-out that swept past on its way out never came to rest.
    if (_read_out_at_pointer) _table_follow->stop();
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

// ------------------------------------------------------------ exploring

prices::AxisSpan FinanceApp::_chart_view() const {
    const QCPRange r = ax->axis(QCPAxis::atBottom)->range();
    return {r.lower, r.upper};
}

void FinanceApp::_set_chart_view(prices::AxisSpan view) {
    if (_hover_x.empty() || view == _chart_view()) return;
    ax->axis(QCPAxis::atBottom)->setRange(view.lower, view.upper);
    // The price axis fits the bars in view, with the air of the whole view; with no
    // close in view it stays where it was.
    if (const auto y = prices::price_span_of(_hover_y, prices::bars_in(_hover_x, view)))
        ax->axis(QCPAxis::atLeft)->setRange(y->lower, y->upper);
    if (_read_out_bar && !_read_out_hidden) {
        // Marks merge and part as the view changes; the read-out names them as shown.
        if (!prices::events_of_bar(_bar_events, *_read_out_bar).isEmpty())
            _write_read_out(*_read_out_bar);
        if (!_read_out_at_pointer) _place_read_out_at_bar();
    }
    // Several steps in one turn of the event loop (a fast wheel) draw once.
    canvas->replot(QCustomPlot::rpQueuedReplot);
}

void FinanceApp::_zoom_chart(double factor, double anchor) {
    _set_chart_view(prices::zoomed(_chart_view(), _full_view, anchor, factor,
                                   prices::narrowest_view(_hover_x, _full_view)));
}

void FinanceApp::_on_chart_wheel(QWheelEvent* event) {
    const QPointF at = event->position();
    if (_hover_x.empty() || !ax->rect().contains(at.toPoint())) return;
    // One notch is 120; a touchpad sends smaller steps, which zoom as far in sum.
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0) return;
    _zoom_chart(std::pow(kZoomStep, notches), ax->axis(QCPAxis::atBottom)->pixelToCoord(at.x()));
    _on_chart_hover(at, event->globalPosition().toPoint());
    event->accept();
}

void FinanceApp::_on_chart_press(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || _hover_x.empty() || !ax->rect().contains(event->position().toPoint()))
        return;
    _drag_from = event->position().x();
    _drag_view = _chart_view();
    if (!prices::is_full(_drag_view, _full_view)) canvas->setCursor(Qt::ClosedHandCursor);
}

void FinanceApp::_on_chart_release(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    _drag_from.reset();
    canvas->unsetCursor();
}

bool FinanceApp::_on_chart_key(QKeyEvent* event) {
    if (_hover_x.empty()) return false;
    const std::size_t last = _hover_x.size() - 1;
    const prices::BarRange in_view = prices::bars_in(_hover_x, _chart_view());
    // Without a read-out yet, keys start from the newest bar in view.
    const std::size_t from = _read_out_bar.value_or(in_view.empty() ? last : in_view.last - 1);
    const std::size_t page = std::max<std::size_t>(1, in_view.size() / 10);
    std::optional<std::size_t> to;
    switch (event->key()) {
        case Qt::Key_Left: to = from == 0 ? 0 : from - 1; break;
        case Qt::Key_Right: to = std::min(last, from + 1); break;
        case Qt::Key_PageUp: to = from > page ? from - page : 0; break;
        case Qt::Key_PageDown: to = std::min(last, from + page); break;
        case Qt::Key_Home:
            _set_chart_view(_full_view);
            to = 0;
            break;
        case Qt::Key_End: to = last; break;
        case Qt::Key_Plus:
        case Qt::Key_Equal:
        case Qt::Key_Minus: {
            const double anchor = _read_out_bar ? _hover_x[*_read_out_bar]
                                                : (_chart_view().lower + _chart_view().upper) / 2;
            _zoom_chart(event->key() == Qt::Key_Minus ? 1 / kZoomStep : kZoomStep, anchor);
            return true;
        }
        case Qt::Key_Escape:
            if (!hover_float->isVisible()) return false;
            _hide_hover();
            return true;
        default:
            return false;
    }
    _set_chart_view(prices::revealing(_chart_view(), _full_view, _hover_x[*to]));
    _show_read_out(*to, std::nullopt);
    return true;
}

void FinanceApp::_show_chart_focus(bool focused) {
    style_axes(ax, focused);
    canvas->replot(QCustomPlot::rpQueuedReplot);
}

// The table lists the newest bars; the read-out's bar, when among them, becomes the
// selected row, scrolled into view. Elsewhere no row is selected.
void FinanceApp::_select_read_out_row() {
    if (!_read_out_bar || _hover_x.empty()) return;
    const int rows = price_tree->topLevelItemCount();
    const auto first = static_cast<std::ptrdiff_t>(_hover_x.size()) - rows;
    const auto row = static_cast<std::ptrdiff_t>(*_read_out_bar) - first;
    _table_following = true;
    if (row >= 0 && row < rows) {
        QTreeWidgetItem* item = price_tree->topLevelItem(int(row));
        // Selected, not made current, while the keyboard (and a screen reader's
        // attention) is elsewhere; with the table's arrows in use they go on from here.
        const QModelIndex index = price_tree->indexFromItem(item);
        if (price_tree->hasFocus())
            price_tree->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        price_tree->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        price_tree->scrollToItem(item);
    } else {
        price_tree->clearSelection();
    }
    _table_following = false;
}

void FinanceApp::_on_price_row_selected() {
    if (_table_following || _hover_x.empty()) return;
    const QList<QTreeWidgetItem*> picked = price_tree->selectedItems();
    if (picked.isEmpty()) return;
    const int rows = price_tree->topLevelItemCount();
    const auto bar = static_cast<std::ptrdiff_t>(_hover_x.size()) - rows +
                     price_tree->indexOfTopLevelItem(picked.front());
    if (bar < 0 || bar >= static_cast<std::ptrdiff_t>(_hover_x.size())) return;
    _table_following = true;
    _set_chart_view(prices::revealing(_chart_view(), _full_view, _hover_x[std::size_t(bar)]));
    _show_read_out(std::size_t(bar), std::nullopt);
    _table_following = false;
}
