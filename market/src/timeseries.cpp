// SPDX-License-Identifier: GPL-3.0-or-later
// Reading of the fundamentals time series (/ws/fundamentals-timeseries/...) into
// statement tables.

#include <algorithm>
#include <cctype>
#include <unordered_map>

#include "json_util.h"
#include "market/readers.h"

namespace market {
namespace {

// Checks only the shape YYYY-MM-DD: ten characters, dashes at positions 4 and 7, digits everywhere
// else. The month and day values are not looked at, so "2023-13-40" passes as well as
// "2023-12-31".
bool is_iso_date(std::string_view s) {
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    return true;
}

bool upper(char c) { return c >= 'A' && c <= 'Z'; }

// An ISO 4217 code is three letters; anything else is no currency the window can name.
bool is_currency_code(std::string_view s) {
    // Letters of either case pass, so a code sent as "usd" is kept just as it was sent.
    return s.size() == 3 && std::all_of(s.begin(), s.end(), [](char c) {
               return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
           });
}
bool lower_or_digit(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

}  // namespace

// Throws on a body that does not parse, on a service error, or on a result of unknown shape. A
// null result leaves `into` untouched. Points are added to whatever `into` and `currencies`
// already hold, so several bodies can fill one map. A later point with the same key and date
// replaces the earlier one.
void read_timeseries(std::string_view body, std::string_view prefix, SeriesValues& into,
                     std::string_view what, SeriesCurrencies* currencies) {
    constexpr std::string_view kEndpoint = "/ws/fundamentals-timeseries/v1/finance/timeseries";
    const json::Document parsed = json::parse(body, what);
    json::throw_if_service_error(parsed.root());
    array results;
    element result_element;
    if (parsed.root()["timeseries"]["result"].get(result_element) != SUCCESS)
        json::throw_unknown_shape(what, kEndpoint);
    if (result_element.is_null()) return;  // nothing reported
    if (result_element.get_array().get(results) != SUCCESS)
        json::throw_unknown_shape(what, kEndpoint);

    for (auto series : results) {
        // The data sit under the full type name; meta.type names it (the member order
        // of the element is not to be relied on). Every element names its type, the
        // ones without data too.
        std::string_view type;
        if (series["meta"]["type"].at(0).get_string().get(type) != SUCCESS)
            json::throw_unknown_shape(what, kEndpoint);
        // Only types longer than the prefix and starting with it count. With the prefix "annual",
        // the type "annualTotalRevenue" gives the key "TotalRevenue", while a type that is exactly
        // "annual" is skipped.
        if (type.size() <= prefix.size() || type.substr(0, prefix.size()) != prefix) continue;
        array points;
        if (series[type].get_array().get(points) != SUCCESS) continue;  // meta only: no data
        const std::string key(type.substr(prefix.size()));
        for (auto point : points) {
            object entry;
            // Null entries pad series of different lengths onto one time line.
            if (point.get_object().get(entry) != SUCCESS) continue;
            std::string_view as_of;
            if (entry["asOfDate"].get_string().get(as_of) != SUCCESS || !is_iso_date(as_of))
                continue;
            element reported;
            if (entry["reportedValue"].get(reported) != SUCCESS) continue;
            Cell cell;
            element raw;
            // A raw number becomes the cell. When json::number gives NaN for a string raw, the
            // text itself is kept. A bare number in reportedValue is taken as is. Anything else
            // leaves the cell empty, and the point is dropped below.
            if (reported.is_object() && reported["raw"].get(raw) == SUCCESS) {
                const double v = json::number(raw);
                if (!std::isnan(v))
                    cell = v;
                else if (raw.is_string())
                    cell = std::string(raw.get_string().value_unsafe());
            } else if (reported.is_number()) {
                cell = json::number(reported);
            }
            if (std::holds_alternative<std::monostate>(cell)) continue;
            into[key][std::string(as_of)] = std::move(cell);
            // A currency is recorded only for points whose value was kept, and under the same key
            // and date as that value.
            std::string_view currency;
            if (currencies && entry["currencyCode"].get_string().get(currency) == SUCCESS &&
                is_currency_code(currency))
                (*currencies)[key][std::string(as_of)] = std::string(currency);
        }
    }
}

StatementTable build_statement(StatementKind kind, const SeriesValues& values,
                               const SeriesCurrencies& currencies) {
    StatementTable table;
    if (values.empty()) return table;

    // Rows come in the order of statement_keys(kind) first. Any other non-empty key follows in the
    // map's own order.
    std::vector<std::string> keys;
    for (const auto& key : statement_keys(kind))
        if (auto it = values.find(key); it != values.end() && !it->second.empty())
            keys.push_back(key);
    // Keys the service sent without being asked (unlikely) still show, after the rest.
    for (const auto& [key, points] : values)
        if (!points.empty() && std::find(keys.begin(), keys.end(), key) == keys.end())
            keys.push_back(key);

    std::vector<std::string> dates;
    for (const auto& key : keys)
        for (const auto& [date, cell] : values.at(key)) dates.push_back(date);
    // Sorting descending and then removing adjacent duplicates gives the columns newest first. For
    // example, {"2022-12-31", "2023-12-31", "2022-12-31"} becomes "2023-12-31", "2022-12-31".
    std::sort(dates.begin(), dates.end(), std::greater<>());  // ISO dates sort as text
    dates.erase(std::unique(dates.begin(), dates.end()), dates.end());
    if (keys.empty() || dates.empty()) return table;

    std::unordered_map<std::string, std::size_t> column_of;
    for (std::size_t c = 0; c < dates.size(); ++c) column_of[dates[c]] = c;
    table.columns = dates;
    for (const auto& key : keys) {
        table.rows.push_back(readable_metric_name(key));
        // Each row spans every column. A date on which this key has no point keeps an empty
        // (monostate) cell, and an empty currency string in the parallel row below.
        std::vector<Cell> row(dates.size());
        for (const auto& [date, cell] : values.at(key)) row[column_of[date]] = cell;
        table.cells.push_back(std::move(row));
        std::vector<std::string> codes(dates.size());
        if (auto it = currencies.find(key); it != currencies.end())
            for (const auto& [date, code] : it->second)
                if (auto col = column_of.find(date); col != column_of.end())
                    codes[col->second] = code;
        table.currencies.push_back(std::move(codes));
    }
    return table;
}

// A space goes before a capital that follows a lower-case letter or a digit, or that ends an
// acronym. "NetPPEPurchase" gives "Net PPE Purchase", and "Q4Revenue" gives "Q4 Revenue". A digit
// never starts a new word.
std::string readable_metric_name(std::string_view key) {
    std::string out;
    out.reserve(key.size() + 8);
    for (std::size_t i = 0; i < key.size(); ++i) {
        const char c = key[i];
        if (i > 0 && upper(c)) {
            const char before = key[i - 1];
            const bool after_word = lower_or_digit(before);
            // The last capital of an acronym starts the next word: "PPEPurchase".
            const bool acronym_end =
                upper(before) && i + 1 < key.size() && key[i + 1] >= 'a' && key[i + 1] <= 'z';
            if (after_word || acronym_end) out += ' ';
        }
        out += c;
    }
    return out;
}

}  // namespace market
