// SPDX-License-Identifier: GPL-3.0-or-later
// Reading of the chart endpoint (/v8/finance/chart) into a PriceTable.
//
// A long history is mostly its arrays: the time stamps and one array of values per
// price column, one value a bar. Those arrays are read straight from the text into
// columns; the rest of the answer (meta data, events, the service's error: small) is
// parsed as a document of its own, with the arrays left empty in it. So reading costs
// the answer's text and its columns, and no document tree of every number besides.

#include <date/date.h>
#include <date/tz.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <numeric>

#include <fmt/format.h>

#include "chart_bars.h"
#include "json_util.h"
#include "market/readers.h"
#include "quote_fields.h"

namespace market {
namespace {

using namespace chart;
using namespace std::chrono;
using simdjson::SUCCESS;
using simdjson::dom::array;
using simdjson::dom::element;
using simdjson::dom::object;

constexpr std::string_view kEndpoint = "/v8/finance/chart";

// Stamps outside these bounds are not real bars; they are dropped before any date
// arithmetic could overflow.
constexpr std::int64_t kEarliest = -4'000'000'000;  // 1843
constexpr std::int64_t kLatest = 32'503'680'000;    // 3000

// ------------------------------------------------------------------- meta

element the_result(const element& doc, std::string_view what) {
    array results;
    if (doc["chart"]["result"].get_array().get(results) != SUCCESS || results.size() == 0)
        throw MarketError(
            ErrorKind::BadBody,
            fmt::format("Yahoo Finance sent {} without any result ({})", what, kEndpoint));
    element result;
    if (results.at(0).get(result) != SUCCESS || !result.is_object()) throw UnknownShape{};
    return result;
}

// The places of an answer with bars or without: the indicators with their list of
// quotes; the time stamps, a quote block and its columns where present, each of its
// kind. A result of meta data alone is no chart.
void check_shape(const element& result) {
    element indicators, quotes, stamps, quote;
    if (result["indicators"].get(indicators) != SUCCESS || !indicators.is_object() ||
        indicators["quote"].get(quotes) != SUCCESS || !quotes.is_array())
        throw UnknownShape{};
    if (result["timestamp"].get(stamps) == SUCCESS && !stamps.is_array()) throw UnknownShape{};
    if (quotes.at(0).get(quote) != SUCCESS) return;
    if (!quote.is_object()) throw UnknownShape{};
    for (int c = kOpen; c <= kVolume; ++c) {
        element values;
        if (quote[kColumnNames[std::size_t(c)]].get(values) == SUCCESS && !values.is_array())
            throw UnknownShape{};
    }
}

// The text fields of meta, the granularity the service really used, the clock, and
// the quote.
void read_meta(const element& result, ChartAnswer& answer) {
    object meta;
    if (result["meta"].get_object().get(meta) == SUCCESS) {
        for (auto field : meta) {
            std::string_view value;
            if (field.value.get_string().get(value) == SUCCESS)
                answer.meta.emplace(std::string(field.key), std::string(value));
        }
        // The previous close is the regular session's before the latest one, where meta
        // names it so (regularMarketPreviousClose). chartPreviousClose (and previousClose,
        // which intraday charts send) is the close before the chart's first bar: that
        // session's in a chart of one day, another day's in a longer one.
        read_quote_fields(meta, answer.quote);
        answer.close_before = quote_number(meta["chartPreviousClose"]);
        if (!answer.close_before) answer.close_before = quote_number(meta["previousClose"]);
        const auto range = answer.meta.find("range");
        if (!answer.quote.previous_close && range != answer.meta.end() && range->second == "1d")
            answer.quote.previous_close = answer.close_before;
    }
    if (auto it = answer.meta.find("dataGranularity"); it != answer.meta.end())
        answer.granularity = it->second;
    // An unknown zone name reads the stamps as UTC, and the table's clock says so.
    if (auto it = answer.meta.find("exchangeTimezoneName"); it != answer.meta.end())
        answer.table.clock = ExchangeClock(it->second);
    answer.quote.clock = answer.table.clock;
}

// The regular sessions the answer names. tradingPeriods lists each day's (a list of one)
// in an answer without pre- and post-market bars, and is an object of the three kinds
// of session, each listed so, in one with them; meta's trading day adds today's.
void read_sessions(const element& result, ChartAnswer& answer) {
    element periods;
    array days;
    if (result["meta"]["tradingPeriods"].get(periods) == SUCCESS &&
        (periods.is_object() ? periods["regular"].get_array().get(days)
                             : periods.get_array().get(days)) == SUCCESS) {
        for (element day : days) {
            array sessions;
            if (day.get_array().get(sessions) != SUCCESS) continue;
            for (element session : sessions) {
                const double start = json::number(session["start"]);
                const double end = json::number(session["end"]);
                if (start >= double(kEarliest) && end <= double(kLatest) && start < end)
                    answer.sessions.push_back({std::int64_t(start), std::int64_t(end)});
            }
        }
    }
    if (const auto& today = answer.quote.trading_day;
        today && today->regular.start < today->regular.end)
        answer.sessions.push_back({today->regular.start, today->regular.end});
    std::sort(answer.sessions.begin(), answer.sessions.end(),
              [](const Span& a, const Span& b) { return a.start < b.start; });
    answer.sessions.erase(std::unique(answer.sessions.begin(), answer.sessions.end()),
                          answer.sessions.end());
}

// ------------------------------------------------------------- the bars

// Offsets of the exchange's clock, with the last looked-up period kept: consecutive
// bars almost always fall into the same period, so the time-zone database is searched
// rarely.
class ZoneOffsets {
public:
    explicit ZoneOffsets(const ExchangeClock& clock) : clock_(clock), zone_(clock.zone()) {}

