// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What QCustomPlot draws the market chart with beside its own graphs: the axes' look,
// the tickers of the time, price, percent and volume axes, and the layers that draw
// from the chart's state at each replot (event marks, candles and bars, the volume
// pane, the breaks of trading time). They read the state and the series as they are
// when drawn, so a change of view or choice needs no more than a replot.

#include <QColor>
#include <functional>
#include <vector>

#include "market/types.h"
#include "prices/bar_merge.h"
#include "prices/calendar_ticks.h"
#include "prices/chart_state.h"
#include "prices/qcustomplot_include.h"

namespace prices {

// QCustomPlot's buffered top layer: the crosshair and the measuring band, which move
// without a replot of the figure.
inline const QString kOverlayLayer = QStringLiteral("overlay");

QColor with_alpha(QColor c, double alpha);

// The colours of the comparisons, in the order they were added, and of the averages.
const QColor& comparison_colour(std::size_t i);
const QColor& average_colour(std::size_t k);

// Ticks and tick labels `muted`, the four frame lines `border` (`focus` while the
// chart has the keyboard), the grid `border` at alpha 0.3. The top and right axes
// only draw the frame.
void style_axes(QCPAxisRect* ax, bool focused = false);

// The frame lines alone in `focus` or `border`, as the keyboard comes and goes; which
// axes and labels show is left as it was.
void frame_axes(QCPAxisRect* ax, bool focused);

// A ticker whose ticks and their labels a rule works out whole for the range in view
// and the room the axis has: the calendar's, log_ticks'.
class ListedTicker : public QCPAxisTicker {
protected:
    // The ticks of `range`, ascending, with one label each, into `at` and `labels`.
    virtual void list(const QCPRange& range, std::vector<double>& at, QStringList& labels) = 0;

    double getTickStep(const QCPRange& range) final;
    int getSubTickCount(double) final { return 0; }
    QVector<double> createTickVector(double, const QCPRange&) final;
    QString getTickLabel(double tick, const QLocale&, QChar, int) final;

private:
    std::vector<double> at_;
    QStringList labels_;
};

// Ticks of the time axis on the exchange's calendar, as many as fit the axis's width
// with room between their labels: `make` gives them for a range and that many.
class TimeTicker final : public ListedTicker {
public:
    using Maker = std::function<CalendarTicks(const QCPRange&, int most)>;
    TimeTicker(QCPAxis* axis, Maker make) : axis_(axis), make_(std::move(make)) {}

protected:
    void list(const QCPRange& range, std::vector<double>& at, QStringList& labels) override;

private:
    QCPAxis* axis_;
    Maker make_;
};

// The price axis's ticks where QCustomPlot puts them, their numbers grouped like the
// read-out's and the table's; with `percent`, as signed percentages ("+12 %").
class PriceTicker final : public QCPAxisTicker {
public:
    explicit PriceTicker(bool percent = false) : percent_(percent) {}

protected:
    double getTickStep(const QCPRange& range) override;
    QString getTickLabel(double tick, const QLocale&, QChar, int) override;

private:
    bool percent_;
    double step_ = 1;
};

// The log price axis's ticks at round values (log_ticks), as many as fit its height.
class LogTicker final : public ListedTicker {
public:
    explicit LogTicker(QCPAxis* axis) : axis_(axis) {}

protected:
    void list(const QCPRange& range, std::vector<double>& at, QStringList& labels) override;

private:
    QCPAxis* axis_;
};

// Volumes in short units: 1.2M, 3.4B.
class VolumeTicker final : public QCPAxisTicker {
protected:
    QString getTickLabel(double tick, const QLocale&, QChar, int) override;
};

// The bars of the view merged into the plot's pixel columns, shared by the candles and
// the volume pane, and merged again only when the view, the width or the series
// changed.
class MergedColumns {
public:
    const std::vector<MergedBar>& of(const market::PriceTable& table, const std::vector<double>& xs,
                                     AxisSpan view, int columns, bool positive_only);
    void forget() { columns_ = 0; }

private:
    const market::PriceTable* table_ = nullptr;
    AxisSpan view_;
    int columns_ = 0;
    bool positive_only_ = false;
    std::vector<MergedBar> bars_;
};

// The width of one bar's body in pixels on `rect` (at least one): seven tenths of the
// usual distance between the bars.
double body_width(const QCPAxisRect* rect, const ChartState& chart);

// A layer of the plot that draws from the chart's state, clipped to one axis rect.
class ChartLayer : public QCPLayerable {
public:
    ChartLayer(QCPAxisRect* rect, const QString& layer)
        : QCPLayerable(rect->parentPlot(), layer), rect_(rect) {}

protected:
    QRect clipRect() const override { return rect_->rect(); }
    QCPAxisRect* rect_;
};

// The events as small marks along the bottom of the plot at their places: a triangle
// for a split (`accent`), a dot for a dividend, a diamond for a capital gain (`muted`).
// Events closer than a mark's width share one mark, in the shape of the most telling
// of them, drawn twice, one a little above the other, as a stack.
class EventMarks final : public ChartLayer {
public:
    explicit EventMarks(QCPAxisRect* rect) : ChartLayer(rect, QStringLiteral("main")) {}
    void set_events(std::vector<market::PriceEvent> events, std::vector<double> places);

protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override;
    void draw(QCPPainter* painter) override;

private:
    std::vector<market::PriceEvent> events_;
    std::vector<double> places_;
};

// How many units of the time axis a mark covers in the view.
double mark_span(const QCPAxisRect* rect);
// The row of the marks at the plot's bottom, which the read-out keeps clear of.
inline constexpr int kMarksRow = 16;

// Candles or OHLC bars of the series shown, up in `accent`, down in `down`; a bar
// without open, high and low is a tick at its close. Draws nothing in the line style.
class PriceBars final : public ChartLayer {
public:
    PriceBars(QCPAxisRect* rect, const ChartState* chart, const market::PriceTable* table)
        : ChartLayer(rect, QStringLiteral("main")), chart_(chart), table_(table) {}

    // The columns of the view, which the volume pane draws too.
    MergedColumns merged;

protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override;
    void draw(QCPPainter* painter) override;

private:
    const ChartState* chart_;
    const market::PriceTable* table_;
};

// The volume pane's bars, coloured as their price bars are.
class VolumeBars final : public ChartLayer {
public:
    VolumeBars(QCPAxisRect* rect, MergedColumns* merged, const ChartState* chart,
               const market::PriceTable* table)
        : ChartLayer(rect, QStringLiteral("main")), merged_(merged), chart_(chart), table_(table) {}

    // The highest volume of a column in view, for the pane's axis.
    double highest() const;

protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override;
    void draw(QCPPainter* painter) override;

private:
    const std::vector<MergedBar>& columns() const;

    MergedColumns* merged_;
    const ChartState* chart_;
    const market::PriceTable* table_;
};

// In trading time, a thin break across the time axis where a week or more passed
// without bars.
class AxisBreaks final : public ChartLayer {
public:
    AxisBreaks(QCPAxisRect* rect, const ChartState* chart)
        : ChartLayer(rect, QStringLiteral("axes")), chart_(chart) {}

protected:
    QRect clipRect() const override { return parentPlot()->viewport(); }
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override;
    void draw(QCPPainter* painter) override;

private:
    const ChartState* chart_;
};

}  // namespace prices
