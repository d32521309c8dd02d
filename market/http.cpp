/*
 * Carries out each HTTPS request over libcurl. perform borrows an easy handle from one of two
 * pools (plain or session), resets it and sets options from the request and the settings. It then
 * runs the transfer into a size-capped buffer, turns a failure into a MarketError, or returns the
 * response and puts the handle back. Each pool owns a share object whose lock callbacks guard the
 * DNS cache, TLS sessions and, for the session pool, the cookie store across threads. Handles live
 * in move-only owners and must be destroyed before the share they are attached to. The rest are
 * URL helpers for percent-encoding, path segments and the host shown in messages.
 */
#include "market/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <mutex>
#include <utility>

#include <fmt/format.h>

#include "market/errors.h"
#include "market/url.h"

namespace market {
namespace {

// A move-only owner of each C handle.
class CurlEasy {
public:
    // Runs libcurl's global init once, then creates the handle; it throws MarketError instead of
    // holding null, so a newly built owner always has a handle.
    CurlEasy();
    ~CurlEasy();
    // The source is left null, which the destructor skips; this lets handles be returned by value
    // and kept in a std::vector.
    CurlEasy(CurlEasy&& other) noexcept : h_(std::exchange(other.h_, nullptr)) {}
    CurlEasy& operator=(CurlEasy&& other) = delete;
    CurlEasy(const CurlEasy&) = delete;
    CurlEasy& operator=(const CurlEasy&) = delete;
    CURL* get() const { return h_; }

private:
    CURL* h_;
};

// Owns a libcurl string list for header and connect-to lines; null means an empty list, and the
// destructor frees the whole chain.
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

// A CURLSH with its lock callbacks. Not movable: libcurl keeps a pointer to it.
class CurlShare {
public:
    explicit CurlShare(bool share_cookies);
    ~CurlShare();
    CurlShare(const CurlShare&) = delete;
    CurlShare& operator=(const CurlShare&) = delete;
    CURLSH* get() const { return h_; }

private:
    // libcurl calls these around each use of shared data; `data` picks the mutex, so DNS, TLS
    // sessions and cookies lock apart, and shared and exclusive access alike take the same
    // exclusive mutex.
    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self);
    static void unlock(CURL*, curl_lock_data data, void* self);
    CURLSH* h_;
    // One mutex per kind of shared data, indexed by its curl_lock_data value.
    std::mutex locks_[CURL_LOCK_DATA_LAST];
};

// Bodies larger than this are refused: no answer of the service comes near it, and
// a misbehaving server must not fill the memory.
constexpr std::size_t kMaxBody = 64u << 20;
// At most this many plain handles wait in a pool; a handle given back to a full pool is destroyed
// with its connections.
constexpr std::size_t kIdleHandles = 4;

// call_once runs curl_global_init a single time, from whichever thread first makes a handle or
// share.
void global_init() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// too_large tells perform that write_body refused data, so an oversized answer is reported apart
// from other write errors.
struct Sink {
    std::string body;
    bool too_large = false;
};

// Returning fewer bytes than given makes libcurl stop the transfer with an error. Example: with 64
// MiB minus 10 bytes held, a 16 KiB chunk is refused whole and nothing of it is appended.
size_t write_body(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const size_t n = size * count;
    if (sink->body.size() + n > kMaxBody) {
        sink->too_large = true;
        return 0;  // aborts the transfer
    }
    sink->body.append(data, n);
    return n;
}

template <class T>
void set(CURL* h, CURLoption option, T value) {
    // Options set here are all supported by the libcurl we build against; a failure
    // would be a programming error, so it is not turned into a user message.
    curl_easy_setopt(h, option, value);
}

// Maps a failed CURLcode to a MarketError of the matching kind, naming the host and the action
// `what`; the HTTP status stays 0 and the CURLcode is kept.
MarketError transport_error(CURLcode code, const char* detail, const std::string& what,
                            const std::string& url) {
    const std::string host = url_authority(url);
    // An empty error buffer adds nothing; otherwise its text is appended as " (text)".
    const std::string extra = detail && *detail ? fmt::format(" ({})", detail) : std::string{};
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return MarketError(ErrorKind::Dns,
                               fmt::format("Could not find the host {} for {}; check the internet "
                                           "connection and DNS",
                                           host, what),
                               0, code);
        case CURLE_COULDNT_CONNECT:
            return MarketError(ErrorKind::Connect,
                               fmt::format("Could not connect to {} for {}; check the internet "
                                           "connection{}",
                                           host, what, extra),
                               0, code);
        case CURLE_OPERATION_TIMEDOUT:
            return MarketError(ErrorKind::Timeout,
                               fmt::format("Yahoo Finance did not answer {} in time ({}); try "
                                           "again later",
                                           what, host),
                               0, code);
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
            return MarketError(ErrorKind::Tls,
                               fmt::format("The secure connection to {} for {} failed{}; the "
                                           "certificate could not be verified or TLS broke off",
                                           host, what, extra),
                               0, code);
        // Any other code falls back to libcurl's own description of it.
        default:
            return MarketError(ErrorKind::Transport,
                               fmt::format("The connection to {} broke off during {}: {}{}", host,
                                           what, curl_easy_strerror(code), extra),
                               0, code);
    }
}