    seconds at(sys_seconds t) {
        if (!zone_) return seconds{0};
        if (!valid_ || t < info_.begin || t >= info_.end) {
            info_ = zone_->get_info(t);
            valid_ = true;
        }
        return info_.offset;
    }

    // The instant of exchange-local midnight of `day`, with the offset of a nearby
    // bar as the first guess; around a clock change the clock says where the day began.
    sys_seconds midnight(date::local_days day, seconds hint) {
        const date::local_seconds local{day.time_since_epoch()};
        const sys_seconds guess{local.time_since_epoch() - hint};
        if (at(guess) == hint) return guess;
        const sys_seconds noon = guess + hours{12};
        return sys_seconds{seconds{clock_.day_start(noon.time_since_epoch().count())}};
    }

    // The exchange-local day of `t`, and the instant it began. Daily and weekly bars
    // of some exchanges come stamped a few hours before midnight of their real date
    // (e.g. Brazil at 23:00); with `shift_late` they belong to the next day.
    std::pair<date::local_days, std::int64_t> day_of(std::int64_t t, bool shift_late) {
        const sys_seconds when{seconds{t}};
        const seconds offset = at(when);
        const auto local = date::local_seconds{when.time_since_epoch() + offset};
        auto day = date::floor<date::days>(local);
        if (shift_late && local - day >= hours{22}) day += date::days{1};
        return {day, midnight(day, offset).time_since_epoch().count()};
    }

private:
    const ExchangeClock& clock_;
    const date::time_zone* zone_;
    date::sys_info info_{};
    bool valid_ = false;
};

double nan_max(double a, double b) {
    return std::isnan(a) ? b : std::isnan(b) ? a : std::max(a, b);
}
double nan_min(double a, double b) {
    return std::isnan(a) ? b : std::isnan(b) ? a : std::min(a, b);
}
double prefer(double later, double earlier) { return std::isnan(later) ? earlier : later; }

// The first local day of the interval after the one starting at `day`.
date::local_days next_interval(date::local_days day, Interval interval) {
    if (interval.months() == 0) return day + date::days{interval.seconds() / kSecondsPerDay};
    date::year_month_day ymd{day};
    return date::local_days{(ymd.year() / ymd.month() / 1) + date::months{interval.months()}};
}

// The columns of the answer, each as long as the time line: read from the text where
// the scan found them, else from the document.
Bars read_columns(const BarArrays& arrays, const element& result, bool found, std::size_t& count) {
    Bars bars;
    std::vector<double> stamps;
    array doc_stamps;
    if (found) {
        if (!arrays.timestamp_present) return bars;
        // Counted without reading: one comma fewer than values.
        const std::string_view inside = arrays.timestamp;
        if (inside.find_first_not_of(" \t\r\n") == std::string_view::npos) return bars;
        stamps = column_of(inside, std::size_t(std::count(inside.begin(), inside.end(), ',')) + 1);
    } else {
        if (result["timestamp"].get_array().get(doc_stamps) != SUCCESS || doc_stamps.size() == 0)
            return bars;
        stamps = numbers_of(doc_stamps, doc_stamps.size());
    }
    count = stamps.size();

    element quote, adjusted;
    const bool has_quote =
        result["indicators"]["quote"].at(0).get(quote) == SUCCESS && quote.is_object();
    const bool has_adjusted =
        result["indicators"]["adjclose"].at(0).get(adjusted) == SUCCESS && adjusted.is_object();
    if (!has_quote) return bars;
    for (std::size_t c = 0; c < kColumns; ++c) {
        const element& block = c == kAdjClose ? adjusted : quote;
        if (c == kAdjClose && !has_adjusted) continue;
        if (found) {
            if (arrays.present[c]) bars.values[c] = column_of(arrays.columns[c], count);
        } else {
            array values;
            if (block[kColumnNames[c]].get_array().get(values) == SUCCESS)
                bars.values[c] = numbers_of(values, count);
        }
    }
    // Stamps as whole seconds; impossible ones marked for dropping.
    bars.t.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double t = stamps[i];
        bars.t[i] = (std::isnan(t) || t < double(kEarliest) || t > double(kLatest))
                        ? std::numeric_limits<std::int64_t>::min()
                        : static_cast<std::int64_t>(t);
    }
    return bars;
}

// Drops holes (stamps without a single value, whose dates it adds to `dropped`) and
// impossible stamps, moves the dividend adjustment into every price, and stamps bars
// of a day and longer at the exchange-local midnight of their date. Compacts every
// column in place.
void stamp_and_adjust(Bars& bars, Interval interval, const ExchangeClock& clock,
                      std::vector<std::int64_t>& dropped) {
    const bool intraday = interval.intraday();
    const bool shift_late = interval.late_stamps_next_day();
    const bool adjusted = bars.present(kAdjClose);
    ZoneOffsets offsets(clock);
    bars.day.assign(bars.size(), date::local_days{});
    std::size_t kept = 0;
    for (std::size_t i = 0; i < bars.size(); ++i) {
        if (bars.t[i] == std::numeric_limits<std::int64_t>::min()) continue;
        bool any = false;
        for (std::size_t c = 0; c < kColumns; ++c) any = any || !std::isnan(bars.at(Column(c), i));
        if (!any) {
            // A hole in the time line, not a bar; its date, told as a bar's, goes in the notes.
            dropped.push_back(intraday ? bars.t[i] : offsets.day_of(bars.t[i], shift_late).second);
            continue;
        }
        bars.move(i, kept);
        if (adjusted) {
            // Dividends (and distributions) are in adjclose only; scale the other prices
            // by the same factor so that a bar stays consistent.
            const double close = bars.at(kClose, kept), adj = bars.at(kAdjClose, kept);
            const double ratio = (close == 0 && adj == 0) ? 1.0 : adj / close;
            for (Column c : {kOpen, kHigh, kLow})
                if (bars.values[c]) (*bars.values[c])[kept] *= ratio;
            if (!bars.values[kClose]) bars.values[kClose].emplace(bars.size(), kMissing);
            (*bars.values[kClose])[kept] = adj;
        }
        if (!intraday)
            std::tie(bars.day[kept], bars.t[kept]) = offsets.day_of(bars.t[kept], shift_late);
        ++kept;
    }
    bars.resize(kept);
}

}  // namespace

