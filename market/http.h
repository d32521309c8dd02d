#pragma once
// HTTPS transport over libcurl: RAII owners of the C handles, a small pool of idle
// easy handles (each keeps its own live connections, which libcurl forbids sharing
// between threads), and a share object that lets all handles reuse DNS answers and
// TLS sessions. Handles of the session pool also share one in-memory cookie store;
// the plain pool never sends a cookie.

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "market/yahoo_client.h"

namespace market {

class CurlEasy {
public:
    CurlEasy();
    ~CurlEasy();
    CurlEasy(CurlEasy&& other) noexcept : h_(std::exchange(other.h_, nullptr)) {}
    CurlEasy& operator=(CurlEasy&& other) noexcept;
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
    CurlSlist& operator=(CurlSlist&& other) noexcept;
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
    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self);
    static void unlock(CURL*, curl_lock_data data, void* self);
    CURLSH* h_;
    std::mutex locks_[CURL_LOCK_DATA_LAST];
};

struct HttpRequest {
    std::string url;
    std::string method = "GET";  // "GET" or "POST"
    std::string body;            // POST body, sent as given
    std::vector<std::string> headers;
    std::string user_agent;         // empty: none
    bool session = false;           // send and collect cookies
    bool compressed = true;         // ask for gzip/deflate/br
    bool suppress_accept = false;   // drop libcurl's default "Accept: */*"
    std::optional<std::chrono::milliseconds> timeout;  // instead of the settings' total
    bool connect_only = false;      // DNS + TCP + TLS and nothing else (the doctor)
};

struct HttpResponse {
    long status = 0;
    std::string body;
    std::string location;      // Location of a redirect, resolved against the URL
    std::string content_type;
    long connects = 0;         // new connections this transfer opened
    double seconds = 0;        // total time
};

class HttpTransport {
public:
    explicit HttpTransport(const YahooSettings& settings);
    ~HttpTransport();
    HttpTransport(const HttpTransport&) = delete;
    HttpTransport& operator=(const HttpTransport&) = delete;

    // Any HTTP status is an answer; only transport failures throw (MarketError).
    HttpResponse perform(const HttpRequest& request, const std::string& what);

    // Forgets every cookie of the session store.
    void clear_cookies();
    // Names of the cookies now held, for the doctor.
    std::vector<std::string> cookie_names();

    TransportStats stats() const;

private:
    struct Pool {
        explicit Pool(bool cookies) : share(cookies), cookies(cookies) {}
        CurlShare share;
        bool cookies;
        std::mutex mutex;
        std::vector<CurlEasy> idle;
    };
    CurlEasy borrow(Pool& pool);
    void give_back(Pool& pool, CurlEasy handle);

    const YahooSettings& settings_;
    CurlSlist connect_to_;
    Pool plain_{false};
    Pool session_{true};
    std::atomic<std::uint64_t> requests_{0};
    std::atomic<std::uint64_t> connects_{0};
};

// Percent-encodes everything outside RFC 3986's unreserved set; with `plus_for_space`
// a space becomes '+' (application/x-www-form-urlencoded).
std::string percent_encode(std::string_view text, bool plus_for_space);
// A single URL path segment: percent-encoded, and never "." or "..".
std::string path_segment(std::string_view text);

// Host (and port) part of an absolute URL, lower-cased; empty when there is none.
std::string url_authority(std::string_view url);

}  // namespace market
