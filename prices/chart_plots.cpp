// SPDX-License-Identifier: GPL-3.0-or-later
#include "prices/chart_plots.h"

#include <algorithm>
#include <cmath>

#include "app/constants.h"
#include "market/short_number.h"
#include "prices/log_scale.h"
#include "prices/price_format.h"

namespace prices {

namespace {

// The width of a mark, a split's triangle: marks closer than this merge.
constexpr double kMarkWidth = 10;

// The width of `rect` in pixels as the next replot lays it out. Ticks and merged
// columns are made before the layout follows a resize, so the rect's own width may be
// that of the last one; the viewport has the new width already.
int plot_width(const QCPAxisRect* rect) {
    // The plot's width is the viewport's width less the axis rect's left and right margins,
    // floored at 1 so callers that divide by it or use it as a column count never get zero. For
    // example, an 800 px viewport with margins of 60 and 10 gives 730.
    return std::max(1, rect->parentPlot()->viewport().width() - rect->margins().left() -
                           rect->margins().right());
}

// Whether a bar went up: its close at or above its open. None without both.
std::optional<bool> rose(const MergedBar& m) {
    // A missing open or close, as NaN, leaves the bar without a direction.
    if (std::isnan(m.open) || std::isnan(m.close)) return std::nullopt;
    // An equal open and close counts as up.
    return m.close >= m.open;
}

QColor colour_of(const MergedBar& m) {
    const auto up = rose(m);
    // `!up` tests whether the optional is empty, not its value: no direction gives muted, up gives
    // accent, and down gives down.
    return !up ? COLORS.muted : *up ? COLORS.accent : COLORS.down;
}

}  // namespace

QColor with_alpha(QColor c, double alpha) {
    // `c` arrives by value, so only the copy's alpha changes.
    c.setAlphaF(static_cast<float>(alpha));
    return c;
}

const QColor& comparison_colour(std::size_t i) {
    // The index wraps modulo 3, so a fourth comparison (i = 3) takes compare_1 again.
    const QColor* colours[] = {&COLORS.compare_1, &COLORS.compare_2, &COLORS.compare_3};
    return *colours[i % 3];
}

const QColor& average_colour(std::size_t k) {
    const QColor* colours[] = {&COLORS.average_1, &COLORS.average_2, &COLORS.average_3};
    return *colours[k % 3];
}

void frame_axes(QCPAxisRect* ax, bool focused) {
    // One pen of width 1 serves all four axes' base lines.
    const QPen frame(focused ? COLORS.focus : COLORS.border, 1);
    for (QCPAxis* a : ax->axes()) a->setBasePen(frame);
}

void style_axes(QCPAxisRect* ax, bool focused) {
    frame_axes(ax, focused);
    const QPen ticks(COLORS.muted, 1);
    const QPen grid(with_alpha(COLORS.border, 0.3), 1, Qt::SolidLine);
    for (QCPAxis* a : ax->axes()) {
        a->setVisible(true);
        a->setTickPen(ticks);
        a->setSubTickPen(ticks);
        a->setTickLabelColor(COLORS.muted);
        a->setLabelColor(COLORS.muted);
        // Only the bottom and left axes get ticks, labels and grid lines; the top and right keep
        // just their base pen, the frame line.
        const bool main_axis =
            a->axisType() == QCPAxis::atBottom || a->axisType() == QCPAxis::atLeft;
        a->setTicks(main_axis);
        a->setTickLabels(main_axis);
        a->grid()->setVisible(main_axis);
        a->grid()->setPen(grid);
        // The zero line uses the grid's pen, so a value of 0 gets no heavier line.
        a->grid()->setZeroLinePen(grid);
        a->grid()->setSubGridVisible(false);
    }
}

// ---- tickers

double ListedTicker::getTickStep(const QCPRange& range) {
    // QCustomPlot's generation asks for the step before it asks for the tick vector and the
    // labels, so the list is rebuilt here once per generation and the other two only read it.
    list(range, at_, labels_);
    return 1;  // unused: the ticks are the list's
}

QVector<double> ListedTicker::createTickVector(double, const QCPRange&) {
    return QVector<double>(at_.begin(), at_.end());
}

QString ListedTicker::getTickLabel(double tick, const QLocale&, QChar, int) {
    // The binary search relies on `at_` being ascending, as `list` promises. The ticks come back
    // as the same doubles, so exact equality finds them; any other value gets an empty label.
    const auto it = std::lower_bound(at_.begin(), at_.end(), tick);
    return it != at_.end() && *it == tick ? labels_[int(it - at_.begin())] : QString();
}

void TimeTicker::list(const QCPRange& range, std::vector<double>& at, QStringList& labels) {
    const QFontMetrics metrics(axis_->tickLabelFont());
    // Each label needs room for a date-shaped string plus two line heights of gap. For example, a
    // 70 px string and a 14 px line give 98 px, and a 730 px plot then asks for at most 7 ticks.
    const int room = metrics.horizontalAdvance(QStringLiteral("0000-00-00")) + 2 * metrics.height();
    CalendarTicks ticks =
        make_(range, std::max(1, plot_width(axis_->axisRect()) / std::max(1, room)));
    at = std::move(ticks.at);
    labels = std::move(ticks.labels);
}

double PriceTicker::getTickStep(const QCPRange& range) {
    // The base ticker's step is kept because getTickLabel runs after it, and the labels are then
    // formatted to that step's precision.
    return step_ = QCPAxisTicker::getTickStep(range);
}

QString PriceTicker::getTickLabel(double tick, const QLocale&, QChar, int) {
    return percent_ ? axis_percent(tick, step_) : axis_number(tick, step_);
}

void LogTicker::list(const QCPRange& range, std::vector<double>& at, QStringList& labels) {
    const QFontMetrics metrics(axis_->tickLabelFont());
    const int height = std::max(1, axis_->axisRect()->height());
    LogTicks ticks =
        log_ticks(range.lower, range.upper, std::max(2, height / (3 * metrics.height())));
    at = std::move(ticks.at);
    labels = std::move(ticks.labels);
}

QString VolumeTicker::getTickLabel(double tick, const QLocale&, QChar, int) {
    return QString::fromStdString(market::short_number(tick));
}

// ---- merged columns

const std::vector<MergedBar>& MergedColumns::of(const market::PriceTable& table,
                                                const std::vector<double>& xs, AxisSpan view,
                                                int columns, bool positive_only) {
    // The cache key is the table's address, the view, the column count and the sign filter.
    // forget() sets columns_ to 0, and plot_width never returns less than 1, so the next call
    // always merges again.
    if (table_ != &table || !(view == view_) || columns != columns_ ||
        positive_only != positive_only_) {
        merge_columns(table, xs, view, columns, positive_only, bars_);
        table_ = &table;
        view_ = view;
        columns_ = columns;
        positive_only_ = positive_only;
    }
    return bars_;
}

double body_width(const QCPAxisRect* rect, const ChartState& chart) {
    const AxisSpan view = chart.view;
    // In trading time bars sit one unit apart; otherwise the step is the series' usual spacing.
    const double step = chart.options.trading_time ? 1.0 : chart.series.trading.spacing;
    // This gives pixels per axis unit, with 1e-9 standing in for a view of zero width.
    const double per_unit = plot_width(rect) / std::max(1e-9, view.upper - view.lower);
    // For example, 730 px over 100 units with a step of 1 gives 7.3 px per unit and a body of 0.7
    // × 7.3 = 5.11 px, within the 1 to 24 clamp.
    return std::clamp(0.7 * step * per_unit, 1.0, 24.0);
}

// ---- event marks

void EventMarks::set_events(std::vector<market::PriceEvent> events, std::vector<double> places) {
    events_ = std::move(events);
    places_ = std::move(places);
}

void EventMarks::applyDefaultAntialiasingHint(QCPPainter* painter) const {
    applyAntialiasingHint(painter, true, QCP::aeItems);
}

double mark_span(const QCPAxisRect* rect) {
    // The mark's 10 px are converted to axis units; for example, 200 units over 800 px gives 2.5
    // units.
    return rect->axis(QCPAxis::atBottom)->range().size() * kMarkWidth / std::max(1, rect->width());
}

namespace {

// `base` is the shape's bottom pixel. The triangle and diamond rise 9 px above it and the dot 7
// px.
void mark_shape(QCPPainter* painter, market::PriceEvent::Kind kind, double px, double base) {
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

}  // namespace

void EventMarks::draw(QCPPainter* painter) {
    const QCPAxis* x = rect_->axis(QCPAxis::atBottom);
    const QRect plot = rect_->rect();
    // The marks sit 3 px above the plot's bottom edge.
    const double base = plot.bottom() - 3.0;
    for (const EventMark& m : event_marks(events_, places_, mark_span(rect_))) {
        const double px = x->coordToPixel(m.at);
        // Marks centred more than a mark's width outside the plot are skipped. Those partly inside
        // are drawn and clipped to the axis rect.
        if (px < plot.left() - kMarkWidth || px > plot.right() + kMarkWidth) continue;
        painter->setPen(Qt::NoPen);
        // A group with last − first above 1 first draws a copy 4 px higher. The lower shape then
        // gets a panel-coloured outline.
        if (m.last - m.first > 1) {
            mark_shape(painter, m.kind, px, base - 4);
            painter->setPen(QPen(COLORS.panel, 1));  // parts the two shapes of the stack
        }
        mark_shape(painter, m.kind, px, base);
    }
}

// ---- candles and bars

void PriceBars::applyDefaultAntialiasingHint(QCPPainter* painter) const {
    // Bodies and wicks on whole pixels stay sharp.
    applyAntialiasingHint(painter, false, QCP::aePlottables);
}

void PriceBars::draw(QCPPainter* painter) {
    const ChartStyle style = drawn_style(*chart_);
    // The line style is left to the plot's graphs.
    if (style == ChartStyle::Line || chart_->series.empty()) return;
    const QCPAxis* x = rect_->axis(QCPAxis::atBottom);
    const QCPAxis* y = rect_->axis(QCPAxis::atLeft);
    const auto py = [&](double price) { return y->coordToPixel(drawn_price(*chart_, price)); };
    const double body = body_width(rect_, *chart_);
    // Half is floored so bodies span whole pixels: a 5.11 px body gives half 2 and a 4 px wide
    // body.
    const double half = std::floor(body / 2);
    // One column per pixel of width merges at most one bar per pixel column. Whether the log axis
    // shows is passed as the positive-only filter.
    for (const MergedBar& m : merged.of(*table_, chart_->series.x, chart_->view, plot_width(rect_),
                                        log_shown(*chart_))) {
        if (std::isnan(m.close)) continue;
        // Adding 0.5 centres the 1 px pen on a pixel, since antialiasing is off.
        const double px = std::round(x->coordToPixel(m.x)) + 0.5;
        const QColor colour = colour_of(m);
        painter->setPen(QPen(colour, 1));
        if (std::isnan(m.high)) {  // no range: a tick at the close
            // The tick reaches one pixel past the body's half-width on each side.
            painter->drawLine(QLineF(px - half - 1, py(m.close), px + half + 1, py(m.close)));
            continue;
        }
        if (style == ChartStyle::Candles) {
            painter->drawLine(QLineF(px, py(m.high), px, py(m.low)));
            const double top = std::min(py(m.open), py(m.close));
            const double bottom = std::max(py(m.open), py(m.close));
            // Bodies under 3 px get no fill, so a candle is then just its wick.
            if (body >= 3) {
                painter->setBrush(colour);
                // The height is at least 1 px, so an equal open and close still shows a body.
                painter->drawRect(QRectF(px - half, top, 2 * half, std::max(1.0, bottom - top)));
            }
        } else {
            painter->drawLine(QLineF(px, py(m.high), px, py(m.low)));
            if (body >= 3) {
                // The OHLC style puts the open's tick on the left and the close's on the right.
                painter->drawLine(QLineF(px - half, py(m.open), px, py(m.open)));
                painter->drawLine(QLineF(px, py(m.close), px + half, py(m.close)));
            }
        }
    }
}

// ---- volume

const std::vector<MergedBar>& VolumeBars::columns() const {
    // With the same arguments as the candles, the shared cache returns the columns already merged.
    return merged_->of(*table_, chart_->series.x, chart_->view, plot_width(rect_),
                       log_shown(*chart_));
}

double VolumeBars::highest() const {
    double most = 0;
    // An empty series gives 0 without merging.
    if (chart_->series.empty()) return most;
    for (const MergedBar& m : columns())
        if (m.volume > most) most = m.volume;
    return most;
}

void VolumeBars::applyDefaultAntialiasingHint(QCPPainter* painter) const {
    applyAntialiasingHint(painter, false, QCP::aePlottables);
}

void VolumeBars::draw(QCPPainter* painter) {
    if (!volume_shown(*chart_)) return;
    const QCPAxis* x = rect_->axis(QCPAxis::atBottom);
    const QCPAxis* y = rect_->axis(QCPAxis::atLeft);
    const double half = std::floor(body_width(rect_, *chart_) / 2);
    const double zero = y->coordToPixel(0);
    painter->setPen(Qt::NoPen);
    for (const MergedBar& m : columns()) {
        // The `!(> 0)` test also skips NaN volumes.
        if (!(m.volume > 0)) continue;
        // Filled rects need no half-pixel shift. A width of 2·half+1 is centred on `px`: half 2
        // gives 5 px.
        const double px = std::round(x->coordToPixel(m.x));
        painter->setBrush(with_alpha(colour_of(m), 0.7));
        const double top = y->coordToPixel(m.volume);
        // A tiny volume still gets a 1 px bar above the zero line.
        painter->drawRect(QRectF(px - half, top, 2 * half + 1, std::max(1.0, zero - top)));
    }
}

// ---- breaks of trading time

void AxisBreaks::applyDefaultAntialiasingHint(QCPPainter* painter) const {
    applyAntialiasingHint(painter, true, QCP::aeItems);
}

void AxisBreaks::draw(QCPPainter* painter) {
    if (!chart_->options.trading_time) return;
    const QCPAxis* x = rect_->axis(QCPAxis::atBottom);
    const QRect plot = rect_->rect();
    // The break sits 1 px below the plot, on the frame line.
    const double y = plot.bottom() + 1;
    for (double b : chart_->series.trading.breaks) {
        const double px = x->coordToPixel(b);
        if (px < plot.left() || px > plot.right()) continue;
        // A gap in the frame line with two slanted strokes across it.
        painter->setPen(QPen(COLORS.panel, 3));
        // A 3 px stroke in the panel colour covers 4 px of the frame line.
        painter->drawLine(QLineF(px - 2, y, px + 2, y));
        painter->setPen(QPen(COLORS.muted, 1));
        // Each slanted stroke is 3 px wide and 8 px tall, on either side of the gap.
        painter->drawLine(QLineF(px - 4, y + 4, px - 1, y - 4));
        painter->drawLine(QLineF(px + 1, y + 4, px + 4, y - 4));
    }
}

}  // namespace prices