void chart::merge_live_bar(Bars& bars, Interval interval) {
    if (!std::is_sorted(bars.t.begin(), bars.t.end())) {
        std::vector<std::size_t> order(bars.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return bars.t[a] < bars.t[b]; });
        const auto permute = [&](auto& column) {
            auto copy = column;
            for (std::size_t i = 0; i < order.size(); ++i) column[i] = copy[order[i]];
        };
        permute(bars.t);
        permute(bars.day);
        for (auto& column : bars.values)
            if (column) permute(*column);
    }
    const auto combine = [&](std::size_t into, std::size_t from, Column c,
                             double (*rule)(double, double), bool later_first) {
        if (!bars.values[c]) return;
        auto& v = *bars.values[c];
        v[into] = later_first ? rule(v[from], v[into]) : rule(v[into], v[from]);
    };
    // On the same stamp it duplicates a bar: the later values win where it has them.
    std::size_t out = 0;
    for (std::size_t k = 0; k < bars.size(); ++k) {
        if (out > 0 && bars.t[out - 1] == bars.t[k]) {
            const std::size_t m = out - 1;
            combine(m, k, kOpen, prefer, false);  // the session's open stays the first one
            for (Column c : {kHigh, kLow, kClose, kVolume, kAdjClose})
                combine(m, k, c, prefer, true);
            continue;
        }
        bars.move(k, out++);
    }
    bars.resize(out);
    // For weekly and longer bars the live bar carries its own date inside the running
    // interval; fold it into that interval's bar, whose volume already counts it.
    if (interval.seconds() > kSecondsPerDay && bars.size() >= 2) {
        const std::size_t last = bars.size() - 1, prev = last - 1;
        if (bars.day[last] < next_interval(bars.day[prev], interval)) {
            combine(prev, last, kOpen, prefer, false);
            combine(prev, last, kHigh, nan_max, false);
            combine(prev, last, kLow, nan_min, false);
            combine(prev, last, kClose, prefer, true);
            combine(prev, last, kVolume, prefer, false);
            bars.resize(last);
        }
    }
}

