// The Prices tab: its controls, the fetch on a background thread, the labels and
// the table of the newest bars, and Clear. The chart lives in price_chart.cpp.

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>

#include "app/background.h"
#include "app/constants.h"
#include "app/event_hook.h"
#include "app/finance_app.h"
#include "app/theme.h"
#include "prices/price_format.h"

namespace {

const QStringList kPeriods = {
    QStringLiteral("1d"), QStringLiteral("5d"), QStringLiteral("1mo"), QStringLiteral("3mo"),
    QStringLiteral("6mo"), QStringLiteral("1y"), QStringLiteral("2y"), QStringLiteral("5y"),
    QStringLiteral("10y"), QStringLiteral("ytd"), QStringLiteral("max"),
};
const QStringList kIntervals = {
    QStringLiteral("1m"),  QStringLiteral("2m"),  QStringLiteral("5m"),  QStringLiteral("15m"),
    QStringLiteral("30m"), QStringLiteral("60m"), QStringLiteral("90m"), QStringLiteral("1h"),
    QStringLiteral("1d"),  QStringLiteral("5d"),  QStringLiteral("1wk"), QStringLiteral("1mo"),
    QStringLiteral("3mo"),
};

constexpr int kShownBars = 100;
constexpr int kTableRows = 8;
constexpr int kRowHeight = kTableRowHeight;

enum Column { kDate, kOpen, kHigh, kLow, kClose, kVolume, kColumnCount };
struct ColumnSpec {
    const char* heading;
    int width;
    Qt::Alignment align;
};
constexpr ColumnSpec kColumns[kColumnCount] = {
    {"Date", 170, Qt::AlignLeft | Qt::AlignVCenter},
    {"Open", 100, Qt::AlignRight | Qt::AlignVCenter},
    {"High", 100, Qt::AlignRight | Qt::AlignVCenter},
    {"Low", 100, Qt::AlignRight | Qt::AlignVCenter},
    {"Close", 110, Qt::AlignRight | Qt::AlignVCenter},
    {"Volume", 140, Qt::AlignRight | Qt::AlignVCenter},
};

// Widths are given in characters of the field's own font, as wide as that many
// digits, plus whatever frame and padding the style draws around the text.
int char_px(const QWidget* w, int chars) {
    return chars * w->fontMetrics().horizontalAdvance(QLatin1Char('0'));
}

void set_entry_width(QLineEdit* e, int chars) {
    e->ensurePolished();
    QStyleOptionFrame opt;
    opt.initFrom(e);
    opt.lineWidth = e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e);
    // QLineEdit keeps 2 px of its own on either side of the text.
    const QSize text(char_px(e, chars) + 4, e->fontMetrics().height());
    e->setFixedWidth(e->style()->sizeFromContents(QStyle::CT_LineEdit, &opt, text, e).width());
}

void set_list_width(QComboBox* c, int chars) {
    c->ensurePolished();
    QStyleOptionComboBox opt;
    opt.initFrom(c);
    opt.editable = false;
    const QSize text(char_px(c, chars), c->fontMetrics().height());
    c->setFixedWidth(c->style()->sizeFromContents(QStyle::CT_ComboBox, &opt, text, c).width());
}

// Columns keep their given widths; when the table is wider than their sum, every
// column takes an equal share of the slack instead of one column taking it all.
void fit_columns(QTreeWidget* tree, int available) {
    int base = 0;
    for (const auto& c : kColumns) base += c.width;
    const int extra = std::max(0, available - base);
    for (int c = 0; c < kColumnCount; ++c)
        tree->setColumnWidth(c, kColumns[c].width + extra * (c + 1) / kColumnCount -
                                    extra * c / kColumnCount);
}

QLabel* caption(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    return l;
}

QFont info_font() {
    QFont f(ui_font_family(), 11);
    f.setBold(true);
    return f;
}

const std::vector<double>* column(const market::PriceTable& df, Column c) {
    const std::optional<std::vector<double>>* col = nullptr;
    switch (c) {
        case kOpen: col = &df.open; break;
        case kHigh: col = &df.high; break;
        case kLow: col = &df.low; break;
        case kClose: col = &df.close; break;
        case kVolume: col = &df.volume; break;
        default: return nullptr;
    }
    return *col ? &**col : nullptr;
}

