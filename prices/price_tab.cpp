// SPDX-License-Identifier: GPL-3.0-or-later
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
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <chrono>
#include <exception>
#include <future>
#include <stdexcept>
#include <string>

#include "app/background.h"
#include "app/constants.h"
#include "app/controls.h"
#include "app/event_hook.h"
#include "app/finance_app.h"
#include "app/theme.h"
#include "market/exchange_clock.h"
#include "market/history_span.h"
#include "prices/price_format.h"
#include "prices/price_health.h"
#include "prices/qcustomplot_include.h"

namespace {

constexpr int kShownBars = 100;
constexpr int kTableRows = 8;
// Between the quote line and the data notes, which must not read as one.
constexpr int kNotesGap = 8;

enum Column { kDate, kOpen, kHigh, kLow, kClose, kVolume, kColumnCount };
struct ColumnLayout {
    const char* heading;
    int width;
    Qt::Alignment align;
};
constexpr ColumnLayout kColumns[kColumnCount] = {
    {"Date", 170, Qt::AlignLeft | Qt::AlignVCenter},
    {"Open", 100, Qt::AlignRight | Qt::AlignVCenter},
    {"High", 100, Qt::AlignRight | Qt::AlignVCenter},
    {"Low", 100, Qt::AlignRight | Qt::AlignVCenter},
    {"Close", 110, Qt::AlignRight | Qt::AlignVCenter},
    {"Volume", 140, Qt::AlignRight | Qt::AlignVCenter},
};

// Columns keep their given widths; when the table is wider than their sum, every
// column takes an equal share of the slack instead of one column taking it all.
void fit_columns(QTreeWidget* tree, int available) {
    int base = 0;
    for (const auto& c : kColumns) base += c.width;
    const int extra = std::max(0, available - base);
    for (int c = 0; c < kColumnCount; ++c)
        tree->setColumnWidth(
            c, kColumns[c].width + extra * (c + 1) / kColumnCount - extra * c / kColumnCount);
}

QString code_text(auto code) {
    return QString::fromLatin1(code.text().data(), qsizetype(code.text().size()));
}

// A read-only list of the service's own codes, in the order of `codes`: the field only
// ever holds one of them, and its place in the list is the code's place in `codes`.
template <class Code, std::size_t N>
QComboBox* code_list(QWidget* parent, const QString& name, const QString& label,
                     const std::array<Code, N>& codes, Code initial) {
    auto* cb = make_read_only_list(parent, name, label, 6);
    for (const Code& code : codes) cb->addItem(code_text(code));
    cb->setCurrentIndex(int(std::find(codes.begin(), codes.end(), initial) - codes.begin()));
    cb->setMaxVisibleItems(int(N));
    return cb;
}

// The code a list made by code_list holds.
template <class Code, std::size_t N>
Code chosen_code(const QComboBox* list, const std::array<Code, N>& codes) {
    return codes[std::clamp(list->currentIndex(), 0, int(N) - 1)];
}

// The Interval list's tooltip: how far back the service keeps the bars of each
// intraday length, for which a longer period is cut to that; one line a family of
// lengths, so that the tip stays narrow.
QString interval_reach_tip() {
    QStringList kept;
    for (std::size_t i = 0; i < market::kIntervals.size(); ++i) {
        const int days = market::kIntervals[i].kept_days();
        if (days == 0) continue;
        QStringList same;
        bool seen = false;
        for (std::size_t j = 0; j < market::kIntervals.size(); ++j) {
            if (market::kIntervals[j].kept_days() != days) continue;
            seen = seen || j < i;
            same << code_text(market::kIntervals[j]);
        }
        if (seen) continue;
        const QString last = same.takeLast();
        const QString names =
            same.isEmpty() ? last
                           : same.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
        kept << QStringLiteral("  %1 bars for %2 days").arg(names).arg(days);
    }
    return QStringLiteral(
               "The length of each bar. The service keeps\n%1;\na longer period "
               "is cut to that.")
        .arg(kept.join(QStringLiteral(";\n")));
}

QFont info_font() {
    QFont f(ui_font_family(), 11);
    f.setBold(true);
    return f;
}

const std::vector<double>* column(const market::PriceTable& df, Column c) {
    const std::optional<std::vector<double>>* col = nullptr;
    switch (c) {
        case kOpen:
            col = &df.open;
            break;
        case kHigh:
            col = &df.high;
            break;
        case kLow:
            col = &df.low;
            break;
        case kClose:
            col = &df.close;
            break;
        case kVolume:
            col = &df.volume;
            break;
        default:
            return nullptr;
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
    page->addWidget(_build_price_controls(parent));
    page->addWidget(_build_price_info(parent));

    // The chart area takes every pixel the other rows leave.
    plot_frame = new QWidget(parent);
    plot_frame->setObjectName(QStringLiteral("plot_frame"));
    auto* plot_layout = new QVBoxLayout(plot_frame);
    plot_layout->setContentsMargins(12, 0, 12, 12);
    plot_layout->setSpacing(0);
    _build_chart(plot_frame);
    page->addWidget(plot_frame, 1);

    page->addWidget(_build_price_table(parent));

    QWidget::setTabOrder(company_entry, ticker_entry);
    QWidget::setTabOrder(ticker_entry, period_cb);
    QWidget::setTabOrder(period_cb, interval_cb);
    QWidget::setTabOrder(interval_cb, fetch_btn);
    QWidget::setTabOrder(fetch_btn, save_btn);
    QWidget::setTabOrder(save_btn, clear_btn);
    QWidget::setTabOrder(clear_btn, canvas);
    QWidget::setTabOrder(canvas, price_tree);
}

QWidget* FinanceApp::_build_price_controls(QWidget* parent) {
    ControlRow row(parent, QStringLiteral("price_controls"));
    QWidget* box = row.widget();

    row.caption(QStringLiteral("Company:"));
    company_entry = make_entry(box, QStringLiteral("company_entry"), QStringLiteral("Company"), 32);
    company_var = TextVar::bind(company_entry);
    row.add(company_entry, 6, 12);
    _install_type_ahead(company_entry);

    row.caption(QStringLiteral("Ticker:"), 12, 0);
    ticker_entry = make_entry(box, QStringLiteral("ticker_entry"), QStringLiteral("Ticker"), 12);
    ticker_var = TextVar::bind(ticker_entry);
    row.add(ticker_entry, 6, 12);

    row.caption(QStringLiteral("Period:"));
    period_cb = code_list(box, QStringLiteral("period_cb"), QStringLiteral("Period"),
                          market::kPeriods, DEFAULT_PERIOD);
    period_var = TextVar::bind(period_cb);
    row.add(period_cb, 6, 12);

    row.caption(QStringLiteral("Interval:"));
    interval_cb = code_list(box, QStringLiteral("interval_cb"), QStringLiteral("Interval"),
                            market::kIntervals, DEFAULT_INTERVAL);
    interval_var = TextVar::bind(interval_cb);
    interval_cb->setToolTip(interval_reach_tip());
    row.add(interval_cb, 6, 12);

    const auto button = [&](const QString& text, const QString& name, void (FinanceApp::*press)()) {
        auto* b = make_button(box, text, name);
        connect(b, &QPushButton::clicked, this, [this, press] { (this->*press)(); });
        row.add(b, 6, 6);
        return b;
    };
    fetch_btn =
        button(QStringLiteral("Fetch"), QStringLiteral("fetch_btn"), &FinanceApp::on_fetch_prices);
    save_btn = button(QStringLiteral("Save CSV"), QStringLiteral("save_btn"),
                      &FinanceApp::on_save_prices_csv);
    clear_btn =
        button(QStringLiteral("Clear"), QStringLiteral("clear_btn"), &FinanceApp::on_clear_prices);
    save_btn->setEnabled(false);
    clear_btn->setEnabled(false);
    row.finish();
    return box;
}

QWidget* FinanceApp::_build_price_info(QWidget* parent) {
    // Company name at the left, last close at the right.
    const auto [info, row] =
        row_frame(parent, QStringLiteral("price_info"), QMargins(12, 0, 12, 8));
    // Information labels keep their accessible name empty, so that screen readers
    // read (and announce changes of) the text; what they are is their description.
    auto* names = new QVBoxLayout;
    names->setContentsMargins(0, 0, 0, 0);
    names->setSpacing(2);
    name_lbl = plain_label(QStringLiteral("—"), info);
    name_lbl->setObjectName(QStringLiteral("name_lbl"));
    name_lbl->setAccessibleDescription(QStringLiteral("Company name"));
    name_lbl->setFont(info_font());
    names->addWidget(name_lbl);
    // The quote at a glance; its tooltip (and description) says it in words.
    quote_lbl = new QLabel(info);
    quote_lbl->setObjectName(QStringLiteral("quote_lbl"));
    quote_lbl->setTextFormat(Qt::RichText);
    quote_lbl->setStyleSheet(QStringLiteral("color: %1;").arg(COLORS.muted.name()));
    quote_lbl->hide();
    names->addWidget(quote_lbl);
    _quote_timer = new QTimer(this);
    _quote_timer->setSingleShot(true);
    _quote_timer->setTimerType(Qt::PreciseTimer);
    connect(_quote_timer, &QTimer::timeout, this, [this] { _show_quote(); });
    // What looks wrong with the data, under the name; its tooltip (and, for screen
    // readers, its description) lists each finding with its dates. Set apart from the
    // quote line by a gap and italics: the notes are about the data, not the market.
    health_lbl = plain_label(QString(), info);
    health_lbl->setObjectName(QStringLiteral("health_lbl"));
    health_lbl->setStyleSheet(
        QStringLiteral("color: %1; font-style: italic;").arg(COLORS.muted.name()));
    health_lbl->hide();
    names->addSpacing(kNotesGap - names->spacing());
    names->addWidget(health_lbl);
    row->addLayout(names);
    row->addStretch(1);
    price_lbl = plain_label(QString(), info);
    price_lbl->setObjectName(QStringLiteral("price_lbl"));
    price_lbl->setAccessibleDescription(QStringLiteral("Last close"));
    price_lbl->setFont(info_font());
    price_lbl->setStyleSheet(QStringLiteral("color: %1;").arg(COLORS.accent.name()));
    row->addWidget(price_lbl);
    return info;
}

QWidget* FinanceApp::_build_price_table(QWidget* parent) {
    // The newest bars, eight rows high, at the bottom edge.
    const auto [frame, row] =
        row_frame(parent, QStringLiteral("price_table_frame"), QMargins(12, 0, 12, 12));
    QStringList headings;
    for (const auto& c : kColumns) headings << QString::fromLatin1(c.heading);
    price_tree =
        make_table(frame, QStringLiteral("price_tree"), QStringLiteral("Price history"), headings);
    price_tree->setIndentation(0);
    price_tree->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    price_tree->header()->setDefaultAlignment(Qt::AlignCenter);
    fit_columns(price_tree, 0);
    EventHook::install(price_tree, this, [tree = price_tree](QObject*, QEvent* e) {
        if (e->type() == QEvent::Resize)
            fit_columns(tree,
                        static_cast<QResizeEvent*>(e)->size().width() - 2 * tree->frameWidth());
        // The chart's read-out selects its row without making it the current one (that
        // would tell screen readers the table has the keyboard); once it has, the
        // arrows go on from the selected row.
        if (e->type() == QEvent::FocusIn) {
            const QModelIndexList rows = tree->selectionModel()->selectedRows();
            if (!rows.isEmpty() && rows.front() != tree->currentIndex())
                tree->selectionModel()->setCurrentIndex(rows.front(),
                                                        QItemSelectionModel::NoUpdate);
        }
        return false;
    });
    price_tree->ensurePolished();
    price_tree->header()->ensurePolished();
    price_tree->setFixedHeight(price_tree->header()->sizeHint().height() + kTableRows * kRowHeight +
                               2 * price_tree->frameWidth());
    row->addWidget(price_tree, 1);

    // The table's own scroll bar would start below the heading; a separate one spans
    // the full height, and the two are kept in step both ways.
    auto* vbar = new QScrollBar(Qt::Vertical, frame);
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
    row->addWidget(vbar);
    // A row picked by click or arrows moves the chart's read-out to its bar.
    connect(price_tree, &QTreeWidget::itemSelectionChanged, this,
            [this] { _on_price_row_selected(); });
    return frame;
}

void FinanceApp::on_fetch_prices() {
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    const QString ticker = _ticker_or_warn(QStringLiteral("Please enter or select a ticker."));
    if (ticker.isEmpty()) return;
    const market::Period period = chosen_code(period_cb, market::kPeriods);
    const market::Interval interval = chosen_code(interval_cb, market::kIntervals);
    const QString company = company_var.get();
    const market::Hours hours = chart.options.extended_hours && interval.intraday()
                                    ? market::Hours::Extended
                                    : market::Hours::Regular;
    // The chart's comparisons come again with the new series.
    std::vector<QString> comparisons;
    for (const prices::Comparison& c : chart.comparisons) comparisons.push_back(c.symbol);
    _set_busy(true, QStringLiteral("Fetching %1 (%2, %3)...")
                        .arg(ticker, code_text(period), code_text(interval)));
    background::run(
        this,
        [client = client_ptr(), ticker, period, interval, hours, company, comparisons] {
            return _fetch_prices_worker(*client, ticker, period, interval, hours, company,
                                        comparisons);
        },
        [this](Result<PriceFetch> fetched) {
            if (!fetched.ok())
                _on_error(fetched.error(), fetched.details());
            else
                _update_prices_ui(std::move(fetched.value()));
        });
}

Result<PriceFetch> FinanceApp::_fetch_prices_worker(market::MarketData& client,
                                                    const QString& ticker, market::Period period,
                                                    market::Interval interval, market::Hours hours,
                                                    const QString& company,
                                                    const std::vector<QString>& comparisons) {
    // The comparisons' histories are asked for beside the main series', so that all
    // arrive in the time of one.
    std::vector<std::future<Result<market::PriceTable>>> compared;
    for (const QString& symbol : comparisons)
        compared.push_back(std::async(std::launch::async, [&client, symbol, period, interval] {
            return _fetch_comparison_worker(client, symbol, period, interval);
        }));
    const auto with_comparisons = [&](Result<PriceFetch> fetched) {
        for (std::size_t i = 0; i < compared.size(); ++i) {
            Result<market::PriceTable> history = compared[i].get();
            if (fetched.ok())
                fetched.value().comparisons.push_back({comparisons[i], std::move(history)});
        }
        return fetched;
    };
    return with_comparisons(attempt(
        [&] {
            const std::string symbol = ticker.toStdString();
            // The client delivers both or fails: a history without the details it
            // could not stand in for fails the whole fetch, so the window shows a name
            // and a currency only for data it has in full.
            market::HistoryAndInfo got = client.history_and_info(symbol, period, interval, hours);
            market::PriceTable& df = got.history;
            if (df.empty())
                throw std::runtime_error(
                    "No price data returned. Try a longer period or a higher interval.");
            check_shape(df, symbol);
            const double last_close = df.close->back();
            QString name = value_of(got.info, "longName");
            if (name.isEmpty()) name = company.isEmpty() ? ticker : company;
            prices::HealthInput health{&df, &got.events, &got.dropped,
                                       interval.seconds() <= market::kSecondsPerDay,
                                       market::now_seconds()};
            auto findings = prices::check_health(health);
            // The client asked for what the service keeps, and the service may have
            // left a hole inside it; the status line says so.
            std::string reach = market::reach(period, interval, market::now_seconds()).clamped
                                    ? market::reach_text(interval)
                                    : std::string();
            for (const market::Span& gap : got.gaps)
                reach += (reach.empty() ? "" : "; ") + market::gap_text(gap, df.clock);
            financials::CompanyCard company =
                financials::company_card(QStringLiteral("%1 (%2)").arg(name, ticker), got.quote,
                                         got.profile, got.no_profile, market::now_seconds());
            return PriceFetch{ticker,
                              name,
                              value_of(got.info, "currency"),
                              last_close,
                              std::move(df),
                              std::move(got.events),
                              std::move(findings),
                              std::move(got.quote),
                              got.previous_close,
                              period,
                              interval,
                              {},
                              QString::fromStdString(reach),
                              std::move(got.sessions),
                              std::move(company)};
        },
        QStringLiteral("Fetching %1 failed.").arg(ticker)));
}

void FinanceApp::_update_prices_ui(PriceFetch fetch) {
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    df_price = std::move(fetch.df);
    ticker_info =
        TickerInfo{fetch.ticker, fetch.long_name, fetch.currency, fetch.period, fetch.interval};
    const QString title = QStringLiteral("%1 (%2)").arg(fetch.long_name, fetch.ticker);
    name_lbl->setText(title);
    price_lbl->setText(prices::last_close_text(fetch.last_close, fetch.currency));
    price_quote = std::move(fetch.quote);
    price_session_close = fetch.session_close;
    _show_quote();

    price_events = std::move(fetch.events);
    price_sessions = std::move(fetch.sessions);
    // Also settles chart.series.has_time, on which the table's date format depends.
    _redraw_chart(fetch.ticker, df_price);
    const QString notes =
        _show_refetched_comparisons(std::move(fetch.comparisons)) + _chart_notes();
    _show_health(fetch.findings);

    price_tree->setUpdatesEnabled(false);
    price_tree->clear();
    const int n = static_cast<int>(df_price.size());
    const int first = std::max(0, n - kShownBars);
    QList<QTreeWidgetItem*> items;
    items.reserve(n - first);
    for (int row = first, i = 0; row < n; ++row, ++i) {
        auto* item = new QTreeWidgetItem;
        item->setText(kDate, prices::format_bar_time(df_price.date[row], df_price.clock,
                                                     chart.series.has_time));
        for (Column c : {kOpen, kHigh, kLow, kClose})
            if (const auto* values = column(df_price, c))
                item->setText(c, prices::format_price((*values)[row]));
        if (df_price.volume) item->setText(kVolume, prices::format_volume((*df_price.volume)[row]));
        const QColor& bg = (i % 2 == 0) ? COLORS.table_row : COLORS.table_alt;
        for (int c = 0; c < kColumnCount; ++c) {
            item->setTextAlignment(c, kColumns[c].align);
            item->setBackground(c, bg);
        }
        items.push_back(item);
    }
    price_tree->addTopLevelItems(items);
    // The newest bar, which the last close describes, is the bottom row.
    price_tree->scrollToBottom();
    price_tree->setUpdatesEnabled(true);

    save_btn->setEnabled(true);
    clear_btn->setEnabled(true);
    const QString reach =
        fetch.reach.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(fetch.reach);
    _set_busy(false, QStringLiteral("Fetched %1 price rows%2.%3").arg(n).arg(reach, notes));
    if (sel_company_lbl) sel_company_lbl->setText(title);
    _show_company(std::move(fetch.company));
    _refresh_year_quarter_options();
}

void FinanceApp::_show_health(const std::vector<prices::HealthFinding>& findings) {
    const QString line = prices::health_line(findings);
    const QString details = prices::health_details(findings, df_price.clock, chart.series.has_time);
    health_lbl->setText(line);
    health_lbl->setToolTip(details);
    health_lbl->setAccessibleDescription(details);
    health_lbl->setVisible(!line.isEmpty());
}

void FinanceApp::on_clear_prices() {
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    df_price = market::PriceTable{};
    price_events.clear();
    price_sessions.clear();
    ticker_info = TickerInfo{};
    name_lbl->setText(QStringLiteral("—"));
    price_quote = market::Quote{};
    price_session_close.reset();
    _show_quote();
    _show_health({});
    price_lbl->clear();
    if (sel_company_lbl) sel_company_lbl->setText(QStringLiteral("—"));
    _reset_chart();
    price_tree->clear();
    // Disabling the button that has the keyboard would pass it on to the next control,
    // the empty chart; the next lookup starts in the Company field.
    if (QWidget* had = focusWidget(); had == clear_btn || had == save_btn)
        company_entry->setFocus(Qt::OtherFocusReason);
    save_btn->setEnabled(false);
    clear_btn->setEnabled(false);
    status_var.set(QStringLiteral("Cleared"));
}
