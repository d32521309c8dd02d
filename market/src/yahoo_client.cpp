// SPDX-License-Identifier: GPL-3.0-or-later
// The Yahoo Finance client: the operations of MarketData over the transport, the
// session (session.cpp) and the statements (statements.cpp). The JSON of each
// endpoint is read in its own file (chart.cpp, ...).

#include "market/yahoo_client.h"

#include <future>
#include <map>
#include <optional>

#include <fmt/format.h>

#include "client_impl.h"
#include "market/errors.h"
#include "market/exchange_clock.h"
#include "market/history_span.h"
#include "market/profile.h"
#include "market/quote.h"
#include "market/readers.h"
#include "market/text.h"
#include "market/url.h"
#include "requests.h"
#include "url_parts.h"

namespace market {
namespace {

// The company details where the quote summary lacks them (or failed): the chart's
// meta data carry the same fields without a session.
void fill_from_chart_meta(std::map<std::string, std::string>& info,
                          const std::map<std::string, std::string>& meta) {
    for (const char* key : {"longName", "shortName", "currency", "exchangeName", "fullExchangeName",
                            "instrumentType", "exchangeTimezoneName"}) {
        if (auto it = meta.find(key); it != meta.end() && !it->second.empty())
            info.emplace(key, it->second);
    }
}

}  // namespace

// ------------------------------------------------------------------- Impl

YahooClient::Impl::Impl(YahooSettings s)
    : settings(std::move(s)), http(settings), session(settings, http), statements(settings, http) {}

YahooClient::Impl::~Impl() {
    // Nothing waits for the network: transfers still running fail at once, so the
    // warm-up ends too.
    http.shut_down();
    if (warm.joinable()) warm.join();
}

PendingResponse YahooClient::Impl::start_chart(const std::string& symbol,
                                               const std::string& query) {
    return http.start(api_request(settings, settings.api_host + "/v8/finance/chart/" +
                                                path_segment(symbol) + "?" + query),
                      chart_what(symbol));
}

ChartAnswer YahooClient::Impl::chart(const std::string& symbol, const std::string& query,
                                     Interval interval) {
    HttpResponse r = start_chart(symbol, query).get();
    expect_ok(r, chart_what(symbol));
    return read_chart(r.body, interval, chart_what(symbol));
}

ChartAnswer YahooClient::Impl::pieces(const std::string& symbol, const std::vector<Span>& windows,
                                      const std::string& query, Interval interval) {
    // All windows go out at once, on the pooled connections: the whole history in the
    // time of one answer.
    std::vector<PendingResponse> pending;
    for (const Span& w : windows)
        pending.push_back(
            start_chart(symbol, fmt::format("period1={}&period2={}", w.start, w.end) + query));
    // In window order: the first window that failed is the one the message tells of,
    // and no history is made of the others as if it were whole.
    std::vector<ChartAnswer> answers;
    for (std::size_t i = 0; i < pending.size(); ++i) {
        HttpResponse r = pending[i].get();
        expect_ok(r, chart_what(symbol));
        answers.push_back(read_chart(r.body, interval, chart_what(symbol)));
        // An answer to another request would join into a history that looks whole.
        check_window_answer(answers.back(), {symbol, interval, windows[i], i + 1 == windows.size()},
                            chart_what(symbol));
    }
    return join_chart_pieces(std::move(answers), windows, interval, chart_what(symbol));
}

ChartAnswer YahooClient::Impl::history(const std::string& symbol, Period period, Interval interval,
                                       Hours hours) {
    require_symbol(symbol);
    const bool long_bars = !interval.intraday();
    const bool extended = hours == Hours::Extended && !long_bars;
    const std::string common = "&interval=" + percent_encode(interval.text(), true) +
                               "&includePrePost=" + (extended ? "true" : "false") +
                               "&events=div%7Csplit";
    const auto span = [&](std::int64_t start, std::int64_t end) {
        return fmt::format("period1={}&period2={}", start, end) + common;
    };
    auto by_span = [&] {
        const std::int64_t now = now_seconds();
        return span(period.start(now), now);
    };
    if (!long_bars) {
        // A period further back than the service keeps such bars would be refused
        // whole: what it keeps is asked for instead, in as many windows as one request
        // may span.
        const std::int64_t now = now_seconds();
        const Reach kept = reach(period, interval, now);
        const std::vector<Span> windows = request_windows({kept.start, now}, interval);
        if (windows.size() > 1) return pieces(symbol, windows, common, interval);
        if (kept.clamped) return chart(symbol, span(kept.start, now), interval);
    }
    // "max" by range comes back coarsened (monthly or quarterly bars for a daily
    // request); an explicit span does not.
    const bool span_first = period == "max" && long_bars;
    ChartAnswer answer = chart(
        symbol, span_first ? by_span() : "range=" + percent_encode(period.text(), true) + common,
        interval);
    if (!span_first && long_bars && !answer.granularity.empty()) {
        const std::optional<Interval> delivered = Interval::parse(answer.granularity);
        if (!delivered || !delivered->same_bars(interval))
            answer = chart(symbol, by_span(), interval);
    }
    return answer;
}

// It needs the crumb, so it goes to the crumb's host, whose connection the session
// keeps warm. The profile's modules ride in the same request (the service leaves out
// those without data, and answers 404 only where none has any); quoteType brings the
// exchange's time zone.
CompanyDetails YahooClient::Impl::quote_summary(const std::string& symbol) {
    constexpr const char* kModules =
        "price,quoteType,assetProfile,summaryDetail,defaultKeyStatistics,financialData,"
        "calendarEvents,fundProfile";
    const std::string what = "the company details of " + clip(symbol);
    HttpResponse r = session.get_with_crumb(settings.crumb_host + "/v10/finance/quoteSummary/" +
                                                path_segment(symbol) + "?modules=" + kModules +
                                                "&formatted=false",
                                            what);
    expect_ok(r, what);
    CompanyDetails out;
    out.fields = read_quote_summary_price(r.body, what, &out.quote);
    out.profile = read_company_profile(r.body);
    return out;
}

void YahooClient::Impl::warm_up() {
    // The connections the next actions take: one to the crumb's host, for the company
    // details, and one to the API host, for the history and the statements. HEAD asks
    // the least of the service.
    std::vector<PendingResponse> opened;
    for (const std::string& host : {settings.crumb_host, settings.api_host}) {
        HttpRequest r = api_request(settings, host + "/");
        r.method = HttpMethod::Head;
        r.retry_when_busy = false;  // nobody waits for it
        opened.push_back(
            http.start(std::move(r), "opening a connection to " + url_authority(host)));
    }
    try {
        session.crumb();
    } catch (const std::exception&) {
        // Silent: the first request that needs the crumb sets the session up again and
        // reports what fails then.
    }
    for (auto& answer : opened) {
        try {
            answer.get();
        } catch (const std::exception&) {
            // A connection not opened now is opened by the request that needs it.
        }
    }
    warm_done.set_value();
}

// ------------------------------------------------------------- operations

YahooClient::YahooClient(YahooSettings settings)
    : impl_(std::make_unique<Impl>(std::move(settings))) {}

YahooClient::~YahooClient() = default;

void YahooClient::warm_up() {
    std::lock_guard lock(impl_->warm_mutex);
    if (impl_->warm.joinable()) return;  // once per client
    impl_->warm = std::thread([impl = impl_.get()] { impl->warm_up(); });
}

void YahooClient::on_busy(BusyListener listener) { impl_->http.on_busy(std::move(listener)); }

void YahooClient::shut_down() { impl_->http.shut_down(); }

bool YahooClient::warmed_up() const {
    return impl_->warmed.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

void YahooClient::wait_warm_up() {
    {
        std::lock_guard lock(impl_->warm_mutex);
        if (!impl_->warm.joinable()) return;
    }
    impl_->warmed.wait();
}

const YahooSettings& YahooClient::settings() const { return impl_->settings; }
TransportStats YahooClient::stats() const { return impl_->http.stats(); }
std::string YahooClient::crumb() { return impl_->session.crumb(); }

Value YahooClient::search(const std::string& query) {
    if (characters(query) > kLongestSearchText)
        throw MarketError(ErrorKind::Input,
                          fmt::format("The search text is longer than the service takes (at most "
                                      "{} characters)",
                                      kLongestSearchText));
    const std::string url = impl_->settings.search_host +
                            "/v1/finance/search?q=" + percent_encode(query, true) +
                            "&quotesCount=10&newsCount=0&listsCount=0&enableFuzzyQuery=false"
                            "&enableCb=false";
    // The type-ahead asks again as the user types; a busy service is not waited for.
    HttpRequest request = api_request(impl_->settings, url);
    request.retry_when_busy = false;
    HttpResponse r = impl_->http.perform(std::move(request), "the company search");
    expect_ok(r, "the company search");
    return read_search(r.body);
}

std::vector<SearchResult> YahooClient::direct_search(const std::string& query, int count) {
    try {
        if (count <= 0 || characters(query) > kLongestSearchText) return {};
        HttpRequest r;
        r.url = impl_->settings.search_host +
                "/v1/finance/search?q=" + percent_encode(query, true) +
                "&quotesCount=" + std::to_string(count) + "&newsCount=0";
        // Exactly one header of our own; libcurl's default Accept is taken out too.
        r.user_agent = "Mozilla/5.0";
        r.compressed = false;
        r.suppress_accept = true;
        r.timeout = impl_->settings.direct_search_timeout;
        HttpResponse answer = impl_->http.perform(r, "the company search");
        if (answer.status < 200 || answer.status >= 300) return {};
        return read_direct_search(answer.body, count);
    } catch (...) {
        return {};
    }
}

PriceTable YahooClient::history(const std::string& symbol, Period period, Interval interval,
                                Hours hours) {
    return impl_->history(symbol, period, interval, hours).table;
}

ChartAnswer YahooClient::history_answer(const std::string& symbol, Period period, Interval interval,
                                        Hours hours) {
    return impl_->history(symbol, period, interval, hours);
}

std::map<std::string, std::string> YahooClient::info(const std::string& symbol) {
    return company_details(symbol).fields;
}

CompanyDetails YahooClient::company_details(const std::string& symbol) {
    require_symbol(symbol);
    CompanyDetails out;
    std::optional<MarketError> failed;
    try {
        out = impl_->quote_summary(symbol);
        if (out.fields.count("longName") && out.fields.count("currency")) return out;
    } catch (const MarketError& e) {
        // The chart's meta data below carry the same fields without a session; when
        // there is no time left for them, the failure that used it up is the answer.
        if (out_of_time(impl_->settings)) throw;
        failed = e;
        out.no_profile = no_profile_text(symbol, e.http_status(), e.what());
    }
    try {
        const ChartAnswer chart = impl_->chart(symbol, "range=1d&interval=1d", "1d");
        fill_from_chart_meta(out.fields, chart.meta);
        take_missing(out.quote, chart.quote);
    } catch (const MarketError&) {
        // The details were asked for: their failure tells what went wrong, not the
        // stand-in's.
        if (failed) throw *failed;
    }
    if (failed) {
        if (out.fields.empty()) throw *failed;
        out.stand_in_for = failed->what();
    }
    return out;
}

HistoryAndInfo YahooClient::history_and_info(const std::string& symbol, Period period,
                                             Interval interval, Hours hours) {
    require_symbol(symbol);
    // The details go out with the history, not after it: one round trip for both.
    // Their failure stays on their thread: the history just received names the
    // company too, and stands in below; only the profile is missing then.
    auto details = std::async(std::launch::async, [this, symbol] {
        try {
            return impl_->quote_summary(symbol);
        } catch (const MarketError& e) {
            CompanyDetails none;
            none.no_profile = no_profile_text(symbol, e.http_status(), e.what());
            return none;
        }
    });
    ChartAnswer answer = impl_->history(symbol, period, interval, hours);
    HistoryAndInfo out;
    CompanyDetails got = details.get();
    out.profile = std::move(got.profile);
    out.no_profile = std::move(got.no_profile);
    out.info = std::move(got.fields);
    if (!out.info.count("longName") || !out.info.count("currency"))
        fill_from_chart_meta(out.info, answer.meta);
    out.quote = std::move(got.quote);
    take_missing(out.quote, answer.quote);
    out.previous_close = answer.quote.previous_close;
    out.history = std::move(answer.table);
    out.events = std::move(answer.events);
    out.dropped = std::move(answer.dropped);
    out.sessions = std::move(answer.sessions);
    out.gaps = std::move(answer.gaps);
    return out;
}

StatementTable YahooClient::statement(const std::string& symbol, StatementKind kind,
                                      Frequency frequency) {
    return impl_->statements.get(symbol, kind, frequency);
}

std::shared_ptr<MarketData> make_yahoo_client(YahooSettings settings) {
    return std::make_shared<YahooClient>(std::move(settings));
}

std::shared_ptr<MarketData> make_default_client() { return make_yahoo_client(); }

}  // namespace market
