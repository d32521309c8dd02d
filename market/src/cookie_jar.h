// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The client's own cookie store, in memory only: what the service's Set-Cookie
// headers say, sent back as a Cookie header to the hosts and paths they belong to,
// until they expire. libcurl's cookie engine is not used, so that every connection
// handle can be reset and pooled.

#include "internal.h"

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace market {

class CookieJar {
public:
    using Clock = std::chrono::system_clock;

    // Takes one Set-Cookie header value received in answer to `url`. Cookies for
    // another domain than the URL's host (or a parent of it) are refused; Max-Age
    // (or else Expires) in the past removes the cookie.
    void store(std::string_view set_cookie, std::string_view url,
               Clock::time_point now = Clock::now());

    // "name=value; name2=value2" for a request to `url`: the cookies whose domain and
    // path match it, that have not expired, and (when Secure) only over https;
    // longer paths first. Empty when none applies.
    std::string header_for(std::string_view url, Clock::time_point now = Clock::now()) const;

    // When the first of the cookies sent to `url` expires; none when all of them
    // last for the session (or none is sent).
    std::optional<Clock::time_point> first_expiry_for(std::string_view url,
                                                      Clock::time_point now = Clock::now()) const;

    // Names of the cookies held (expired ones left out), sorted, each once.
    std::vector<std::string> names(Clock::time_point now = Clock::now()) const;

    void clear();

private:
    struct Cookie {
        std::string name, value;
        std::string domain;  // lower case, no leading dot
        bool host_only = true;
        std::string path;
        std::optional<Clock::time_point> expires;  // none: for the session
        bool secure = false;
    };
    std::vector<const Cookie*> matching(std::string_view url, Clock::time_point now) const;

    mutable std::mutex mutex_;
    std::vector<Cookie> cookies_;
};

}  // namespace market