// A table handed over by the client must be rectangular before the window indexes
// it; anything else is the client's fault and fails the fetch with a clear message.
void check_shape(const market::PriceTable& df, const std::string& ticker) {
    if (!df.close)
        throw std::runtime_error("The price history of " + ticker + " has no Close column.");
    for (Column c : {kOpen, kHigh, kLow, kClose, kVolume})
        if (const auto* values = column(df, c); values && values->size() != df.size())
            throw std::runtime_error("The price history of " + ticker + " is malformed: its " +
                                     kColumns[c].heading + " column has " +
                                     std::to_string(values->size()) + " values for " +
                                     std::to_string(df.size()) + " bars.");
}

QString value_of(const std::map<std::string, std::string>& info, const char* key) {
    const auto it = info.find(key);
    return it == info.end() ? QString() : QString::fromStdString(it->second);
}

}  // namespace

void FinanceApp::_build_prices_tab(QWidget* parent) {
    auto* page = new QVBoxLayout(parent);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    // 1. Controls: one row. The gaps are those of a grid whose cells carry their own
    // left and right padding, so two neighbours' paddings add up.
    auto* controls = new QWidget(parent);
    controls->setObjectName(QStringLiteral("price_controls"));
    auto* row = new QHBoxLayout(controls);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(0);

    auto* company_cap = caption(QStringLiteral("Company:"), controls);
    row->addWidget(company_cap);
    row->addSpacing(6);
    company_entry = new QLineEdit(controls);
    company_entry->setObjectName(QStringLiteral("company_entry"));
    company_entry->setAccessibleName(QStringLiteral("Company"));
    company_var = TextVar::bind(company_entry);
    set_entry_width(company_entry, 32);
    company_cap->setBuddy(company_entry);
    row->addWidget(company_entry);
    _install_company_bindings();
    row->addSpacing(12 + 12);

    auto* ticker_cap = caption(QStringLiteral("Ticker:"), controls);
    row->addWidget(ticker_cap);
    row->addSpacing(6);
    ticker_entry = new QLineEdit(controls);
    ticker_entry->setObjectName(QStringLiteral("ticker_entry"));
    ticker_entry->setAccessibleName(QStringLiteral("Ticker"));
    ticker_var = TextVar::bind(ticker_entry);
    set_entry_width(ticker_entry, 12);
    ticker_cap->setBuddy(ticker_entry);
    row->addWidget(ticker_entry);
    row->addSpacing(12);

    auto add_list = [&](const QString& label, const QString& name, const QStringList& values,
                        const QString& initial) {
        auto* cap = caption(label + QLatin1Char(':'), controls);
        row->addWidget(cap);
        row->addSpacing(6);
        auto* cb = new QComboBox(controls);
        cb->setObjectName(name);
        cb->setAccessibleName(label);
        cb->setEditable(false);  // read-only: the field only ever holds one of the codes
        cb->addItems(values);
        cb->setCurrentText(initial);
        cb->setMaxVisibleItems(values.size());
        set_list_width(cb, 6);
        cap->setBuddy(cb);
        row->addWidget(cb);
        row->addSpacing(12);
        return cb;
    };
    period_cb = add_list(QStringLiteral("Period"), QStringLiteral("period_cb"), kPeriods,
                         DEFAULT_PERIOD);
    period_var = TextVar::bind(period_cb);
    interval_cb = add_list(QStringLiteral("Interval"), QStringLiteral("interval_cb"), kIntervals,
                           DEFAULT_INTERVAL);
    interval_var = TextVar::bind(interval_cb);

    auto add_button = [&](const QString& text, const QString& name, void (FinanceApp::*slot)()) {
        row->addSpacing(6);
        auto* b = new QPushButton(text, controls);
        b->setObjectName(name);
        b->setAccessibleName(text);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, slot] { (this->*slot)(); });
        row->addWidget(b);
        row->addSpacing(6);
        return b;
    };
    fetch_btn = add_button(QStringLiteral("Fetch"), QStringLiteral("fetch_btn"),
                           &FinanceApp::on_fetch_prices);
    save_btn = add_button(QStringLiteral("Save CSV"), QStringLiteral("save_btn"),
                          &FinanceApp::on_save_prices_csv);
    clear_btn = add_button(QStringLiteral("Clear"), QStringLiteral("clear_btn"),
                           &FinanceApp::on_clear_prices);
    save_btn->setEnabled(false);
    clear_btn->setEnabled(false);
    row->addStretch(1);
    page->addWidget(controls);

    // 2. Info row: company name at the left, last close at the right.
    auto* info = new QWidget(parent);
    info->setObjectName(QStringLiteral("price_info"));
    auto* info_row = new QHBoxLayout(info);
    info_row->setContentsMargins(12, 0, 12, 8);
    info_row->setSpacing(0);
    name_lbl = new QLabel(QStringLiteral("—"), info);
    name_lbl->setTextFormat(Qt::PlainText);  // the service's company name, never markup
    name_lbl->setObjectName(QStringLiteral("name_lbl"));
    // Information labels keep their accessible name empty, so that screen readers
    // read (and announce changes of) the text, not a caption.
    name_lbl->setAccessibleDescription(QStringLiteral("Company name"));
    name_lbl->setFont(info_font());
    info_row->addWidget(name_lbl);
    info_row->addStretch(1);
    price_lbl = new QLabel(info);
    price_lbl->setTextFormat(Qt::PlainText);
    price_lbl->setObjectName(QStringLiteral("price_lbl"));
    price_lbl->setAccessibleDescription(QStringLiteral("Last close"));
    price_lbl->setFont(info_font());
    price_lbl->setStyleSheet(QStringLiteral("color: %1;").arg(COLORS.accent.name()));
    info_row->addWidget(price_lbl);
    page->addWidget(info);

    // 3. Chart area, taking every pixel the other rows leave.
    plot_frame = new QWidget(parent);
    plot_frame->setObjectName(QStringLiteral("plot_frame"));
    auto* plot_layout = new QVBoxLayout(plot_frame);
    plot_layout->setContentsMargins(12, 0, 12, 12);
    plot_layout->setSpacing(0);
    _build_chart(plot_frame);
    page->addWidget(plot_frame, 1);

    // 4. Table of the newest bars, eight rows high, at the bottom edge.
    auto* table = new QWidget(parent);
    table->setObjectName(QStringLiteral("price_table_frame"));
    auto* table_row = new QHBoxLayout(table);
    table_row->setContentsMargins(12, 0, 12, 12);
    table_row->setSpacing(0);
    price_tree = new QTreeWidget(table);
    style_table(price_tree);
    price_tree->setObjectName(QStringLiteral("price_tree"));
    price_tree->setAccessibleName(QStringLiteral("Price history"));
    price_tree->setColumnCount(kColumnCount);
    QStringList headings;
    for (const auto& c : kColumns) headings << QString::fromLatin1(c.heading);
    price_tree->setHeaderLabels(headings);
    price_tree->setRootIsDecorated(false);
    price_tree->setIndentation(0);
    price_tree->setItemsExpandable(false);
    price_tree->setUniformRowHeights(true);
    price_tree->setAlternatingRowColors(false);  // rows carry their own even/odd colour
    price_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    price_tree->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    price_tree->header()->setSectionsMovable(false);
    price_tree->header()->setStretchLastSection(false);
    price_tree->header()->setDefaultAlignment(Qt::AlignCenter);
    fit_columns(price_tree, 0);
    EventHook::install(price_tree, this, [tree = price_tree](QObject*, QEvent* e) {
        if (e->type() == QEvent::Resize)
            fit_columns(tree, static_cast<QResizeEvent*>(e)->size().width() - 2 * tree->frameWidth());
        return false;
    });
    price_tree->ensurePolished();
    price_tree->header()->ensurePolished();
    price_tree->setFixedHeight(price_tree->header()->sizeHint().height() + kTableRows * kRowHeight +
                               2 * price_tree->frameWidth());
    table_row->addWidget(price_tree, 1);

    // The table's own scroll bar would start below the heading; a separate one spans
    // the full height, and the two are kept in step both ways.
    auto* vbar = new QScrollBar(Qt::Vertical, table);
    vbar->setObjectName(QStringLiteral("price_scroll"));
    vbar->setAccessibleName(QStringLiteral("Price history scroll bar"));
    QScrollBar* inner = price_tree->verticalScrollBar();
    connect(inner, &QScrollBar::rangeChanged, vbar, [vbar, inner](int lo, int hi) {
        vbar->setRange(lo, hi);
        vbar->setPageStep(inner->pageStep());
        vbar->setSingleStep(inner->singleStep());
    });
    connect(inner, &QScrollBar::valueChanged, vbar, &QScrollBar::setValue);
    connect(vbar, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);
    vbar->setRange(inner->minimum(), inner->maximum());
    style_scroll_bar(vbar);
    table_row->addWidget(vbar);
    page->addWidget(table);

    QWidget::setTabOrder(company_entry, ticker_entry);
    QWidget::setTabOrder(ticker_entry, period_cb);
    QWidget::setTabOrder(period_cb, interval_cb);
    QWidget::setTabOrder(interval_cb, fetch_btn);
    QWidget::setTabOrder(fetch_btn, save_btn);
    QWidget::setTabOrder(save_btn, clear_btn);
    QWidget::setTabOrder(clear_btn, price_tree);
}

