// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window. FinanceApp owns every widget and all application state for the
// whole run; its members live in the folder of their subsystem:
//   app/         shell, busy state, errors, resources, theme
//   lookup/      company search and the suggestion pop-up
//   prices/      price fetch, table, chart and hover read-out
//   financials/  Financials tab, period options, statement loading
//   export/      CSV export

#include <QMainWindow>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/deferred_client.h"
#include "app/deferred_page.h"
#include "app/dialogs.h"
#include "app/result.h"
#include "app/text_var.h"
#include "financials/company_card.h"
#include "financials/financial_record.h"
#include "market/market_data.h"
#include "market/quote.h"
#include "market/types.h"
#include "prices/chart_state.h"
#include "prices/price_events.h"
#include "prices/price_health.h"

namespace financials {
enum class Quarter;
class CompanyPanel;
class TrendPanel;
}  // namespace financials
namespace prices {
class AxisBreaks;
class EventMarks;
class PriceBars;
class VolumeBars;
}  // namespace prices

class QComboBox;
class QCustomPlot;
class QCPAxisRect;
class QCPGraph;
class QCPItemRect;
class QCPItemStraightLine;
class QCPItemText;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QTabWidget;
class QTimer;
class QToolButton;
class QTreeWidget;
class QKeyEvent;
class QMouseEvent;
class QPaintEvent;
class QWheelEvent;

// `ticker`, `name` and `currency` of the last successful fetch; empty exactly when
// df_price is empty.
struct TickerInfo {
    QString ticker;
    QString name;
    QString currency;
    market::Period period = "1d";  // of the fetch
    market::Interval interval = "1d";
    bool empty() const { return ticker.isEmpty(); }
};

// Another symbol's history fetched to lay over the chart, or why it failed.
struct ComparisonFetch {
    QString symbol;
    Result<market::PriceTable> history;
};

// What a successful price fetch hands to the UI thread.
struct PriceFetch {
    QString ticker;
    QString long_name;
    QString currency;
    double last_close = 0.0;
    market::PriceTable df;
    std::vector<market::PriceEvent> events;       // splits, dividends, capital gains
    std::vector<prices::HealthFinding> findings;  // what looks wrong with the data
    market::Quote quote;                          // the quote at a glance
    std::optional<double> session_close;          // the history's own close before its session
    market::Period period = "1d";
    market::Interval interval = "1d";
    std::vector<ComparisonFetch> comparisons;  // the symbols the chart compared with, fetched again
    // How far back the service keeps such bars, when the period reached further and
    // what it keeps was fetched instead; empty otherwise.
    QString reach;
    std::vector<market::Span> sessions;  // the regular sessions of its days, where named
    financials::CompanyCard company;     // the company at a glance, for the Financials tab
};

// A loaded statement whole, with what it is: the trend panel reads every period of it.
struct LoadedStatement {
    market::StatementTable table;
    market::StatementKind kind = market::StatementKind::Income;
    market::Frequency frequency = market::Frequency::Annual;
};

// What a successful statement load hands to the UI thread: the records of the chosen
// periods and the statement they come from.
struct StatementLoad {
    std::vector<FinancialRecord> records;
    LoadedStatement statement;
};

class FinanceApp : public QMainWindow {
    Q_OBJECT

public:
    explicit FinanceApp(std::shared_ptr<market::MarketData> client = make_window_client(),
                        std::unique_ptr<Dialogs> dialogs = make_modal_dialogs(),
                        QWidget* parent = nullptr);
    ~FinanceApp() override;

protected:
    // The first painted frame starts the client's warm-up.
    void paintEvent(QPaintEvent* event) override;

public:
    // ---- button handlers (public so that tests and automation can press them) ----
    void on_fetch_prices();
    void on_save_prices_csv();
    void on_clear_prices();
    void on_load_financials();
    void on_save_financials_csv();

    // ---- application state ----
    market::PriceTable df_price;
    std::vector<market::PriceEvent> price_events;  // beside df_price, never among its columns
    market::Quote price_quote;                     // beside df_price: the quote at a glance
    std::optional<double> price_session_close;     // beside df_price: the close before its session
    std::vector<market::Span> price_sessions;      // beside df_price: its regular sessions
    TickerInfo ticker_info;
    std::vector<market::SearchResult> search_results;
    std::vector<FinancialRecord> financials_df;
    financials::CompanyCard company_card;  // the company panel's: the last successful fetch's

