// Reading of the chart endpoint (/v8/finance/chart) into a PriceTable.

#include <date/date.h>
#include <date/tz.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "market/json_util.h"
#include "market/readers.h"

namespace market {
namespace {

using namespace std::chrono;
using simdjson::SUCCESS;
using simdjson::dom::array;
using simdjson::dom::element;
using simdjson::dom::object;

// Stamps outside these bounds are not real bars; they are dropped before any date
// arithmetic could overflow.
constexpr std::int64_t kEarliest = -4'000'000'000;  // 1843
constexpr std::int64_t kLatest = 32'503'680'000;    // 3000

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

private:
    const ExchangeClock& clock_;
    const date::time_zone* zone_;
    date::sys_info info_{};
    bool valid_ = false;
};

struct Bar {
    std::int64_t t = 0;
    date::local_days day{};  // exchange-local date (days only)
    double open = kMissing, high = kMissing, low = kMissing, close = kMissing;
    double volume = kMissing, adjclose = kMissing;
};

// Reads one column straight into the bars; a longer column than the time line
// carries no usable bars, a shorter one leaves the rest missing.
bool read_column(element block, std::string_view name, std::vector<Bar>& bars, double Bar::*field) {
    array values;
    if (block[name].get_array().get(values) != SUCCESS) return false;
    std::size_t i = 0;
    for (auto v : values) {
        if (i == bars.size()) break;
        bars[i++].*field = json::number(v);
    }
    return true;
}

double nan_max(double a, double b) { return std::isnan(a) ? b : std::isnan(b) ? a : std::max(a, b); }
double nan_min(double a, double b) { return std::isnan(a) ? b : std::isnan(b) ? a : std::min(a, b); }
double prefer(double later, double earlier) { return std::isnan(later) ? earlier : later; }

// The first local day of the interval after the one starting at `day`.
date::local_days next_interval(date::local_days day, std::string_view interval) {
    if (interval == "1wk") return day + date::days{7};
    if (interval == "5d") return day + date::days{5};
    const int months = interval == "3mo" ? 3 : 1;
    date::year_month_day ymd{day};
    return date::local_days{(ymd.year() / ymd.month() / 1) + date::months{months}};
}

}  // namespace

bool is_intraday(std::string_view interval) {
    if (interval.size() < 2) return false;
    if (interval.size() >= 2 && interval.substr(interval.size() - 2) == "mo") return false;
    const char unit = interval.back();
    return unit == 'm' || unit == 'h';
}

