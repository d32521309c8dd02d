// The Yahoo Finance client: requests, the cookie/crumb session, and the operations of
// MarketData. The JSON of each endpoint is read in its own file (chart.cpp, ...).

#include "market/yahoo_client.h"

#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <ctime>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <regex>
#include <thread>
#include <tuple>

#include <fmt/format.h>

#include "market/errors.h"
#include "http.h"
#include "market/readers.h"
#include "market/search_hits.h"
#include "market/text.h"
#include "market/url.h"

namespace market {
namespace {

using namespace std::chrono;

// Statements reach back at most four years or five quarters whatever the start; this
// start is safely before any of them.
constexpr std::int64_t kStatementsSince = 1483142400;  // 2016-12-31
// The service refuses more than 100 years of daily bars; "max" asks for 99.
constexpr std::int64_t kMaxHistorySeconds = 3122064000;
constexpr std::size_t kKeysPerRequest = 60;
constexpr const char* kHtmlAccept = "Accept: text/html,application/xhtml+xml,application/xml";

std::int64_t now_seconds() {
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

std::string status_phrase(long status) {
    switch (status) {
        case 400: return "400 Bad Request";
        case 401: return "401 Unauthorized";
        case 403: return "403 Forbidden";
        case 404: return "404 Not Found";
        case 422: return "422 Unprocessable Entity";
        case 500: return "500 Internal Server Error";
        case 502: return "502 Bad Gateway";
        case 503: return "503 Service Unavailable";
        case 504: return "504 Gateway Timeout";
        default: return fmt::format("HTTP {}", status);
    }
}

MarketError rate_limited() {
    return MarketError(ErrorKind::RateLimited,
                       "Yahoo Finance answered 429 Too Many Requests; wait a minute and try again",
                       429);
}

// Turns a non-2xx answer into the error a person can act on: the service's own
// description when the body carries one, else the status.
void expect_ok(const HttpResponse& r, const std::string& what) {
    if (r.status >= 200 && r.status < 300) return;
    if (r.status == 429) throw rate_limited();
    const std::string description = service_error_description(r.body);
    if (!description.empty())
        throw MarketError(ErrorKind::Service, clip(escape_controls(description)),
                          static_cast<int>(r.status))
            .with_details(excerpt(r.body));
    throw MarketError(ErrorKind::Http,
                      fmt::format("Yahoo Finance answered {} to {}{}", status_phrase(r.status),
                                  what, r.status >= 500 ? "; try again later" : ""),
                      static_cast<int>(r.status))
        .with_details(excerpt(r.body));
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Symbols are one symbol in any letter case.
std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

std::string html_unescape(std::string s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '&') {
            const auto end = s.find(';', i);
            if (end != std::string::npos && end - i <= 8) {
                const std::string entity = s.substr(i + 1, end - i - 1);
                long code = -1;
                if (entity.size() > 2 && entity[0] == '#' && (entity[1] == 'x' || entity[1] == 'X'))
                    code = std::strtol(entity.c_str() + 2, nullptr, 16);
                else if (entity.size() > 1 && entity[0] == '#')
                    code = std::strtol(entity.c_str() + 1, nullptr, 10);
                else if (entity == "amp") code = '&';
                else if (entity == "quot") code = '"';
                else if (entity == "lt") code = '<';
                else if (entity == "gt") code = '>';
                else if (entity == "apos") code = '\'';
                if (code > 0 && code < 0x80) {
                    out += static_cast<char>(code);
                    i = end;
                    continue;
                }
            }
        }
        out += s[i];
    }
    return out;
}

// The hidden inputs of the consent form, in page order.
std::vector<std::pair<std::string, std::string>> consent_form_fields(const std::string& html) {
    static const std::regex name(R"re(\bname\s*=\s*"([^"]*)")re", std::regex::icase);
    static const std::regex value(R"re(\bvalue\s*=\s*"([^"]*)")re", std::regex::icase);
    std::vector<std::pair<std::string, std::string>> fields;
    const std::string page = lower(html);
    for (auto at = page.find("<input"); at != std::string::npos; at = page.find("<input", at + 6)) {
        const auto end = page.find('>', at);
        if (end == std::string::npos) break;
        const std::string tag = html.substr(at, end - at + 1);
        if (page.substr(at, end - at).find("hidden") == std::string::npos) continue;
        std::smatch n, v;
        if (!std::regex_search(tag, n, name)) continue;
        std::regex_search(tag, v, value);
        fields.emplace_back(html_unescape(n[1]), v.empty() ? std::string{} : html_unescape(v[1]));
    }
    return fields;
}

std::string answer_text(long status, const std::string& body_excerpt) {
    return body_excerpt.empty() ? status_phrase(status)
                                : fmt::format("{} (\"{}\")", status_phrase(status), body_excerpt);
}

// A crumb is 11 characters of letters, digits, "." and "/" in every answer seen;
// anything else (an HTML page, a JSON error, "Too Many Requests") is not one.
bool is_crumb(std::string_view text) {
    return text.size() == 11 && std::all_of(text.begin(), text.end(), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '/';
           });
}

bool same_interval(std::string a, std::string b) {
    if (a == "60m") a = "1h";
    if (b == "60m") b = "1h";
    return a == b;
}

// Start of the span of a range code, counted back from `now`.
std::int64_t range_start(const std::string& range, std::int64_t now) {
    constexpr std::int64_t day = 86400;
    if (range == "1d") return now - day;
    if (range == "5d") return now - 5 * day;
    if (range == "1mo") return now - 31 * day;
    if (range == "3mo") return now - 92 * day;
    if (range == "6mo") return now - 183 * day;
    if (range == "1y") return now - 366 * day;
    if (range == "2y") return now - 731 * day;
    if (range == "5y") return now - 1827 * day;
    if (range == "10y") return now - 3653 * day;
    if (range == "ytd") {
        std::time_t t = static_cast<std::time_t>(now);
        std::tm tm{};
        gmtime_r(&t, &tm);
        tm.tm_mon = 0;
        tm.tm_mday = 1;
        tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
        return static_cast<std::int64_t>(timegm(&tm));
    }
    return now - kMaxHistorySeconds;
}

// A failure as the doctor tells it: the message, then its details in quotes.
std::string told(const MarketError& e) {
    std::string text = e.what();
    if (!e.details().empty()) text += " (\"" + e.details() + "\")";
    return text;
}

const char* statement_label(StatementKind kind) {
    switch (kind) {
        case StatementKind::Income: return "income statement";
        case StatementKind::Balance: return "balance sheet";
        case StatementKind::CashFlow: return "cash-flow statement";
    }
    return "statement";
}

}  // namespace

// ------------------------------------------------------------------- Impl

struct YahooClient::Impl {
    explicit Impl(YahooSettings s) : settings(std::move(s)), http(settings) {}

    YahooSettings settings;
    HttpTransport http;

    std::mutex session_mutex;  // held while a session is being set up
    std::string crumb;         // empty until fetched
    // When the cookies the crumb came with expire, where they say so: the crumb is
    // renewed then, before the service would refuse it.
    std::optional<CookieJar::Clock::time_point> crumb_until;

    // Statements just received, for the Year list and a load of the same statement.
    struct Received {
        StatementTable table;
        std::chrono::steady_clock::time_point at;
    };
    std::mutex statements_mutex;
    std::map<std::tuple<std::string, StatementKind, Frequency>, Received> statements;

    std::mutex warm_mutex;
    std::thread warm;
    std::promise<void> warm_done;
    std::shared_future<void> warmed = warm_done.get_future().share();

    ~Impl() {
        // Nothing waits for the network: transfers still running fail at once, so the
        // warm-up ends too.
        http.shut_down();
        if (warm.joinable()) warm.join();
    }

    HttpRequest api(std::string url) const {
        HttpRequest r;
        r.url = std::move(url);
        r.user_agent = settings.user_agent;
        r.headers = {"Accept: application/json,text/plain,*/*", "Accept-Language: en-US,en;q=0.9"};
        return r;
    }

    bool allowed_redirect(const std::string& url) const {
        if (url.rfind("https://", 0) != 0) return false;
        const std::string host = url_authority(url);
        auto same = [&](const std::string& base) { return url_authority(base) == host; };
        return same(settings.finance_host) || same(settings.cookie_host) ||
               same(settings.crumb_host) ||
               std::any_of(settings.consent_hosts.begin(), settings.consent_hosts.end(), same);
    }

    // Where a visit ended: after how many hops, at which page, with which answer.
    struct Visit {
        int hops = 0;
        std::string url;
        long status = 0;
        std::string excerpt;
    };

    // Visits a page the way a browser would, following its redirects by hand so that
    // every hop's cookies are kept and the hops stay within the service's own hosts;
    // when the consent form appears, agrees to it.
    Visit visit(const std::string& start) {
        std::string url = start;
        HttpRequest request;
        request.session = true;
        request.user_agent = settings.user_agent;
        request.headers = {kHtmlAccept, "Accept-Language: en-US,en;q=0.9"};
        int hops = 0;
        bool agreed = false;
        while (true) {
            request.url = url;
            HttpResponse r = http.perform(request, "the session set-up");
            if (r.status == 429) throw rate_limited();
            if (r.status >= 300 && r.status < 400 && !r.location.empty()) {
                if (++hops > settings.max_redirects)
                    throw MarketError(ErrorKind::Session,
                                      fmt::format("Yahoo Finance kept redirecting (more than {} hops) "
                                                  "while setting up the session; try again later",
                                                  settings.max_redirects));
                // A redirect elsewhere ends the visit: the cookies so far are what counts.
                if (!allowed_redirect(r.location)) return {hops, url, r.status, excerpt(r.body)};
                url = r.location;
                request.method = HttpMethod::Get;
                request.body.clear();
                continue;
            }
            if (r.status == 200 && !agreed && r.body.find("csrfToken") != std::string::npos) {
                // The consent form of EU visitors: post its hidden fields with "agree".
                std::string form;
                for (const auto& [name, value] : consent_form_fields(r.body)) {
                    if (!form.empty()) form += '&';
                    form += percent_encode(name, true) + '=' + percent_encode(value, true);
                }
                form += "&agree=agree&agree=agree";
                request.method = HttpMethod::Post;
                request.body = form;
                request.headers = {kHtmlAccept, "Content-Type: application/x-www-form-urlencoded"};
                agreed = true;
                ++hops;
                continue;
            }
            return {hops, url, r.status, excerpt(r.body)};
        }
    }

    std::string crumb_url() const { return settings.crumb_host + "/v1/test/getcrumb"; }

    // Whether the cookies that open a session (A1 or A3) are held.
    bool has_session_cookie() {
        const auto names = http.cookies().names();
        return std::any_of(names.begin(), names.end(),
                           [](const std::string& n) { return n == "A1" || n == "A3"; });
    }

    // Whether the time allowed for the whole of the caller's work has run out, or so
    // nearly that no further request could be answered in it. A transfer limited to
    // the deadline may end a few milliseconds before it: that counts as run out.
    bool out_of_time() const {
        constexpr auto kLeastUseful = std::chrono::milliseconds(50);
        return settings.deadline && std::chrono::steady_clock::now() + kLeastUseful >= *settings.deadline;
    }

    // One answer of the crumb endpoint; throws when it is no crumb.
    std::string fetch_crumb() {
        HttpRequest request;
        request.url = crumb_url();
        request.session = true;
        request.user_agent = settings.user_agent;
        request.headers = {"Accept: */*", "Accept-Language: en-US,en;q=0.9",
                           "Origin: " + settings.finance_host,
                           "Referer: " + settings.finance_host + "/"};
        HttpResponse r = http.perform(request, "the crumb request");
        const std::string body(trim(r.body));
        if (r.status == 429 || lower(body).find("too many requests") != std::string::npos)
            throw rate_limited();
        if (r.status != 200)
            throw MarketError(ErrorKind::Session,
                              fmt::format("Yahoo Finance answered {} to the crumb request; the "
                                          "session cookie was not accepted",
                                          status_phrase(r.status)),
                              static_cast<int>(r.status))
                .with_details(excerpt(r.body));
        if (!is_crumb(body))
            throw MarketError(ErrorKind::Session,
                              "Yahoo Finance sent no usable crumb; try again later")
                .with_details(excerpt(body));
        return body;
    }

    // Cookie, then crumb; the quote page (with its consent redirects) when the
    // cookie host alone does not give a session. Called under session_mutex.
    std::string new_session() {
        try {
            visit(settings.cookie_host + "/");
            return fetch_crumb();
        } catch (const MarketError& e) {
            // The quote page is the second way in, unless there is no time left for it.
            if (e.kind() == ErrorKind::RateLimited || out_of_time()) throw;
        }
        try {
            visit(settings.finance_host + "/quote/AAPL");
            return fetch_crumb();
        } catch (const MarketError& e) {
            if (e.kind() == ErrorKind::RateLimited || e.kind() == ErrorKind::Session) throw;
            throw MarketError(e.kind(), std::string(e.what()) + " (while setting up the session)",
                              e.http_status(), e.transport_code())
                .with_details(e.details());
        }
    }

    // Called under session_mutex.
    void take_crumb(std::string fresh) {
        crumb = std::move(fresh);
        crumb_until = http.cookies().first_expiry_for(crumb_url());
    }

    std::string current_crumb() {
        std::lock_guard lock(session_mutex);
        if (!crumb.empty() && crumb_until && CookieJar::Clock::now() >= *crumb_until) crumb.clear();
        if (crumb.empty()) take_crumb(new_session());
        return crumb;
    }

    // After a 401: unless another thread already renewed the session since `used`
    // was handed out, forget cookie and crumb and set up a new session.
    std::string renew_crumb(const std::string& used) {
        std::lock_guard lock(session_mutex);
        if (!crumb.empty() && crumb != used) return crumb;
        crumb.clear();
        http.cookies().clear();
        take_crumb(new_session());
        return crumb;
    }

    HttpResponse get_with_crumb(const std::string& url_without_crumb, const std::string& what) {
        std::string crumb_used = current_crumb();
        for (int attempt = 0;; ++attempt) {
            HttpRequest r = api(url_without_crumb + "&crumb=" + percent_encode(crumb_used, true));
            r.session = true;
            HttpResponse answer = http.perform(r, what);
            if (answer.status != 401 || attempt == 1) return answer;
            crumb_used = renew_crumb(crumb_used);
        }
    }

    ChartAnswer chart(const std::string& symbol, const std::string& query,
                      const std::string& interval) {
        const std::string what = "the price history of " + clip(symbol);
        HttpResponse r = http.perform(
            api(settings.api_host + "/v8/finance/chart/" + path_segment(symbol) + "?" + query), what);
        expect_ok(r, what);
        return read_chart(r.body, interval, what);
    }

    // The history, with the meta data of the answer that delivered it.
    ChartAnswer history(const std::string& symbol, const std::string& period,
                        const std::string& interval) {
        if (symbol.empty()) throw MarketError(ErrorKind::Input, "No ticker symbol was given");
        const bool long_bars = !is_intraday(interval);
        const std::string common = "&interval=" + percent_encode(interval, true) +
                                   "&includePrePost=false&events=div%7Csplit";
        auto by_span = [&] {
            const std::int64_t now = now_seconds();
            return fmt::format("period1={}&period2={}", range_start(period, now), now) + common;
        };
        // "max" by range comes back coarsened (monthly or quarterly bars for a daily
        // request); an explicit span does not.
        const bool span_first = period == "max" && long_bars;
        ChartAnswer answer = chart(
            symbol, span_first ? by_span() : "range=" + percent_encode(period, true) + common, interval);
        if (!span_first && long_bars && !answer.granularity.empty() &&
            !same_interval(answer.granularity, interval)) {
            answer = chart(symbol, by_span(), interval);
        }
        return answer;
    }

    // The price module of the quote summary. It needs the crumb, so it goes to the
    // crumb's host, whose connection the session keeps warm.
    std::map<std::string, std::string> quote_summary(const std::string& symbol) {
        const std::string what = "the company details of " + clip(symbol);
        HttpResponse r = get_with_crumb(settings.crumb_host + "/v10/finance/quoteSummary/" +
                                            path_segment(symbol) + "?modules=price&formatted=false",
                                        what);
        expect_ok(r, what);
        return read_quote_summary_price(r.body, what);
    }

    std::optional<StatementTable> received(const std::string& symbol, StatementKind kind,
                                           Frequency frequency) {
        std::lock_guard lock(statements_mutex);
        const auto it = statements.find({upper(symbol), kind, frequency});
        if (it == statements.end()) return std::nullopt;
        if (std::chrono::steady_clock::now() - it->second.at >= settings.statement_reuse) return std::nullopt;
        return it->second.table;
    }

    void keep(const std::string& symbol, StatementKind kind, Frequency frequency,
              const StatementTable& table) {
        const auto now = std::chrono::steady_clock::now();
        std::lock_guard lock(statements_mutex);
        std::erase_if(statements, [&](const auto& entry) {
            return now - entry.second.at >= settings.statement_reuse;
        });
        statements[{upper(symbol), kind, frequency}] = {table, now};
    }

    void warm_up();
};

// The company details where the quote summary lacks them (or failed): the chart's
// meta data carry the same fields without a session.
void fill_from_chart_meta(std::map<std::string, std::string>& info,
                          const std::map<std::string, std::string>& meta) {
    for (const char* key : {"longName", "shortName", "currency", "exchangeName",
                            "fullExchangeName", "instrumentType", "exchangeTimezoneName"}) {
        if (auto it = meta.find(key); it != meta.end() && !it->second.empty())
            info.emplace(key, it->second);
    }
}

void YahooClient::Impl::warm_up() {
    // The connections the next actions take: one to the crumb's host, for the company
    // details, and one to the API host, for the history and the statements. HEAD asks
    // the least of the service.
    std::vector<PendingResponse> opened;
    for (const std::string& host : {settings.crumb_host, settings.api_host}) {
        HttpRequest r = api(host + "/");
        r.method = HttpMethod::Head;
        opened.push_back(http.start(std::move(r), "opening a connection to " + url_authority(host)));
    }
    try {
        current_crumb();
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
std::string YahooClient::crumb() { return impl_->current_crumb(); }

Value YahooClient::search(const std::string& query) {
    const std::string url = impl_->settings.search_host + "/v1/finance/search?q=" +
                            percent_encode(query, true) +
                            "&quotesCount=10&newsCount=0&listsCount=0&enableFuzzyQuery=false"
                            "&enableCb=false";
    HttpResponse r = impl_->http.perform(impl_->api(url), "the company search");
    expect_ok(r, "the company search");
    return read_search(r.body);
}

std::vector<SearchResult> YahooClient::direct_search(const std::string& query, int count) {
    try {
        if (count <= 0) return {};
        HttpRequest r;
        r.url = impl_->settings.search_host + "/v1/finance/search?q=" + percent_encode(query, true) +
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

PriceTable YahooClient::history(const std::string& symbol, const std::string& period,
                                const std::string& interval) {
    return impl_->history(symbol, period, interval).table;
}

std::map<std::string, std::string> YahooClient::info(const std::string& symbol) {
    return company_details(symbol).fields;
}

CompanyDetails YahooClient::company_details(const std::string& symbol) {
    if (symbol.empty()) throw MarketError(ErrorKind::Input, "No ticker symbol was given");
    CompanyDetails out;
    std::optional<MarketError> failed;
    try {
        out.fields = impl_->quote_summary(symbol);
        if (out.fields.count("longName") && out.fields.count("currency")) return out;
    } catch (const MarketError& e) {
        // The chart's meta data below carry the same fields without a session; when
        // there is no time left for them, the failure that used it up is the answer.
        if (impl_->out_of_time()) throw;
        failed = e;
    }
    try {
        fill_from_chart_meta(out.fields, impl_->chart(symbol, "range=1d&interval=1d", "1d").meta);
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

HistoryAndInfo YahooClient::history_and_info(const std::string& symbol, const std::string& period,
                                             const std::string& interval) {
    if (symbol.empty()) throw MarketError(ErrorKind::Input, "No ticker symbol was given");
    // The details go out with the history, not after it: one round trip for both.
    // Their failure stays on their thread: the history just received names the
    // company too, and stands in below.
    auto details = std::async(std::launch::async, [this, symbol] {
        try {
            return impl_->quote_summary(symbol);
        } catch (const MarketError&) {
            return std::map<std::string, std::string>{};
        }
    });
    ChartAnswer answer = impl_->history(symbol, period, interval);
    HistoryAndInfo out;
    out.info = details.get();
    if (!out.info.count("longName") || !out.info.count("currency"))
        fill_from_chart_meta(out.info, answer.meta);
    out.history = std::move(answer.table);
    out.events = std::move(answer.events);
    out.dropped = std::move(answer.dropped);
    return out;
}

StatementTable YahooClient::statement(const std::string& symbol, StatementKind kind,
                                      Frequency frequency) {
    if (symbol.empty()) throw MarketError(ErrorKind::Input, "No ticker symbol was given");
    // The Year list and a load of the same statement share one answer while it is
    // fresh (the service itself caches these answers for a minute).
    if (auto table = impl_->received(symbol, kind, frequency)) return std::move(*table);

    const std::string prefix = frequency == Frequency::Annual ? "annual" : "quarterly";
    const auto& keys = statement_keys(kind);
    const std::string what = fmt::format("the {} {} of {}", prefix, statement_label(kind), clip(symbol));
    const std::string symbol_segment = path_segment(symbol);
    const std::int64_t now = now_seconds();

    const auto url = [&](std::size_t first, std::size_t end) {
        std::string types;
        for (std::size_t i = first; i < end; ++i) {
            if (!types.empty()) types += "%2C";
            types += prefix + keys[i];
        }
        return fmt::format(
            "{}/ws/fundamentals-timeseries/v1/finance/timeseries/{}?symbol={}&type={}&period1={}"
            "&period2={}",
            impl_->settings.api_host, symbol_segment, percent_encode(symbol, true), types,
            kStatementsSince, now);
    };
    SeriesValues values;
    SeriesCurrencies currencies;
    const auto read = [&](const HttpResponse& r) {
        expect_ok(r, what);
        read_timeseries(r.body, prefix, values, what, &currencies);
    };
    // The whole statement in one request, a URL of 5 to 7 kB. Some proxies refuse or
    // drop URLs that long: then the keys go out again in chunks, side by side.
    std::optional<HttpResponse> whole;
    try {
        whole = impl_->http.perform(impl_->api(url(0, keys.size())), what);
    } catch (const MarketError& e) {
        if (e.kind() != ErrorKind::Transport || impl_->out_of_time()) throw;
    }
    if (whole && (whole->status < 400 || whole->status == 429 || impl_->out_of_time())) {
        read(*whole);
    } else {
        std::vector<PendingResponse> chunks;
        for (std::size_t first = 0; first < keys.size(); first += kKeysPerRequest)
            chunks.push_back(impl_->http.start(
                impl_->api(url(first, std::min(keys.size(), first + kKeysPerRequest))), what));
        // In key order: the first chunk that failed is the one the message tells of.
        for (auto& chunk : chunks) read(chunk.get());
    }
    StatementTable table = build_statement(kind, values, currencies);
    impl_->keep(symbol, kind, frequency, table);
    return table;
}

// ---------------------------------------------------------------- doctor

std::vector<DiagnosticStep> YahooClient::diagnose(const std::string& symbol) {
    std::vector<DiagnosticStep> steps;
    auto run = [&](const std::string& name, auto&& body) {
        DiagnosticStep step{name, false, {}};
        try {
            step.detail = body();
            step.ok = true;
        } catch (const MarketError& e) {
            step.detail = told(e);
        } catch (const std::exception& e) {
            step.detail = e.what();
        }
        steps.push_back(std::move(step));
    };
    const YahooSettings& s = impl_->settings;
    const std::string api_authority = url_authority(s.api_host);
    const std::string api_name = api_authority.substr(0, api_authority.rfind(':') == std::string::npos
                                                             ? api_authority.size()
                                                             : api_authority.rfind(':'));

    run("DNS", [&]() -> std::string {
        if (!s.connect_to.empty()) return "skipped: hosts are routed by --connect-to";
        addrinfo hints{};
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        const int rc = getaddrinfo(api_name.c_str(), "443", &hints, &found);
        if (rc != 0)
            throw MarketError(ErrorKind::Dns, fmt::format("{} does not resolve: {}", clip(api_name),
                                                          gai_strerror(rc)));
        int count = 0;
        for (auto* a = found; a; a = a->ai_next) ++count;
        freeaddrinfo(found);
        return fmt::format("{} resolves ({} addresses)", clip(api_name), count);
    });
    run("TLS", [&]() -> std::string {
        HttpRequest r;
        r.url = s.api_host + "/";
        r.connect_only = true;
        auto answer = impl_->http.perform(r, "the TLS check");
        return fmt::format("handshake with {} verified in {:.0f} ms", clip(api_authority),
                           answer.seconds * 1000);
    });
    // The session, the way the client sets it up: the cookie host first, the quote
    // page and its consent walk only when that gives no session cookie. Each step
    // passes on what it must achieve, and says what the service answered when not.
    impl_->http.cookies().clear();
    std::string cookie_host_said;
    try {
        const auto v = impl_->visit(s.cookie_host + "/");
        cookie_host_said = fmt::format("{} answered {}", clip(url_authority(s.cookie_host)),
                                       answer_text(v.status, v.excerpt));
    } catch (const MarketError& e) {
        cookie_host_said = told(e);
    }
    const bool from_cookie_host = impl_->has_session_cookie();
    DiagnosticStep consent{"consent", from_cookie_host, {}};
    if (from_cookie_host) {
        consent.detail = "not needed: the cookie host gave the session cookie";
    } else {
        try {
            const auto v = impl_->visit(s.finance_host + "/quote/" + path_segment(symbol));
            if (v.status < 200 || v.status >= 300)
                consent.detail =
                    fmt::format("{} answered {} after {} redirect(s)", clip(url_authority(v.url)),
                                answer_text(v.status, v.excerpt), v.hops);
            else if (!impl_->has_session_cookie())
                consent.detail = fmt::format("the quote page was reached after {} redirect(s) but set "
                                             "no session cookie",
                                             v.hops);
            else
                consent.ok = true, consent.detail = fmt::format(
                                       "the consent walk ({} redirect(s)) set {}", v.hops,
                                       fmt::join(impl_->http.cookies().names(), ", "));
        } catch (const MarketError& e) {
            consent.detail = told(e);
        }
    }
    DiagnosticStep cookie{"cookie", from_cookie_host || consent.ok, {}};
    const std::string names = fmt::format("{}", fmt::join(impl_->http.cookies().names(), ", "));
    if (from_cookie_host)
        cookie.detail = "the cookie host set " + names;
    else if (consent.ok)
        cookie.detail = cookie_host_said + " without a session cookie; the consent walk set " + names;
    else
        cookie.detail = cookie_host_said + " without a session cookie, nor did the consent walk: " +
                        consent.detail;
    steps.push_back(std::move(cookie));
    steps.push_back(std::move(consent));

    run("crumb", [&]() -> std::string {
        std::lock_guard lock(impl_->session_mutex);
        impl_->take_crumb(impl_->fetch_crumb());
        return "a crumb of " + std::to_string(impl_->crumb.size()) + " characters";
    });
    run("chart", [&]() -> std::string {
        auto table = history(symbol, "5d", "1d");
        return fmt::format("{} daily bars of {}", table.size(), clip(symbol));
    });
    run("search", [&]() -> std::string {
        const Value value = search(symbol);
        return fmt::format("{} hits for \"{}\"", search_hits(&value).size(), clip(symbol));
    });
    run("statement", [&]() -> std::string {
        auto table = statement(symbol, StatementKind::Income, Frequency::Annual);
        if (table.empty())
            throw MarketError(ErrorKind::BadBody,
                              "the annual income statement of " + clip(symbol) + " came back empty");
        return fmt::format("annual income statement: {} rows, {} periods", table.rows.size(),
                           table.columns.size());
    });
    return steps;
}

std::shared_ptr<MarketData> make_yahoo_client(YahooSettings settings) {
    return std::make_shared<YahooClient>(std::move(settings));
}

std::shared_ptr<MarketData> make_default_client() { return make_yahoo_client(); }

}  // namespace market
