// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Plain value types that cross from the market-data client to the window.
// No Qt, no pointers into anything: a worker builds one and hands it over whole.

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "market/exchange_clock.h"

namespace market {

inline constexpr double kMissing = std::numeric_limits<double>::quiet_NaN();
inline bool is_missing(double v) { return std::isnan(v); }

// The normalised price history of one request, one row per bar in ascending time.
// Each numeric column is present only where the service delivered it; single
// values inside a column may be missing (NaN), never silently zero.
struct PriceTable {
    // Seconds since the Unix epoch (UTC) of each bar's time stamp. Bars of one day
    // and longer are stamped at the exchange-local midnight of their date.
    std::vector<std::int64_t> date;
    // The exchange's clock, in which the stamps are read; UTC when the service
    // named no zone.
    ExchangeClock clock;
    std::optional<std::vector<double>> open, high, low, close;
    std::optional<std::vector<double>> volume;  // whole numbers; NaN where missing

    std::size_t size() const { return date.size(); }
    bool empty() const { return date.empty(); }
};

// A corporate event of a history: a split, a dividend or a capital-gain
// distribution, on the date the service gives it (for bars of a day and longer, the
// exchange-local midnight of that date, like the bars).
struct PriceEvent {
    enum class Kind { Split, Dividend, CapitalGain };
    Kind kind = Kind::Dividend;
    std::int64_t date = 0;
    double numerator = kMissing, denominator = kMissing;  // splits: 4 and 1 for "4:1"
    double amount = kMissing;                             // dividends, capital gains
};

// One trading day of an exchange as the service describes it (its chart's
// currentTradingPeriod): three sessions in order, each from `start` to `end`, in
// seconds since the Unix epoch (UTC). A session the exchange does not hold that day
// has start == end.
struct TradingDay {
    struct Session {
        std::int64_t start = 0, end = 0;
    };
    Session pre, regular, post;
};

// The quote of a symbol at a glance, as the service gave it beside a history: the
// company details' numbers where they answered, the chart's meta data for the rest.
// Every field the service may leave out is optional; a value held is finite.
struct Quote {
    std::string currency;         // as the service writes it ("USD", "GBp" for pence)
    std::string instrument_type;  // "EQUITY", "INDEX", "CURRENCY", "CRYPTOCURRENCY", ...
    std::string market_state;     // the service's word: "PRE", "REGULAR", "POST", "CLOSED", ...
    ExchangeClock clock;          // the exchange's clock; UTC when the service named none
    std::optional<int> price_decimals;     // priceHint: decimals the service shows prices with
    std::optional<double> price;           // regularMarketPrice, its latest
    std::optional<double> previous_close;  // the close of the trading day before
    std::optional<double> change;          // regularMarketChange, in the currency
    std::optional<double> change_percent;  // in percent: 1.18 for +1.18 %
    std::optional<double> day_low, day_high;
    std::optional<double> year_low, year_high;  // the 52 weeks up to today
    std::optional<double> volume;
    std::optional<double> market_cap;
    std::optional<int> delay_minutes;         // exchangeDataDelayedBy; 0: real time
    std::optional<std::int64_t> market_time;  // regularMarketTime: when `price` was the latest
    std::optional<TradingDay> trading_day;
};

// One company search hit. `symbol` is never empty in a list handed to the window.
struct SearchResult {
    std::string symbol;
    std::string name;
    std::string exchDisp;
    friend bool operator==(const SearchResult&, const SearchResult&) = default;
};

// A loosely typed value, shaped like JSON, plus a table: what MarketData::search
// answers. The readers of a search answer (search_hits) take any of three shapes, so
// that every implementation of the seam fits; YahooClient answers with a mapping.
struct Value;
using List = std::vector<Value>;
using Mapping = std::map<std::string, Value>;
struct Table {
    std::vector<std::string> columns;
    std::vector<std::vector<Value>> rows;  // each row has one cell per column
};
struct Value {
    std::variant<std::monostate, bool, double, std::string, List, Mapping, Table> v;

    Value() = default;
    template <class T>
    Value(T x) : v(std::move(x)) {}
    Value(const char* s) : v(std::string(s)) {}
    Value(int x) : v(static_cast<double>(x)) {}

    bool is_null() const { return std::holds_alternative<std::monostate>(v); }
    const std::string* as_string() const { return std::get_if<std::string>(&v); }
    const List* as_list() const { return std::get_if<List>(&v); }
    const Mapping* as_mapping() const { return std::get_if<Mapping>(&v); }
    const Table* as_table() const { return std::get_if<Table>(&v); }
};

enum class StatementKind { Income, Balance, CashFlow };
enum class Frequency { Annual, Quarterly };

// A statement cell: missing, a real number, or (rarely) some other value kept as text.
using Cell = std::variant<std::monostate, double, std::string>;

// A financial statement: rows keyed by metric name (in a readable top-down order),
// columns keyed by period-end date text ("2024-09-30"), newest first.
struct StatementTable {
    std::vector<std::string> rows;
    std::vector<std::string> columns;
    std::vector<std::vector<Cell>> cells;  // cells[row][column]
    // currencies[row][column]: the currency code of the cell's value ("NOK") where the
    // service named one; empty, or a shorter (or no) row, where it did not. Metrics of
    // one statement may differ (earnings per share in USD beside revenue in CNY).
    std::vector<std::vector<std::string>> currencies;

    bool empty() const { return rows.empty() || columns.empty(); }
};

}  // namespace market
