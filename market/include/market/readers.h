// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Readers of the service's JSON answers, one per endpoint, as free functions over the
// body text so that tests, fuzzers and benchmarks can drive them without a network.
// Every reader accepts any bytes: a body that is not what it expects ends in a
// MarketError (or, for the direct search, in no hits), never in a crash. An answer of
// the endpoint's shape without data is an empty one; JSON of another shape is an error
// naming the endpoint, and a body that is no JSON one telling what came instead.
// `what` names the answer in those messages ("the price history of AAPL").

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "market/history_span.h"
#include "market/interval.h"
#include "market/profile.h"
#include "market/types.h"

namespace market {

// --- chart (/v8/finance/chart) ---------------------------------------------------

struct ChartAnswer {
    PriceTable table;                         // normalised: adjusted prices, exchange-local dates
    std::string granularity;                  // meta.dataGranularity, as the service delivered it
    std::map<std::string, std::string> meta;  // longName, shortName, currency, ... where text
    std::vector<PriceEvent> events;           // splits, dividends, capital gains, in time order
    std::vector<std::int64_t>
        dropped;  // stamps without a single value (holes, not bars), dated like bars
    // The numbers of meta: latest price, the day's and the year's ranges, volume, the
    // trading day, on the table's clock. The previous close is the regular session's
    // before the latest price's: as meta names it (regularMarketPreviousClose), the
    // close before a chart of that day alone, else the last bar of that session; none
    // where nothing tells (chartPreviousClose of a longer chart is another day's).
    Quote quote;
    // The close before the first bar (chartPreviousClose): the session's before in a
    // chart of the latest day's bars alone.
    std::optional<double> close_before;
    // The regular sessions the answer names (tradingPeriods, currentTradingPeriod), in
    // time order, each once.
    std::vector<Span> sessions;
    // Of a history joined from windows: the spans of windows that came back without a
    // bar while windows before and after them have bars, neighbours as one span.
    std::vector<Span> gaps;
};

// `interval` is the interval that was asked for; it decides whether bars are days
// (stamped at exchange-local midnight) or intraday (kept as they are).
ChartAnswer read_chart(std::string_view body, Interval interval,
                       std::string_view what = "the price history");

// What one window of a history joined from windows asked for.
struct ChartWindow {
    std::string_view symbol;
    Interval interval;
    Span span;
    bool newest = false;  // the window that ends now
};

// Throws, naming `what`, when `answer` cannot be the answer to `window`: another
// symbol or another length of bar (where the answer names them), bars from before the
// bar the window starts in, more bars past its end than the one at the edge and the
// running price (the newest window: past the hour the service's clock may run ahead),
// or stamps off the minute grid but the running price's.
void check_window_answer(const ChartAnswer& answer, const ChartWindow& window,
                         std::string_view what = "the price history");

// One history from the answers of windows asked for side by side, `pieces[i]` the
// answer for `windows[i]`, oldest first: each window's bars within its own span (the
// newest window's past its end too: the live bar), in time order, a bar on the same
// stamp once, events and dropped stamps of all; the gaps of windows without bars.
// Meta data, quote and clock are the newest window's. Pieces of different time zones
// or currencies are refused.
ChartAnswer join_chart_pieces(std::vector<ChartAnswer> pieces, const std::vector<Span>& windows,
                              Interval interval, std::string_view what = "the price history");

// --- search (/v1/finance/search) -------------------------------------------------

// The client's own search: a Mapping with "quotes", a List of Mappings holding
// "symbol", "longname", "shortname", "exchDisp", "exchange", "quoteType" where the
// service gave them. Entries without a symbol (news, non-Yahoo entries, stray values)
// are left out; a list of quotes that are all stray values is not the search's shape.
Value read_search(std::string_view body);

// The direct search's reading rules: the first `count` quotes, name from longname,
// shortname or quoteType, exchange from exchDisp or exchange, symbol-less ones
// dropped after the cut. Any defect of the body gives no hits.
std::vector<SearchResult> read_direct_search(std::string_view body, int count) noexcept;

// --- quote summary (/v10/finance/quoteSummary, module price) ---------------------

// The text fields of the price module ("longName", "shortName", "currency", ...).
// A price module without any of them is not the endpoint's shape. With `quote`, the
// module's numbers go there too (change, previous close, delay, market state, ...),
// whether the service wrote them plain or formatted. Where the quoteType module came
// too, its time zone is "exchangeTimezoneName" and the quote's clock.
std::map<std::string, std::string> read_quote_summary_price(
    std::string_view body, std::string_view what = "the company details", Quote* quote = nullptr);

// The other modules of the same answer (assetProfile, summaryDetail,
// defaultKeyStatistics, financialData, calendarEvents, fundProfile), each where it came:
// the service leaves out a module without data. Never fails: a module missing, null,
// empty or of another shape, a figure as text, NaN or {"raw": 0, "fmt": null}, and a
// body that is no answer at all give a profile without those figures.
CompanyProfile read_company_profile(std::string_view body) noexcept;

// --- fundamentals time series ----------------------------------------------------

// metric key without prefix -> period-end date ("YYYY-MM-DD") -> value
using SeriesValues = std::map<std::string, std::map<std::string, Cell>>;
// metric key without prefix -> period-end date -> the value's currency code ("NOK")
using SeriesCurrencies = std::map<std::string, std::map<std::string, std::string>>;

// Adds the series of one answer whose type starts with `prefix` ("annual",
// "quarterly") to `into`. Elements without data and null padding are skipped; an
// element that names no type is not the endpoint's shape. With `currencies`, the
// currency code of each value kept goes there too, where the answer gives one of
// three letters.
void read_timeseries(std::string_view body, std::string_view prefix, SeriesValues& into,
                     std::string_view what = "the financial statement",
                     SeriesCurrencies* currencies = nullptr);

// Rows in the statement's top-down order (unknown keys after the known ones), readable
// names, columns newest first, each value's currency beside it. No values at all gives
// an empty table.
StatementTable build_statement(StatementKind kind, const SeriesValues& values,
                               const SeriesCurrencies& currencies = {});

// The metric keys requested for a statement, in display order.
const std::vector<std::string>& statement_keys(StatementKind kind);

// "TotalRevenue" -> "Total Revenue", "NetPPE" -> "Net PPE", "DilutedEPS" -> "Diluted EPS".
std::string readable_metric_name(std::string_view key);

// --- shared -----------------------------------------------------------------------

// The description of a service error object ({"<endpoint>":{"error":{...}}}) when the
// body holds one; empty otherwise (also for bodies that are not JSON).
std::string service_error_description(std::string_view body);

}  // namespace market
