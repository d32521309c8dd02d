// SPDX-License-Identifier: GPL-3.0-or-later
// Comparisons: another symbol's history for the same period and interval, fetched in
// one request (history only, no company details) and laid over the main series as
// percentages from the first bar in view; up to three, each named with its change in
// the legend, from which (or from the menu) it is removed again. A comparison that
// fails is named in the status line; the main chart and the other comparisons stay.

#include "prices/qcustomplot_include.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QThread>
#include <QToolButton>
#include <stdexcept>

#include "app/background.h"
#include "app/constants.h"
#include "app/event_hook.h"
#include "app/finance_app.h"
#include "market/readers.h"
#include "prices/chart_plots.h"
#include "prices/compare.h"
#include "prices/measure.h"

namespace {

// Between the legend and the title above it, and the plot's frame below it.
constexpr int kLegendGap = 2;

QLabel* legend_label(QWidget* parent, const QString& text, const QColor& colour) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("QLabel { background-color: %1; color: %2; }")
                             .arg(COLORS.panel.name(), colour.name()));
    return label;
}

// "^GSPC +1.2 %": a series and its change over the view.
QString with_change(const QString& symbol, double change) {
    const QString percent = prices::signed_percent(change);
    return percent.isEmpty() ? symbol : symbol + QLatin1Char(' ') + percent;
}

}  // namespace

void FinanceApp::_build_compare_entry(QWidget* parent) {
    compare_entry = new QLineEdit(parent);
    compare_entry->setObjectName(QStringLiteral("compare_entry"));
    compare_entry->setAccessibleName(QStringLiteral("Compare with"));
    compare_entry->setPlaceholderText(QStringLiteral("Compare with: symbol"));
    compare_entry->setToolTip(QStringLiteral(
        "A symbol such as ^GSPC, or part of a name to pick from; Return compares, Escape closes"));
    compare_entry->setFixedWidth(
        compare_entry->fontMetrics().horizontalAdvance(compare_entry->placeholderText()) + 16);
    compare_entry->hide();
    EventHook::install(compare_entry, this, [this](QObject*, QEvent* e) {
        if (e->type() != QEvent::KeyPress) return false;
        switch (static_cast<QKeyEvent*>(e)->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                _on_compare_entered();
                return true;
            case Qt::Key_Escape:
                _hide_suggestions();
                compare_entry->hide();
                canvas->setFocus(Qt::OtherFocusReason);
                return true;
            default:
                return false;
        }
    });
    // The Company field's type-ahead; its hook, installed last, sees the keys first, so
    // that Return picks from the list while it shows.
    _install_type_ahead(compare_entry);
}

void FinanceApp::_build_chart_legend(QWidget* parent) {
    chart_legend = new QWidget(parent);
    chart_legend->setObjectName(QStringLiteral("chart_legend"));
    chart_legend->setAccessibleName(QStringLiteral("Chart legend"));
    chart_legend->setStyleSheet(
        QStringLiteral("QWidget#chart_legend { background-color: %1; }").arg(COLORS.panel.name()));
    auto* row = new QHBoxLayout(chart_legend);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(10);
    chart_legend->hide();
}

void FinanceApp::_open_compare() {
    if (chart.series.empty()) {
        _announce(QStringLiteral("Fetch a series first, then compare it with another"));
        return;
    }
    if (chart.comparisons.size() >= prices::kMostComparisons) {
        _announce(QStringLiteral("Up to three comparisons: remove one first"));
        return;
    }
    _hide_suggestions();
    compare_entry->clear();
    compare_entry->show();
    _place_chart_controls();
    compare_entry->setFocus(Qt::OtherFocusReason);
}

void FinanceApp::_on_compare_entered() {
    // Trimmed and upper-cased as the Ticker field is.
    const QString symbol = compare_entry->text().trimmed().toUpper();
    if (symbol.isEmpty()) return;
    compare_entry->hide();
    canvas->setFocus(Qt::OtherFocusReason);
    _fetch_comparison(symbol);
}

void FinanceApp::_fetch_comparison(const QString& symbol) {
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    if (chart.series.empty()) return;
    _announce(QStringLiteral("Fetching %1 to compare...").arg(symbol));
    // The answer is for the series shown now; one for a series since replaced is dropped.
    const TickerInfo asked = ticker_info;
    background::run(
        this,
        [client = client_ptr(), symbol, period = asked.period, interval = asked.interval] {
            return _fetch_comparison_worker(*client, symbol, period, interval);
        },
        [this, symbol, asked](Result<market::PriceTable> history) {
            if (chart.series.empty() || ticker_info.ticker != asked.ticker ||
                ticker_info.period != asked.period || ticker_info.interval != asked.interval)
                return;
            const auto [shown, said] = _show_comparison(symbol, std::move(history));
            if (shown)
                _after_chart_choice(said);
            else
                _announce(said);
        });
}

Result<market::PriceTable> FinanceApp::_fetch_comparison_worker(market::MarketData& client,
                                                                const QString& symbol,
                                                                market::Period period,
                                                                market::Interval interval) {
    return attempt(
        [&] {
            market::PriceTable history = client.history(symbol.toStdString(), period, interval);
            if (history.empty() || !history.close)
                throw std::runtime_error("no price data for this period and interval");
            return history;
        },
        QStringLiteral("the request failed"));
}

