#include "http.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "market/errors.h"
#include "market/text.h"
#include "market/url.h"

namespace market {
namespace {

// A move-only owner of each C handle.
class CurlEasy {
public:
    CurlEasy();
    // No handle yet.
    explicit CurlEasy(std::nullptr_t) : h_(nullptr) {}
    ~CurlEasy();
    CurlEasy(CurlEasy&& other) noexcept : h_(std::exchange(other.h_, nullptr)) {}
    CurlEasy& operator=(CurlEasy&& other) noexcept {
        if (this != &other) {
            if (h_) curl_easy_cleanup(h_);
            h_ = std::exchange(other.h_, nullptr);
        }
        return *this;
    }
    CurlEasy(const CurlEasy&) = delete;
    CurlEasy& operator=(const CurlEasy&) = delete;
    CURL* get() const { return h_; }

private:
    CURL* h_;
};

class CurlSlist {
public:
    CurlSlist() = default;
    ~CurlSlist() { curl_slist_free_all(l_); }
    CurlSlist(CurlSlist&& other) noexcept : l_(std::exchange(other.l_, nullptr)) {}
    CurlSlist& operator=(CurlSlist&& other) = delete;
    CurlSlist(const CurlSlist&) = delete;
    CurlSlist& operator=(const CurlSlist&) = delete;
    void append(const std::string& line);
    curl_slist* get() const { return l_; }

private:
    curl_slist* l_ = nullptr;
};

// A CURLSH with its lock callbacks: DNS answers and TLS sessions, so that a new
// connection to a known host resumes its TLS session. Not movable: libcurl keeps a
// pointer to it.
class CurlShare {
public:
    CurlShare();
    ~CurlShare();
    CurlShare(const CurlShare&) = delete;
    CurlShare& operator=(const CurlShare&) = delete;
    CURLSH* get() const { return h_; }

private:
    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self);
    static void unlock(CURL*, curl_lock_data data, void* self);
    CURLSH* h_;
    std::mutex locks_[CURL_LOCK_DATA_LAST];
};

// Bodies larger than this are refused: no answer of the service comes near it, and
// a misbehaving server must not fill the memory.
constexpr std::size_t kMaxBody = 64u << 20;

void global_init() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The body as it arrives. Past the first megabyte it is kept in pieces of a megabyte
// and joined once at the end: a growing string would copy itself at every doubling
// and hold up to twice the body meanwhile, where a long price history is tens of
// megabytes.
class Sink {
public:
    // False when the body would pass kMaxBody.
    bool append(const char* data, std::size_t n) {
        if (size_ + n > kMaxBody) return false;
        if (pieces_.empty()) {
            pieces_.emplace_back();  // grows as any string up to a piece's size
        } else if (const std::string& last = pieces_.back(); last.size() + n > std::max(kPiece, last.capacity())) {
            pieces_.emplace_back().reserve(std::max(n, kPiece));
        }
        pieces_.back().append(data, n);
        size_ += n;
        return true;
    }

    // The whole body; each piece is freed as soon as it is copied.
    std::string take() {
        if (pieces_.size() == 1) return std::move(pieces_.front());
        std::string body;
        body.reserve(size_);
        for (std::string& piece : pieces_) {
            body += piece;
            std::string().swap(piece);
        }
        pieces_.clear();
        return body;
    }

    bool too_large = false;

private:
    static constexpr std::size_t kPiece = 1u << 20;
    std::vector<std::string> pieces_;
    std::size_t size_ = 0;
};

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

// A failed transfer as one plain sentence and what to do; libcurl's own words (its
// error buffer, else the code's text) go to the details.
MarketError transport_error(CURLcode code, const char* detail, const std::string& what,
                            const std::string& url) {
    const std::string host = clip(url_authority(url));
    const std::string words =
        clip(escape_controls(detail && *detail ? detail : curl_easy_strerror(code)));
    const auto error = [&](ErrorKind kind, std::string message) {
        return MarketError(kind, std::move(message), 0, code).with_details(words);
    };
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return error(ErrorKind::Dns, fmt::format("Could not find the host {} for {}; check the "
                                                     "internet connection and DNS",
                                                     host, what));
        case CURLE_COULDNT_CONNECT:
            return error(
                ErrorKind::Connect,
                fmt::format("Could not connect to {} for {}; check the internet connection", host,
                            what));
        case CURLE_OPERATION_TIMEDOUT:
            return error(
                ErrorKind::Timeout,
                fmt::format("Yahoo Finance did not answer {} in time ({}); try again later", what,
                            host));
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
            return error(
                ErrorKind::Tls,
                fmt::format("The secure connection to {} for {} failed; the certificate could "
                            "not be verified or TLS broke off",
                            host, what));
        case CURLE_GOT_NOTHING:
            return error(
                ErrorKind::Transport,
                fmt::format("Yahoo Finance closed the connection without answering {}; try "
                            "again.",
                            what));
        case CURLE_SEND_ERROR:
            return error(
                ErrorKind::Transport,
                fmt::format("The connection to Yahoo Finance broke off while asking for {}; "
                            "try again.",
                            what));
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
            return error(
                ErrorKind::Transport,
                fmt::format("The connection to Yahoo Finance broke off while {} was arriving; "
                            "try again.",
                            what));
        case CURLE_BAD_CONTENT_ENCODING:
            return error(
                ErrorKind::Transport,
                fmt::format("Yahoo Finance sent a damaged answer for {}; try again.", what));
        default:
            return error(
                ErrorKind::Transport,
                fmt::format("The connection to Yahoo Finance failed during {}; try again.", what));
    }
}

// ------------------------------------------------------------------ owners

CurlEasy::CurlEasy() : h_((global_init(), curl_easy_init())) {
    if (!h_) throw MarketError(ErrorKind::Transport, "Could not start the HTTPS client (out of memory)");
}

