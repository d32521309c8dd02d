// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/fake_yahoo.h"

#include <httplib.h>
#include <simdjson.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "market/exchange_clock.h"

namespace {

// Works byte by byte. Each char goes through unsigned char because std::tolower is undefined for
// negative values other than EOF, which bytes above 127 would be where char is signed.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string strip_port(const std::string& host) {
    if (!host.empty() && host.front() == '[') {
        const auto end = host.find(']');
        // A bracketed value with no closing bracket is returned whole.
        return end == std::string::npos ? host : host.substr(0, end + 1);
    }
    const auto colon = host.rfind(':');
    return colon == std::string::npos ? host : host.substr(0, colon);
}

// Reason phrase for the status line, covering the codes the fakes send. Any other code goes out
// with the phrase "Status".
std::string status_text(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 307:
            return "Temporary Redirect";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 404:
            return "Not Found";
        case 422:
            return "Unprocessable Entity";
        case 429:
            return "Too Many Requests";
        case 500:
            return "Internal Server Error";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
    }
}

}  // namespace

// ---------------------------------------------------------------- FakeRequest

std::string FakeRequest::header(const std::string& name) const {
    // Names compare case-insensitively and the first match in received order wins. A missing
    // header and an empty one both give an empty string; has_header tells them apart.
    const auto want = lower(name);
    for (const auto& [k, v] : headers)
        if (lower(k) == want) return v;
    return {};
}

bool FakeRequest::has_header(const std::string& name) const {
    const auto want = lower(name);
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto& h) { return lower(h.first) == want; });
}

// The raw query is parsed again on each call with httplib's own parser, which decodes escapes. An
// absent parameter and one given with an empty value both yield an empty string.
std::string FakeRequest::param(const std::string& name) const {
    httplib::Params params;
    httplib::detail::parse_query_text(query, params);
    const auto it = params.find(name);
    return it == params.end() ? std::string{} : it->second;
}

bool FakeRequest::param_lists(const std::string& name,
                              std::initializer_list<std::string> items) const {
    // Wrapping the value in commas makes each item match only a whole entry. For
    // modules=price,quoteType, listed is ",price,quoteType,", so ",price," is found but ",quote,"
    // is not.
    const std::string listed = "," + param(name) + ",";
    return std::all_of(items.begin(), items.end(), [&](const std::string& item) {
        return listed.find("," + item + ",") != std::string::npos;
    });
}

// --------------------------------------------------------------- FakeResponse

FakeResponse FakeResponse::json(std::string body, int status) {
    // The content type stays at the field's default, application/json.
    FakeResponse r;
    r.status = status;
    r.body = std::move(body);
    return r;
}

FakeResponse FakeResponse::text(std::string body, int status) {
    FakeResponse r;
    r.status = status;
    r.body = std::move(body);
    r.content_type = "text/plain;charset=utf-8";
    return r;
}

// No body is set; clients act on the status and the Location header. The status defaults to 302.
FakeResponse FakeResponse::redirect(std::string location, int status) {
    FakeResponse r;
    r.status = status;
    r.content_type = "text/html";
    r.headers.emplace_back("Location", std::move(location));
    return r;
}

// The small JSON body and the default 200 are what send delivers once the wait ends, whether the
// delay ran out or the server is stopping.
FakeResponse FakeResponse::stall(std::chrono::milliseconds delay) {
    FakeResponse r;
    r.fault = Fault::Stall;
    r.delay = delay;
    r.body = "{}";
    return r;
}

// Returns *this so calls chain, as in text(...).with_cookie(...). Headers are appended, so several
// with one name, such as Set-Cookie, are all sent.
FakeResponse& FakeResponse::with_header(std::string name, std::string value) {
    headers.emplace_back(std::move(name), std::move(value));
    return *this;
}

FakeResponse& FakeResponse::with_cookie(std::string set_cookie) {
    return with_header("Set-Cookie", std::move(set_cookie));
}

// ------------------------------------------------------------------ FakeYahoo

struct FakeYahoo::Impl {
    // A route with an empty host matches requests for any host.
    struct Route {
        std::string method, host, path;
        FakeHandler handler;
    };

    std::unique_ptr<httplib::SSLServer> server;
    std::thread thread;
    int port = 0;

