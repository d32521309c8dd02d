// SPDX-License-Identifier: GPL-3.0-or-later
#include "cookie_jar.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include <date/date.h>

#include "ascii.h"
#include "market/text.h"
#include "url_parts.h"

namespace market {
namespace {

// A host matches a domain when the two are equal, or when the domain is a dot-separated suffix of
// the host: host "a.b.c" matches "b.c", but "ab.c" does not, because the byte before the suffix
// must be a dot.
bool domain_match(const std::string& host, const std::string& domain) {
    if (host == domain) return true;
    return host.size() > domain.size() && host.ends_with(domain) &&
           host[host.size() - domain.size() - 1] == '.';
}

// A cookie path covers a request path when they are equal, or when it is a prefix that ends at a
// path boundary: "/docs" covers "/docs/x" but not "/docsx", and "/docs/" covers "/docs/x" through
// its own trailing slash.
bool path_match(const std::string& request_path, const std::string& cookie_path) {
    if (request_path == cookie_path) return true;
    if (!request_path.starts_with(cookie_path)) return false;
    return cookie_path.back() == '/' || request_path[cookie_path.size()] == '/';
}

// The directory of the request's path, the path a cookie gets when it names none.
std::string default_path(const std::string& request_path) {
    // "/a/b" gives "/a"; "/a", "" and a path with no slash give "/".
    const auto last = request_path.rfind('/');
    if (last == 0 || last == std::string::npos) return "/";
    return request_path.substr(0, last);
}

// An HTTP date as cookies write it ("Wed, 21 Oct 2026 07:28:00 GMT", also with
// dashes or a two-digit year), read the lenient way browsers read it: the tokens
// are taken for what they look like, a time, a day, a month name, a year.
std::optional<CookieJar::Clock::time_point> parse_cookie_date(std::string_view text) {
    static constexpr const char* kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                              "jul", "aug", "sep", "oct", "nov", "dec"};
    std::optional<int> hour, minute, second, day, month, year;
    const auto is_delimiter = [](char c) {
        return c == '\t' || (c >= 0x20 && c <= 0x2f) || (c >= 0x3b && c <= 0x40) ||
               (c >= 0x5b && c <= 0x60) || (c >= 0x7b && c <= 0x7e);
    };
    // Each pass skips delimiters and takes the next token. Each field takes the first token that
    // fits it, and later fits are ignored; a token is tried as a time, then a day, a month and a
    // year, in that order.
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && is_delimiter(text[i])) ++i;
        std::size_t j = i;
        while (j < text.size() && !is_delimiter(text[j])) ++j;
        const std::string_view token = text.substr(i, j - i);
        i = j;
        if (token.empty()) continue;
        int h = 0, m = 0, s = 0;
        // A token with exactly two colons is read as h:m:s. If any of its parts is not a number,
        // the token falls through to the checks for the other fields.
        if (!hour && std::count(token.begin(), token.end(), ':') == 2) {
            const auto c1 = token.find(':'), c2 = token.rfind(':');
            if (std::from_chars(token.data(), token.data() + c1, h).ec == std::errc() &&
                std::from_chars(token.data() + c1 + 1, token.data() + c2, m).ec == std::errc() &&
                std::from_chars(token.data() + c2 + 1, token.data() + token.size(), s).ec ==
                    std::errc()) {
                hour = h, minute = m, second = s;
                continue;
            }
        }
        int number = 0;
        const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), number);
        const bool numeric = ec == std::errc() && end != token.data();
        // The first numeric token of one or two characters is the day, so in "21-Oct-26" 21 is the
        // day and 26, which comes later, is the year.
        if (!day && numeric && token.size() <= 2) {
            day = number;
            continue;
        }
        if (!month && token.size() >= 3) {
            const std::string prefix = ascii_lower(token.substr(0, 3));
            for (int k = 0; k < 12; ++k)
                if (prefix == kMonths[k]) month = k + 1;
            if (month) continue;
        }
        if (!year && numeric && (token.size() == 2 || token.size() == 4)) {
            // Two-digit years are windowed: 26 becomes 2026, 69 becomes 2069, 70 becomes 1970 and
            // 99 becomes 1999; 2026 stands as it is.
            year = number < 70 ? number + 2000 : number < 100 ? number + 1900 : number;
            continue;
        }
    }
    // A missing part, a year before 1601, or a time field out of range makes the date unreadable.
    // Minute and second are always set together with hour.
    if (!hour || !day || !month || !year || *year < 1601 || *hour > 23 || *minute > 59 ||
        *second > 59)
        return std::nullopt;
    const date::year_month_day ymd{date::year{*year}, date::month{unsigned(*month)},
                                   date::day{unsigned(*day)}};
    // ok() rejects days that the month lacks, such as 31 Feb, and a day of 0.
    if (!ymd.ok()) return std::nullopt;
    return CookieJar::Clock::time_point{date::sys_days{ymd}.time_since_epoch() +
                                        std::chrono::hours{*hour} + std::chrono::minutes{*minute} +
                                        std::chrono::seconds{*second}};
}

}  // namespace

