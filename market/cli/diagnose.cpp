// SPDX-License-Identifier: GPL-3.0-or-later
// The doctor goes behind the client's interface (quorvane::market_internals): it runs
// the steps the client takes at once one at a time, to name the one that fails.

#include "diagnose.h"

#include <algorithm>

#include <netdb.h>
#include <sys/socket.h>

#include <fmt/format.h>

#include "client_impl.h"
#include "market/errors.h"
#include "market/search_hits.h"
#include "market/text.h"
#include "market/url.h"
#include "requests.h"
#include "url_parts.h"

using namespace market;

namespace {

// A failure as the doctor tells it: the message, then its details in quotes.
std::string told(const MarketError& e) {
    // Appends the details only when there are any: a message "no answer" with details "timeout"
    // reads no answer ("timeout").
    std::string text = e.what();
    if (!e.details().empty()) text += " (\"" + e.details() + "\")";
    return text;
}

// Gives the status phrase alone when the service sent no body excerpt, otherwise the phrase
// followed by the excerpt in quotes.
std::string answer_text(long status, const std::string& body_excerpt) {
    return body_excerpt.empty() ? status_phrase(status)
                                : fmt::format("{} (\"{}\")", status_phrase(status), body_excerpt);
}

}  // namespace

// The steps always come back in the same order: DNS, TLS, cookie, consent, crumb, chart, search,
// statement. A failing step does not stop the later ones, so a single run can show several
// failures.
std::vector<DiagnosticStep> diagnose(YahooClient& client, const std::string& symbol) {
    YahooClient::Impl& impl = YahooClient::Impl::of(client);
    std::vector<DiagnosticStep> steps;
    // A step counts as ok only when its body returns. A MarketError is told with its details, and
    // any other std::exception gives its bare message; anything not derived from std::exception
    // leaves diagnose altogether.
    auto run = [&](const std::string& name, auto&& body) {
        DiagnosticStep step{name, false, {}};
        try {
            step.detail = body();
            step.ok = true;
        } catch (const MarketError& e) {
            step.detail = told(e);
        } catch (const std::exception& e) {
            step.detail = e.what();
        }
        steps.push_back(std::move(step));
    };
    const YahooSettings& s = impl.settings;
    const UrlParts api = parse_url(s.api_host);
    const std::string& api_authority = api.authority;
    const std::string& api_name = api.host;

    run("DNS", [&]() -> std::string {
        // With --connect-to set, the lookup would not reflect where connections really go, so the
        // step returns a "skipped" text and is reported as ok.
        if (!s.connect_to.empty()) return "skipped: hosts are routed by --connect-to";
        addrinfo hints{};
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        // Port 443 with stream sockets, so the count below is the number of entries getaddrinfo
        // returned for TLS connections; the list is freed once it has been counted.
        const int rc = getaddrinfo(api_name.c_str(), "443", &hints, &found);
        if (rc != 0)
            throw MarketError(ErrorKind::Dns, fmt::format("{} does not resolve: {}", clip(api_name),
                                                          gai_strerror(rc)));
        int count = 0;
        for (auto* a = found; a; a = a->ai_next) ++count;
        freeaddrinfo(found);
        return fmt::format("{} resolves ({} addresses)", clip(api_name), count);
    });
    run("TLS", [&]() -> std::string {
        HttpRequest r;
        r.url = s.api_host + "/";
        // A connect-only request stops after the handshake; the elapsed seconds are shown as whole
        // milliseconds, so 0.0423 s prints as 42 ms.
        r.connect_only = true;
        auto answer = impl.http.perform(r, "the TLS check");
        return fmt::format("handshake with {} verified in {:.0f} ms", clip(api_authority),
                           answer.seconds * 1000);
    });
    // The session, the way the client sets it up: the cookie host first, the quote
    // page and its consent walk only when that gives no session cookie. Each step
    // passes on what it must achieve, and says what the service answered when not.
    impl.http.cookies().clear();
    std::string cookie_host_said;
    // A failing cookie-host visit is not a step of its own; its text is kept so the cookie step
    // can tell what the service answered.
    try {
        const auto v = impl.session.visit(s.cookie_host + "/");
        cookie_host_said = fmt::format("{} answered {}", clip(url_authority(s.cookie_host)),
                                       answer_text(v.status, v.excerpt));
    } catch (const MarketError& e) {
        cookie_host_said = told(e);
    }
    const bool from_cookie_host = impl.session.has_cookie();
    DiagnosticStep consent{"consent", from_cookie_host, {}};
    if (from_cookie_host) {
        consent.detail = "not needed: the cookie host gave the session cookie";
    } else {
        try {
            const auto v = impl.session.visit(s.finance_host + "/quote/" + path_segment(symbol));
            // Any status outside 200–299 fails consent and reports the host where the redirects
            // ended, together with the hop count.
            if (v.status < 200 || v.status >= 300)
                consent.detail =
                    fmt::format("{} answered {} after {} redirect(s)", clip(url_authority(v.url)),
                                answer_text(v.status, v.excerpt), v.hops);
            else if (!impl.session.has_cookie())
                consent.detail = fmt::format(
                    "the quote page was reached after {} redirect(s) but set no session cookie",
                    v.hops);
            else {
                consent.ok = true;
                consent.detail = fmt::format("the consent walk ({} redirect(s)) set {}", v.hops,
                                             fmt::join(impl.http.cookies().names(), ", "));
            }
        } catch (const MarketError& e) {
            consent.detail = told(e);
        }
    }
    // The cookie step passes when either source set the session cookie, and its detail says which
    // one did.
    DiagnosticStep cookie{"cookie", from_cookie_host || consent.ok, {}};
    // The names are read after both visits, so they include whatever the consent walk added.
    const std::string names = fmt::format("{}", fmt::join(impl.http.cookies().names(), ", "));
    if (from_cookie_host)
        cookie.detail = "the cookie host set " + names;
    else if (consent.ok)
        cookie.detail =
            cookie_host_said + " without a session cookie; the consent walk set " + names;
    else
        cookie.detail = cookie_host_said +
                        " without a session cookie, nor did the consent walk: " + consent.detail;
    // Cookie is pushed before consent; print_diagnosis depends on this order when it takes the
    // first failure and then redirects it to consent.
    steps.push_back(std::move(cookie));
    steps.push_back(std::move(consent));

    // Only the crumb's length is shown, not the crumb itself.
    run("crumb", [&]() -> std::string {
        return "a crumb of " + std::to_string(impl.session.fresh_crumb().size()) + " characters";
    });
    run("chart", [&]() -> std::string {
        // A five-day range of daily bars keeps this check small.
        auto table = client.history(symbol, "5d", "1d");
        return fmt::format("{} daily bars of {}", table.size(), clip(symbol));
    });
    run("search", [&]() -> std::string {
        const Value value = client.search(symbol);
        return fmt::format("{} hits for \"{}\"", search_hits(&value).size(), clip(symbol));
    });
    run("statement", [&]() -> std::string {
        auto table = client.statement(symbol, StatementKind::Income, Frequency::Annual);
        // An empty table is treated as a failure even though the request itself succeeded.
        if (table.empty())
            throw MarketError(ErrorKind::BadBody, "the annual income statement of " + clip(symbol) +
                                                      " came back empty");
        return fmt::format("annual income statement: {} rows, {} periods", table.rows.size(),
                           table.columns.size());
    });
    return steps;
}