    // Guards routes, log and stopping. It is mutable so the const query methods can lock it.
    mutable std::mutex mutex;
    mutable std::condition_variable changed;  // a request arrived, or stopping
    std::vector<Route> routes;
    // Every request received, matched or not, in arrival order.
    std::vector<FakeRequest> log;
    bool stopping = false;

    // Waits for `delay` unless the server is being stopped, so that stalled answers
    // never hold up the end of a test.
    void pause(std::chrono::milliseconds delay) {
        std::unique_lock lock(mutex);
        // Returns early only once the destructor sets stopping. Request arrivals also notify
        // changed, but the predicate sends the wait back to sleep for them.
        changed.wait_for(lock, delay, [this] { return stopping; });
    }

    // Searches newest first, so when a host-bound route and an any-host route both match, the
    // later registration wins. It returns a copy of the handler, which therefore runs after the
    // lock is released; a handler may call on() without deadlocking.
    FakeHandler find(const FakeRequest& r) {
        std::lock_guard lock(mutex);
        for (auto it = routes.rbegin(); it != routes.rend(); ++it)
            if (it->method == r.method && it->path == r.path &&
                (it->host.empty() || it->host == r.host))
                return it->handler;
        // An empty std::function means no route; handle tests it as a bool.
        return {};
    }

    // The service gzips an answer when asked and never sends brotli. httplib, built with
    // both, picks brotli whenever a client lists it, at the slowest quality (about a
    // tenth of a second per 100 kB of JSON), which a test of round trips would count
    // as the network's. It decides after the handler, from the request's header: the
    // header is narrowed to gzip here. (The request is httplib's own, not const.)
    static void answer_gzip_not_brotli(const httplib::Request& req) {
        auto& headers = const_cast<httplib::Headers&>(req.headers);
        const auto it = headers.find("Accept-Encoding");
        if (it == headers.end()) return;
        // Any list naming gzip, such as "gzip, deflate, br", becomes exactly "gzip". A list
        // without gzip is removed, so that answer goes uncompressed.
        if (it->second.find("gzip") != std::string::npos)
            it->second = "gzip";
        else
            headers.erase(it);
    }

    // Runs on an httplib worker thread for each request. The request is logged and waiters are
    // woken before routing, so unmatched requests also count in count() and wait_for().
    void handle(const httplib::Request& req, httplib::Response& res) {
        // This runs before the headers are copied, so the logged Accept-Encoding is the narrowed
        // value, not what the client sent.
        answer_gzip_not_brotli(req);
        FakeRequest r;
        r.method = req.method;
        r.path = req.path;
        r.target = req.target;
        // The query is cut from the target rather than taken from httplib's parsed params, so it
        // stays raw as sent. It is everything after the first '?'.
        const auto q = req.target.find('?');
        if (q != std::string::npos) r.query = req.target.substr(q + 1);
        r.body = req.body;
        for (const auto& [k, v] : req.headers) {
            // The server library adds these itself; they never came over the wire.
            if (k == "REMOTE_ADDR" || k == "REMOTE_PORT" || k == "LOCAL_ADDR" || k == "LOCAL_PORT")
                continue;
            r.headers.emplace_back(k, v);
        }
        // Lowercased and stripped of the port, so route hosts compare against plain names even
        // though bind_to_any_port picks a different port on each run.
        r.host = lower(strip_port(req.get_header_value("Host")));
        {
            std::lock_guard lock(mutex);
            log.push_back(r);
        }
        // Notifying after the lock is dropped lets wait_for re-check the log without waking only
        // to block on the mutex.
        changed.notify_all();

        FakeResponse answer;
        if (auto handler = find(r)) {
            // The handler runs without the mutex held, so a slow handler does not block logging of
            // other requests.
            answer = handler(r);
        } else {
            // An unmatched request gets a 404 shaped like the service's own error, naming the
            // path.
            answer = FakeResponse::json(
                R"({"finance":{"result":null,"error":{"code":"Not Found","description":"No route for )" +
                    r.path + R"("}}})",
                404);
        }
        send(answer, res);
    }

    // Maps a FakeResponse onto httplib's response. A stall waits here on the worker thread before
    // any status or header is set, so each stalled request holds one pool worker for up to its
    // delay.
    void send(const FakeResponse& a, httplib::Response& res) {
        if (a.fault == FakeResponse::Fault::Stall) pause(a.delay);
        res.status = a.status;
        res.reason = status_text(a.status);
        // res.headers is a multimap, so emplace keeps repeated names such as several Set-Cookie
        // headers.
        for (const auto& [k, v] : a.headers) res.headers.emplace(k, v);
        switch (a.fault) {
            case FakeResponse::Fault::None:
            case FakeResponse::Fault::Stall:
                res.set_content(a.body, a.content_type);
                break;
            // The body lives in a shared_ptr because httplib calls the provider after send
            // returns. The first call (offset 0) writes half and returns. httplib calls again with
            // the offset advanced by what was written; that call waits, writes the rest and ends
            // the stream. A 10-byte body sends 5 bytes, waits, then sends 5.
            case FakeResponse::Fault::SlowBody: {
                auto body = std::make_shared<std::string>(a.body);
                const auto delay = a.delay;
                res.set_chunked_content_provider(
                    a.content_type, [this, body, delay](size_t offset, httplib::DataSink& sink) {
                        const size_t half = body->size() / 2;
                        if (offset == 0) {
                            sink.write(body->data(), half);
                            return true;
                        }
                        pause(delay);
                        sink.write(body->data() + offset, body->size() - offset);
                        sink.done();
                        return true;
                    });
                break;
            }
            // The full size announces the whole length. The first call writes half. The next call
            // comes with a non-zero offset and returns false, which makes httplib drop the
            // connection. A 10-byte body therefore announces 10 bytes, sends 5 and closes.
            case FakeResponse::Fault::CutShort: {
                auto body = std::make_shared<std::string>(a.body);
                res.set_content_provider(body->size(), a.content_type,
                                         [body](size_t offset, size_t, httplib::DataSink& sink) {
                                             if (offset != 0)
                                                 return false;  // closes the connection mid-body
                                             sink.write(body->data(), body->size() / 2);
                                             return true;
                                         });
                break;
            }
        }
    }
};