void FinanceApp::on_fetch_prices() {
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    const QString ticker = ticker_var.get().trimmed().toUpper();
    if (ticker.isEmpty()) {
        dialogs().warning(this, QStringLiteral("Missing ticker"),
                          QStringLiteral("Please enter or select a ticker."));
        return;
    }
    const QString period = period_var.get();
    const QString interval = interval_var.get();
    const QString company = company_var.get();
    _set_busy(true, QStringLiteral("Fetching %1 (%2, %3)...").arg(ticker, period, interval));
    background::run(
        this,
        [client = client_ptr(), ticker, period, interval, company] {
            return _fetch_prices_worker(*client, ticker, period, interval, company);
        },
        [this](Result<PriceFetch> fetched) {
            if (!fetched.ok())
                _on_error(fetched.error());
            else
                _update_prices_ui(std::move(fetched.value()));
        });
}

Result<PriceFetch> FinanceApp::_fetch_prices_worker(market::MarketData& client,
                                                    const QString& ticker, const QString& period,
                                                    const QString& interval,
                                                    const QString& company) {
    return attempt(
        [&] {
            const std::string symbol = ticker.toStdString();
            market::PriceTable df =
                client.history(symbol, period.toStdString(), interval.toStdString());
            if (df.empty())
                throw std::runtime_error(
                    "No price data returned. Try a longer period or a higher interval.");
            check_shape(df, symbol);
            const double last_close = df.close->back();

            // The history has arrived, but a failure here still fails the whole fetch:
            // the window shows a name and a currency only for data it has in full.
            const auto info = client.info(symbol);
            QString name = value_of(info, "longName");
            if (name.isEmpty()) name = company.isEmpty() ? ticker : company;
            return PriceFetch{ticker, name, value_of(info, "currency"), last_close, std::move(df)};
        },
        QStringLiteral("Fetching %1 failed.").arg(ticker));
}

