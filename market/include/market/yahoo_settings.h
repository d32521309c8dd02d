// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the Yahoo Finance client is set up with, and what its transport counts.
//
// Hosts are base URLs ("https://host[:port]") so that tests can point the client at
// a loopback server. `connect_to` is passed to CURLOPT_CONNECT_TO: the loopback fake
// uses it to route every host name (including the consent hosts that the service's
// own redirects name) to 127.0.0.1 while TLS still checks the real host name.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace market {

struct YahooSettings {
    // Chart, search, quote summary and fundamentals time series.
    std::string api_host = "https://query2.finance.yahoo.com";
    // The crumb endpoint (/v1/test/getcrumb) and the quote summary, which needs the
    // crumb: one connection, kept warm by the session, serves both.
    std::string crumb_host = "https://query1.finance.yahoo.com";
    // The cookie-only endpoint that hands out the session cookie.
    std::string cookie_host = "https://fc.yahoo.com";
    // The quote page, whose visit walks the consent redirects when the cookie host fails.
    std::string finance_host = "https://finance.yahoo.com";
    // Hosts of the consent redirect chain. Redirects are followed only to these hosts
    // and the finance host; anything else ends the chain.
    std::vector<std::string> consent_hosts = {"https://guce.yahoo.com",
                                              "https://consent.yahoo.com"};
    // The Yahoo search endpoint host used by direct_search.
    std::string search_host = "https://query2.finance.yahoo.com";

    // PEM bundle of trusted certificate authorities; empty means the system store.
    std::string ca_file;
    // The same as text, read already (a pipe gives its bytes only once); when set, it is
    // the only trust, in place of ca_file.
    std::string ca_pem;
    // CURLOPT_CONNECT_TO entries ("HOST:PORT:CONNECT-TO-HOST:CONNECT-TO-PORT").
    std::vector<std::string> connect_to;

    std::chrono::milliseconds connect_timeout = std::chrono::seconds(10);
    std::chrono::milliseconds total_timeout = std::chrono::seconds(30);
    // When set, nothing runs past it: every request's time-outs are cut to what is
    // left, and a request asked for after it fails at once. The command line's limit
    // for a whole command.
    std::optional<std::chrono::steady_clock::time_point> deadline;
    // How a message names that limit where the user sets it ("--timeout"); empty: it
    // goes unnamed.
    std::string deadline_name;
    // The direct search has its own fixed bound, independent of total_timeout.
    std::chrono::milliseconds direct_search_timeout = std::chrono::seconds(5);

    // A current desktop browser; the service answers 429 to clients that do not look like one.
    std::string user_agent =
        "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
        "Chrome/131.0.0.0 Safari/537.36";
    // Upper bound on redirects followed while collecting the session cookie.
    int max_redirects = 12;
    // How long a statement just received answers again for the same symbol, statement
    // and frequency (the service caches these answers for as long).
    std::chrono::milliseconds statement_reuse = std::chrono::seconds(60);
};

// Counters of the transport, for diagnostics and the connection-reuse benchmark.
struct TransportStats {
    std::uint64_t requests = 0;
    std::uint64_t connections_opened = 0;  // sum of CURLINFO_NUM_CONNECTS
};

}  // namespace market
