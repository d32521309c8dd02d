// SPDX-License-Identifier: GPL-3.0-or-later
// The chart's menu and its keys: one menu, opened by the button in the chart's
// top-right corner, a click of the right button or the menu key, holds every choice
// with its key; the keys work while the chart has the keyboard. Each choice is
// announced in the status line and in the chart's description, which screen readers
// hear. The choices hold for the rest of the run.

#include "prices/qcustomplot_include.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <algorithm>

#include "app/constants.h"
#include "app/event_hook.h"
#include "app/finance_app.h"
#include "prices/chart_plots.h"
#include "prices/log_scale.h"

namespace {

// A choice of the menu: its text with its key at the right, as menus show shortcuts.
QAction* choice(QMenu* menu, const QString& text, const QString& key) {
    QAction* action = menu->addAction(key.isEmpty() ? text : text + QLatin1Char('\t') + key);
    action->setObjectName(text);
    return action;
}

QAction* checked_choice(QMenu* menu, const QString& text, const QString& key, bool checked) {
    QAction* action = choice(menu, text, key);
    action->setCheckable(true);
    action->setChecked(checked);
    return action;
}

// Gives a disabled choice the reason in its tooltip (and for screen readers).
void disable_because(QAction* action, const QString& why) {
    action->setEnabled(false);
    action->setToolTip(why);
    action->setStatusTip(why);
}

// The chart menu's button as screen readers see it: a button with a popup, which holds
// the menu while it is open. Qt lists no popup among the application's windows, so
// without this an assistive tool walking the window's tree never reaches the menu or
// its entries.
class MenuButtonAccessible final : public QAccessibleWidget {
public:
    explicit MenuButtonAccessible(QWidget* button)
        : QAccessibleWidget(button, QAccessible::ButtonMenu) {}

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.hasPopup = true;
        return s;
    }
    int childCount() const override { return open_menu() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override {
        QMenu* menu = open_menu();
        return index == 0 && menu ? QAccessible::queryAccessibleInterface(menu) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        QMenu* menu = open_menu();
        return menu && child && child->object() == menu ? 0 : -1;
    }
    QStringList actionNames() const override {
        return QStringList{showMenuAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override {
        if (name == showMenuAction() || name == pressAction())
            static_cast<QToolButton*>(widget())->click();
        else
            QAccessibleWidget::doAction(name);
    }

private:
    // The menu is the button's child (a popup window of its own).
    QMenu* open_menu() const {
        auto* menu = widget()->findChild<QMenu*>(QString(), Qt::FindDirectChildrenOnly);
        return menu && menu->isVisible() ? menu : nullptr;
    }
};

QAccessibleInterface* menu_button_accessible(const QString& class_name, QObject* object) {
    if (class_name == QLatin1String("QToolButton") &&
        object->objectName() == QLatin1String("chart_menu_btn"))
        return new MenuButtonAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

const QString kAverageChoices[] = {QStringLiteral("None"), QStringLiteral("20"),
                                   QStringLiteral("20 and 50"), QStringLiteral("20, 50 and 200")};

}  // namespace

// Whether the bars in question are intraday: those of the series shown, else those
// the Interval list would fetch.
bool FinanceApp::_extended_hours_apply() const {
    const market::Interval interval =
        chart.series.empty()
            ? market::kIntervals[std::size_t(
                  std::clamp(interval_cb->currentIndex(), 0, int(market::kIntervals.size()) - 1))]
            : ticker_info.interval;
    return interval.intraday();
}

void FinanceApp::_build_chart_menu(QWidget* parent) {
    static const bool button_role = (QAccessible::installFactory(menu_button_accessible), true);
    Q_UNUSED(button_role);
    chart_menu_btn = new QToolButton(parent);
    chart_menu_btn->setObjectName(QStringLiteral("chart_menu_btn"));
    // A triangle the interface font has: one it lacks sends the first frame through
    // the font fallback (a second font file read and shaped).
    chart_menu_btn->setText(QStringLiteral("Chart ▼"));
    chart_menu_btn->setAccessibleName(QStringLiteral("Chart menu"));
    chart_menu_btn->setToolTip(
        QStringLiteral("Style, volume, trading time, extended hours, log scale, averages, "
                       "measure and compare (or right-click the chart)"));
    chart_menu_btn->setFocusPolicy(Qt::StrongFocus);
    chart_menu_btn->setStyleSheet(
        QStringLiteral(
            "QToolButton#chart_menu_btn { background-color: %1; color: %2; border: 1px solid %1;"
            " padding: 1px 6px; }"
            "QToolButton#chart_menu_btn:hover { border-color: %3; }"
            "QToolButton#chart_menu_btn:focus { border-color: %4; }")
            .arg(COLORS.panel.name(), COLORS.muted.name(), COLORS.border.name(),
                 COLORS.focus.name()));
    // The button's child, so that screen readers find the open menu under it.
    chart_menu = new QMenu(QStringLiteral("Chart"), chart_menu_btn);
    chart_menu->setObjectName(QStringLiteral("chart_menu"));
    chart_menu->setAccessibleName(QStringLiteral("Chart menu"));
    chart_menu->setToolTipsVisible(true);
    // Tells assistive tools that the button's children changed as the menu comes and goes.
    EventHook::install(chart_menu, this, [this](QObject*, QEvent* e) {
        if (e->type() == QEvent::Show || e->type() == QEvent::Hide) {
            QAccessibleEvent changed(chart_menu_btn, QAccessible::ObjectReorder);
            QAccessible::updateAccessibility(&changed);
        }
        return false;
    });
    connect(chart_menu, &QMenu::aboutToShow, this, [this] { _fill_chart_menu(); });
    connect(chart_menu_btn, &QToolButton::clicked, this,
            [this] { _open_chart_menu(std::nullopt); });
    _build_compare_entry(parent);
    _build_chart_legend(parent);
}

// The entries as the chart stands when the menu opens.
void FinanceApp::_fill_chart_menu() {
    using prices::ChartStyle;
    chart_menu->clear();
    const bool series = !chart.series.empty();

    auto* styles = new QActionGroup(chart_menu);
    for (ChartStyle style : {ChartStyle::Line, ChartStyle::Candles, ChartStyle::OhlcBars}) {
        QAction* a = checked_choice(chart_menu, prices::style_name(style), QStringLiteral("C"),
                                    chart.style == style);
        styles->addAction(a);
        connect(a, &QAction::triggered, this, [this, style] { _choose_style(style); });
    }
    chart_menu->addSeparator();

    QAction* volume = checked_choice(chart_menu, QStringLiteral("Volume"), QStringLiteral("V"),
                                     chart.options.volume);
    if (series && !chart.series.has_volume)
        disable_because(
            volume,
            QStringLiteral("This series has no volume (indices and many funds report none)"));
    connect(volume, &QAction::triggered, this, [this](bool on) { _choose_volume(on); });

    QAction* trading = checked_choice(chart_menu, QStringLiteral("Trading time"),
                                      QStringLiteral("T"), chart.options.trading_time);
    connect(trading, &QAction::triggered, this, [this](bool on) { _choose_trading_time(on); });

    QAction* extended = checked_choice(chart_menu, QStringLiteral("Extended hours"),
                                       QStringLiteral("E"), chart.options.extended_hours);
    if (!_extended_hours_apply())
        disable_because(extended,
                        QStringLiteral("Daily and longer bars have no pre- or post-market hours"));
    connect(extended, &QAction::triggered, this, [this](bool on) { _choose_extended_hours(on); });

    QAction* log = checked_choice(chart_menu, QStringLiteral("Log scale"), QStringLiteral("L"),
                                  chart.options.log_scale);
    if (!chart.comparisons.empty())
        disable_because(log, QStringLiteral("Comparisons are drawn in percent on a linear scale"));
    connect(log, &QAction::triggered, this, [this](bool on) { _choose_log_scale(on); });

    QMenu* averages = chart_menu->addMenu(QStringLiteral("Moving averages\tA"));
    averages->setObjectName(QStringLiteral("Moving averages"));
    averages->setAccessibleName(QStringLiteral("Moving averages"));
    auto* counts = new QActionGroup(averages);
    for (int k = 0; k <= int(prices::kAverageWindows.size()); ++k) {
        QAction* a = checked_choice(averages, kAverageChoices[k], QStringLiteral("A"),
                                    chart.options.averages == k);
        counts->addAction(a);
        connect(a, &QAction::triggered, this, [this, k] { _choose_averages(k); });
    }
    chart_menu->addSeparator();

    QAction* mark =
        choice(chart_menu, QStringLiteral("Set mark at the read-out"), QStringLiteral("M"));
    if (!chart.read_out.shown())
        disable_because(mark, QStringLiteral("Move the read-out to a bar first"));
    connect(mark, &QAction::triggered, this, [this] { _set_measure_mark(); });
    QAction* clear = choice(chart_menu, QStringLiteral("Clear measure"), QStringLiteral("Esc"));
    clear->setEnabled(!chart.marks.empty());
    connect(clear, &QAction::triggered, this, [this] { _clear_measure(); });
    chart_menu->addSeparator();

    QAction* compare = choice(chart_menu, QStringLiteral("Compare with…"), QStringLiteral("P"));
    if (!series)
        disable_because(compare, QStringLiteral("Fetch a series first"));
    else if (chart.comparisons.size() >= prices::kMostComparisons)
        disable_because(compare, QStringLiteral("Up to three comparisons: remove one first"));
    connect(compare, &QAction::triggered, this, [this] { _open_compare(); });
    for (std::size_t i = 0; i < chart.comparisons.size(); ++i) {
        QAction* remove = choice(
            chart_menu, QStringLiteral("Remove %1").arg(chart.comparisons[i].symbol), QString());
        connect(remove, &QAction::triggered, this, [this, i] { _remove_comparison(i); });
    }
}

void FinanceApp::_open_chart_menu(std::optional<QPoint> global_pos) {
    const QPoint at =
        global_pos.value_or(chart_menu_btn->mapToGlobal(QPoint(0, chart_menu_btn->height())));
    chart_menu->popup(at);
}

// The menu button in the chart's top-right corner, the comparison field left of it,
// the legend above the plot's top-left corner, in the margin kept for it.
void FinanceApp::_place_chart_controls() {
    const QPoint canvas_at = canvas->mapTo(plot_frame, QPoint(0, 0));
    chart_menu_btn->adjustSize();
    chart_menu_btn->move(canvas_at.x() + canvas->width() - chart_menu_btn->width() - 4,
                         canvas_at.y() + 4);
    chart_menu_btn->raise();
    compare_entry->move(chart_menu_btn->x() - compare_entry->width() - 6, chart_menu_btn->y());
    compare_entry->raise();
    chart_legend->adjustSize();
    // The axis rect's outer top stays where it is as the margin grows, before the next
    // replot lays the plot out again.
    chart_legend->move(canvas_at + QPoint(ax->rect().left(), ax->outerRect().top() + 2));
    chart_legend->raise();
}

bool FinanceApp::_on_chart_choice_key(QKeyEvent* event) {
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    switch (event->key()) {
        case Qt::Key_C:
            _choose_style(prices::next_style(chart.style));
            return true;
        case Qt::Key_V:
            _choose_volume(!chart.options.volume);
            return true;
        case Qt::Key_T:
            _choose_trading_time(!chart.options.trading_time);
            return true;
        case Qt::Key_L:
            _choose_log_scale(!chart.options.log_scale);
            return true;
        case Qt::Key_E:
            _choose_extended_hours(!chart.options.extended_hours);
            return true;
        case Qt::Key_A:
            _choose_averages(prices::next_averages(chart.options.averages));
            return true;
        case Qt::Key_M:
            _set_measure_mark();
            return true;
        case Qt::Key_P:
            _open_compare();
            return true;
        default:
            return false;
    }
}

void FinanceApp::_choose_style(prices::ChartStyle style) {
    chart.style = style;
    QString said = prices::style_name(style);
    // Said once, when the choice is made: the series has only closes to draw.
    if (!chart.series.empty() && prices::drawn_style(chart) != style)
        said += QStringLiteral(": this series has no open, high or low, so it is drawn as a line");
    _after_chart_choice(said);
}

void FinanceApp::_choose_volume(bool shown) {
    chart.options.volume = shown;
    QString said = shown ? QStringLiteral("Volume shown") : QStringLiteral("Volume hidden");
    if (shown && !chart.series.empty() && !chart.series.has_volume)
        said = QStringLiteral("Volume: this series has none to show");
    _after_chart_choice(said);
}

void FinanceApp::_choose_trading_time(bool on) {
    prices::set_trading_time(chart, on);
    _after_chart_choice(on ? QStringLiteral("Trading time") : QStringLiteral("Calendar time"));
}

void FinanceApp::_choose_log_scale(bool on) {
    chart.options.log_scale = on;
    QString said = on ? QStringLiteral("Log scale") : QStringLiteral("Linear scale");
    if (on && !chart.comparisons.empty())
        said += QStringLiteral(", once the comparisons are removed");
    else if (on && chart.series.left_out_of_log > 0)
        said += QStringLiteral(": ") + prices::left_out_of_log_text(chart.series.left_out_of_log);
    _after_chart_choice(said);
}

// Pre- and post-market bars come with a fetch, so choosing them fetches the series
// shown again; on daily bars there are none, and the choice stays as it was.
void FinanceApp::_choose_extended_hours(bool on) {
    if (!_extended_hours_apply()) {
        _announce(QStringLiteral("Extended hours: daily and longer bars have none"));
        return;
    }
    chart.options.extended_hours = on;
    _announce(on ? QStringLiteral("Extended hours") : QStringLiteral("Regular hours"));
    if (!chart.series.empty()) on_fetch_prices();
}

void FinanceApp::_choose_averages(int averages) {
    chart.options.averages = averages;
    _after_chart_choice(prices::averages_name(averages));
}

void FinanceApp::_set_measure_mark() {
    if (!chart.read_out.shown()) {
        _announce(QStringLiteral("Move the read-out to a bar to set a mark"));
        return;
    }
    chart.marks = {};
    chart.marks.mark = chart.read_out.bar;
    _write_read_out(*chart.read_out.bar);
    _draw_measure();
    _announce(QStringLiteral("Mark set at ") + _format_dt(chart.series.times[*chart.read_out.bar]));
}

void FinanceApp::_clear_measure() {
    if (chart.marks.empty()) return;
    chart.marks = {};
    if (chart.read_out.shown()) _write_read_out(*chart.read_out.bar);
    _draw_measure();
    _announce(QStringLiteral("Measure cleared"));
}

// What the status line adds to a fetch about how its series is drawn with the
// choices made: candles without prices to draw them, bars the log scale leaves out.
QString FinanceApp::_chart_notes() const {
    QString notes;
    if (prices::drawn_style(chart) != chart.style)
        notes += QStringLiteral(" No open, high or low: drawn as a line.");
    if (prices::log_shown(chart) && chart.series.left_out_of_log > 0)
        notes += QLatin1Char(' ') + prices::left_out_of_log_text(chart.series.left_out_of_log) +
                 QLatin1Char('.');
    return notes;
}

// Draws the chart again as the choice left it; the read-out, where shown, says what
// the new style shows of its bar.
void FinanceApp::_after_chart_choice(const QString& announcement) {
    if (!chart.series.empty()) {
        price_bars->merged.forget();
        _draw_series();
        _draw_measure();
        if (chart.read_out.shown()) {
            _write_read_out(*chart.read_out.bar);
            if (chart.read_out.at_pointer)
                _hide_hover();  // its place was the pointer's, on the axes as they were
            else
                _show_read_out(*chart.read_out.bar, std::nullopt);
        }
        canvas->replot(QCustomPlot::rpQueuedReplot);
    }
    _announce(announcement);
}

// Said to a screen reader as the chart's description, which it hears for the chart
// with the keyboard, and shown in the status line.
void FinanceApp::_announce(const QString& text) {
    status_var.set(text);
    canvas->setAccessibleDescription(text);
}
