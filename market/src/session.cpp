// SPDX-License-Identifier: GPL-3.0-or-later
#include "session.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <regex>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "ascii.h"
#include "market/text.h"
#include "market/url.h"
#include "requests.h"
#include "url_parts.h"

namespace market {
namespace {

// kAcceptLanguage is shared with the crumb request, which sends its own Accept.
constexpr const char* kHtmlAccept = "Accept: text/html,application/xhtml+xml,application/xml";
constexpr const char* kAcceptLanguage = "Accept-Language: en-US,en;q=0.9";

// Decodes only entities that stand for a character below 0x80: decimal, hex, or the five named
// ones. Anything else is copied unchanged, and so is an ampersand with no semicolon within eight
// characters. Example: "&#x2F;" becomes "/", and "&nbsp;" stays as it is.
std::string html_unescape(std::string s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '&') {
            const auto end = s.find(';', i);
            if (end != std::string::npos && end - i <= 8) {
                const std::string entity = s.substr(i + 1, end - i - 1);
                long code = -1;
                if (entity.size() > 2 && entity[0] == '#' && (entity[1] == 'x' || entity[1] == 'X'))
                    code = std::strtol(entity.c_str() + 2, nullptr, 16);
                else if (entity.size() > 1 && entity[0] == '#')
                    code = std::strtol(entity.c_str() + 1, nullptr, 10);
                else if (entity == "amp")
                    code = '&';
                else if (entity == "quot")
                    code = '"';
                else if (entity == "lt")
                    code = '<';
                else if (entity == "gt")
                    code = '>';
                else if (entity == "apos")
                    code = '\'';
                // A code of zero, or one that did not parse, leaves the ampersand as text. On
                // success i jumps to the semicolon, so the loop resumes after the entity.
                if (code > 0 && code < 0x80) {
                    out += static_cast<char>(code);
                    i = end;
                    continue;
                }
            }
        }
        out += s[i];
    }
    return out;
}

