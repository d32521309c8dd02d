// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A loopback stand-in for the Yahoo Finance service: an HTTPS server on 127.0.0.1
// (random port, certificate from a test CA made at configure time) that answers by
// route and records every request.
//
//   FakeYahoo fake;                                  // started by the constructor
//   install_aapl_scenario(fake);                     // or fake.on(...) / fake.serve_fixture(...)
//   auto client = market::make_yahoo_client(fake.settings());
//   ... client->history("AAPL", "6mo", "1d") ...
//   EXPECT_EQ(fake.count("/v8/finance/chart/AAPL"), 1);
//
// settings() keeps the real host names and routes all of them to the fake with
// CURLOPT_CONNECT_TO, so the service's own redirects (to guce.yahoo.com, ...) and
// cookies scoped to .yahoo.com behave as they do against the real service. Routes
// match on method and path (the query string is not part of the match); a route may
// also be tied to one host. Unknown routes answer 404 with a service-shaped error.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "market/yahoo_client.h"

struct FakeRequest {
    std::string method;
    std::string host;    // the Host header without port
    std::string path;    // decoded path, as matched against routes
    std::string target;  // path and query exactly as sent on the wire
    std::string query;   // raw query string (after '?'), empty when none
    std::vector<std::pair<std::string, std::string>> headers;  // as received, in order
    std::string body;

    // First header of that name (case-insensitive), empty when absent.
    std::string header(const std::string& name) const;
    bool has_header(const std::string& name) const;
    // Decoded value of one query parameter, empty when absent.
    std::string param(const std::string& name) const;
    // Whether a comma-separated parameter (the details' modules) lists every one of
    // `items`, in any order and among others.
    bool param_lists(const std::string& name, std::initializer_list<std::string> items) const;
};

struct FakeResponse {
    // How the answer misbehaves on the wire.
    enum class Fault {
        None,
        Stall,     // wait `delay` before sending anything (a server that hangs)
        SlowBody,  // send the headers and half the body, wait `delay`, send the rest
        CutShort,  // announce the full length, send half the body and close
    };

    int status = 200;
    std::string body;
    std::string content_type = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;  // e.g. Location, Set-Cookie
    Fault fault = Fault::None;
    std::chrono::milliseconds delay{0};

    static FakeResponse json(std::string body, int status = 200);
    static FakeResponse text(std::string body, int status = 200);
    static FakeResponse redirect(std::string location, int status = 302);
    static FakeResponse stall(std::chrono::milliseconds delay);
    FakeResponse& with_header(std::string name, std::string value);
    FakeResponse& with_cookie(std::string set_cookie);
};

using FakeHandler = std::function<FakeResponse(const FakeRequest&)>;

class FakeYahoo {
public:
    FakeYahoo();  // starts listening at once
    ~FakeYahoo();
    FakeYahoo(const FakeYahoo&) = delete;
    FakeYahoo& operator=(const FakeYahoo&) = delete;

    int port() const;
    // "https://127.0.0.1:<port>", for clients that should not use CONNECT_TO.
    std::string base_url() const;
    // Client settings that reach this server: real host names, CONNECT_TO to the
    // loopback port, the test CA, a 2 s connect and 10 s total time-out.
    market::YahooSettings settings() const;
    // The test CA, and a second CA that did not sign the server's certificate.
    static std::string ca_file();
    static std::string wrong_ca_file();
    // A directory of trusted CAs laid out as the system's (/etc/ssl/certs: a bundle
    // and hash-named certificates) that trusts the test CA.
    static std::string trust_store_dir();

    // Routes. A later registration for the same method, host and path replaces the earlier.
    // `host` empty matches any host.
    void on(const std::string& method, const std::string& path, FakeHandler handler,
            const std::string& host = {});
    void get(const std::string& path, FakeHandler handler) { on("GET", path, std::move(handler)); }
    // A fixed answer for every GET of `path`.
    void serve(const std::string& path, FakeResponse response);
    // The file tests/fixtures/<relative> as a JSON answer.
    void serve_fixture(const std::string& path, const std::string& relative, int status = 200);
    // Answers in turn; the last one repeats.
    void serve_sequence(const std::string& path, std::vector<FakeResponse> responses);
    void clear_routes();

    // Every request received so far, in arrival order.
    std::vector<FakeRequest> requests() const;
    std::vector<FakeRequest> requests_to(const std::string& path) const;
    int count(const std::string& path) const;
    void clear_requests();
    // Waits (up to `timeout`) until `path` has seen at least `n` requests.
    bool wait_for(const std::string& path, int n, std::chrono::milliseconds timeout) const;

    // Reads tests/fixtures/<relative>; throws when the file is missing.
    static std::string fixture(const std::string& relative);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// A fundamentals time-series answer holding those elements of `fixture_body` whose
// type the request's "type" parameter names, the way the service answers each chunk.
FakeResponse timeseries_answer(const std::string& fixture_body, const FakeRequest& request);

// How minute_chart_answer answers a window.
struct MinuteChart {
    std::string zone = "America/New_York";
    std::string currency = "USD";
    // The first bar at or after the window's end too, where that has begun, as the
    // service may give a bar at the edge between two windows in both.
    bool repeat_edge = false;
    // A live bar at this instant after the window's bars, as the service appends the
    // running price; 0 for none.
    std::int64_t live_at = 0;
    // Answers that do not fit their request: the symbol and the bars' length the answer
    // names, the bars of a span moved by `span_shift` seconds, each stamp moved by
    // `stamp_shift` seconds, or no bars at all (the shape of a span without trading).
    std::string symbol = "AAPL";
    int minutes = 1;  // bars of that many minutes: the 1-minute stamps on their grid
    std::int64_t span_shift = 0;
    std::int64_t stamp_shift = 0;
    bool no_bars = false;
};

// The stamps of one-minute bars from `start` up to `end`: every minute of the regular
// session, 14:30 to 21:00 UTC, Monday to Friday; `extended`, from 09:00 to midnight UTC.
std::vector<std::int64_t> minute_stamps(std::int64_t start, std::int64_t end,
                                        bool extended = false);
// The close of those bars at `stamp` (the live bar's too): each bar's own.
double minute_close(std::int64_t stamp);
// A chart answer of the one-minute bars of the span the request asks for (its period1
// to its period2, or its range up to now), with the pre- and post-market bars when it
// asks for them, and each weekday's regular session in tradingPeriods.
FakeResponse minute_chart_answer(const FakeRequest& request, const MinuteChart& how = {});

// Routes for the AAPL journey from the project's fixtures in tests/fixtures/market/:
// search "apple" (own search and direct search share /v1/finance/search), the daily
// chart of AAPL (any range), cookie + crumb + quoteSummary price (with quoteType, the
// exchange's time zone, where the request asks for that module too), and the income,
// balance-sheet and cash-flow time series, annual and quarterly. With another
// `symbol`, that symbol's paths answer with AAPL's data.
void install_aapl_scenario(FakeYahoo& fake, const std::string& symbol = "AAPL");

// The consent wall without a form, as met from the Netherlands in 2026: the cookie host
// hands out nothing, and the quote page bounces between the consent host and itself,
// setting A1 and A3 on the way, until it lets the visitor through.
void install_consent_loop(FakeYahoo& fake);
