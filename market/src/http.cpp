// SPDX-License-Identifier: GPL-3.0-or-later
#include "http.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "ascii.h"
#include "body_sink.h"
#include "busy.h"
#include "curl.h"
#include "market/errors.h"
#include "url_parts.h"

namespace market {
namespace {

size_t write_body(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const size_t n = size * count;
    if (!sink->append(data, n)) {
        sink->too_large = true;
        return 0;  // aborts the transfer
    }
    return n;
}

template <class T>
void set(CURL* h, CURLoption option, T value) {
    // Options set here are all supported by the libcurl we build against; a failure
    // would be a programming error, so it is not turned into a user message.
    curl_easy_setopt(h, option, value);
}

// One transfer: the request, the handle running it, and what came back so far.
struct Job {
    HttpRequest request;
    std::string what;
    CurlEasy handle{nullptr};
    CurlSlist headers;
    Sink sink;
    std::vector<std::string> set_cookies;  // of the last response's header block
    std::optional<std::string> retry_after;  // of the last response's header block
    bool retried = false;                    // asked once more after a busy answer
    char error[CURL_ERROR_SIZE] = {0};
    std::promise<PendingResponse::Outcome> done;

    void fail(const MarketError& e) {
        done.set_value({{},
                        PendingResponse::Failure{e.kind(), e.what(), e.http_status(),
                                                 e.transport_code(), e.details()}});
    }
    // The client closed before the transfer could end.
    void closed() {
        fail(MarketError(ErrorKind::Transport,
                         "The connection was closed before " + what + " ended"));
    }
};

size_t read_header(char* data, size_t size, size_t count, void* user) {
    auto* job = static_cast<Job*>(user);
    const size_t n = size * count;
    const std::string_view line(data, n);
    // A new status line (after an interim 1xx answer) starts a new header block.
    if (line.rfind("HTTP/", 0) == 0) {
        job->set_cookies.clear();
        job->retry_after.reset();
    }
    const auto value_of = [&](std::string_view name) -> std::optional<std::string_view> {
        if (line.size() <= name.size() || ascii_lower(line.substr(0, name.size())) != name)
            return std::nullopt;
        std::string_view value = line.substr(name.size());
        while (!value.empty() && (value.back() == '\r' || value.back() == '\n'))
            value.remove_suffix(1);
        return value;
    };
    if (job->request.session)
        if (const auto cookie = value_of("set-cookie:")) job->set_cookies.emplace_back(*cookie);
    if (job->request.retry_when_busy)
        if (const auto wait = value_of("retry-after:")) job->retry_after.emplace(*wait);
    return n;
}

constexpr long kMaxConnections = 16;
constexpr std::size_t kIdleHandles = 16;

}  // namespace

struct HttpTransport::Impl {
    explicit Impl(const YahooSettings& s) : settings(s), multi(curl_multi_init()) {
        if (!multi) throw cannot_start();
        for (const auto& entry : settings.connect_to) connect_to.append(entry);
        curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, kMaxConnections);
        network = std::thread([this] { run(); });
    }
    ~Impl() {
        shut_down();
        idle.clear();  // easy handles go before the share they are attached to
        curl_multi_cleanup(multi);
    }

    void run();
    void begin(std::unique_ptr<Job> job);
    void finish(CURL* handle, CURLcode code);
    // Whether `job`, answered `response`, waits to ask a busy service once more; it
    // then rests until its time comes.
    bool rest_when_busy(std::unique_ptr<Job>& job, const HttpResponse& response);
    void configure(Job& job);
    void shut_down();

    const YahooSettings& settings;
    CurlShare share;
    CURLM* multi;
    CurlSlist connect_to;
    CookieJar jar;
    std::atomic<std::uint64_t> requests{0};
    std::atomic<std::uint64_t> connects{0};

    std::mutex mutex;  // guards `incoming` and `stopping`
    std::deque<std::unique_ptr<Job>> incoming;
    bool stopping = false;
    std::thread network;
    std::once_flag shut_down_once;

