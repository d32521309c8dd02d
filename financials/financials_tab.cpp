// SPDX-License-Identifier: GPL-3.0-or-later
// The Financials tab: its controls, its table, and the Year and Quarter lists that
// follow the ticker and the chosen frequency.

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/background.h"
#include "app/constants.h"
#include "app/controls.h"
#include "app/finance_app.h"
#include "app/theme.h"
#include "financials/company_panel.h"
#include "financials/statement_select.h"
#include "financials/trend_panel.h"

namespace {

// A list of choices: each item shows its text and carries its choice as data, so
// that the program compares choices, never display texts.
template <class Choice, class Text>
QComboBox* choice_list(QWidget* parent, const QString& name, const QString& label, int chars,
                       std::initializer_list<Choice> choices, Text text) {
    auto* cb = make_read_only_list(parent, name, label, chars);
    for (Choice c : choices) cb->addItem(text(c), static_cast<int>(c));
    return cb;
}

template <class Choice>
Choice chosen(const QComboBox* cb) {
    return static_cast<Choice>(cb->currentData().toInt());
}

template <class Choice>
void choose(QComboBox* cb, Choice choice) {
    cb->setCurrentIndex(cb->findData(static_cast<int>(choice)));
}

}  // namespace

void FinanceApp::_build_financials_tab(QWidget* parent) {
    auto* page = new QVBoxLayout(parent);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(_build_financials_controls(parent));
    page->addWidget(_build_financials_table(parent), 1);

    // A rule between the trend panel and the tip: the tip is about the page, and read
    // close under the panel it looked like the panel's caption.
    auto* rule = new QFrame(parent);
    rule->setObjectName(QStringLiteral("fin_hint_rule"));
    rule->setFixedHeight(1);
    rule->setStyleSheet(
        QStringLiteral("background-color: %1; margin: 0px 12px;").arg(COLORS.panel.name()));
    page->addWidget(rule);
    page->addSpacing(4);

    auto* hint = plain_label(
        QStringLiteral("Tip: pick company in the Prices tab to set the selection here."), parent);
    hint->setObjectName(QStringLiteral("fin_hint_lbl"));
    hint->setContentsMargins(12, 4, 12, 4);
    hint->setStyleSheet(QStringLiteral("color: %1;").arg(COLORS.muted.name()));
    page->addWidget(hint);

    // Only the user's own choices count (activated); values set by the program
    // trigger nothing.
    connect(freq_cb, &QComboBox::activated, this, [this](int) { _refresh_year_quarter_options(); });
    connect(year_cb, &QComboBox::activated, this, [this](int) { _refresh_quarter_options(); });
    connect(load_fin_btn, &QPushButton::clicked, this, [this] { on_load_financials(); });
    connect(save_fin_btn, &QPushButton::clicked, this, [this] { on_save_financials_csv(); });
}

QWidget* FinanceApp::_build_financials_controls(QWidget* parent) {
    using financials::Quarter;
    using market::Frequency;
    using market::StatementKind;
    ControlRow row(parent, QStringLiteral("fin_controls"));
    QWidget* box = row.widget();
    box->setAttribute(Qt::WA_StyledBackground, true);

    row.caption(QStringLiteral("Selected:"));
    // Read by its text (the company), like the Prices tab's information labels.
    sel_company_lbl = plain_label(QStringLiteral("—"), box);
    sel_company_lbl->setObjectName(QStringLiteral("sel_company_lbl"));
    sel_company_lbl->setAccessibleDescription(QStringLiteral("Selected company"));
    row.add(sel_company_lbl, 6, 16);

    row.caption(QStringLiteral("Report:"));
    report_cb =
        choice_list(box, QStringLiteral("report_cb"), QStringLiteral("Report"), 18,
                    {StatementKind::Income, StatementKind::Balance, StatementKind::CashFlow},
                    financials::report_text);
    row.add(report_cb, 6, 12);

    row.caption(QStringLiteral("Frequency:"));
    freq_cb = choice_list(box, QStringLiteral("freq_cb"), QStringLiteral("Frequency"), 10,
                          {Frequency::Annual, Frequency::Quarterly}, financials::frequency_text);
    row.add(freq_cb, 6, 12);

    row.caption(QStringLiteral("Year:"));
    year_cb = make_read_only_list(box, QStringLiteral("year_cb"), QStringLiteral("Year"), 6);
    row.add(year_cb, 6, 12);

    row.caption(QStringLiteral("Quarter:"));
    quarter_cb = choice_list(box, QStringLiteral("quarter_cb"), QStringLiteral("Quarter"), 6,
                             {Quarter::All, Quarter::Q1, Quarter::Q2, Quarter::Q3, Quarter::Q4},
                             financials::quarter_text);
    row.add(quarter_cb, 6, 12);

    load_fin_btn =
        make_button(box, QStringLiteral("Load Financials"), QStringLiteral("load_fin_btn"));
    row.add(load_fin_btn, 8, 6, Qt::AlignCenter);
    save_fin_btn = make_button(box, QStringLiteral("Save CSV"), QStringLiteral("save_fin_btn"));
    save_fin_btn->setEnabled(false);
    row.add(save_fin_btn, 6, 6, Qt::AlignCenter);
    row.finish();

    report_var = TextVar::bind(report_cb);
    freq_var = TextVar::bind(freq_cb);
    year_var = TextVar::bind(year_cb);
    quarter_var = TextVar::bind(quarter_cb);
    choose(report_cb, StatementKind::Income);
    choose(freq_cb, Frequency::Annual);
    year_var.set(QString());
    // The Quarter list starts enabled with "All" even though the Frequency is
    // "Annual": it first follows the Frequency when the first year refresh lands.
    choose(quarter_cb, Quarter::All);
    quarter_cb->setEnabled(true);
    return box;
}