    // ---- shell (app/) ----
    QPixmap logo_img;  // null unless assets/logo.png was loaded
    QLabel* logo_label = nullptr;
    QWidget* fallback_logo = nullptr;  // the drawn logo, when used
    QTabWidget* notebook = nullptr;
    QWidget* price_tab = nullptr;
    QWidget* fin_tab = nullptr;
    QLabel* status_lbl = nullptr;
    TextVar status_var;

    // ---- Prices tab (prices/) ----
    TextVar company_var, ticker_var, period_var, interval_var;
    QLineEdit* company_entry = nullptr;
    QLineEdit* ticker_entry = nullptr;
    QComboBox* period_cb = nullptr;
    QComboBox* interval_cb = nullptr;
    QPushButton* fetch_btn = nullptr;
    QPushButton* save_btn = nullptr;
    QPushButton* clear_btn = nullptr;
    QLabel* name_lbl = nullptr;
    QLabel* quote_lbl = nullptr;   // the quote at a glance under the name; hidden without one
    QLabel* health_lbl = nullptr;  // data notes under the name; hidden for a clean series
    QLabel* price_lbl = nullptr;
    QTimer* _quote_timer = nullptr;  // to the next instant the quote line reads otherwise
    // The clock the quote line is read on, in seconds since the Unix epoch; tests set it.
    std::function<std::int64_t()> quote_now = [] {
        return std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
    QTreeWidget* price_tree = nullptr;

    // ---- chart (prices/) ----
    QWidget* plot_frame = nullptr;
    QCustomPlot* canvas = nullptr;  // the figure and the widget that shows it
    QCPAxisRect* ax = nullptr;
    QCPItemStraightLine* cross_vline = nullptr;
    QCPItemStraightLine* cross_hline = nullptr;
    QLabel* hover_float = nullptr;
    prices::ChartState chart;        // series, view, style, options, comparisons, read-out, marks
    QCPGraph* close_line = nullptr;  // the line style's closes (or percentages, while comparing)
    std::array<QCPGraph*, prices::kAverageWindows.size()> average_lines{};
    std::array<QCPGraph*, prices::kMostComparisons> compare_lines{};
    prices::PriceBars* price_bars = nullptr;  // candles or OHLC bars
    QCPAxisRect* vol_ax = nullptr;            // the volume pane, in the layout while shown
    prices::VolumeBars* volume_bars = nullptr;
    std::array<prices::AxisBreaks*, 2> axis_breaks{};  // trading time's breaks, on both panes
    prices::EventMarks* event_marks = nullptr;       // the events' markers along the plot's bottom
    QCPItemRect* measure_band = nullptr;             // between the measured bars
    QCPItemText* measure_label = nullptr;            // the measure's figures, at the band's top
    QCPItemStraightLine* mark_line = nullptr;        // the keyboard's mark
    QCPItemStraightLine* prev_close_line = nullptr;  // the previous session's close
    QCPItemText* prev_close_label = nullptr;         // its value, on the price axis
    std::vector<QCPItemRect*> extended_bands;        // over pre- and post-market bars
    QToolButton* chart_menu_btn = nullptr;           // the chart's top-right corner
    QMenu* chart_menu = nullptr;                     // every choice of the chart, with its key
    QLineEdit* compare_entry = nullptr;              // another symbol to lay over the chart
    QWidget* chart_legend = nullptr;                 // the averages' and comparisons' names
    bool _hover_redraw_pending = false;  // an idle repaint of the crosshair layer is queued
    QTimer* _table_follow = nullptr;     // selects the read-out's row once it rests
    bool _table_following = false;       // the table's selection is being set from the chart

    // ---- suggestion pop-up (lookup/) ----
    QWidget* suggest_win = nullptr;
    QListWidget* suggest_list = nullptr;
    QLineEdit* suggest_field = nullptr;  // the field typed in: Company, or Compare with
    QTimer* _type_after_id = nullptr;
    // Keys pressed in the list and not yet released: a pick or Escape hides the list
    // while its key is down, and the release then lands in the field.
    std::vector<int> _keys_down_in_list;

    // ---- Financials tab (financials/) ----
    // Built when the tab is first shown or one of its fields is first read.
    DeferredPage fin_page;
    PageField<QLabel> sel_company_lbl{fin_page};
    PageVar report_var{fin_page}, freq_var{fin_page}, year_var{fin_page}, quarter_var{fin_page};
    PageField<QComboBox> report_cb{fin_page};
    PageField<QComboBox> freq_cb{fin_page};
    PageField<QComboBox> year_cb{fin_page};
    PageField<QComboBox> quarter_cb{fin_page};
    PageField<QPushButton> load_fin_btn{fin_page};
    PageField<QPushButton> save_fin_btn{fin_page};
    PageField<QTreeWidget> fin_tree{fin_page};
    PageField<QLabel> fin_currency_lbl{fin_page};  // the statement's currencies, above the table
    PageField<financials::TrendPanel> fin_trend{
        fin_page};                  // the selected row's metric over every period
    PageField<financials::CompanyPanel> fin_company{fin_page};  // beside the table
    LoadedStatement fin_statement;  // the statement of the last successful load

    // ---- shell operations (app/) ----
    void _build_ui();
    QWidget* _build_header(QWidget* parent);
    void _fallback_logo(QWidget* parent);
    void _set_busy(bool busy, const QString& text = QString());
    void _on_error(const QString& msg, const QString& details = QString());
    // The Ticker field trimmed, in upper case; when that is empty, a "Missing ticker"
    // warning that says `missing` first.
    QString _ticker_or_warn(const QString& missing);

    // ---- company search (lookup/) ----
    void _do_company_search(const QString& query);
    // The search thread's body; like the two below it reads no field, so it runs
    // on any thread with the client handed in.
    static std::vector<market::SearchResult> _company_search_worker(market::MarketData& client,
                                                                    const QString& query);
    static std::vector<market::SearchResult> _normalize_search_results(const market::Value* res);
    static std::vector<market::SearchResult> _search_yahoo_api(market::MarketData& client,
                                                               const QString& query,
                                                               int count = 10);

    // ---- suggestion pop-up (lookup/) ----
    // Called right after each field with the pop-up is made: Company, then Compare with.
    void _install_type_ahead(QLineEdit* field);
    void _on_type_ahead(QLineEdit* field);
    void _build_suggest_popup();
    void _show_suggestions_popup();
    void _hide_suggestions();
    bool _entry_down_to_suggest(QKeyEvent* event);  // true: the key stops here
    bool _entry_accept_first(QKeyEvent* event);
    bool _listbox_updown(QKeyEvent* event);
    void _maybe_close_suggest(const QPoint& global_pos);
    void _on_suggestion_pick();
    bool _suggest_visible() const;

    // ---- prices (prices/) ----
    void _build_prices_tab(QWidget* parent);
    QWidget* _build_price_controls(QWidget* parent);
    QWidget* _build_price_info(QWidget* parent);
    QWidget* _build_price_table(QWidget* parent);
    static Result<PriceFetch> _fetch_prices_worker(market::MarketData& client,
                                                   const QString& ticker, market::Period period,
                                                   market::Interval interval, market::Hours hours,
                                                   const QString& company,
                                                   const std::vector<QString>& comparisons);
    void _update_prices_ui(PriceFetch fetch);
    void _show_quote();  // writes the quote line for now and sets its timer

    // ---- chart (prices/) ----
    void _build_chart(QWidget* parent);
    void _build_chart_series();
    void _make_series_lines();
    void _build_read_out(QWidget* parent);
    void _build_measure();
    void _build_previous_close();
    void _connect_chart_input();
    bool _on_plot(const QPointF& pixel) const;
    void _redraw_chart(const QString& ticker, const market::PriceTable& df);
    void _draw_series();
    void _draw_series_lines();
    void _set_time_axis();
    void _show_volume_pane(bool shown);
    void _fit_chart_axes();
    void _fit_price_axis();
    void _draw_previous_close();
    void _draw_extended_hours();
    void _size_read_out();
    void _reset_chart();
    QString _format_dt(double instant) const;
    void _on_chart_hover(const QPointF& pixel, const QPoint& global_pos);
    double _level_of(std::size_t bar) const;
    void _hide_hover();
    void _request_hover_redraw();
    void _draw_measure();
    void _drag_measure(QMouseEvent* event);
    // Exploring: the view of the time axis, the read-out moved by keys or the table.
    void _set_chart_view(prices::AxisSpan view);
    void _zoom_chart(double factor, double anchor);
    void _show_read_out(std::size_t bar, std::optional<QPointF> pointer);
    void _write_read_out(std::size_t bar);  // its text, size and spoken words
    QRect _read_out_bounds() const;         // where its label may lie in the chart area
    void _place_read_out_at_bar();
    bool _on_chart_key(QKeyEvent* event);  // true: the key was the chart's
    void _on_chart_press(QMouseEvent* event);
    void _on_chart_release(QMouseEvent* event);
    void _on_chart_wheel(QWheelEvent* event);
    void _show_chart_focus(bool focused);
    void _select_read_out_row();
    void _on_price_row_selected();

    // ---- the chart's menu and choices (prices/) ----
    void _build_chart_menu(QWidget* parent);
    void _fill_chart_menu();
    void _open_chart_menu(std::optional<QPoint> global_pos);
    void _place_chart_controls();
    bool _on_chart_choice_key(QKeyEvent* event);  // true: the key made a choice
    void _choose_style(prices::ChartStyle style);
    void _choose_volume(bool shown);
    void _choose_trading_time(bool on);
    void _choose_log_scale(bool on);
    void _choose_averages(int averages);
    void _choose_extended_hours(bool on);
    bool _extended_hours_apply() const;  // the bars in question are intraday
    void _set_measure_mark();
    void _clear_measure();
    void _after_chart_choice(const QString& announcement);
    QString _chart_notes() const;
    void _announce(const QString& text);

    // ---- comparisons (prices/) ----
    void _build_compare_entry(QWidget* parent);
    void _build_chart_legend(QWidget* parent);
    void _open_compare();
    void _on_compare_entered();
    void _fetch_comparison(const QString& symbol);
    static Result<market::PriceTable> _fetch_comparison_worker(market::MarketData& client,
                                                               const QString& symbol,
                                                               market::Period period,
                                                               market::Interval interval);
    std::pair<bool, QString> _show_comparison(const QString& symbol,
                                              Result<market::PriceTable> history);
    QString _show_refetched_comparisons(std::vector<ComparisonFetch> fetched);
    void _remove_comparison(std::size_t i);
    void _fill_chart_legend();
    void _update_chart_legend();
    void _show_health(const std::vector<prices::HealthFinding>& findings);

    // ---- Financials tab (financials/) ----
    void _build_financials_tab(QWidget* parent);
    QWidget* _build_financials_controls(QWidget* parent);
    QWidget* _build_financials_table(QWidget* parent);
    void _refresh_year_quarter_options();
    static std::vector<int> _period_options_worker(market::MarketData& client,
                                                   const QString& ticker, market::Frequency freq);
    void _set_year_options(const std::vector<int>& years);
    void _refresh_quarter_options();
    // The choices the lists stand for (their items carry them as data).
    market::StatementKind _chosen_report() const;
    market::Frequency _chosen_frequency() const;
    std::optional<int> _chosen_year() const;
    financials::Quarter _chosen_quarter() const;
    static Result<StatementLoad> _load_financials_worker(
        market::MarketData& client, const QString& ticker, market::StatementKind report,
        market::Frequency freq, std::optional<int> year, financials::Quarter quarter);
    void _update_financials_ui(StatementLoad loaded);
    void _show_trend_of_selection();
    void _show_company(financials::CompanyCard card);  // a fetch's, in the company panel

    // ---- seams ----
    market::MarketData& client() { return *client_; }
    std::shared_ptr<market::MarketData> client_ptr() const { return client_; }
    Dialogs& dialogs() { return *dialogs_; }

private:
    // The control that had the keyboard when the busy state disabled it, and where the
    // keyboard went then.
    QPointer<QWidget> _focus_before_busy;
    QPointer<QWidget> _focus_during_busy;
    std::shared_ptr<market::MarketData> client_;
    bool warm_up_started_ = false;
    std::future<QImage> logo_reading_;  // the header logo, until the header takes it
    std::unique_ptr<Dialogs> dialogs_;
};