int print_diagnosis(YahooClient& client, const std::string& symbol,
                    const std::function<void(std::string_view)>& write) {
    const auto steps = diagnose(client, symbol);
    const DiagnosticStep* first_failure = nullptr;
    for (const auto& s : steps) {
        // Each line pads the name to 10 columns and the status to 4, with control characters in
        // the detail escaped so that service text cannot disturb the output.
        write(fmt::format("{:<10} {:<4} {}\n", s.name, s.ok ? "ok" : "FAIL",
                          escape_controls(s.detail)));
        if (!s.ok && !first_failure) first_failure = &s;
    }
    // A session cookie that neither the cookie host nor the consent walk gave is the
    // consent walk's failure: in some countries the cookie host never gives one.
    if (first_failure && first_failure->name == "cookie") {
        // When both the cookie and consent steps failed, consent is named as the cause; if consent
        // passed, cookie stays the first failure.
        const auto consent = std::find_if(steps.begin(), steps.end(),
                                          [](const auto& s) { return s.name == "consent"; });
        if (consent != steps.end() && !consent->ok) first_failure = &*consent;
    }
    if (first_failure) write(fmt::format("first failing step: {}\n", first_failure->name));
    // Exit status 1 when any step failed, 0 when all passed.
    return first_failure ? 1 : 0;
}