void CookieJar::store(std::string_view set_cookie, std::string_view url, Clock::time_point now) {
    const UrlParts request = parse_url(url);
    const auto first_semicolon = set_cookie.find(';');
    // Only a name=value pair before the first semicolon is required. A pair without '=' or with an
    // empty name is dropped and leaves the jar unchanged. Otherwise the defaults are host-only for
    // the answering host, with the directory of the request path.
    const std::string_view pair = trim(set_cookie.substr(0, first_semicolon));
    const auto eq = pair.find('=');
    if (eq == std::string_view::npos) return;
    Cookie cookie;
    cookie.name = std::string(trim(pair.substr(0, eq)));
    cookie.value = std::string(trim(pair.substr(eq + 1)));
    if (cookie.name.empty()) return;
    cookie.domain = request.host;
    cookie.path = default_path(request.path);

    // Max-Age and Expires are collected apart because Max-Age wins whatever their order. When an
    // attribute is repeated, the last one counts.
    std::optional<Clock::time_point> max_age_expiry, date_expiry;
    std::string_view attributes = first_semicolon == std::string_view::npos
                                      ? std::string_view()
                                      : set_cookie.substr(first_semicolon + 1);
    while (!attributes.empty()) {
        const auto next = attributes.find(';');
        const std::string_view attribute = trim(attributes.substr(0, next));
        attributes =
            next == std::string_view::npos ? std::string_view() : attributes.substr(next + 1);
        const auto a_eq = attribute.find('=');
        const std::string key = ascii_lower(trim(attribute.substr(0, a_eq)));
        const std::string_view value =
            a_eq == std::string_view::npos ? std::string_view() : trim(attribute.substr(a_eq + 1));
        if (key == "domain" && !value.empty()) {
            // The leading dot is dropped and the domain is lower-cased, so ".B.c" is kept as
            // "b.c". Because host_only is cleared, it then also matches subdomains.
            std::string domain = ascii_lower(value.front() == '.' ? value.substr(1) : value);
            // A cookie for another site than the one that answered is not kept.
            if (!domain_match(request.host, domain)) return;
            cookie.domain = std::move(domain);
            cookie.host_only = false;
        } else if (key == "path") {
            cookie.path = !value.empty() && value.front() == '/' ? std::string(value)
                                                                 : default_path(request.path);
        } else if (key == "max-age") {
            long long seconds = 0;
            const auto [end, ec] =
                std::from_chars(value.data(), value.data() + value.size(), seconds);
            // Only a Max-Age that parses whole is used. Zero or a negative value expires the
            // cookie at once (time_point::min); otherwise it expires at now plus that many
            // seconds.
            if (ec == std::errc() && end == value.data() + value.size())
                max_age_expiry =
                    seconds <= 0 ? Clock::time_point::min() : now + std::chrono::seconds(seconds);
        } else if (key == "expires") {
            // An unreadable Expires leaves date_expiry empty, so without Max-Age the cookie lasts
            // for the session.
            date_expiry = parse_cookie_date(value);
        } else if (key == "secure") {
            cookie.secure = true;
        }
    }
    cookie.expires = max_age_expiry ? max_age_expiry : date_expiry;

    std::lock_guard lock(mutex_);
    // A cookie with the same name, domain and path is replaced. Removing it before the expiry
    // check is what lets an already expired Set-Cookie delete the one held.
    std::erase_if(cookies_, [&](const Cookie& c) {
        return c.name == cookie.name && c.domain == cookie.domain && c.path == cookie.path;
    });
    if (cookie.expires && *cookie.expires <= now) return;  // the server took it back
    cookies_.push_back(std::move(cookie));
}

// Only header_for and first_expiry_for call this, with mutex_ already held. The pointers it
// returns point into cookies_ and stay valid only while that lock is held.
std::vector<const CookieJar::Cookie*> CookieJar::matching(std::string_view url,
                                                          Clock::time_point now) const {
    const UrlParts request = parse_url(url);
    std::vector<const Cookie*> out;
    for (const Cookie& c : cookies_) {
        if (c.expires && *c.expires <= now) continue;
        if (c.secure && !request.https) continue;
        const bool host_ok =
            c.host_only ? request.host == c.domain : domain_match(request.host, c.domain);
        if (host_ok && path_match(request.path, c.path)) out.push_back(&c);
    }
    // Cookies with paths of equal length keep the order they were stored in, and a replaced cookie
    // counts as newly stored at the end.
    std::stable_sort(out.begin(), out.end(), [](const Cookie* a, const Cookie* b) {
        return a->path.size() > b->path.size();
    });
    return out;
}

std::string CookieJar::header_for(std::string_view url, Clock::time_point now) const {
    std::lock_guard lock(mutex_);
    std::string header;
    for (const Cookie* c : matching(url, now)) {
        if (!header.empty()) header += "; ";
        header += c->name + "=" + c->value;
    }
    return header;
}

std::optional<CookieJar::Clock::time_point> CookieJar::first_expiry_for(
    std::string_view url, Clock::time_point now) const {
    std::lock_guard lock(mutex_);
    std::optional<Clock::time_point> first;
    for (const Cookie* c : matching(url, now))
        if (c->expires && (!first || *c->expires < *first)) first = c->expires;
    return first;
}

std::vector<std::string> CookieJar::names(Clock::time_point now) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    // One name can be held under several domains or paths, so the names are sorted and then made
    // unique.
    for (const Cookie& c : cookies_)
        if (!c.expires || *c.expires > now) out.push_back(c.name);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

void CookieJar::clear() {
    std::lock_guard lock(mutex_);
    cookies_.clear();
}

}  // namespace market