// The hidden inputs of the consent form, in page order.
std::vector<std::pair<std::string, std::string>> consent_form_fields(const std::string& html) {
    // The patterns are static so they are compiled once; icase lets NAME= match as well as name=.
    static const std::regex name(R"re(\bname\s*=\s*"([^"]*)")re", std::regex::icase);
    static const std::regex value(R"re(\bvalue\s*=\s*"([^"]*)")re", std::regex::icase);
    std::vector<std::pair<std::string, std::string>> fields;
    // Tags and "hidden" are found in the lowered copy, but names and values are cut from html so
    // their case survives. The offsets found in one are used on the other, so both must be the
    // same length.
    const std::string page = ascii_lower(html);
    for (auto at = page.find("<input"); at != std::string::npos; at = page.find("<input", at + 6)) {
        const auto end = page.find('>', at);
        // An unclosed tag ends the scan, because no later input could be closed either.
        if (end == std::string::npos) break;
        const std::string tag = html.substr(at, end - at + 1);
        if (page.substr(at, end - at).find("hidden") == std::string::npos) continue;
        std::smatch n, v;
        if (!std::regex_search(tag, n, name)) continue;
        std::regex_search(tag, v, value);
        // An input without a value is still posted, with an empty value.
        fields.emplace_back(html_unescape(n[1]), v.empty() ? std::string{} : html_unescape(v[1]));
    }
    return fields;
}

// A crumb is 11 characters of letters, digits, "." and "/" in every answer seen;
// anything else (an HTML page, a JSON error, "Too Many Requests") is not one.
bool is_crumb(std::string_view text) {
    // Example: "Too Many Requests" fails on its length alone.
    return text.size() == 11 && std::all_of(text.begin(), text.end(), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '/';
           });
}

}  // namespace

Session::Session(const YahooSettings& settings, HttpTransport& http)
    : settings_(settings), http_(http) {}

std::string Session::crumb_url() const { return settings_.crumb_host + "/v1/test/getcrumb"; }

// A redirect is followed only over https, and only when its authority equals that of the finance,
// cookie or crumb host or one of the consent hosts.
bool Session::allowed_redirect(const std::string& url) const {
    if (url.rfind("https://", 0) != 0) return false;
    const std::string host = url_authority(url);
    auto same = [&](const std::string& base) { return url_authority(base) == host; };
    return same(settings_.finance_host) || same(settings_.cookie_host) ||
           same(settings_.crumb_host) ||
           std::any_of(settings_.consent_hosts.begin(), settings_.consent_hosts.end(), same);
}

// Redirects and the consent post both count as hops. new_session ignores the returned Visit and
// relies only on the cookies the visit leaves.
Session::Visit Session::visit(const std::string& start) {
    std::string url = start;
    HttpRequest request;
    request.session = true;
    request.retry_when_busy = true;
    request.user_agent = settings_.user_agent;
    request.headers = {kHtmlAccept, kAcceptLanguage};
    int hops = 0;
    bool agreed = false;
    while (true) {
        request.url = url;
        HttpResponse r = http_.perform(request, "the session set-up");
        // A 429 on any hop ends the set-up with the rate-limit error, which new_session passes on
        // instead of trying the quote page.
        if (r.status == 429) throw rate_limited();
        if (r.status >= 300 && r.status < 400 && !r.location.empty()) {
            // Example: with max_redirects 5, the sixth hop throws. A consent post counts as a hop,
            // so after one only five redirects remain.
            if (++hops > settings_.max_redirects)
                throw MarketError(ErrorKind::Session,
                                  fmt::format("Yahoo Finance kept redirecting (more than {} hops) "
                                              "while setting up the session; try again later",
                                              settings_.max_redirects));
            // A redirect elsewhere ends the visit: the cookies so far are what counts.
            if (!allowed_redirect(r.location)) return {hops, url, r.status, excerpt(r.body)};
            // The next request is a GET with no body, even when the redirected request was the
            // consent post.
            url = r.location;
            request.method = HttpMethod::Get;
            request.body.clear();
            continue;
        }
        // agreed keeps the form from being posted twice, so a page that shows it again is returned
        // as it is.
        if (r.status == 200 && !agreed && r.body.find("csrfToken") != std::string::npos) {
            // The consent form of EU visitors: post its hidden fields with "agree".
            std::string form;
            for (const auto& [name, value] : consent_form_fields(r.body)) {
                if (!form.empty()) form += '&';
                form += percent_encode(name, true) + '=' + percent_encode(value, true);
            }
            form += "&agree=agree&agree=agree";
            // url is left unchanged, so the form is posted to the page's own URL.
            request.method = HttpMethod::Post;
            request.body = form;
            request.headers = {kHtmlAccept, "Content-Type: application/x-www-form-urlencoded"};
            agreed = true;
            ++hops;
            continue;
        }
        return {hops, url, r.status, excerpt(r.body)};
    }
}

bool Session::has_cookie() {
    const auto names = http_.cookies().names();
    return std::any_of(names.begin(), names.end(),
                       [](const std::string& n) { return n == "A1" || n == "A3"; });
}

// The crumb is the whole body, trimmed. Origin and Referer name the finance host.
std::string Session::fetch_crumb() {
    HttpRequest request;
    request.url = crumb_url();
    request.session = true;
    request.retry_when_busy = true;
    request.user_agent = settings_.user_agent;
    request.headers = {"Accept: */*", kAcceptLanguage, "Origin: " + settings_.finance_host,
                       "Referer: " + settings_.finance_host + "/"};
    HttpResponse r = http_.perform(request, "the crumb request");
    const std::string body(trim(r.body));
    // A too-busy text counts as a rate limit whatever the status, even 200.
    if (r.status == 429 || ascii_lower(body).find("too many requests") != std::string::npos)
        throw rate_limited();
    // Example: 403 adds "; the session cookie was not accepted", 503 adds "; try again later", and
    // 404 adds nothing.
    if (r.status != 200) {
        // A refusal is of the cookie; a failure of the service's own is only its status.
        const char* why = r.status == 401 || r.status == 403
                              ? "; the session cookie was not accepted"
                          : r.status >= 500 ? "; try again later"
                                            : "";
        throw MarketError(ErrorKind::Session,
                          fmt::format("Yahoo Finance answered {} to the crumb request{}",
                                      status_phrase(r.status), why),
                          static_cast<int>(r.status))
            .with_details(excerpt(r.body));
    }
    // A body starting with "<" is reported as a web page, and any other failure as no usable
    // crumb.
    if (!is_crumb(body))
        throw MarketError(ErrorKind::Session,
                          body.rfind('<', 0) == 0
                              ? "Yahoo Finance sent a web page instead of a crumb; it may be busy "
                                "or blocking requests. Try again later."
                              : "Yahoo Finance sent no usable crumb; try again later")
            .with_details(excerpt(body));
    return body;
}

// Cookie, then crumb; the quote page (with its consent redirects) when the cookie host
// alone does not give a session.
std::string Session::new_session() {
    // A failure at the cookie host falls through to the quote page, unless it is a rate limit or
    // no time is left. Errors other than MarketError pass straight out.
    try {
        visit(settings_.cookie_host + "/");
        return fetch_crumb();
    } catch (const MarketError& e) {
        // The quote page is the second way in, unless there is no time left for it.
        if (e.kind() == ErrorKind::RateLimited || out_of_time(settings_)) throw;
    }
    try {
        visit(settings_.finance_host + "/quote/AAPL");
        return fetch_crumb();
    } catch (const MarketError& e) {
        // The second failure is final. Rate-limit and session errors keep their text; others gain
        // a note of the set-up but keep their kind, status, transport code and details.
        if (e.kind() == ErrorKind::RateLimited || e.kind() == ErrorKind::Session) throw;
        throw MarketError(e.kind(), std::string(e.what()) + " (while setting up the session)",
                          e.http_status(), e.transport_code())
            .with_details(e.details());
    }
}

void Session::take_crumb(std::string fresh) {
    crumb_ = std::move(fresh);
    // The crumb lives until the first expiry among the cookies for the crumb URL. If none is
    // found, crumb_until_ is empty and the crumb never expires by time.
    crumb_until_ = http_.cookies().first_expiry_for(crumb_url());
}

std::string Session::crumb() {
    // The mutex makes threads share one session: a thread that arrives during a set-up waits, then
    // gets the same crumb.
    std::lock_guard lock(mutex_);
    if (!crumb_.empty() && crumb_until_ && CookieJar::Clock::now() >= *crumb_until_) crumb_.clear();
    if (crumb_.empty()) take_crumb(new_session());
    return crumb_;
}

std::string Session::fresh_crumb() {
    std::lock_guard lock(mutex_);
    // Only the crumb is fetched again, with the cookies as they are; no new session is set up.
    take_crumb(fetch_crumb());
    return crumb_;
}

// After a 401: unless another thread already renewed the session since `used` was
// handed out, forget cookie and crumb and set up a new session.
std::string Session::renew_crumb(const std::string& used) {
    std::lock_guard lock(mutex_);
    // A crumb different from the one used means another thread has already renewed the session.
    // Example: A and B both get 401 with crumb X; A renews to Y, then B sees Y differs from X and
    // takes Y without a second set-up.
    if (!crumb_.empty() && crumb_ != used) return crumb_;
    crumb_.clear();
    // Clearing the jar makes new_session start without the refused cookie.
    http_.cookies().clear();
    take_crumb(new_session());
    return crumb_;
}

HttpResponse Session::get_with_crumb(const std::string& url_without_crumb,
                                     const std::string& what) {
    std::string crumb_used = crumb();
    // At most two requests are made. A 401 on the first renews the session once, and whatever the
    // second answers, another 401 included, goes back to the caller.
    for (int attempt = 0;; ++attempt) {
        HttpRequest r = api_request(
            settings_, url_without_crumb + "&crumb=" + percent_encode(crumb_used, true));
        r.session = true;
        HttpResponse answer = http_.perform(r, what);
        if (answer.status != 401 || attempt == 1) return answer;
        crumb_used = renew_crumb(crumb_used);
    }
}

}  // namespace market
