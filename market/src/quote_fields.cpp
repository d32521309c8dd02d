// SPDX-License-Identifier: GPL-3.0-or-later
#include "quote_fields.h"

#include <cmath>
#include <string_view>

#include "json_util.h"

namespace market {

namespace {

using simdjson::SUCCESS;
using simdjson::dom::element;
using simdjson::dom::object;

// A whole number from `low` to `high`, as a count or a time stamp.
std::optional<std::int64_t> whole(simdjson::simdjson_result<element> member, double low,
                                  double high) {
    const auto v = quote_number(member);
    if (!v || *v != std::floor(*v) || *v < low || *v > high) return std::nullopt;
    return static_cast<std::int64_t>(*v);
}

// Time stamps past any the service sends, but still far inside what dates can hold.
constexpr double kLatest = 1e12;

std::optional<TradingDay::Session> session(const object& periods, std::string_view name) {
    object s;
    if (periods[name].get_object().get(s) != SUCCESS) return std::nullopt;
    const auto start = whole(s["start"], 0, kLatest), end = whole(s["end"], 0, kLatest);
    if (!start || !end) return std::nullopt;
    return TradingDay::Session{*start, *end};
}

// currentTradingPeriod: the regular session at least; a session left out is none
// that day, at the regular one's edge. Whether the sessions make a day is the
// quote rules' call.
std::optional<TradingDay> trading_day(const object& fields) {
    object periods;
    if (fields["currentTradingPeriod"].get_object().get(periods) != SUCCESS) return std::nullopt;
    const auto regular = session(periods, "regular");
    if (!regular) return std::nullopt;
    TradingDay day;
    day.regular = *regular;
    day.pre = session(periods, "pre").value_or(TradingDay::Session{regular->start, regular->start});
    day.post = session(periods, "post").value_or(TradingDay::Session{regular->end, regular->end});
    return day;
}

void text(const object& fields, std::string_view key, std::string& into) {
    std::string_view value;
    if (fields[key].get_string().get(value) == SUCCESS && !value.empty()) into = value;
}

void number(const object& fields, std::string_view key, std::optional<double>& into) {
    if (auto v = quote_number(fields[key])) into = v;
}

}  // namespace

std::optional<double> quote_number(simdjson::simdjson_result<element> member) {
    element e;
    if (member.get(e) != SUCCESS) return std::nullopt;
    if (e.is_object() && e["raw"].get(e) != SUCCESS) return std::nullopt;
    const double v = json::number(e);
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

void read_quote_fields(object fields, Quote& quote) {
    text(fields, "currency", quote.currency);
    text(fields, "quoteType", quote.instrument_type);       // the company details
    text(fields, "instrumentType", quote.instrument_type);  // the chart
    text(fields, "marketState", quote.market_state);
    if (auto hint = whole(fields["priceHint"], 0, 12)) quote.price_decimals = int(*hint);
    number(fields, "regularMarketPrice", quote.price);
    number(fields, "regularMarketPreviousClose", quote.previous_close);
    number(fields, "regularMarketChange", quote.change);
    number(fields, "regularMarketDayLow", quote.day_low);
    number(fields, "regularMarketDayHigh", quote.day_high);
    number(fields, "fiftyTwoWeekLow", quote.year_low);
    number(fields, "fiftyTwoWeekHigh", quote.year_high);
    number(fields, "regularMarketVolume", quote.volume);
    number(fields, "marketCap", quote.market_cap);
    // A day at most: a longer delay is no delay of the service's.
    if (auto delay = whole(fields["exchangeDataDelayedBy"], 0, 24 * 60))
        quote.delay_minutes = int(*delay);
    if (auto t = whole(fields["regularMarketTime"], 0, kLatest)) quote.market_time = *t;
    if (auto day = trading_day(fields)) quote.trading_day = day;
}

}  // namespace market
