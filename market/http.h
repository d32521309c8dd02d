#pragma once
// HTTPS transport over libcurl, which stays inside http.cpp: a small pool of idle
// easy handles (each keeps its own live connections, which libcurl forbids sharing
// between threads), and a share object that lets all handles reuse DNS answers and
// TLS sessions. Handles of the session pool also share one in-memory cookie store;
// the plain pool never sends a cookie.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "market/yahoo_client.h"

namespace market {

enum class HttpMethod { Get, Post };

struct HttpRequest {
    std::string url;
    HttpMethod method = HttpMethod::Get;
    std::string body;  // POST body, sent as given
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
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace market
