// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The client's one exception type. The message is a single line a person can act on;
// `kind` keeps what went wrong apart (an HTTP status from the service is not a broken
// connection), for the command line's doctor and for tests.

#include <stdexcept>
#include <string>

namespace market {

enum class ErrorKind {
    Dns,          // the host name did not resolve
    Connect,      // no TCP connection
    Tls,          // handshake or certificate failure
    Timeout,      // connect or total time-out
    Transport,    // the connection broke off, or another transfer error
    Http,         // an unexpected HTTP status without a service description
    RateLimited,  // HTTP 429
    Service,      // the service's own error object
    BadBody,      // an answer that is not the JSON we expect
    Session,      // cookie, consent or crumb could not be obtained
    Input,        // the caller's request cannot be sent (an empty symbol, ...)
};

class MarketError : public std::runtime_error {
public:
    MarketError(ErrorKind kind, const std::string& message, int http_status = 0,
                int transport_code = 0)
        : std::runtime_error(message),
          kind_(kind),
          http_status_(http_status),
          transport_code_(transport_code) {}

    ErrorKind kind() const { return kind_; }
    int http_status() const { return http_status_; }        // 0 when none was received
    int transport_code() const { return transport_code_; }  // CURLcode, 0 when none

    // What someone looking into the failure may want besides the message: the first
    // characters of the answer that failed, or the network library's own words. Kept
    // out of the message; the doctor and the window's error box show it apart.
    const std::string& details() const { return details_; }
    MarketError& with_details(std::string details) {
        details_ = std::move(details);
        return *this;
    }

private:
    ErrorKind kind_;
    int http_status_;
    int transport_code_;
    std::string details_;
};

}  // namespace market