// Loads the certificate and key from the build-time TLS directory and sets the pool and time-outs.
// It sends GET, POST, PUT and DELETE through Impl::handle, binds a free loopback port and runs the
// accept loop on its own thread. It returns once that loop is running.
FakeYahoo::FakeYahoo() : impl_(std::make_unique<Impl>()) {
    const std::string dir = QUORVANE_FAKE_TLS_DIR;
    impl_->server = std::make_unique<httplib::SSLServer>((dir + "/server.pem").c_str(),
                                                         (dir + "/server.key").c_str());
    if (!impl_->server->is_valid())
        throw std::runtime_error("fake Yahoo server: cannot load the test certificate in " + dir);
    // The lambdas and the thread hold a raw Impl pointer. The destructor stops the server and
    // joins the thread while impl_ still exists.
    auto* impl = impl_.get();
    // Stalled routes hold a worker each; leave plenty for concurrent clients.
    impl->server->new_task_queue = [] { return new httplib::ThreadPool(48); };
    impl->server->set_keep_alive_max_count(1000);
    // Headers and body go out in separate writes; without this, Nagle's algorithm and
    // the client's delayed ACK add 40 ms to every answer.
    impl->server->set_tcp_nodelay(true);
    // These 30-second socket time-outs exceed the 10-second total time-out that settings() gives
    // clients.
    impl->server->set_read_timeout(30, 0);
    impl->server->set_write_timeout(30, 0);
    auto handler = [impl](const httplib::Request& req, httplib::Response& res) {
        impl->handle(req, res);
    };
    // The pattern ".*" matches every path, so all routing happens in Impl::find, not in httplib's
    // router. Only these four methods reach handle.
    impl->server->Get(".*", handler);
    impl->server->Post(".*", handler);
    impl->server->Put(".*", handler);
    impl->server->Delete(".*", handler);
    // Port 0 or below is treated as a failed bind.
    impl->port = impl->server->bind_to_any_port("127.0.0.1");
    if (impl->port <= 0) throw std::runtime_error("fake Yahoo server: cannot bind 127.0.0.1");
    // listen_after_bind blocks in the accept loop until server->stop() is called.
    impl->thread = std::thread([impl] { impl->server->listen_after_bind(); });
    // stop() is a no-op until the accept loop runs; a test that ends at once would
    // otherwise leave the destructor joining a server that never stops.
    while (!impl->server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Sets stopping and wakes every pause first, so stalled and slow-body workers finish at once
// instead of sleeping out their delay. It then stops the server and joins the listening thread.
FakeYahoo::~FakeYahoo() {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
    }
    impl_->changed.notify_all();
    impl_->server->stop();
    if (impl_->thread.joinable()) impl_->thread.join();
}

int FakeYahoo::port() const { return impl_->port; }

std::string FakeYahoo::base_url() const { return "https://127.0.0.1:" + std::to_string(port()); }

market::YahooSettings FakeYahoo::settings() const {
    market::YahooSettings s;
    s.ca_file = ca_file();
    // In curl's CONNECT_TO form host:port:connect-host:connect-port, the empty first two fields
    // match every host and port. Each connection, including those after redirects to other host
    // names, therefore lands on this server.
    s.connect_to = {"::127.0.0.1:" + std::to_string(port())};
    s.connect_timeout = std::chrono::seconds(2);
    s.total_timeout = std::chrono::seconds(10);
    return s;
}

std::string FakeYahoo::ca_file() { return std::string(QUORVANE_FAKE_TLS_DIR) + "/ca.pem"; }
std::string FakeYahoo::wrong_ca_file() {
    return std::string(QUORVANE_FAKE_TLS_DIR) + "/other-ca.pem";
}
std::string FakeYahoo::trust_store_dir() { return std::string(QUORVANE_FAKE_TLS_DIR) + "/store"; }

// Any route with the same method, path and host is removed before appending, so re-registering
// overrides. An empty host replaces only the earlier any-host route, not host-bound routes for the
// same path.
void FakeYahoo::on(const std::string& method, const std::string& path, FakeHandler handler,
                   const std::string& host) {
    std::lock_guard lock(impl_->mutex);
    auto& routes = impl_->routes;
    routes.erase(std::remove_if(routes.begin(), routes.end(),
                                [&](const Impl::Route& r) {
                                    return r.method == method && r.path == path && r.host == host;
                                }),
                 routes.end());
    routes.push_back({method, host, path, std::move(handler)});
}

// The response is moved into the handler and copied out on each call, so every GET of the path
// gets the same answer, fault and delay included.
void FakeYahoo::serve(const std::string& path, FakeResponse response) {
    get(path, [response = std::move(response)](const FakeRequest&) { return response; });
}

// The file is read at registration, so a missing fixture throws here, and later edits to the file
// do not change the answer.
void FakeYahoo::serve_fixture(const std::string& path, const std::string& relative, int status) {
    serve(path, FakeResponse::json(fixture(relative), status));
}

void FakeYahoo::serve_sequence(const std::string& path, std::vector<FakeResponse> responses) {
    // The index below is clamped to size - 1, which for an empty list would wrap to the largest
    // size_t.
    if (responses.empty()) throw std::invalid_argument("serve_sequence needs at least one answer");
    // The counter and its mutex sit behind a shared_ptr because std::function copies the handler,
    // and find hands out a copy per request. All copies then advance one counter.
    auto state = std::make_shared<std::pair<std::mutex, std::size_t>>();
    auto list = std::make_shared<std::vector<FakeResponse>>(std::move(responses));
    get(path, [state, list](const FakeRequest&) {
        std::lock_guard lock(state->first);
        // The counter keeps growing while the index stays clamped. With answers A, B, C,
        // successive requests get A, B, C, C, C.
        const auto i = std::min(state->second++, list->size() - 1);
        return (*list)[i];
    });
}

// Afterwards every request gets the 404 answer until new routes are registered.
void FakeYahoo::clear_routes() {
    std::lock_guard lock(impl_->mutex);
    impl_->routes.clear();
}

// Returns a copy taken under the lock, so callers can inspect it while the server keeps logging.
std::vector<FakeRequest> FakeYahoo::requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->log;
}