namespace {

// Which columns the answer carries at all.
struct Present {
    bool open = false, high = false, low = false, close = false, volume = false, adjclose = false;
    bool any() const { return open || high || low || close || volume || adjclose; }
};

element the_result(const element& doc) {
    array results;
    if (doc["chart"]["result"].get_array().get(results) != SUCCESS || results.size() == 0)
        throw MarketError(ErrorKind::BadBody, "Yahoo Finance sent a price history without any result");
    element result;
    if (results.at(0).get(result) != SUCCESS || !result.is_object())
        throw MarketError(ErrorKind::BadBody, "Yahoo Finance sent a price history in an unknown shape");
    return result;
}

// The text fields of meta, the granularity the service really used, and the clock.
void read_meta(const element& result, ChartAnswer& answer) {
    object meta;
    if (result["meta"].get_object().get(meta) == SUCCESS) {
        for (auto field : meta) {
            std::string_view value;
            if (field.value.get_string().get(value) == SUCCESS)
                answer.meta.emplace(std::string(field.key), std::string(value));
        }
    }
    if (auto it = answer.meta.find("dataGranularity"); it != answer.meta.end())
        answer.granularity = it->second;
    // An unknown zone name reads the stamps as UTC, and the table's clock says so.
    if (auto it = answer.meta.find("exchangeTimezoneName"); it != answer.meta.end())
        answer.table.clock = ExchangeClock(it->second);
}

// The value columns, one bar per stamp (stamps are read later, with the bars).
std::vector<Bar> read_values(const element& result, std::size_t n, Present& present) {
    std::vector<Bar> bars;
    element quote;
    if (result["indicators"]["quote"].at(0).get(quote) != SUCCESS || !quote.is_object())
        return bars;
    bars.resize(n);
    present.open = read_column(quote, "open", bars, &Bar::open);
    present.high = read_column(quote, "high", bars, &Bar::high);
    present.low = read_column(quote, "low", bars, &Bar::low);
    present.close = read_column(quote, "close", bars, &Bar::close);
    present.volume = read_column(quote, "volume", bars, &Bar::volume);
    element adj_block;
    if (result["indicators"]["adjclose"].at(0).get(adj_block) == SUCCESS && adj_block.is_object())
        present.adjclose = read_column(adj_block, "adjclose", bars, &Bar::adjclose);
    return bars;
}

// Stamps onto the bars; holes and impossible stamps out; dividend-adjusted prices;
// bars of a day and longer moved to the exchange-local midnight of their date.
// Compacts in place.
void stamp_and_adjust(std::vector<Bar>& bars, array stamps, std::string_view interval,
                      const ExchangeClock& clock, bool adjusted) {
    const bool intraday = is_intraday(interval);
    // Daily and weekly bars of some exchanges come stamped a few hours before midnight
    // of their real date (e.g. Brazil at 23:00); they belong to the next day.
    const bool shift_late = interval == "1d" || interval == "5d" || interval == "1wk";
    ZoneOffsets offsets(clock);
    std::size_t kept = 0;
    std::size_t i = 0;
    for (auto s : stamps) {
        Bar bar = bars[i++];
        const double t = json::number(s);
        if (std::isnan(t) || t < double(kEarliest) || t > double(kLatest)) continue;
        bar.t = static_cast<std::int64_t>(t);
        // A bar without a single value is a hole in the time line, not a bar.
        if (std::isnan(bar.open) && std::isnan(bar.high) && std::isnan(bar.low) &&
            std::isnan(bar.close) && std::isnan(bar.volume) && std::isnan(bar.adjclose))
            continue;
        if (adjusted) {
            // Dividends (and distributions) are in adjclose only; scale the other prices
            // by the same factor so that a bar stays consistent.
            double ratio = bar.adjclose / bar.close;
            if (bar.close == 0 && bar.adjclose == 0) ratio = 1;
            bar.open *= ratio;
            bar.high *= ratio;
            bar.low *= ratio;
            bar.close = bar.adjclose;
        }
        if (!intraday) {
            const sys_seconds when{seconds{bar.t}};
            const seconds offset = offsets.at(when);
            const auto local = date::local_seconds{when.time_since_epoch() + offset};
            auto day = date::floor<date::days>(local);
            if (shift_late && local - day >= hours{22}) day += date::days{1};
            bar.day = day;
            bar.t = offsets.midnight(day, offset).time_since_epoch().count();
        }
        bars[kept++] = bar;
    }
    bars.resize(kept);
}

// In time order, with the running session the service may append merged into the bar
// it belongs to.
void merge_live_bar(std::vector<Bar>& bars, std::string_view interval) {
    const auto earlier = [](const Bar& a, const Bar& b) { return a.t < b.t; };
    if (!std::is_sorted(bars.begin(), bars.end(), earlier))
        std::stable_sort(bars.begin(), bars.end(), earlier);

    // On the same stamp it duplicates a bar: the later values win where it has them.
    std::size_t out = 0;
    for (std::size_t k = 0; k < bars.size(); ++k) {
        const Bar b = bars[k];
        if (out > 0 && bars[out - 1].t == b.t) {
            Bar& m = bars[out - 1];
            m.open = prefer(m.open, b.open);  // the session's open stays the first one
            m.high = prefer(b.high, m.high);
            m.low = prefer(b.low, m.low);
            m.close = prefer(b.close, m.close);
            m.volume = prefer(b.volume, m.volume);
            continue;
        }
        bars[out++] = b;
    }
    bars.resize(out);
    // For weekly and longer bars the live bar carries its own date inside the running
    // interval; fold it into that interval's bar, whose volume already counts it.
    if (!is_intraday(interval) && interval != "1d" && bars.size() >= 2) {
        const Bar last = bars.back();
        Bar& prev = bars[bars.size() - 2];
        if (last.day < next_interval(prev.day, interval)) {
            prev.open = prefer(prev.open, last.open);
            prev.high = nan_max(prev.high, last.high);
            prev.low = nan_min(prev.low, last.low);
            prev.close = prefer(last.close, prev.close);
            prev.volume = prefer(prev.volume, last.volume);
            bars.pop_back();
        }
    }
}

void fill_table(const std::vector<Bar>& bars, const Present& present, PriceTable& table) {
    const std::size_t m = bars.size();
    if (m == 0) return;
    const auto column = [&](bool there, double Bar::*field) {
        if (!there) return std::optional<std::vector<double>>{};
        std::vector<double> out(m);
        for (std::size_t j = 0; j < m; ++j) out[j] = bars[j].*field;
        return std::optional<std::vector<double>>{std::move(out)};
    };
    table.date.resize(m);
    for (std::size_t j = 0; j < m; ++j) table.date[j] = bars[j].t;
    table.open = column(present.open, &Bar::open);
    table.high = column(present.high, &Bar::high);
    table.low = column(present.low, &Bar::low);
    table.close = column(present.close || present.adjclose, &Bar::close);
    table.volume = column(present.volume, &Bar::volume);
}

}  // namespace

ChartAnswer read_chart(std::string_view body, std::string_view interval) {
    const element doc = json::parse(body, "the price history");
    json::throw_if_service_error(doc);
    const element result = the_result(doc);

    ChartAnswer answer;
    read_meta(result, answer);
    array stamps;
    if (result["timestamp"].get_array().get(stamps) != SUCCESS || stamps.size() == 0)
        return answer;  // no bars: an empty table
    Present present;
    std::vector<Bar> bars = read_values(result, stamps.size(), present);
    if (!present.any()) return answer;
    stamp_and_adjust(bars, stamps, interval, answer.table.clock, present.adjclose);
    merge_live_bar(bars, interval);
    fill_table(bars, present, answer.table);
    return answer;
}

}  // namespace market