CurlEasy::~CurlEasy() {
    if (h_) curl_easy_cleanup(h_);
}



void CurlSlist::append(const std::string& line) {
    curl_slist* next = curl_slist_append(l_, line.c_str());
    if (!next) throw MarketError(ErrorKind::Transport, "Could not build the request (out of memory)");
    l_ = next;
}

CurlShare::CurlShare() : h_((global_init(), curl_share_init())) {
    if (!h_) throw MarketError(ErrorKind::Transport, "Could not start the HTTPS client (out of memory)");
    curl_share_setopt(h_, CURLSHOPT_USERDATA, this);
    curl_share_setopt(h_, CURLSHOPT_LOCKFUNC, &CurlShare::lock);
    curl_share_setopt(h_, CURLSHOPT_UNLOCKFUNC, &CurlShare::unlock);
    curl_share_setopt(h_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(h_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
}

CurlShare::~CurlShare() { curl_share_cleanup(h_); }

void CurlShare::lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
    static_cast<CurlShare*>(self)->locks_[data].lock();
}

void CurlShare::unlock(CURL*, curl_lock_data data, void* self) {
    static_cast<CurlShare*>(self)->locks_[data].unlock();
}



}  // namespace

// --------------------------------------------------------------- transport

namespace {

// One transfer: the request, the handle running it, and what came back so far.
struct Job {
    HttpRequest request;
    std::string what;
    CurlEasy handle{nullptr};
    CurlSlist headers;
    Sink sink;
    std::vector<std::string> set_cookies;  // of the last response's header block
    char error[CURL_ERROR_SIZE] = {0};
    std::promise<PendingResponse::Outcome> done;

    void fail(const MarketError& e) {
        done.set_value({{},
                        PendingResponse::Failure{e.kind(), e.what(), e.http_status(),
                                                 e.transport_code(), e.details()}});
    }
};

size_t read_header(char* data, size_t size, size_t count, void* user) {
    auto* job = static_cast<Job*>(user);
    const size_t n = size * count;
    const std::string_view line(data, n);
    // A new status line (after an interim 1xx answer) starts a new header block.
    if (line.rfind("HTTP/", 0) == 0) job->set_cookies.clear();
    constexpr std::string_view kSetCookie = "set-cookie:";
    if (line.size() > kSetCookie.size()) {
        std::string name(line.substr(0, kSetCookie.size()));
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (name == kSetCookie) {
            std::string_view value = line.substr(kSetCookie.size());
            while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) value.remove_suffix(1);
            job->set_cookies.emplace_back(value);
        }
    }
    return n;
}

constexpr long kMaxConnections = 16;
constexpr std::size_t kIdleHandles = 16;

}  // namespace

struct HttpTransport::Impl {
    explicit Impl(const YahooSettings& s) : settings(s), multi(curl_multi_init()) {
        if (!multi) throw MarketError(ErrorKind::Transport, "Could not start the HTTPS client (out of memory)");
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

    // The network thread's own.
    std::map<CURL*, std::unique_ptr<Job>> running;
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
    if (!settings.ca_file.empty()) {
        // The file is the only trust: libcurl's built-in CA directory would add the
        // system's authorities to it, for the service and for an HTTPS proxy alike.
        set(h, CURLOPT_CAINFO, settings.ca_file.c_str());
        set(h, CURLOPT_CAPATH, static_cast<const char*>(nullptr));
        set(h, CURLOPT_PROXY_CAINFO, settings.ca_file.c_str());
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
    if (request.session) {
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
        job->fail(MarketError(ErrorKind::Transport, "Could not start " + job->what + ": " + e.what()));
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
                ? MarketError(ErrorKind::BadBody,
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
    if (!job->request.connect_only && idle.size() < kIdleHandles) idle.push_back(std::move(job->handle));
    job->done.set_value({std::move(response), std::nullopt});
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
        int still_running = 0;
        curl_multi_perform(multi, &still_running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left))
            if (msg->msg == CURLMSG_DONE) finish(msg->easy_handle, msg->data.result);
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    // Closing: whoever still waits learns it at once.
    const auto closed = [](Job& job) {
        job.fail(MarketError(ErrorKind::Transport,
                             "The connection was closed before " + job.what + " ended"));
    };
    for (auto& [handle, job] : running) {
        curl_multi_remove_handle(multi, handle);
        closed(*job);
    }
    running.clear();
    std::lock_guard lock(mutex);
    for (auto& job : incoming) closed(*job);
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
            job->fail(MarketError(ErrorKind::Transport,
                                  "The connection was closed before " + job->what + " ended"));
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

CookieJar& HttpTransport::cookies() { return impl_->jar; }

TransportStats HttpTransport::stats() const {
    return {impl_->requests.load(), impl_->connects.load()};
}

// ----------------------------------------------------------------- helpers

std::string percent_encode(std::string_view text, bool plus_for_space) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (unsigned char c : text) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                                c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else if (c == ' ' && plus_for_space) {
            out += '+';
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string path_segment(std::string_view text) {
    if (text == "." || text == "..") {
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i) out += "%2E";
        return out;
    }
    return percent_encode(text, false);
}

std::string url_authority(std::string_view url) {
    const auto scheme = url.find("://");
    if (scheme == std::string_view::npos) return {};
    auto rest = url.substr(scheme + 3);
    const auto end = rest.find_first_of("/?#");
    if (end != std::string_view::npos) rest = rest.substr(0, end);
    // Credentials in a URL are never ours; keep only what follows them.
    if (const auto at = rest.rfind('@'); at != std::string_view::npos) rest = rest.substr(at + 1);
    std::string out(rest);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

}  // namespace market