// Lays a fetched comparison over the chart's state (the caller draws it); returns
// whether it is shown and what to say of it.
std::pair<bool, QString> FinanceApp::_show_comparison(const QString& symbol,
                                                      Result<market::PriceTable> history) {
    if (!history.ok())
        return {false, QStringLiteral("Comparing with %1 failed: %2").arg(symbol, history.error())};
    const bool by_date = !ticker_info.interval.intraday();
    switch (prices::add_comparison(chart, df_price, symbol, history.value(), by_date)) {
        case prices::Compared::NoCommonDates:
            return {false, prices::no_common_dates_text(symbol, ticker_info.ticker)};
        case prices::Compared::Full:
            return {false, QStringLiteral("Up to three comparisons: %1 is not shown").arg(symbol)};
        case prices::Compared::Added:
        case prices::Compared::Replaced:
            break;
    }
    return {true, QStringLiteral("Comparing with %1").arg(symbol)};
}

// The comparisons fetched again with a new main series, laid over it; returns what the
// status line says of them (" Comparing with ^GSPC." and the failures, each named).
QString FinanceApp::_show_refetched_comparisons(std::vector<ComparisonFetch> fetched) {
    QString said;
    bool shown = false;
    for (ComparisonFetch& f : fetched) {
        const auto [ok, text] = _show_comparison(f.symbol, std::move(f.history));
        shown = shown || ok;
        if (!ok) said += QLatin1Char(' ') + text + QLatin1Char('.');
    }
    if (!shown) return said;
    _draw_series();
    QStringList symbols;
    for (const prices::Comparison& c : chart.comparisons) symbols << c.symbol;
    return QStringLiteral(" Comparing with %1.").arg(symbols.join(QStringLiteral(", "))) + said;
}

void FinanceApp::_remove_comparison(std::size_t i) {
    if (i >= chart.comparisons.size()) return;
    const QString symbol = chart.comparisons[i].symbol;
    prices::remove_comparison(chart, i);
    _after_chart_choice(QStringLiteral("%1 removed").arg(symbol));
}

// The legend names the averages shown and, while comparing, every series with its
// change over the view, each comparison with a button that removes it.
void FinanceApp::_fill_chart_legend() {
    QLayout* row = chart_legend->layout();
    const bool had_keyboard = chart_legend->isAncestorOf(QApplication::focusWidget());
    // A button of the legend may be what removes an entry: the old ones go once its
    // click is over.
    while (QLayoutItem* item = row->takeAt(0)) {
        QWidget* old = item->widget();
        old->hide();
        old->setObjectName(QString());
        old->deleteLater();
        delete item;
    }
    if (!chart.series.empty()) {
        for (int k = 0; k < chart.options.averages; ++k)
            row->addWidget(legend_label(
                chart_legend, QStringLiteral("MA %1").arg(prices::kAverageWindows[std::size_t(k)]),
                prices::average_colour(std::size_t(k))));
        if (!chart.comparisons.empty()) {
            QLabel* main = legend_label(chart_legend, QString(), COLORS.accent);
            main->setObjectName(QStringLiteral("legend_main"));
            row->addWidget(main);
        }
        for (std::size_t i = 0; i < chart.comparisons.size(); ++i) {
            const QString symbol = chart.comparisons[i].symbol;
            QLabel* label = legend_label(chart_legend, QString(), prices::comparison_colour(i));
            label->setObjectName(QStringLiteral("legend_%1").arg(i));
            row->addWidget(label);
            auto* remove = new QToolButton(chart_legend);
            remove->setObjectName(QStringLiteral("remove_%1").arg(i));
            remove->setText(QStringLiteral("×"));
            remove->setAutoRaise(true);
            remove->setAccessibleName(QStringLiteral("Remove %1").arg(symbol));
            remove->setToolTip(QStringLiteral("Remove %1 from the chart").arg(symbol));
            remove->setStyleSheet(
                QStringLiteral(
                    "QToolButton { color: %1; background-color: %2; border: 1px solid %2; }"
                    "QToolButton:focus { border-color: %3; }")
                    .arg(COLORS.muted.name(), COLORS.panel.name(), COLORS.focus.name()));
            connect(remove, &QToolButton::clicked, this, [this, i] { _remove_comparison(i); });
            row->addWidget(remove);
        }
    }
    // Added to a legend already shown, the entries would show only on a later turn of
    // the event loop, after the legend took its size from none of them.
    for (int i = 0; i < row->count(); ++i) row->itemAt(i)->widget()->show();
    _update_chart_legend();
    const bool shown = row->count() > 0;
    chart_legend->setVisible(shown);
    // It stands in a margin of its own above the plot, where it hides none of the
    // lines; without it the plot takes the room back (at the next replot).
    QMargins margins = ax->minimumMargins();
    margins.setTop(shown ? chart_legend->height() + 2 * kLegendGap : 0);
    ax->setMinimumMargins(margins);
    _place_chart_controls();
    if (had_keyboard) canvas->setFocus(Qt::OtherFocusReason);
}

// The changes over the view, which follow it.
void FinanceApp::_update_chart_legend() {
    if (auto* main = chart_legend->findChild<QLabel*>(QStringLiteral("legend_main")))
        main->setText(with_change(ticker_info.ticker, chart.change));
    for (std::size_t i = 0; i < chart.comparisons.size(); ++i)
        if (auto* label = chart_legend->findChild<QLabel*>(QStringLiteral("legend_%1").arg(i)))
            label->setText(with_change(chart.comparisons[i].symbol, chart.comparisons[i].change));
    chart_legend->adjustSize();
}
