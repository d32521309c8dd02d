// SPDX-License-Identifier: GPL-3.0-or-later
#include "requests.h"

#include <chrono>

#include <fmt/format.h>

#include "busy.h"
#include "market/readers.h"
#include "market/text.h"

namespace market {

// Every API call is built here, so each one sends the same user agent and the same two headers.
// With retry_when_busy set, a too-busy answer is asked once more, and expect_ok passes the
// response's asked_again on to rate_limited to choose its message.
HttpRequest api_request(const YahooSettings& settings, std::string url) {
    HttpRequest r;
    r.url = std::move(url);
    r.user_agent = settings.user_agent;
    r.headers = {"Accept: application/json,text/plain,*/*", "Accept-Language: en-US,en;q=0.9"};
    r.retry_when_busy = true;
    return r;
}

// Only the listed statuses get a phrase. Any other, a 2xx or 429 included, shows as its bare
// number: 429 gives "HTTP 429".
std::string status_phrase(long status) {
    switch (status) {
        case 400:
            return "400 Bad Request";
        case 401:
            return "401 Unauthorized";
        case 403:
            return "403 Forbidden";
        case 404:
            return "404 Not Found";
        case 422:
            return "422 Unprocessable Entity";
        case 500:
            return "500 Internal Server Error";
        case 502:
            return "502 Bad Gateway";
        case 503:
            return "503 Service Unavailable";
        case 504:
            return "504 Gateway Timeout";
        default:
            return fmt::format("HTTP {}", status);
    }
}

// Both messages carry 429 as the error's status, so a caller can test either the status or
// ErrorKind::RateLimited.
MarketError rate_limited(bool asked_again) {
    return MarketError(ErrorKind::RateLimited,
                       asked_again ? "Yahoo Finance answered 429 Too Many Requests, and again when "
                                     "asked once more after a wait; try again in a minute."
                                   : "Yahoo Finance answered 429 Too Many Requests; wait a minute "
                                     "and try again.",
                       429);
}

void expect_ok(const HttpResponse& r, const std::string& what) {
    // This busy test runs before the 2xx test, so whatever busy_answer accepts is thrown as a rate
    // limit even under a success status.
    if (busy_answer(r.status, r.body)) throw rate_limited(r.asked_again);
    if (r.status >= 200 && r.status < 300) return;
    const std::string description = service_error_description(r.body);
    // A description from the service's own body wins over the bare status.
    if (!description.empty())
        throw MarketError(ErrorKind::Service, service_reason(description),
                          static_cast<int>(r.status))
            .with_details(excerpt(r.body));
    // Example: 502 for "the chart" reads "Yahoo Finance answered 502 Bad Gateway to the chart; try
    // again later". A 404 gets no hint.
    throw MarketError(ErrorKind::Http,
                      fmt::format("Yahoo Finance answered {} to {}{}", status_phrase(r.status),
                                  what, r.status >= 500 ? "; try again later" : ""),
                      static_cast<int>(r.status))
        .with_details(excerpt(r.body));
}

bool out_of_time(const YahooSettings& settings) {
    // A transfer limited to the deadline may end a few milliseconds before it: that
    // counts as run out.
    constexpr auto kLeastUseful = std::chrono::milliseconds(50);
    // With no deadline set, time never runs out. Example: 40 ms before the deadline, now plus 50
    // ms is already past it, so this answers true.
    return settings.deadline &&
           std::chrono::steady_clock::now() + kLeastUseful >= *settings.deadline;
}

void require_symbol(const std::string& symbol) {
    // Only the empty string is refused here; blanks and unknown symbols are left for the service
    // to answer.
    if (symbol.empty()) throw MarketError(ErrorKind::Input, "No ticker symbol was given");
}

}  // namespace market