    std::mutex listener_mutex;
    BusyListener busy_listener;

    // The network thread's own.
    std::map<CURL*, std::unique_ptr<Job>> running;
    // Transfers waiting to ask a busy service once more, by when.
    std::multimap<std::chrono::steady_clock::time_point, std::unique_ptr<Job>> resting;
    std::vector<CurlEasy> idle;
    std::set<std::string> multiplexing;  // authorities that answered over HTTP/2 or later
};

void HttpTransport::Impl::configure(Job& job) {
    CURL* h = job.handle.get();
    const HttpRequest& request = job.request;
    for (const auto& line : request.headers) job.headers.append(line);
    if (request.suppress_accept) job.headers.append("Accept:");
    if (request.session) {
        const std::string cookies = jar.header_for(request.url);
        if (!cookies.empty()) job.headers.append("Cookie: " + cookies);
    }

    set(h, CURLOPT_SHARE, share.get());
    set(h, CURLOPT_URL, request.url.c_str());
    set(h, CURLOPT_PROTOCOLS_STR, "https");
    set(h, CURLOPT_NOSIGNAL, 1L);
    // A transfer ended while its host name is still being looked up does not wait
    // for the lookup: closing the client never waits for the network.
    set(h, CURLOPT_QUICK_EXIT, 1L);
    set(h, CURLOPT_ERRORBUFFER, job.error);
    set(h, CURLOPT_SSL_VERIFYPEER, 1L);
    set(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!settings.ca_pem.empty()) {
        // The text is read by libcurl in place: the settings outlive every transfer.
        curl_blob pem{const_cast<char*>(settings.ca_pem.data()), settings.ca_pem.size(),
                      CURL_BLOB_NOCOPY};
        set(h, CURLOPT_CAINFO_BLOB, &pem);
        set(h, CURLOPT_PROXY_CAINFO_BLOB, &pem);
    } else if (!settings.ca_file.empty()) {
        set(h, CURLOPT_CAINFO, settings.ca_file.c_str());
        set(h, CURLOPT_PROXY_CAINFO, settings.ca_file.c_str());
    }
    if (!settings.ca_pem.empty() || !settings.ca_file.empty()) {
        // The file is the only trust: libcurl's built-in CA file and directory would
        // add the system's authorities to it, for the service and for an HTTPS proxy
        // alike.
        set(h, CURLOPT_CAPATH, static_cast<const char*>(nullptr));
        set(h, CURLOPT_PROXY_CAPATH, static_cast<const char*>(nullptr));
    }
    if (connect_to.get()) set(h, CURLOPT_CONNECT_TO, connect_to.get());
    auto connect = settings.connect_timeout;
    auto total = request.timeout.value_or(settings.total_timeout);
    if (settings.deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            *settings.deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            throw MarketError(ErrorKind::Timeout,
                              fmt::format("The time allowed ran out before {}", job.what));
        connect = std::min(connect, left);
        total = std::min(total, left);
    }
    // libcurl reads 0 as "no limit": a time-out rounded down to nothing stays a limit.
    set(h, CURLOPT_CONNECTTIMEOUT_MS, std::max(1L, static_cast<long>(connect.count())));
    set(h, CURLOPT_TIMEOUT_MS, std::max(1L, static_cast<long>(total.count())));
    set(h, CURLOPT_FOLLOWLOCATION, 0L);
    set(h, CURLOPT_TCP_KEEPALIVE, 1L);
    // Where the server is known to speak HTTP/2, a transfer waits for a connection
    // being opened rather than open a second one beside it. libcurl learns whether a
    // server multiplexes only at the end of the first handshake: waiting for it on a
    // server that does not would cost the transfer a round trip.
    if (multiplexing.count(url_authority(request.url))) set(h, CURLOPT_PIPEWAIT, 1L);
    // The path is sent exactly as built; libcurl must not fold dot segments.
    set(h, CURLOPT_PATH_AS_IS, 1L);
    if (request.compressed) set(h, CURLOPT_ACCEPT_ENCODING, "");
    if (!request.user_agent.empty()) set(h, CURLOPT_USERAGENT, request.user_agent.c_str());
    if (job.headers.get()) set(h, CURLOPT_HTTPHEADER, job.headers.get());
    if (request.session || request.retry_when_busy) {
        set(h, CURLOPT_HEADERFUNCTION, &read_header);
        set(h, CURLOPT_HEADERDATA, static_cast<void*>(&job));
    }
    if (request.method == HttpMethod::Post) {
        set(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        set(h, CURLOPT_COPYPOSTFIELDS, request.body.c_str());
    } else if (request.method == HttpMethod::Head) {
        set(h, CURLOPT_NOBODY, 1L);
    }
    if (request.connect_only) {
        set(h, CURLOPT_CONNECT_ONLY, 1L);
    } else {
        set(h, CURLOPT_WRITEFUNCTION, &write_body);
        set(h, CURLOPT_WRITEDATA, static_cast<void*>(&job.sink));
    }
}

void HttpTransport::Impl::begin(std::unique_ptr<Job> job) {
    try {
        if (idle.empty()) {
            job->handle = CurlEasy();
        } else {
            job->handle = std::move(idle.back());
            idle.pop_back();
            // The connections live in the multi handle; a handle only carries options.
            curl_easy_reset(job->handle.get());
        }
        configure(*job);
        if (curl_multi_add_handle(multi, job->handle.get()) != CURLM_OK)
            throw MarketError(ErrorKind::Transport, "Could not start " + job->what);
        CURL* h = job->handle.get();
        running.emplace(h, std::move(job));
    } catch (const MarketError& e) {
        job->fail(e);
    } catch (const std::exception& e) {
        job->fail(
            MarketError(ErrorKind::Transport, "Could not start " + job->what + ": " + e.what()));
    }
}

void HttpTransport::Impl::finish(CURL* handle, CURLcode code) {
    const auto it = running.find(handle);
    if (it == running.end()) return;
    std::unique_ptr<Job> job = std::move(it->second);
    running.erase(it);
    curl_multi_remove_handle(multi, handle);

    ++requests;
    long opened = 0;
    curl_easy_getinfo(handle, CURLINFO_NUM_CONNECTS, &opened);
    connects += static_cast<std::uint64_t>(opened);

    if (code != CURLE_OK) {
        const auto error =
            job->sink.too_large
                ? MarketError(
                      ErrorKind::BadBody,
                      fmt::format("Yahoo Finance sent an oversized answer for {}", job->what))
                : transport_error(code, job->error, job->what, job->request.url);
        job->fail(error);
        return;  // the handle may hold a broken transfer: it is not used again
    }

    HttpResponse response;
    response.connects = opened;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &response.status);
    const char* location = nullptr;
    if (curl_easy_getinfo(handle, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location)
        response.location = location;
    const char* type = nullptr;
    if (curl_easy_getinfo(handle, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
        response.content_type = type;
    curl_easy_getinfo(handle, CURLINFO_TOTAL_TIME, &response.seconds);
    long version = 0;
    if (curl_easy_getinfo(handle, CURLINFO_HTTP_VERSION, &version) == CURLE_OK &&
        (version == CURL_HTTP_VERSION_2_0 || version == CURL_HTTP_VERSION_3))
        multiplexing.insert(url_authority(job->request.url));
    response.body = job->sink.take();
    for (const std::string& line : job->set_cookies) jar.store(line, job->request.url);

    // A connect-only handle keeps its connection, which no other transfer can use.
    if (!job->request.connect_only && idle.size() < kIdleHandles)
        idle.push_back(std::move(job->handle));
    if (rest_when_busy(job, response)) return;
    response.asked_again = job->retried;
    job->done.set_value({std::move(response), std::nullopt});
}

bool HttpTransport::Impl::rest_when_busy(std::unique_ptr<Job>& job, const HttpResponse& response) {
    if (!job->request.retry_when_busy || job->retried ||
        !busy_answer(response.status, response.body))
        return false;
    const auto wait = busy_wait(job->retry_after, std::chrono::system_clock::now());
    const auto due = std::chrono::steady_clock::now() + wait;
    // A wait past the caller's time is not begun: the answer says why.
    if (settings.deadline && due >= *settings.deadline) {
        job->fail(busy_past_deadline(wait, settings.deadline_name));
        return true;
    }
    BusyListener listener;
    {
        std::lock_guard lock(listener_mutex);
        listener = busy_listener;
    }
    if (listener) listener(wait);
    // The same request afresh: a handle, headers and body of its own.
    auto again = std::make_unique<Job>();
    again->request = std::move(job->request);
    again->what = std::move(job->what);
    again->done = std::move(job->done);
    again->retried = true;
    resting.emplace(due, std::move(again));
    return true;
}

void HttpTransport::Impl::run() {
    for (;;) {
        std::deque<std::unique_ptr<Job>> fresh;
        {
            std::lock_guard lock(mutex);
            if (stopping) break;
            fresh.swap(incoming);
        }
        for (auto& job : fresh) begin(std::move(job));
        for (auto now = std::chrono::steady_clock::now();
             !resting.empty() && resting.begin()->first <= now;) {
            begin(std::move(resting.begin()->second));
            resting.erase(resting.begin());
        }
        int still_running = 0;
        curl_multi_perform(multi, &still_running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left))
            if (msg->msg == CURLMSG_DONE) finish(msg->easy_handle, msg->data.result);
        // Awake when the first resting transfer is due; a new one or the end wakes it
        // sooner.
        int wait_ms = 1000;
        if (!resting.empty()) {
            const auto until = std::chrono::ceil<std::chrono::milliseconds>(
                resting.begin()->first - std::chrono::steady_clock::now());
            wait_ms = int(std::clamp<std::int64_t>(until.count(), 0, wait_ms));
        }
        curl_multi_poll(multi, nullptr, 0, wait_ms, nullptr);
    }
    // Closing: whoever still waits learns it at once.
    for (auto& [handle, job] : running) {
        curl_multi_remove_handle(multi, handle);
        job->closed();
    }
    running.clear();
    for (auto& [due, job] : resting) job->closed();
    resting.clear();
    std::lock_guard lock(mutex);
    for (auto& job : incoming) job->closed();
    incoming.clear();
}

void HttpTransport::Impl::shut_down() {
    std::call_once(shut_down_once, [this] {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        curl_multi_wakeup(multi);
        network.join();
    });
}

HttpTransport::HttpTransport(const YahooSettings& settings)
    : impl_(std::make_unique<Impl>(settings)) {}

HttpTransport::~HttpTransport() = default;

HttpResponse PendingResponse::get() {
    Outcome outcome = outcome_.get();
    if (outcome.failure) {
        const Failure& f = *outcome.failure;
        throw MarketError(f.kind, f.message, f.http_status, f.transport_code)
            .with_details(f.details);
    }
    return std::move(outcome.response);
}

PendingResponse HttpTransport::start(HttpRequest request, std::string what) {
    auto job = std::make_unique<Job>();
    job->request = std::move(request);
    job->what = std::move(what);
    PendingResponse answer(job->done.get_future());
    {
        std::lock_guard lock(impl_->mutex);
        if (impl_->stopping) {
            job->closed();
            return answer;
        }
        impl_->incoming.push_back(std::move(job));
    }
    curl_multi_wakeup(impl_->multi);
    return answer;
}

HttpResponse HttpTransport::perform(HttpRequest request, std::string what) {
    return start(std::move(request), std::move(what)).get();
}

void HttpTransport::shut_down() { impl_->shut_down(); }

void HttpTransport::on_busy(BusyListener listener) {
    std::lock_guard lock(impl_->listener_mutex);
    impl_->busy_listener = std::move(listener);
}

CookieJar& HttpTransport::cookies() { return impl_->jar; }

TransportStats HttpTransport::stats() const {
    return {impl_->requests.load(), impl_->connects.load()};
}

}  // namespace market
