// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The session the service asks for before it answers the company details: the cookie
// (from the cookie host, or else from the quote page after its consent redirects) and
// the crumb that goes with it, in every request that needs one.

#include "internal.h"

#include <mutex>
#include <optional>
#include <string>

#include "cookie_jar.h"
#include "http.h"
#include "market/yahoo_settings.h"

namespace market {

// Thread-safe: one set-up at a time, which the other threads wait for and then share.
class Session {
public:
    Session(const YahooSettings& settings, HttpTransport& http);

    // Where a visit ended: after how many hops, at which page, with which answer.
    struct Visit {
        int hops = 0;
        std::string url;
        long status = 0;
        std::string excerpt;
    };

    // Visits a page the way a browser would, following its redirects by hand so that
    // every hop's cookies are kept and the hops stay within the service's own hosts;
    // when the consent form appears, agrees to it.
    Visit visit(const std::string& start);

    // Whether the cookies that open a session (A1 or A3) are held.
    bool has_cookie();

    // The crumb of the current session, set up on first need and again once the
    // cookies it came with expire, before the service would refuse it.
    std::string crumb();

    // A crumb asked for with the cookies held now; it becomes the session's.
    std::string fresh_crumb();

    // A GET of `url_without_crumb` with "&crumb=" and the crumb appended; after a 401,
    // once more in a new session.
    HttpResponse get_with_crumb(const std::string& url_without_crumb, const std::string& what);

private:
    std::string crumb_url() const;
    bool allowed_redirect(const std::string& url) const;
    // One answer of the crumb endpoint; throws when it is no crumb.
    std::string fetch_crumb();
    // The three below are called under mutex_.
    std::string new_session();
    void take_crumb(std::string fresh);
    std::string renew_crumb(const std::string& used);

    const YahooSettings& settings_;
    HttpTransport& http_;
    std::mutex mutex_;   // held while a session is being set up
    std::string crumb_;  // empty until fetched
    // When the cookies the crumb came with expire, where they say so.
    std::optional<CookieJar::Clock::time_point> crumb_until_;
};

}  // namespace market
