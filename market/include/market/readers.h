#pragma once
// Readers of the service's JSON answers, one per endpoint, as free functions over the
// body text so that tests, fuzzers and benchmarks can drive them without a network.
// Every reader accepts any bytes: a body that is not what it expects ends in a
// MarketError (or, for the direct search, in no hits), never in a crash.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "market/types.h"

namespace market {

// --- chart (/v8/finance/chart) ---------------------------------------------------

struct ChartAnswer {
    PriceTable table;         // normalised: adjusted prices, exchange-local dates
    std::string granularity;  // meta.dataGranularity, as the service delivered it
    std::map<std::string, std::string> meta;  // longName, shortName, currency, ... where text
    std::vector<PriceEvent> events;  // splits, dividends, capital gains, in time order
    std::vector<std::int64_t>
        dropped;  // stamps without a single value (holes, not bars), dated like bars
};

// `interval` is the interval that was asked for; it decides whether bars are days
// (stamped at exchange-local midnight) or intraday (kept as they are).
ChartAnswer read_chart(std::string_view body, std::string_view interval);

bool is_intraday(std::string_view interval);

// --- search (/v1/finance/search) -------------------------------------------------

// The client's own search: a Mapping with "quotes", a List of Mappings holding
// "symbol", "longname", "shortname", "exchDisp", "exchange", "quoteType" where the
// service gave them. Entries without a symbol (news, non-Yahoo entries) are left out.
Value read_search(std::string_view body);

// The direct search's reading rules: the first `count` quotes, name from longname,
// shortname or quoteType, exchange from exchDisp or exchange, symbol-less ones
// dropped after the cut. Any defect of the body gives no hits.
std::vector<SearchResult> read_direct_search(std::string_view body, int count) noexcept;

// --- quote summary (/v10/finance/quoteSummary, module price) ---------------------

// The text fields of the price module ("longName", "shortName", "currency", ...).
std::map<std::string, std::string> read_quote_summary_price(std::string_view body);

// --- fundamentals time series ----------------------------------------------------

// metric key without prefix -> period-end date ("YYYY-MM-DD") -> value
using SeriesValues = std::map<std::string, std::map<std::string, Cell>>;

// Adds the series of one answer whose type starts with `prefix` ("annual",
// "quarterly") to `into`. Elements without data and null padding are skipped.
void read_timeseries(std::string_view body, std::string_view prefix, SeriesValues& into);

// Rows in the statement's top-down order (unknown keys after the known ones), readable
// names, columns newest first. No values at all gives an empty table.
StatementTable build_statement(StatementKind kind, const SeriesValues& values);

// The metric keys requested for a statement, in display order.
const std::vector<std::string>& statement_keys(StatementKind kind);

// "TotalRevenue" -> "Total Revenue", "NetPPE" -> "Net PPE", "DilutedEPS" -> "Diluted EPS".
std::string readable_metric_name(std::string_view key);

// --- shared -----------------------------------------------------------------------

// The description of a service error object ({"<endpoint>":{"error":{...}}}) when the
// body holds one; empty otherwise (also for bodies that are not JSON).
std::string service_error_description(std::string_view body);

}  // namespace market