// ------------------------------------------------------------------ owners

CurlEasy::CurlEasy() : h_((global_init(), curl_easy_init())) {
    // The comma expression in the initializer runs global_init before curl_easy_init; a null
    // handle means allocation failed.
    if (!h_) throw MarketError(ErrorKind::Transport, "Could not start the HTTPS client (out of memory)");
}

CurlEasy::~CurlEasy() {
    if (h_) curl_easy_cleanup(h_);
}



// The new head goes to a temporary first, so a failed append leaves l_ intact and still freed by
// the destructor.
void CurlSlist::append(const std::string& line) {
    curl_slist* next = curl_slist_append(l_, line.c_str());
    if (!next) throw MarketError(ErrorKind::Transport, "Could not build the request (out of memory)");
    l_ = next;
}

// USERDATA points at this object, which is why a CurlShare cannot move; DNS and TLS sessions are
// shared in every share, cookies only when asked.
CurlShare::CurlShare(bool share_cookies) : h_((global_init(), curl_share_init())) {
    if (!h_) throw MarketError(ErrorKind::Transport, "Could not start the HTTPS client (out of memory)");
    curl_share_setopt(h_, CURLSHOPT_USERDATA, this);
    curl_share_setopt(h_, CURLSHOPT_LOCKFUNC, &CurlShare::lock);
    curl_share_setopt(h_, CURLSHOPT_UNLOCKFUNC, &CurlShare::unlock);
    curl_share_setopt(h_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(h_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    if (share_cookies) curl_share_setopt(h_, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
}

CurlShare::~CurlShare() { curl_share_cleanup(h_); }

void CurlShare::lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
    static_cast<CurlShare*>(self)->locks_[data].lock();
}

void CurlShare::unlock(CURL*, curl_lock_data data, void* self) {
    static_cast<CurlShare*>(self)->locks_[data].unlock();
}

// Members are destroyed in reverse order, so `idle` handles go before `share`, as libcurl needs.
struct Pool {
    explicit Pool(bool cookies) : share(cookies), cookies(cookies) {}
    CurlShare share;
    bool cookies;
    std::mutex mutex;
    std::vector<CurlEasy> idle;
};

}  // namespace

// --------------------------------------------------------------- transport

struct HttpTransport::Impl {
    // Each connect_to entry becomes one CURLOPT_CONNECT_TO line. `settings` is held by reference,
    // so the YahooSettings must outlive the transport.
    explicit Impl(const YahooSettings& s) : settings(s) {
        for (const auto& entry : settings.connect_to) connect_to.append(entry);
    }
    ~Impl() {
        // Easy handles must go before the shares they are attached to.
        plain.idle.clear();
        session.idle.clear();
    }

    CurlEasy borrow(Pool& pool);
    void give_back(Pool& pool, CurlEasy handle);

    const YahooSettings& settings;
    CurlSlist connect_to;
    Pool plain{false};
    Pool session{true};
    // Read by stats(); atomic because perform may run on several threads at once.
    std::atomic<std::uint64_t> requests{0};
    std::atomic<std::uint64_t> connects{0};
};

HttpTransport::HttpTransport(const YahooSettings& settings)
    : impl_(std::make_unique<Impl>(settings)) {}

HttpTransport::~HttpTransport() = default;

// Takes the newest idle handle under the pool's lock; otherwise a new one is made after the lock
// is released and attached to the pool's share.
CurlEasy HttpTransport::Impl::borrow(Pool& pool) {
    {
        std::lock_guard lock(pool.mutex);
        if (!pool.idle.empty()) {
            CurlEasy h = std::move(pool.idle.back());
            pool.idle.pop_back();
            return h;
        }
    }
    CurlEasy h;
    set(h.get(), CURLOPT_SHARE, pool.share.get());
    return h;
}

void HttpTransport::Impl::give_back(Pool& pool, CurlEasy handle) {
    // Session handles are not kept: libcurl 7.88's curl_easy_reset forgets, without
    // freeing, the list that CURLOPT_COOKIEFILE builds, so a reused session handle
    // would leak a little on every request. Session requests are few (cookie, crumb,
    // company details); they still share DNS answers, TLS sessions and the cookies.
    if (pool.cookies) return;
    // Plain handles are kept up to kIdleHandles; a surplus handle goes out of scope here and is
    // cleaned up.
    std::lock_guard lock(pool.mutex);
    if (pool.idle.size() < kIdleHandles) pool.idle.push_back(std::move(handle));
}

// The handle is a local, so any throw below destroys it with its connections; only a successful
// transfer that is not connect-only returns it to the pool.
HttpResponse HttpTransport::perform(const HttpRequest& request, const std::string& what) {
    Impl& d = *impl_;
    Pool& pool = request.session ? d.session : d.plain;
    CurlEasy handle = d.borrow(pool);
    CURL* h = handle.get();
    // Reset keeps the live connections, the share and the cookies; only options go.
    curl_easy_reset(h);

    Sink sink;
    // libcurl writes a readable message here on failure; it, `headers` and `sink` must live until
    // curl_easy_perform returns.
    char error[CURL_ERROR_SIZE] = {0};
    CurlSlist headers;
    for (const auto& line : request.headers) headers.append(line);
    // A header name with no value removes the header libcurl would add.
    if (request.suppress_accept) headers.append("Accept:");

    set(h, CURLOPT_URL, request.url.c_str());
    set(h, CURLOPT_PROTOCOLS_STR, "https");
    set(h, CURLOPT_NOSIGNAL, 1L);
    set(h, CURLOPT_ERRORBUFFER, error);
    set(h, CURLOPT_SSL_VERIFYPEER, 1L);
    set(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!d.settings.ca_file.empty()) set(h, CURLOPT_CAINFO, d.settings.ca_file.c_str());
    if (d.connect_to.get()) set(h, CURLOPT_CONNECT_TO, d.connect_to.get());
    set(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(d.settings.connect_timeout.count()));
    // A per-request timeout replaces only the total; the connect timeout always comes from the
    // settings.
    const auto total = request.timeout.value_or(d.settings.total_timeout);
    set(h, CURLOPT_TIMEOUT_MS, static_cast<long>(total.count()));
    set(h, CURLOPT_FOLLOWLOCATION, 0L);
    set(h, CURLOPT_TCP_KEEPALIVE, 1L);
    // The path is sent exactly as built; libcurl must not fold dot segments.
    set(h, CURLOPT_PATH_AS_IS, 1L);
    // An empty string lets libcurl offer every encoding it was built with and decode the answer
    // itself.
    if (request.compressed) set(h, CURLOPT_ACCEPT_ENCODING, "");
    if (!request.user_agent.empty()) set(h, CURLOPT_USERAGENT, request.user_agent.c_str());
    if (headers.get()) set(h, CURLOPT_HTTPHEADER, headers.get());
    // The cookie engine runs on the share's store, in memory only: "" reads no file,
    // and no cookie jar is ever set, so nothing is written.
    if (request.session) set(h, CURLOPT_COOKIEFILE, "");
    // The size is set before COPYPOSTFIELDS, so libcurl copies exactly that many bytes, including
    // any zero bytes in the body.
    if (request.method == HttpMethod::Post) {
        set(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        set(h, CURLOPT_COPYPOSTFIELDS, request.body.c_str());
    }
    // A connect-only transfer gets no write callback, so the response body stays empty.
    if (request.connect_only) {
        set(h, CURLOPT_CONNECT_ONLY, 1L);
    } else {
        set(h, CURLOPT_WRITEFUNCTION, &write_body);
        set(h, CURLOPT_WRITEDATA, &sink);
    }

    const CURLcode code = curl_easy_perform(h);
    // Counted whether or not the transfer succeeded.
    ++d.requests;
    long connects = 0;
    // NUM_CONNECTS is 0 when the transfer reused a pooled connection.
    curl_easy_getinfo(h, CURLINFO_NUM_CONNECTS, &connects);
    d.connects += static_cast<std::uint64_t>(connects);

    if (code != CURLE_OK) {
        // A handle whose transfer failed may hold a broken connection; drop it.
        if (sink.too_large)
            throw MarketError(ErrorKind::BadBody,
                              fmt::format("Yahoo Finance sent an oversized answer for {}", what));
        // Otherwise the CURLcode picks the error kind and message.
        throw transport_error(code, error, what, request.url);
    }

    HttpResponse response;
    response.connects = connects;
    // Any status, 4xx and 5xx included, is returned here, not thrown.
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
    const char* location = nullptr;
    // Redirects are not followed, so REDIRECT_URL gives the target libcurl would have gone to, for
    // the caller to act on.
    if (curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location)
        response.location = location;
    const char* type = nullptr;
    if (curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
        response.content_type = type;
    curl_easy_getinfo(h, CURLINFO_TOTAL_TIME, &response.seconds);
    response.body = std::move(sink.body);

    if (request.connect_only) {
        // A connect-only handle keeps a connection no other transfer can use.
        return response;
    }
    d.give_back(pool, std::move(handle));
    return response;
}

// Every session handle reaches the share's cookie store, so clearing through one borrowed handle
// clears the cookies of all.
void HttpTransport::clear_cookies() {
    CurlEasy handle = impl_->borrow(impl_->session);
    curl_easy_setopt(handle.get(), CURLOPT_COOKIELIST, "ALL");
    impl_->give_back(impl_->session, std::move(handle));
}

std::vector<std::string> HttpTransport::cookie_names() {
    std::vector<std::string> names;
    CurlEasy handle = impl_->borrow(impl_->session);
    // Turns on this handle's cookie engine so that CURLINFO_COOKIELIST reads the shared store.
    curl_easy_setopt(handle.get(), CURLOPT_COOKIEFILE, "");
    curl_slist* list = nullptr;
    if (curl_easy_getinfo(handle.get(), CURLINFO_COOKIELIST, &list) == CURLE_OK) {
        // Netscape format: domain, tailmatch, path, secure, expires, name, value.
        for (auto* item = list; item; item = item->next) {
            std::string line = item->data;
            std::size_t field = 0, start = 0;
            // Reaching i == size treats the line end as a last separator; the field at index 5 is
            // the name. Example: ".h\tTRUE\t/\tTRUE\t0\tB\tx" gives "B".
            for (std::size_t i = 0; i <= line.size(); ++i) {
                if (i == line.size() || line[i] == '\t') {
                    if (field == 5) names.push_back(line.substr(start, i - start));
                    ++field;
                    start = i + 1;
                }
            }
        }
        curl_slist_free_all(list);
    }
    impl_->give_back(impl_->session, std::move(handle));
    // Sorted and deduplicated, so a name set for two domains or paths is listed once.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

TransportStats HttpTransport::stats() const {
    return {impl_->requests.load(), impl_->connects.load()};
}

// ----------------------------------------------------------------- helpers

std::string percent_encode(std::string_view text, bool plus_for_space) {
    // Each byte outside the RFC 3986 unreserved set becomes %XY in upper-case hex, one byte at a
    // time. Example: ' ' gives "%20", or "+" with plus_for_space; 'é' (bytes C3 A9) gives
    // "%C3%A9".
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    // Three output characters per byte is the most any input can need.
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
    // A lone "." or ".." would read as a dot segment of the path; encoding each dot keeps it a
    // literal name, so ".." gives "%2E%2E".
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