// Matches the decoded path exactly and ignores the query. A request for
// /v8/finance/chart/AAPL?range=1d counts for "/v8/finance/chart/AAPL".
std::vector<FakeRequest> FakeYahoo::requests_to(const std::string& path) const {
    std::vector<FakeRequest> out;
    std::lock_guard lock(impl_->mutex);
    for (const auto& r : impl_->log)
        if (r.path == path) out.push_back(r);
    return out;
}

int FakeYahoo::count(const std::string& path) const {
    return static_cast<int>(requests_to(path).size());
}

// Nothing is notified. A later wait_for counts only requests logged after the clear.
void FakeYahoo::clear_requests() {
    std::lock_guard lock(impl_->mutex);
    impl_->log.clear();
}

// The predicate is checked before the first wait, so this returns true at once when enough
// requests have already arrived. Otherwise it re-counts on each notify from handle and returns
// false if the timeout passes first.
bool FakeYahoo::wait_for(const std::string& path, int n, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, timeout, [&] {
        return std::count_if(impl_->log.begin(), impl_->log.end(),
                             [&](const FakeRequest& r) { return r.path == path; }) >= n;
    });
}

std::string FakeYahoo::fixture(const std::string& relative) {
    const std::string path = std::string(QUORVANE_TEST_FIXTURES) + "/" + relative;
    // Binary mode keeps the bytes as on disk, with no newline translation.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("missing test fixture " + path);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// ------------------------------------------------------------- AAPL scenario

FakeResponse timeseries_answer(const std::string& fixture_body, const FakeRequest& request) {
    std::set<std::string> wanted;
    std::stringstream types(request.param("type"));
    // The type parameter is comma-separated, so "type=a,b" gives the set {a, b}. An absent
    // parameter gives an empty set and an empty result array.
    for (std::string t; std::getline(types, t, ',');) wanted.insert(t);

    simdjson::dom::parser parser;
    simdjson::dom::element doc;
    if (parser.parse(fixture_body).get(doc) != simdjson::SUCCESS)
        throw std::runtime_error("timeseries fixture is not JSON");
    std::string out = R"({"timeseries":{"result":[)";
    bool first = true;
    simdjson::dom::array result;
    // A fixture without a timeseries.result array yields an empty result array, not an error.
    if (doc["timeseries"]["result"].get_array().get(result) == simdjson::SUCCESS) {
        for (auto element : result) {
            std::string_view type;
            // An element's type is the first entry of its meta.type array. Elements without one
            // are skipped, and the kept ones stay in fixture order.
            if (element["meta"]["type"].at(0).get_string().get(type) != simdjson::SUCCESS) continue;
            if (!wanted.count(std::string(type))) continue;
            if (!first) out += ',';
            first = false;
            out += simdjson::minify(element);
        }
    }
    out += R"(],"error":null}})";
    return FakeResponse::json(std::move(out));
}

// ------------------------------------------------------------- minute bars

namespace {
// Seconds after midnight UTC: 52200 (14:30) and 75600 (21:00).
constexpr std::int64_t kSessionOpen = 14 * 3600 + 1800, kSessionClose = 21 * 3600;
}  // namespace

std::vector<std::int64_t> minute_stamps(std::int64_t start, std::int64_t end, bool extended) {
    constexpr std::int64_t day = 86400;
    const std::int64_t open = extended ? 9 * 3600 : kSessionOpen;
    const std::int64_t close = extended ? day : kSessionClose;
    std::vector<std::int64_t> stamps;
    // Starts at start rounded up to a whole minute (start 100 gives 120); end is exclusive.
    for (std::int64_t t = (start + 59) / 60 * 60; t < end; t += 60) {
        // Gives Sunday 0 through Saturday 6. Day 0 gives (0 + 4) % 7 = 4, Thursday.
        const std::int64_t weekday = (t / day + 4) % 7;  // 1970-01-01 was a Thursday
        const std::int64_t into_day = t % day;
        if (weekday == 0 || weekday == 6 || into_day >= close) {
            // Jumps to one minute before the next day's open, so the loop's += 60 lands on the
            // open. Saturday jumps to Sunday, which is again a weekend and jumps once more. With
            // extended, close is a full day, so only weekends jump here.
            t = (t / day + 1) * day + open - 60;  // on to the next morning
            continue;
        }
        if (into_day < open) {
            // Before the open on a weekday, this moves to that day's open the same way. Monday
            // 10:00 UTC goes to Monday 14:30 in the regular session.
            t = t / day * day + open - 60;
            continue;
        }
        stamps.push_back(t);
    }
    return stamps;
}

// Price is 100 plus the minute count modulo 10000, over 100, giving 100.00 to 199.99. Stamp 600 is
// minute 10, giving 100.1. Values repeat only every 10000 minutes.
double minute_close(std::int64_t stamp) { return 100 + double(stamp / 60 % 10000) / 100; }

FakeResponse minute_chart_answer(const FakeRequest& request, const MinuteChart& how) {
    const std::int64_t now = market::now_seconds();
    // If range parses as a period, the span runs from period->start(now) to now. Otherwise period1
    // and period2 are read with std::stoll, which throws when they are absent or not numbers.
    const auto period = market::Period::parse(request.param("range"));
    const std::int64_t start =
        (period ? period->start(now) : std::stoll(request.param("period1"))) + how.span_shift;
    const std::int64_t end = (period ? now : std::stoll(request.param("period2"))) + how.span_shift;
    const bool extended = request.param("includePrePost") == "true";
    std::vector<std::int64_t> stamps = minute_stamps(start, end, extended);
    const std::int64_t bar = 60 * how.minutes;
    // Keeps only stamps on the bar grid. With minutes = 5, bar is 300 and 52200 is a multiple of
    // it, so 14:30, 14:35 and so on remain.
    stamps.erase(std::remove_if(stamps.begin(), stamps.end(),
                                [bar](std::int64_t t) { return t % bar != 0; }),
                 stamps.end());
    // Cleared after filtering; tradingPeriods below are still listed.
    if (how.no_bars) stamps.clear();
    // Each weekday's regular session, as the service names them.
    std::string sessions;
    // Each weekday from the start's day up to end gets its regular session as its own one-element
    // array, even when extended hours were asked for.
    for (std::int64_t day = start / 86400 * 86400; day < end; day += 86400) {
        const std::int64_t weekday = (day / 86400 + 4) % 7;
        if (weekday == 0 || weekday == 6) continue;
        sessions += (sessions.empty() ? "" : ",") + std::string(R"([{"start":)") +
                    std::to_string(day + kSessionOpen) + R"(,"end":)" +
                    std::to_string(day + kSessionClose) + "}]";
    }
    if (how.repeat_edge) {
        // The first regular-session minute at or after end within the next week. It is added only
        // if the current clock has passed it, and it skips the bar-grid filter.
        const auto after = minute_stamps(end, end + 7 * 86400);
        if (!after.empty() && after.front() < market::now_seconds())
            stamps.push_back(after.front());
    }
    if (how.live_at != 0) stamps.push_back(how.live_at);
    // Applied after the edge and live bars are added, so those shift too.
    for (std::int64_t& t : stamps) t += how.stamp_shift;
    std::string times, closes, volumes;
    for (const std::int64_t t : stamps) {
        const char* comma = times.empty() ? "" : ",";
        times += comma + std::to_string(t);
        std::ostringstream close;
        close.precision(17);
        // Seventeen significant digits let the double be read back exactly: minute 10's 100.1
        // prints as 100.09999999999999.
        close << minute_close(t);
        closes += comma + close.str();
        // The same close fills open, high, low and close below; the volume is the stamp modulo
        // 1000.
        volumes += comma + std::to_string(t % 1000);
    }
    // With no stamps there is no timestamp key and an empty quote object.
    const std::string bars =
        stamps.empty() ? R"("indicators":{"quote":[{}]})"
                       : R"("timestamp":[)" + times + R"(],"indicators":{"quote":[{"open":[)" +
                             closes + R"(],"high":[)" + closes + R"(],"low":[)" + closes +
                             R"(],"close":[)" + closes + R"(],"volume":[)" + volumes + "]}]}";
    // dataGranularity follows minutes, as "5m" for 5. With extended, the sessions go under
    // "regular"; otherwise they form a plain array.
    return FakeResponse::json(
        R"({"chart":{"result":[{"meta":{"currency":")" + how.currency + R"(","symbol":")" +
        how.symbol + R"(","exchangeTimezoneName":")" + how.zone + R"(","dataGranularity":")" +
        std::to_string(how.minutes) + R"(m","range":"","tradingPeriods":)" +
        (extended ? R"({"regular":[)" + sessions + "]}" : "[" + sessions + "]") + "}," + bars +
        R"(}],"error":null}})");
}