void FinanceApp::_update_prices_ui(PriceFetch fetch) {
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    df_price = std::move(fetch.df);
    ticker_info = TickerInfo{fetch.ticker, fetch.long_name, fetch.currency};
    const QString title = QStringLiteral("%1 (%2)").arg(fetch.long_name, fetch.ticker);
    name_lbl->setText(title);
    price_lbl->setText(prices::last_close_text(fetch.last_close, fetch.currency));

    // Also settles _hover_has_time, on which the table's date format depends.
    _redraw_chart(fetch.ticker, df_price);

    price_tree->setUpdatesEnabled(false);
    price_tree->clear();
    const int n = static_cast<int>(df_price.size());
    const int first = std::max(0, n - kShownBars);
    QList<QTreeWidgetItem*> items;
    items.reserve(n - first);
    for (int row = first, i = 0; row < n; ++row, ++i) {
        auto* item = new QTreeWidgetItem;
        item->setText(kDate, prices::format_bar_time(df_price.date[row], df_price.clock, _hover_has_time));
        for (Column c : {kOpen, kHigh, kLow, kClose})
            if (const auto* values = column(df_price, c))
                item->setText(c, prices::format_price((*values)[row]));
        if (df_price.volume) item->setText(kVolume, prices::format_volume((*df_price.volume)[row]));
        const QColor& bg = (i % 2 == 0) ? COLORS.table_row : COLORS.table_alt;
        for (int c = 0; c < kColumnCount; ++c) {
            item->setTextAlignment(c, kColumns[c].align);
            item->setBackground(c, bg);
        }
        item->setSizeHint(kDate, QSize(kColumns[kDate].width, kRowHeight));
        items.push_back(item);
    }
    price_tree->addTopLevelItems(items);
    // The newest bar, which the last close describes, is the bottom row.
    price_tree->scrollToBottom();
    price_tree->setUpdatesEnabled(true);

    save_btn->setEnabled(true);
    clear_btn->setEnabled(true);
    _set_busy(false, QStringLiteral("Fetched %1 price rows.").arg(n));
    if (sel_company_lbl) sel_company_lbl->setText(title);
    _refresh_year_quarter_options();
}

void FinanceApp::on_clear_prices() {
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    df_price = market::PriceTable{};
    ticker_info = TickerInfo{};
    name_lbl->setText(QStringLiteral("—"));
    price_lbl->clear();
    if (sel_company_lbl) sel_company_lbl->setText(QStringLiteral("—"));
    _reset_chart();
    price_tree->clear();
    save_btn->setEnabled(false);
    clear_btn->setEnabled(false);
    status_var.set(QStringLiteral("Cleared"));
}
