// The Financials tab: its controls, its table, and the Year and Quarter lists that
// follow the ticker and the chosen frequency.

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/background.h"
#include "app/constants.h"
#include "app/finance_app.h"
#include "app/theme.h"
#include "financials/statement_select.h"

namespace {

// A list as wide as `chars` digits of its own font, plus the frame and arrow its
// style draws around them, so the widths hold whatever font the system supplies.
void set_width_in_chars(QComboBox* cb, int chars) {
    cb->ensurePolished();  // measure with the stylesheet's padding and arrow in force
    const QFontMetrics fm(cb->font());
    const QSize text(fm.horizontalAdvance(QLatin1Char('0')) * chars, fm.height());
    QStyleOptionComboBox opt;
    opt.initFrom(cb);
    opt.editable = false;
    const QSize full = cb->style()->sizeFromContents(QStyle::CT_ComboBox, &opt, text, cb);
    cb->setFixedWidth(full.width());
}

QComboBox* make_list(QWidget* parent, const QString& name, int chars) {
    auto* cb = new QComboBox(parent);
    cb->setObjectName(name);
    cb->setEditable(false);
    set_width_in_chars(cb, chars);
    return cb;
}

// A list of choices: each item shows its text and carries its choice as data, so
// that the program compares choices, never display texts.
template <class Choice, class Text>
void add_choices(QComboBox* cb, std::initializer_list<Choice> choices, Text text) {
    for (Choice c : choices) cb->addItem(text(c), static_cast<int>(c));
}

template <class Choice>
Choice chosen(const QComboBox* cb) {
    return static_cast<Choice>(cb->currentData().toInt());
}

QLabel* make_caption(QWidget* parent, const QString& text) {
    auto* lbl = new QLabel(text, parent);
    lbl->setTextFormat(Qt::PlainText);  // the selection label shows names from the service
    lbl->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return lbl;
}

}  // namespace