// A client must follow this order: GET "/" to get the A3 cookie, then getcrumb with that cookie,
// then quoteSummary with crumb=fakeCrumb01. Any step skipped gives a 401.
void install_aapl_scenario(FakeYahoo& fake, const std::string& symbol) {
    fake.serve_fixture("/v1/finance/search", "market/search_apple.json");
    fake.serve_fixture("/v8/finance/chart/" + symbol, "market/chart_aapl_daily.json");
    // Session: the cookie host sets A3 (and answers 404, as the real one does), the
    // crumb endpoint hands out a crumb, quoteSummary insists on both.
    fake.serve("/", FakeResponse::text("", 404).with_cookie(
                        "A3=d=fake-session; Max-Age=31536000; Domain=.yahoo.com; Path=/; Secure"));
    fake.get("/v1/test/getcrumb", [](const FakeRequest& r) {
        // Checks only that "A3=" appears anywhere in the Cookie header; the value is not compared.
        if (r.header("Cookie").find("A3=") == std::string::npos)
            return FakeResponse::json(
                R"({"finance":{"result":null,"error":{"code":"Unauthorized","description":"Invalid Cookie"}}})",
                401);
        return FakeResponse::text("fakeCrumb01");
    });
    fake.get("/v10/finance/quoteSummary/" + symbol, [](const FakeRequest& r) {
        if (r.param("crumb") != "fakeCrumb01")
            return FakeResponse::json(
                R"({"finance":{"result":null,"error":{"code":"Unauthorized","description":"Invalid Crumb"}}})",
                401);
        // The modules asked for: the exchange's time zone comes with quoteType only.
        const std::string modules = "," + r.param("modules") + ",";
        // Picks the fixture by whether the comma-wrapped modules list holds the whole entry
        // quoteType.
        return FakeResponse::json(
            FakeYahoo::fixture(modules.find(",quoteType,") != std::string::npos
                                   ? "market/quote_summary_aapl_price_quote_type.json"
                                   : "market/quote_summary_aapl_price.json"));
    });
    fake.get("/ws/fundamentals-timeseries/v1/finance/timeseries/" + symbol,
             [](const FakeRequest& r) {
                 // A prefix test on the raw type value, so the first listed type decides.
                 // "quarterlyX,annualY" picks the quarterly fixture, and timeseries_answer then
                 // keeps only the named elements found there.
                 const bool quarterly = r.param("type").rfind("quarterly", 0) == 0;
                 return timeseries_answer(
                     FakeYahoo::fixture(quarterly ? "market/timeseries_aapl_quarterly.json"
                                                  : "market/timeseries_aapl_annual.json"),
                     r);
             });
}