void chart::fill_table(Bars& bars, PriceTable& table) {
    if (bars.size() == 0) return;
    table.date = std::move(bars.t);
    for (std::size_t c = 0; c < kTableColumns.size(); ++c)
        table.*kTableColumns[c] = std::move(bars.values[c]);
}

namespace {

// ------------------------------------------------------------------ events

// Splits, dividends and capital gains, each an object of objects keyed by time stamp;
// dated like the bars (bars of a day and longer: the exchange-local midnight of the
// event's own date, which for monthly bars may lie before the bar's start; a late
// evening stamp of daily and weekly bars counts for the next day, as theirs does).
std::vector<PriceEvent> read_events(const element& result, Interval interval,
                                    const ExchangeClock& clock) {
    std::vector<PriceEvent> events;
    const bool intraday = interval.intraday();
    const bool shift_late = interval.late_stamps_next_day();
    ZoneOffsets offsets(clock);
    const auto take = [&](const char* group, PriceEvent::Kind kind) {
        object entries;
        if (result["events"][group].get_object().get(entries) != SUCCESS) return;
        for (auto entry : entries) {
            object e;
            if (entry.value.get_object().get(e) != SUCCESS) continue;
            double when = json::number(e["date"]);
            if (std::isnan(when)) {
                std::int64_t key = 0;
                const auto [end, ec] =
                    std::from_chars(entry.key.data(), entry.key.data() + entry.key.size(), key);
                if (ec != std::errc() || end != entry.key.data() + entry.key.size()) continue;
                when = double(key);
            }
            if (when < double(kEarliest) || when > double(kLatest)) continue;
            PriceEvent event;
            event.kind = kind;
            event.date = intraday ? std::int64_t(when)
                                  : offsets.day_of(std::int64_t(when), shift_late).second;
            if (kind == PriceEvent::Kind::Split) {
                event.numerator = json::number(e["numerator"]);
                event.denominator = json::number(e["denominator"]);
                if (!(event.numerator > 0) || !(event.denominator > 0)) continue;
            } else {
                event.amount = json::number(e["amount"]);
                if (std::isnan(event.amount)) continue;
            }
            events.push_back(event);
        }
    };
    take("splits", PriceEvent::Kind::Split);
    take("dividends", PriceEvent::Kind::Dividend);
    take("capitalGains", PriceEvent::Kind::CapitalGain);
    std::stable_sort(events.begin(), events.end(),
                     [](const PriceEvent& a, const PriceEvent& b) { return a.date < b.date; });
    return events;
}

}  // namespace

ChartAnswer read_chart(std::string_view body, Interval interval, std::string_view what) {
    try {
        const BarArrays arrays = find_bar_arrays(body);
        const bool found =
            arrays.timestamp_present ||
            std::any_of(arrays.present.begin(), arrays.present.end(), [](bool p) { return p; });
        // The rest of the answer, small once the arrays are out of it; the whole answer
        // where the scan did not take it apart.
        const std::string rest = found ? without_bar_arrays(body, arrays) : std::string();
        const json::Document parsed = json::parse(found ? std::string_view(rest) : body, what);
        const element doc = parsed.root();
        json::throw_if_service_error(doc);
        const element result = the_result(doc, what);
        check_shape(result);

        ChartAnswer answer;
        read_meta(result, answer);
        read_sessions(result, answer);
        answer.events = read_events(result, interval, answer.table.clock);
        std::size_t stamps = 0;
        Bars bars = read_columns(arrays, result, found, stamps);
        if (bars.size() == 0 || std::none_of(bars.values.begin(), bars.values.end(),
                                             [](const auto& c) { return c.has_value(); }))
            return answer;  // no bars: an empty table
        stamp_and_adjust(bars, interval, answer.table.clock, answer.dropped);
        merge_live_bar(bars, interval);
        fill_table(bars, answer.table);
        if (!answer.quote.previous_close)
            answer.quote.previous_close = previous_session_close(answer, interval);
        return answer;
    } catch (const Unreadable&) {
        json::throw_not_json(body, what);
    } catch (const UnknownShape&) {
        json::throw_unknown_shape(what, kEndpoint);
    }
}

}  // namespace market