void FinanceApp::_build_financials_tab(QWidget* parent) {
    auto* page = new QVBoxLayout(parent);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    // Controls row. The gaps between neighbours add up (a control's right gap plus
    // the next one's left gap), as the padding of a grid row does.
    auto* controls = new QWidget(parent);
    controls->setObjectName(QStringLiteral("fin_controls"));
    controls->setAttribute(Qt::WA_StyledBackground, true);
    auto* row = new QHBoxLayout(controls);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(0);

    auto* selected_caption = make_caption(controls, QStringLiteral("Selected:"));
    sel_company_lbl = make_caption(controls, QStringLiteral("—"));
    sel_company_lbl->setObjectName(QStringLiteral("sel_company_lbl"));
    // Read by its text (the company), like the Prices tab's information labels.
    sel_company_lbl->setAccessibleDescription(QStringLiteral("Selected company"));

    auto* report_caption = make_caption(controls, QStringLiteral("Report:"));
    report_cb = make_list(controls, QStringLiteral("report_cb"), 18);
    add_choices(report_cb,
                {market::StatementKind::Income, market::StatementKind::Balance,
                 market::StatementKind::CashFlow},
                financials::report_text);
    report_cb->setAccessibleName(QStringLiteral("Report"));
    report_caption->setBuddy(report_cb);

    auto* freq_caption = make_caption(controls, QStringLiteral("Frequency:"));
    freq_cb = make_list(controls, QStringLiteral("freq_cb"), 10);
    add_choices(freq_cb, {market::Frequency::Annual, market::Frequency::Quarterly},
                financials::frequency_text);
    freq_cb->setAccessibleName(QStringLiteral("Frequency"));
    freq_caption->setBuddy(freq_cb);

    auto* year_caption = make_caption(controls, QStringLiteral("Year:"));
    year_cb = make_list(controls, QStringLiteral("year_cb"), 6);
    year_cb->setAccessibleName(QStringLiteral("Year"));
    year_caption->setBuddy(year_cb);

    auto* quarter_caption = make_caption(controls, QStringLiteral("Quarter:"));
    quarter_cb = make_list(controls, QStringLiteral("quarter_cb"), 6);
    using financials::Quarter;
    add_choices(quarter_cb, {Quarter::All, Quarter::Q1, Quarter::Q2, Quarter::Q3, Quarter::Q4},
                financials::quarter_text);
    quarter_cb->setAccessibleName(QStringLiteral("Quarter"));
    quarter_caption->setBuddy(quarter_cb);

    load_fin_btn = new QPushButton(QStringLiteral("Load Financials"), controls);
    load_fin_btn->setObjectName(QStringLiteral("load_fin_btn"));
    load_fin_btn->setAccessibleName(QStringLiteral("Load Financials"));
    save_fin_btn = new QPushButton(QStringLiteral("Save CSV"), controls);
    save_fin_btn->setObjectName(QStringLiteral("save_fin_btn"));
    save_fin_btn->setAccessibleName(QStringLiteral("Save CSV"));
    save_fin_btn->setEnabled(false);

    row->addWidget(selected_caption);
    row->addSpacing(6);
    row->addWidget(sel_company_lbl);
    row->addSpacing(16);
    row->addWidget(report_caption);
    row->addSpacing(6);
    row->addWidget(report_cb);
    row->addSpacing(12);
    row->addWidget(freq_caption);
    row->addSpacing(6);
    row->addWidget(freq_cb);
    row->addSpacing(12);
    row->addWidget(year_caption);
    row->addSpacing(6);
    row->addWidget(year_cb);
    row->addSpacing(12);
    row->addWidget(quarter_caption);
    row->addSpacing(6);
    row->addWidget(quarter_cb);
    row->addSpacing(12 + 8);
    row->addWidget(load_fin_btn, 0, Qt::AlignCenter);
    row->addSpacing(6 + 6);
    row->addWidget(save_fin_btn, 0, Qt::AlignCenter);
    row->addSpacing(6);
    row->addStretch(1);
    page->addWidget(controls);

    report_var = TextVar::bind(report_cb);
    freq_var = TextVar::bind(freq_cb);
    year_var = TextVar::bind(year_cb);
    quarter_var = TextVar::bind(quarter_cb);
    report_var.set(QStringLiteral("Income Statement"));
    freq_var.set(QStringLiteral("Annual"));
    year_var.set(QString());
    // The Quarter list starts enabled with "All" even though the Frequency is
    // "Annual": it first follows the Frequency when the first year refresh lands.
    quarter_var.set(QStringLiteral("All"));
    quarter_cb->setEnabled(true);

    // Table with its scroll bar. The view's own vertical bar is the scroll bar: it
    // stays at the right edge and moves with the rows in both directions.
    auto* table_frame = new QWidget(parent);
    table_frame->setObjectName(QStringLiteral("fin_table_frame"));
    table_frame->setAttribute(Qt::WA_StyledBackground, true);
    auto* table_layout = new QHBoxLayout(table_frame);
    table_layout->setContentsMargins(12, 0, 12, 12);
    table_layout->setSpacing(0);

    fin_tree = new QTreeWidget(table_frame);
    style_table(fin_tree);
    fin_tree->setObjectName(QStringLiteral("fin_tree"));
    fin_tree->setAccessibleName(QStringLiteral("Financials"));
    fin_tree->setColumnCount(3);
    fin_tree->setHeaderLabels(
        {QStringLiteral("Metric"), QStringLiteral("Value"), QStringLiteral("As Of")});
    fin_tree->setRootIsDecorated(false);
    fin_tree->setItemsExpandable(false);
    fin_tree->setUniformRowHeights(true);
    fin_tree->setAlternatingRowColors(false);
    fin_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    fin_tree->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QHeaderView* header = fin_tree->header();
    header->setStretchLastSection(false);
    header->setSectionsMovable(false);
    const int widths[] = {360, 180, 160};
    const Qt::Alignment aligns[] = {Qt::AlignLeft | Qt::AlignVCenter,
                                    Qt::AlignRight | Qt::AlignVCenter,
                                    Qt::AlignLeft | Qt::AlignVCenter};
    for (int c = 0; c < 3; ++c) {
        fin_tree->setColumnWidth(c, widths[c]);
        fin_tree->headerItem()->setTextAlignment(c, aligns[c]);
    }
    table_layout->addWidget(fin_tree, 1);
    page->addWidget(table_frame, 1);

    auto* hint = new QLabel(
        QStringLiteral("Tip: pick company in the Prices tab to set the selection here."), parent);
    hint->setObjectName(QStringLiteral("fin_hint_lbl"));
    hint->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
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
    QStringList values;
    values.reserve(static_cast<qsizetype>(years.size()));
    for (int y : years) values << QString::number(y);
    year_cb->clear();
    year_cb->addItems(values);
    year_var.set(values.isEmpty() ? QString() : values.constFirst());
    _refresh_quarter_options();
}

void FinanceApp::_refresh_quarter_options() {
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    // Quarterly data keep the quarter chosen; annual data have none to choose.
    const bool quarterly = _chosen_frequency() == market::Frequency::Quarterly;
    quarter_cb->setEnabled(quarterly);
    if (!quarterly) quarter_cb->setCurrentIndex(quarter_cb->findData(int(financials::Quarter::All)));
}

market::StatementKind FinanceApp::_chosen_report() const {
    return chosen<market::StatementKind>(report_cb);
}

market::Frequency FinanceApp::_chosen_frequency() const {
    return chosen<market::Frequency>(freq_cb);
}

financials::Quarter FinanceApp::_chosen_quarter() const {
    return chosen<financials::Quarter>(quarter_cb);
}
