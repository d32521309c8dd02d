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
#include <memory>
#include <optional>
#include <vector>

#include "app/dialogs.h"
#include "app/result.h"
#include "app/text_var.h"
#include "financials/financial_record.h"
#include "market/market_data.h"
#include "market/types.h"
#include "prices/chart_view.h"
#include "prices/price_events.h"
#include "prices/price_health.h"

namespace financials {
enum class Quarter;
class TrendPanel;
}
namespace prices {
class EventMarks;
}

class QComboBox;
class QCustomPlot;
class QCPAxisRect;
class QCPItemStraightLine;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTimer;
class QTreeWidget;
class QKeyEvent;
class QMouseEvent;
class QShowEvent;
class QWheelEvent;

// `ticker`, `name` and `currency` of the last successful fetch; empty exactly when
// df_price is empty.
struct TickerInfo {
    QString ticker;
    QString name;
    QString currency;
    bool empty() const { return ticker.isEmpty(); }
};

// What a successful price fetch hands to the UI thread.
struct PriceFetch {
    QString ticker;
    QString long_name;
    QString currency;
    double last_close = 0.0;
    market::PriceTable df;
    std::vector<market::PriceEvent> events;        // splits, dividends, capital gains
    std::vector<prices::HealthFinding> findings;  // what looks wrong with the data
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
    explicit FinanceApp(std::shared_ptr<market::MarketData> client = market::make_default_client(),
                        std::unique_ptr<Dialogs> dialogs = make_modal_dialogs(),
                        QWidget* parent = nullptr);
    ~FinanceApp() override;

protected:
    // The first show starts the client's warm-up.
    void showEvent(QShowEvent* event) override;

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
    TickerInfo ticker_info;
    std::vector<market::SearchResult> search_results;
    std::vector<FinancialRecord> financials_df;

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
    QLabel* health_lbl = nullptr;  // data notes under the name; hidden for a clean series
    QLabel* price_lbl = nullptr;
    QTreeWidget* price_tree = nullptr;

    // ---- chart (prices/) ----
    QWidget* plot_frame = nullptr;
    QCustomPlot* canvas = nullptr;  // the figure and the widget that shows it
    QCPAxisRect* ax = nullptr;
    QCPItemStraightLine* cross_vline = nullptr;
    QCPItemStraightLine* cross_hline = nullptr;
    QLabel* hover_float = nullptr;
    std::vector<double> _hover_x;
    std::vector<double> _hover_y;
    bool _hover_has_time = false;
    market::ExchangeClock _hover_clock;  // the clock the read-out reads its dates on
    bool _hover_redraw_pending = false;  // an idle repaint of the crosshair layer is queued
    QSize _read_out_size;                        // the read-out's size for a bar without events
    prices::EventMarks* event_marks = nullptr;   // the events' markers along the plot's bottom
    std::vector<prices::BarEvents> _bar_events;  // the events, by the bar they belong to
    prices::AxisSpan _full_view;                 // the time axis over the whole series
    std::optional<std::size_t> _read_out_bar;    // the bar the read-out rests on
    bool _read_out_at_pointer = false;           // placed by the pointer, not by keys or the table
    bool _read_out_hidden = true;                // hidden (pointer gone, Escape) since it was placed
    std::optional<double> _drag_from;            // pixel where a pan by dragging began
    prices::AxisSpan _drag_view;                 // the view when it began
    QTimer* _table_follow = nullptr;             // selects the read-out's row once it rests
    bool _table_following = false;               // the table's selection is being set from the chart

    // ---- suggestion pop-up (lookup/) ----
    QWidget* suggest_win = nullptr;
    QListWidget* suggest_list = nullptr;
    QTimer* _type_after_id = nullptr;
    // Keys pressed in the list and not yet released: a pick or Escape hides the list
    // while its key is down, and the release then lands in the Company field.
    std::vector<int> _keys_down_in_list;

    // ---- Financials tab (financials/) ----
    QLabel* sel_company_lbl = nullptr;
    TextVar report_var, freq_var, year_var, quarter_var;
    QComboBox* report_cb = nullptr;
    QComboBox* freq_cb = nullptr;
    QComboBox* year_cb = nullptr;
    QComboBox* quarter_cb = nullptr;
    QPushButton* load_fin_btn = nullptr;
    QPushButton* save_fin_btn = nullptr;
    QTreeWidget* fin_tree = nullptr;
    QLabel* fin_currency_lbl = nullptr;           // the statement's currencies, above the table
    financials::TrendPanel* fin_trend = nullptr;  // the selected row's metric over every period
    LoadedStatement fin_statement;                // the statement of the last successful load

    // ---- shell operations (app/) ----
    void _build_ui();
    QWidget* _build_header(QWidget* parent);
    void _fallback_logo(QWidget* parent);
    void _set_busy(bool busy, const QString& text = QString());
    void _on_error(const QString& msg, const QString& details = QString());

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
    void _install_company_bindings();  // called by _build_prices_tab right after the field
    void _on_company_type(QKeyEvent* event);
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
                                                   market::Interval interval,
                                                   const QString& company);
    void _update_prices_ui(PriceFetch fetch);

    // ---- chart (prices/) ----
    void _build_chart(QWidget* parent);
    void _redraw_chart(const QString& ticker, const market::PriceTable& df);
    void _reset_chart();
    void _prepare_hover_data(const market::PriceTable& df);
    QString _format_dt(double axis_seconds) const;
    void _on_chart_hover(const QPointF& pixel, const QPoint& global_pos);
    void _hide_hover();
    void _request_hover_redraw();
    // Exploring: the view of the time axis, the read-out moved by keys or the table.
    prices::AxisSpan _chart_view() const;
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
    std::unique_ptr<Dialogs> dialogs_;
};