QWidget* FinanceApp::_build_financials_table(QWidget* parent) {
    // The caption above the table, the table, and under it the trend panel, which keeps
    // its height while the table takes the rest; beside them the company panel, in the
    // width the table's columns leave, and the user may move the edge between them.
    auto* frame = new QWidget(parent);
    frame->setObjectName(QStringLiteral("fin_table_frame"));
    frame->setAttribute(Qt::WA_StyledBackground, true);
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(12, 0, 12, 12);
    row->setSpacing(0);
    auto* splitter = new QSplitter(Qt::Horizontal, frame);
    splitter->setObjectName(QStringLiteral("fin_splitter"));
    splitter->setChildrenCollapsible(false);
    splitter->setHandleWidth(8);
    row->addWidget(splitter);
    auto* statement = new QWidget(splitter);
    statement->setObjectName(QStringLiteral("fin_statement"));
    auto* column = new QVBoxLayout(statement);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Read by its text, like the Prices tab's information labels; empty until a load
    // names a currency.
    fin_currency_lbl = plain_label(QString(), statement);
    fin_currency_lbl->setObjectName(QStringLiteral("fin_currency_lbl"));
    fin_currency_lbl->setAccessibleDescription(QStringLiteral("Currency of the values"));
    fin_currency_lbl->setStyleSheet(QStringLiteral("color: %1;").arg(COLORS.muted.name()));
    fin_currency_lbl->setContentsMargins(0, 0, 0, 4);
    fin_currency_lbl->setMinimumHeight(fin_currency_lbl->fontMetrics().height() + 4);
    column->addWidget(fin_currency_lbl);

    // The view's own vertical bar is the scroll bar: it stays at the right edge and
    // moves with the rows in both directions.
    fin_tree =
        make_table(statement, QStringLiteral("fin_tree"), QStringLiteral("Financials"),
                   {QStringLiteral("Metric"), QStringLiteral("Value"), QStringLiteral("As Of")});
    fin_tree->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    const int widths[] = {360, 180, 160};
    const Qt::Alignment aligns[] = {Qt::AlignLeft | Qt::AlignVCenter,
                                    Qt::AlignRight | Qt::AlignVCenter,
                                    Qt::AlignLeft | Qt::AlignVCenter};
    for (int c = 0; c < 3; ++c) {
        fin_tree->setColumnWidth(c, widths[c]);
        fin_tree->headerItem()->setTextAlignment(c, aligns[c]);
    }
    column->addWidget(fin_tree, 1);

    fin_trend = new financials::TrendPanel(statement);
    fin_trend->setFixedHeight(200);
    column->addSpacing(8);
    column->addWidget(fin_trend);

    fin_company = new financials::CompanyPanel(splitter);
    fin_company->show_card(company_card);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    // Mouse and keys move the selection alike; a new load clears it.
    connect(fin_tree, &QTreeWidget::itemSelectionChanged, this,
            [this] { _show_trend_of_selection(); });
    return frame;
}

void FinanceApp::_show_company(financials::CompanyCard card) {
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    company_card = std::move(card);
    fin_company->show_card(company_card);
}

void FinanceApp::_refresh_year_quarter_options() {
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    // The service gets the ticker in the letter case the user typed.
    const QString ticker = ticker_var.get().trimmed();
    if (ticker.isEmpty()) {
        // Only the offered values go; the Year field keeps its text.
        const QString kept = year_var.get();
        year_cb->clear();
        year_var.set(kept);
        return;
    }
    const market::Frequency freq = _chosen_frequency();
    background::run(
        this,
        [client = client_ptr(), ticker, freq] {
            return _period_options_worker(*client, ticker, freq);
        },
        [this](std::vector<int> years) { _set_year_options(years); });
}

std::vector<int> FinanceApp::_period_options_worker(market::MarketData& client,
                                                    const QString& ticker, market::Frequency freq) {
    // Any failure means "no years"; the Year list is a convenience, not a report.
    try {
        // Years come from the income statement whatever the Report: every company
        // with statements has one, and its periods are the ones users pick from.
        const market::StatementTable table =
            client.statement(ticker.toStdString(), market::StatementKind::Income, freq);
        return financials::years_from_labels(table.columns);
    } catch (...) {
        // Nothing to report: an empty Year list says it, and loading still works.
        return {};
    }
}

void FinanceApp::_set_year_options(const std::vector<int>& years) {
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    year_cb->clear();
    for (int y : years) year_cb->addItem(QString::number(y), y);
    // The newest year, or nothing shown when there is none.
    if (years.empty())
        year_var.set(QString());
    else
        year_cb->setCurrentIndex(0);
    _refresh_quarter_options();
}

void FinanceApp::_refresh_quarter_options() {
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    // Quarterly data keep the quarter chosen; annual data have none to choose.
    const bool quarterly = _chosen_frequency() == market::Frequency::Quarterly;
    quarter_cb->setEnabled(quarterly);
    if (!quarterly) choose(quarter_cb, financials::Quarter::All);
}

market::StatementKind FinanceApp::_chosen_report() const {
    return chosen<market::StatementKind>(report_cb);
}

market::Frequency FinanceApp::_chosen_frequency() const {
    return chosen<market::Frequency>(freq_cb);
}

std::optional<int> FinanceApp::_chosen_year() const {
    const QVariant year = year_cb->currentData();
    if (year.isValid()) return year.toInt();
    // A year kept after the list was emptied is shown, not offered: its text is all
    // there is of it.
    return financials::year_of(year_var.get());
}

financials::Quarter FinanceApp::_chosen_quarter() const {
    return chosen<financials::Quarter>(quarter_cb);
}
