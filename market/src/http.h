// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// HTTPS transport over libcurl, which stays inside http.cpp. One network thread runs
// every transfer of the client in one multi handle, so all of them draw on one pool
// of connections (and, over HTTP/2, share a connection per host): no request pays a
// new TLS handshake where an earlier one left a connection open. Transfers run at
// the same time; callers on any thread wait for their own. Cookies are the client's
// own (CookieJar), sent and kept for session requests only.

#include "internal.h"

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cookie_jar.h"
#include "market/errors.h"
#include "market/yahoo_settings.h"

namespace market {

enum class HttpMethod { Get, Post, Head };

struct HttpRequest {
    std::string url;
    HttpMethod method = HttpMethod::Get;
    std::string body;  // POST body, sent as given
    std::vector<std::string> headers;
    std::string user_agent;                            // empty: none
    bool session = false;                              // send and keep cookies
    bool compressed = true;                            // ask for gzip/deflate/br
    bool suppress_accept = false;                      // drop libcurl's default "Accept: */*"
    std::optional<std::chrono::milliseconds> timeout;  // instead of the settings' total
    bool connect_only = false;  // DNS + TCP + TLS and nothing else (the doctor)
    // When the service answers that it is too busy, wait what it asks (within bounds)
    // and ask once more; the caller gets the second answer.
    bool retry_when_busy = false;
};

struct HttpResponse {
    long status = 0;
    std::string body;
    std::string location;  // Location of a redirect, resolved against the URL
    std::string content_type;
    long connects = 0;   // new connections this transfer opened
    double seconds = 0;  // total time
    bool asked_again = false;  // the answer to the second ask, after a wait for a busy service
};

// A transfer under way. The waiting thread gets the answer, or a MarketError made
// there from the failure's plain description: no exception object is shared between
// the network thread and the caller.
class PendingResponse {
public:
    struct Failure {
        ErrorKind kind;
        std::string message;
        int http_status = 0;
        int transport_code = 0;
        std::string details;
    };
    struct Outcome {
        HttpResponse response;
        std::optional<Failure> failure;
    };
    explicit PendingResponse(std::future<Outcome> outcome) : outcome_(std::move(outcome)) {}
    // Waits; throws the transfer's MarketError when it failed.
    HttpResponse get();

private:
    std::future<Outcome> outcome_;
};

class HttpTransport {
public:
    explicit HttpTransport(const YahooSettings& settings);
    ~HttpTransport();
    HttpTransport(const HttpTransport&) = delete;
    HttpTransport& operator=(const HttpTransport&) = delete;

    // Starts a transfer: its answer (any HTTP status is one), or the MarketError of a
    // transport failure.
    PendingResponse start(HttpRequest request, std::string what);
    // Starts a transfer and waits for it.
    HttpResponse perform(HttpRequest request, std::string what);

    // Ends every transfer at once, failing those still running or waiting to ask a
    // busy service again; later ones fail too. The client's destructor uses it so that
    // nothing waits for the network.
    void shut_down();

    // Told, on the network thread, how long a transfer waits for a busy service
    // before it asks again; replaces the one before, and an empty one tells no one.
    using BusyListener = std::function<void(std::chrono::milliseconds)>;
    void on_busy(BusyListener listener);

    CookieJar& cookies();
    TransportStats stats() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace market
