// SPDX-License-Identifier: GPL-3.0-or-later
#include "financials/trend_panel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "app/constants.h"
#include "financials/trend_axis.h"

namespace financials {

namespace {

// Shown in two places: painted in the middle of the panel when there are no bars, and set as the
// accessible description by show_trend for an empty trend.
const char* const kHint = "Select a row to see it over time";
// Outer margin in px; geometry uses half of it above and below, and paintEvent leaves half of it
// between the value labels and the plot.
constexpr int kPad = 8;
// Upper bound on a bar's width in px; below that a bar takes 60% of its slot, and never less than
// 2 px.
constexpr int kMaxBarWidth = 72;

// One bar as a screen reader meets it: named by its read-out, focused as the keys
// move along the bars.
class BarAccessible final : public QAccessibleInterface {
public:
    // The panel is held through a QPointer, so once the panel is destroyed isValid fails instead
    // of reading it; the index is a fixed position, and the bar read is whatever bar the trend has
    // there now.
    BarAccessible(TrendPanel* panel, int index) : panel_(panel), index_(index) {}

    bool isValid() const override {
        // After show_trend loads a shorter trend, a higher position turns invalid, and text, rect
        // and state then return empty or invalid values.
        return panel_ && static_cast<std::size_t>(index_) < panel_->trend().bars.size();
    }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return panel_ ? panel_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(panel_.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    // Only the Name text is answered, and it is the same read-out that the heading shows for that
    // bar.
    QString text(QAccessible::Text t) const override {
        if (!isValid() || t != QAccessible::Name) return {};
        return read_out(panel_->trend(), static_cast<std::size_t>(index_));
    }
    void setText(QAccessible::Text, const QString&) override {}
    // This is bar_rect in panel coordinates, with its top-left mapped to the screen and its size
    // kept; for a bar with no value it is the whole slot.
    QRect rect() const override {
        if (!isValid()) return {};
        const QRect r = panel_->bar_rect(static_cast<std::size_t>(index_));
        return QRect(panel_->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        const auto i = static_cast<std::size_t>(index_);
        s.focusable = true;
        s.selectable = true;
        // Focused only while the panel holds the keyboard and this bar is current_bar, which puts
        // hover ahead of the key bar.
        s.focused = panel_->hasFocus() && panel_->current_bar() == i;
        s.selected = panel_->selected_bar() == i;
        return s;
    }

private:
    QPointer<TrendPanel> panel_;
    int index_;
};

// The panel is a chart whose description is the spoken summary; its bars are its
// children.
class TrendAccessible final : public QAccessibleWidget {
public:
    explicit TrendAccessible(TrendPanel* panel) : QAccessibleWidget(panel, QAccessible::Chart) {}
    // Each id in bars_ was registered by child(), so each one is released here.
    ~TrendAccessible() override {
        for (QAccessible::Id id : bars_) QAccessible::deleteAccessibleInterface(id);
    }

    // One child for each bar of the trend shown now; the count follows show_trend.
    int childCount() const override { return static_cast<int>(panel()->trend().bars.size()); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) return nullptr;
        // One interface per position, made on first need; each reads the bar shown now.
        while (bars_.size() <= static_cast<std::size_t>(index))
            bars_.push_back(QAccessible::registerAccessibleInterface(
                new BarAccessible(panel(), static_cast<int>(bars_.size()))));
        // bars_ only grows, so after a shorter trend it can hold more ids than childCount: with 8
        // bars visited and then 4 shown, ids 4 to 7 stay and report invalid.
        return QAccessible::accessibleInterface(bars_[static_cast<std::size_t>(index)]);
    }
    // Finds the child by comparing pointers over the ids registered so far, so an interface that
    // child() never made gives -1.
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (std::size_t i = 0; i < bars_.size(); ++i)
            if (QAccessible::accessibleInterface(bars_[i]) == child) return static_cast<int>(i);
        return -1;
    }
    // There is a focus child only while the panel has the keyboard; it is current_bar, so a
    // hovered bar counts too.
    QAccessibleInterface* focusChild() const override {
        const auto bar = panel()->current_bar();
        return panel()->hasFocus() && bar ? child(static_cast<int>(*bar)) : nullptr;
    }
    // x and y are screen coordinates, matched against each bar's rect, which is also mapped to the
    // screen; walking the children makes their interfaces.
    QAccessibleInterface* childAt(int x, int y) const override {
        for (int i = 0; i < childCount(); ++i)
            if (child(i)->rect().contains(x, y)) return child(i);
        return nullptr;
    }

private:
    TrendPanel* panel() const { return static_cast<TrendPanel*>(widget()); }
    // Mutable because child() is const but makes and registers interfaces on first need.
    mutable std::vector<QAccessible::Id> bars_;
};

// The factory answers only for this panel's class name, namespace included; every other class gets
// nullptr and is left to Qt's other factories.
QAccessibleInterface* trend_accessible(const QString& class_name, QObject* object) {
    if (class_name == QLatin1String("financials::TrendPanel") && object && object->isWidgetType())
        return new TrendAccessible(static_cast<TrendPanel*>(object));
    return nullptr;
}

}  // namespace

TrendPanel::TrendPanel(QWidget* parent) : QWidget(parent) {
    // Initialising a function-local static installs the factory once per process, when the first
    // panel is built; the comma expression gives the static a bool to hold.
    static const bool installed = (QAccessible::installFactory(trend_accessible), true);
    Q_UNUSED(installed);
    setObjectName(QStringLiteral("fin_trend"));
    setAccessibleName(QStringLiteral("Metric over time"));
    // Click or Tab gives it the keyboard, to walk the bars.
    setFocusPolicy(Qt::StrongFocus);
    // Tracking makes mouseMoveEvent arrive with no button held, so the hover and the read-out
    // follow the pointer.
    setMouseTracking(true);
    // Qt does not clear the background first, because paintEvent fills the whole rect itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    show_hint();
}

QSize TrendPanel::sizeHint() const { return {600, 200}; }

// The value axis is derived here once and reused by geometry, bar_rect and paintEvent. An
// out-of-range selection is dropped: selected 5 with 5 bars gives none. Hover and key bar are
// reset because they index the old bars.
void TrendPanel::show_trend(Trend trend, std::optional<std::size_t> selected) {
    trend_ = std::move(trend);
    axis_ = value_axis(trend_);
    selected_ = selected && *selected < trend_.bars.size() ? selected : std::nullopt;
    hovered_.reset();
    key_bar_.reset();
    setAccessibleDescription(trend_.bars.empty() ? QString::fromLatin1(kHint)
                                                 : spoken_summary(trend_));
    update();
}

void TrendPanel::show_hint() { show_trend({}, std::nullopt); }

// Hover comes first, then the key bar, then the selection; move_key_bar clears the hover so that
// keys can take over.
std::optional<std::size_t> TrendPanel::current_bar() const {
    if (hovered_) return hovered_;
    if (key_bar_) return key_bar_;
    return selected_;
}

QString TrendPanel::read_out_text() const {
    const auto bar = current_bar();
    return bar ? read_out(trend_, *bar) : QString();
}

// Computed from the font and the size on every call. With a 600×200 widget and a 16 px font: inner
// runs from 8,4 to 591,195, the heading ends at y 25, the plot spans y 34 to 175, and labels start
// at y 179. Two label lines are reserved when there are several currencies.
TrendPanel::Geometry TrendPanel::geometry() const {
    const QFontMetrics fm(font());
    Geometry g;
    const QRect inner = rect().adjusted(kPad, kPad / 2, -kPad, -kPad / 2);
    g.heading = QRect(inner.left(), inner.top(), inner.width(), fm.height() + 6);
    int axis_width = 0;
    for (const QString& label : axis_.labels)
        axis_width = std::max(axis_width, fm.horizontalAdvance(label));
    const int label_lines = trend_.currencies.size() > 1 ? 2 : 1;
    const int bottom = inner.bottom() - label_lines * fm.height() - 4;
    g.plot =
        QRect(QPoint(inner.left() + axis_width + kPad, g.heading.bottom() + 1 + fm.height() / 2),
              QPoint(inner.right(), bottom));
    g.label_top = bottom + 4;
    return g;
}

// An empty rect comes back for an out-of-range index, an empty trend or a plot with no height.
// Slot edges are rounded from fractional multiples, so the slots tile the plot: at width 500 with
// 3 bars, bar 1 spans left+167 to left+333.
QRect TrendPanel::bar_rect(std::size_t i) const {
    const Geometry g = geometry();
    if (trend_.bars.empty() || i >= trend_.bars.size() || g.plot.height() <= 0) return {};
    const double slot = double(g.plot.width()) / double(trend_.bars.size());
    const int left = g.plot.left() + int(std::lround(slot * double(i)));
    const int right = g.plot.left() + int(std::lround(slot * double(i + 1)));
    const TrendBar& b = trend_.bars[i];
    if (!b.value) return QRect(QPoint(left, g.plot.top()), QPoint(right - 1, g.plot.bottom()));
    // At a 166.67 px slot, 60% is 100, so the bar is capped at 72 px and centred at (167+333)/2 =
    // 250.
    const int width = std::max(2, std::min(kMaxBarWidth, int(slot * 0.6)));
    const auto y_of = [&](double v) {
        return g.plot.bottom() -
               int(std::lround((v - axis_.low) / (axis_.high - axis_.low) * g.plot.height()));
    };
    const int zero = y_of(0.0), top = y_of(*b.value);
    const int centre = (left + right) / 2;
    // A value too small to see still gets a sliver, on its side of the zero line.
    QRect r(QPoint(centre - width / 2, std::min(zero, top)),
            QPoint(centre - width / 2 + width - 1, std::max(zero, top)));
    // Height under 2 only happens when top equals zero; setHeight grows the bar downward, and the
    // move puts the 2 px sliver below zero for a negative value, else above it, e.g. rows zero-1
    // to zero.
    if (r.height() < 2) r.setHeight(2);
    if (*b.value < 0 && top == zero)
        r.moveTop(zero);
    else if (top == zero)
        r.moveBottom(zero);
    return r;
}

// Hit test for hover. x must lie within the plot, and y runs from the plot's top to the panel's
// bottom, so pointing at a label also picks its bar; the heading and the value-axis strip give
// none. The index is the floored offset divided by the slot, capped at the last bar.
std::optional<std::size_t> TrendPanel::slot_at(QPoint pos) const {
    const Geometry g = geometry();
    if (trend_.bars.empty() || pos.x() < g.plot.left() || pos.x() > g.plot.right() ||
        pos.y() < g.plot.top() || pos.y() >= rect().bottom())
        return std::nullopt;
    const double slot = double(g.plot.width()) / double(trend_.bars.size());
    return std::min(trend_.bars.size() - 1,
                    static_cast<std::size_t>((pos.x() - g.plot.left()) / slot));
}

// Layers are painted in order, each over the last: background, focus frame, heading, value axis,
// bars, gap texts, break marks, period labels.
void TrendPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), COLORS.panel);
    if (hasFocus()) {
        p.setPen(COLORS.border);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    if (trend_.bars.empty()) {
        p.setPen(COLORS.muted);
        p.drawText(rect(), Qt::AlignCenter, QString::fromLatin1(kHint));
        return;
    }
    const Geometry g = geometry();
    const QFontMetrics fm(font());
    const auto current = current_bar();

    // Heading: the metric and its unit on the left, the read-out on the right.
    const QString unit = unit_text(trend_);
    const QString metric = QString::fromStdString(trend_.metric);
    const QString title = unit.isEmpty() ? metric : metric + QStringLiteral(" · ") + unit;
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    p.setPen(COLORS.text);
    // Measured as the painter draws it, with a little slack for rounding, so that a
    // title with room to spare is never cut.
    const int title_width =
        std::min(p.fontMetrics().horizontalAdvance(title) + 2, g.heading.width() / 2);
    p.drawText(QRect(g.heading.left(), g.heading.top(), title_width, g.heading.height()),
               Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(title, Qt::ElideRight, title_width));
    p.setFont(font());
    const QRect read_out_box = g.heading.adjusted(title_width + 2 * kPad, 0, 0, 0);
    p.drawText(read_out_box, Qt::AlignRight | Qt::AlignVCenter,
               fm.elidedText(read_out_text(), Qt::ElideRight, read_out_box.width()));
    // With no room for a plot, only the heading is drawn.
    if (g.plot.height() <= 0 || g.plot.width() <= 0) return;

    // Value axis: a faint line and a short label per step; the zero line stronger.
    const auto y_of = [&](double v) {
        return g.plot.bottom() -
               int(std::lround((v - axis_.low) / (axis_.high - axis_.low) * g.plot.height()));
    };
    // labels[t] belongs to ticks[t]. The zero line is drawn in the muted colour and the other
    // lines in the background colour; each label is right-aligned in the strip from the panel's
    // left edge to kPad/2 before the plot.
    for (std::size_t t = 0; t < axis_.ticks.size(); ++t) {
        const int y = y_of(axis_.ticks[t]);
        p.setPen(axis_.ticks[t] == 0.0 ? COLORS.muted : COLORS.bg);
        p.drawLine(g.plot.left(), y, g.plot.right(), y);
        p.setPen(COLORS.muted);
        p.drawText(QRect(rect().left(), y - fm.height() / 2, g.plot.left() - kPad / 2, fm.height()),
                   Qt::AlignRight | Qt::AlignVCenter, axis_.labels[t]);
    }

    // Same slot as in bar_rect, so x_of(i) is bar i's slot edge and x_of(i + 1) is the next one.
    const double slot = double(g.plot.width()) / double(trend_.bars.size());
    const auto x_of = [&](std::size_t i) {
        return g.plot.left() + int(std::lround(slot * double(i)));
    };
    const int zero = y_of(0.0);
    for (std::size_t i = 0; i < trend_.bars.size(); ++i) {
        if (!trend_.bars[i].value) continue;
        const QRect r = bar_rect(i);
        // Comparing with an empty optional is false, so with no selection every bar is dim.
        p.fillRect(r, i == selected_ ? COLORS.accent : COLORS.accent_dim);
        // The selected period (the table's row) in the focus colour, the one the
        // read-out names besides it outlined thinly.
        if (i == selected_) {
            // The 2 px pen is inset by 1 px so that its stroke stays on the filled bar.
            p.setPen(QPen(COLORS.focus, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            p.drawRect(QRectF(r).adjusted(1, 1, -1, -1));
        } else if (i == current) {
            p.setPen(QPen(COLORS.text, 1));
            p.drawRect(r.adjusted(0, 0, -1, -1));
        }
    }

    // A run of periods without a value is a gap that says so once, never bars of zero.
    for (const GapRun& run : gap_runs(trend_)) {
        // The text box runs from the run's first slot edge to the last slot's right edge, one line
        // high, just above the zero line.
        const QRect span(QPoint(x_of(run.first), zero - fm.height() - 2),
                         QPoint(x_of(run.last + 1) - 1, zero - 3));
        const bool named = current && *current >= run.first && *current <= run.last;
        p.setPen(named ? COLORS.text : COLORS.muted);
        // The longest text that fits the run's width is drawn; if even the dash is too wide, the
        // run stays blank.
        for (const char* text : {"no value", "n/a", "–"})
            if (fm.horizontalAdvance(QString::fromUtf8(text)) <= span.width()) {
                p.drawText(span, Qt::AlignHCenter | Qt::AlignBottom, QString::fromUtf8(text));
                break;
            }
    }

    // Where time jumps between two bars: a dashed line, and the axis broken across zero.
    for (std::size_t i = 1; i < trend_.bars.size(); ++i) {
        if (!break_before(trend_, i)) continue;
        const int x = x_of(i);
        p.setPen(QPen(COLORS.muted, 1, Qt::DashLine));
        p.drawLine(x, g.plot.top(), x, g.plot.bottom());
        p.setPen(QPen(COLORS.muted, 1.5));
        // Two short slanted strokes, 4 px wide and 10 px tall, centred 3 px left and 2 px right of
        // the break, cross the zero line.
        for (int dx : {-3, 2})
            p.drawLine(QPointF(x + dx - 2, zero + 5), QPointF(x + dx + 2, zero - 5));
    }

    // Period labels, as many as fit, the selected one always and in full.
    const QStringList labels = period_labels(
        trend_, slot, [&fm](const QString& s) { return fm.horizontalAdvance(s); }, selected_);
    for (std::size_t i = 0; i < trend_.bars.size(); ++i) {
        QString label = labels[qsizetype(i)];
        if (label.isEmpty()) continue;
        const TrendBar& b = trend_.bars[i];
        // Several currencies put each labelled bar's currency on a second line; geometry reserved
        // that line.
        if (trend_.currencies.size() > 1 && !b.currency.isEmpty())
            label += QLatin1Char('\n') + b.currency;
        const int width = fm.horizontalAdvance(label) + 2;
        const int centre = (x_of(i) + x_of(i + 1)) / 2;
        // Kept inside the panel at either end.
        const int left =
            std::clamp(centre - width / 2, rect().left() + 2, rect().right() - 1 - width);
        QFont label_font = font();
        label_font.setBold(i == selected_);
        p.setFont(label_font);
        p.setPen(i == selected_ ? COLORS.focus : i == current ? COLORS.text : COLORS.muted);
        p.drawText(QRect(left, g.label_top, width, rect().bottom() - g.label_top),
                   Qt::AlignHCenter | Qt::AlignTop, label);
    }
    p.setFont(font());
}

// A repaint happens only when the hovered slot changes; moves within one slot are ignored, and
// leaving the plot sets none.
void TrendPanel::mouseMoveEvent(QMouseEvent* event) {
    const auto slot = slot_at(event->position().toPoint());
    if (slot == hovered_) return;
    hovered_ = slot;
    update();
}

// Without a hover, the read-out falls back to the key bar or the selection.
void TrendPanel::leaveEvent(QEvent*) {
    if (!hovered_) return;
    hovered_.reset();
    update();
}

void TrendPanel::keyPressEvent(QKeyEvent* event) {
    const std::size_t n = trend_.bars.size();
    // Keys continue from the key bar even while the pointer rests on another bar; an empty trend
    // passes every key on.
    const auto from = key_bar_ ? key_bar_ : current_bar();
    if (n == 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
        case Qt::Key_Left:
            // Stops at the ends: with 5 bars, Right from 4 stays at 4. With no bar to start from,
            // Left goes to the first bar and Right to the last.
            move_key_bar(from && *from > 0 ? *from - 1 : 0);
            break;
        case Qt::Key_Right:
            move_key_bar(from ? std::min(n - 1, *from + 1) : n - 1);
            break;
        case Qt::Key_Home:
            move_key_bar(0);
            break;
        case Qt::Key_End:
            move_key_bar(n - 1);
            break;
        default:
            QWidget::keyPressEvent(event);
            return;
    }
}

// An existing key bar is kept across focus changes; otherwise the keys start from the current bar,
// or from the last bar if there is none.
void TrendPanel::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // The keys start from the bar the read-out names.
    if (const auto bar = current_bar(); bar && !key_bar_)
        key_bar_ = bar;
    else if (!trend_.bars.empty() && !key_bar_)
        key_bar_ = trend_.bars.size() - 1;
    tell_focus();
    update();
}

// Repaints to drop the focus frame; key_bar_ is kept for the next focus.
void TrendPanel::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void TrendPanel::move_key_bar(std::size_t bar) {
    key_bar_ = bar;
    // Keys speak louder than a pointer resting somewhere on the panel.
    hovered_.reset();
    tell_focus();
    update();
}

// A screen reader hears the bar the keys rest on.
void TrendPanel::tell_focus() {
    // The child index is the bar's position, the same one TrendAccessible::child maps to that bar.
    if (!key_bar_ || !hasFocus()) return;
    QAccessibleEvent event(this, QAccessible::Focus);
    event.setChild(static_cast<int>(*key_bar_));
    QAccessible::updateAccessibility(&event);
}

}  // namespace financials