// A client following redirects goes: quote, consent (no depth), quote?guccounter=1 with A1 set,
// consent depth 1, quote?guccounter=2 with A3 set, consent depth 2, quote?_guc_consent_skip, 301
// to /quote/AAPL/, then 200. Routes are not host-bound, so both hosts share these paths.
void install_consent_loop(FakeYahoo& fake) {
    fake.serve("/", FakeResponse::text("", 404));
    // quote -> guce -> quote?guccounter=1 -> guce -> ?guccounter=2 -> guce -> consent skip ->
    // /quote/AAPL/
    fake.on("GET", "/quote/AAPL", [](const FakeRequest& r) {
        // Any non-empty skip value ends the loop.
        if (!r.param("_guc_consent_skip").empty())
            return FakeResponse::redirect("https://finance.yahoo.com/quote/AAPL/", 301);
        // guccounter becomes the consent depth, so the first visit, which has none, sends an empty
        // depth. Every bounce also sets the dflow cookie.
        return FakeResponse::redirect(
                   "https://guce.yahoo.com/consent?gcrumb=x&depth=" + r.param("guccounter"), 307)
            .with_cookie("dflow=1; Domain=.yahoo.com; Path=/; Secure");
    });
    fake.on("GET", "/consent", [](const FakeRequest& r) {
        const std::string depth = r.param("depth");
        if (depth.empty())
            return FakeResponse::redirect("https://finance.yahoo.com/quote/AAPL?guccounter=1")
                .with_cookie("A1=d=one; Max-Age=31536000; Domain=.yahoo.com; Path=/; Secure");
        // Depth "1" is the second visit. Any depth other than empty or "1" takes the final
        // redirect below.
        if (depth == "1")
            return FakeResponse::redirect("https://finance.yahoo.com/quote/AAPL?guccounter=2")
                .with_cookie(
                    "A3=d=fake-session; Max-Age=31536000; Domain=.yahoo.com; Path=/; Secure");
        return FakeResponse::redirect(
            "https://finance.yahoo.com/quote/AAPL?_guc_consent_skip=1786307000");
    });
    fake.serve("/quote/AAPL/", FakeResponse::text("<html>quote</html>"));
}
