// SPDX-License-Identifier: GPL-3.0-or-later
// The client's cookie store: what a Set-Cookie header keeps, to which hosts and paths
// it is sent back, and for how long.

#include <gtest/gtest.h>

#include <chrono>

#include "cookie_jar.h"

namespace {

using market::CookieJar;
using std::chrono::seconds;

// Every stored and requested time is an offset from this fixed instant, so the expiry cases give
// the same result whatever the real clock says.
const CookieJar::Clock::time_point kNow =
    CookieJar::Clock::time_point{seconds{1790000000}};  // 2026-09-21

// One Set-Cookie header and the URL of the answer it came with. `at` defaults to 0, so most cases
// store at kNow itself.
struct Received {
    const char* set_cookie;
    const char* from;
    int at = 0;  // seconds after kNow
};

// Headers are stored in the listed order. Then the Cookie header for `to` at time `at` is compared
// with `header`, and an empty `header` means the jar must send nothing.
struct JarCase {
    const char* name;
    std::vector<Received> received;
    const char* to;  // the request the header is for
    int at;          // seconds after kNow
    const char* header;
};
// Lets a failing case be reported by its name rather than as raw bytes.
void PrintTo(const JarCase& c, std::ostream* os) { *os << c.name; }

// Order within `received` matters: a later header with the same name, domain and path replaces the
// earlier one, which is how Max-Age=0 or a past Expires removes a cookie. Where Max-Age and
// Expires both appear, Max-Age decides, so M=1 with Max-Age=10 is gone at 11 s though its Expires
// is far off. An Expires the jar cannot read leaves a session cookie that is still sent at 999999
// s. Several cookies are joined with "; ", longer paths first.
const JarCase kCases[] = {
    {"value_keeps_its_equals_signs",
     {{"A3=d=AQABBF; Max-Age=31536000; Domain=.yahoo.com; Path=/; Secure",
       "https://fc.yahoo.com/"}},
     "https://query1.finance.yahoo.com/v1/test/getcrumb",
     0,
     "A3=d=AQABBF"},
    {"domain_cookie_reaches_every_subdomain",
     {{"A1=one; Domain=.yahoo.com; Path=/", "https://guce.yahoo.com/consent"}},
     "https://finance.yahoo.com/quote/AAPL",
     0,
     "A1=one"},
    {"domain_cookie_reaches_the_domain_itself",
     {{"A1=one; Domain=yahoo.com; Path=/", "https://guce.yahoo.com/consent"}},
     "https://yahoo.com/",
     0,
     "A1=one"},
    {"domain_cookie_not_to_a_lookalike_host",
     {{"A1=one; Domain=.yahoo.com; Path=/", "https://guce.yahoo.com/consent"}},
     "https://notyahoo.com/",
     0,
     ""},
    {"cookie_for_another_site_refused",
     {{"X=evil; Domain=.evil.com; Path=/", "https://finance.yahoo.com/quote/AAPL"}},
     "https://www.evil.com/",
     0,
     ""},
    {"host_only_cookie_stays_with_its_host",
     {{"GUCS=x; Path=/", "https://guce.yahoo.com/consent"}},
     "https://query1.finance.yahoo.com/",
     0,
     ""},
    {"host_only_cookie_back_to_its_host_any_port",
     {{"GUCS=x; Path=/", "https://guce.yahoo.com:8443/consent"}},
     "https://guce.yahoo.com/copyConsent",
     0,
     "GUCS=x"},
    {"path_prefix_on_a_segment_boundary",
     {{"P=1; Path=/quote", "https://finance.yahoo.com/quote/AAPL"}},
     "https://finance.yahoo.com/quote/MSFT?x=1",
     0,
     "P=1"},
    {"path_not_a_prefix_of_a_longer_name",
     {{"P=1; Path=/quote", "https://finance.yahoo.com/quote/AAPL"}},
     "https://finance.yahoo.com/quotes",
     0,
     ""},
    {"default_path_is_the_directory",
     {{"C=1", "https://consent.yahoo.com/v2/collectConsent?sessionId=3"}},
     "https://consent.yahoo.com/v2/other",
     0,
     "C=1"},
    {"default_path_not_sent_above_it",
     {{"C=1", "https://consent.yahoo.com/v2/collectConsent?sessionId=3"}},
     "https://consent.yahoo.com/",
     0,
     ""},
    {"max_age_keeps_it_until_then",
     {{"S=1; Max-Age=60; Path=/", "https://fc.yahoo.com/"}},
     "https://fc.yahoo.com/",
     59,
     "S=1"},
    {"max_age_then_gone",
     {{"S=1; Max-Age=60; Path=/", "https://fc.yahoo.com/"}},
     "https://fc.yahoo.com/",
     61,
     ""},
    {"max_age_zero_takes_it_back",
     {{"S=1; Path=/", "https://fc.yahoo.com/"},
      {"S=gone; Max-Age=0; Path=/", "https://fc.yahoo.com/"}},
     "https://fc.yahoo.com/",
     0,
     ""},
    {"expires_date_in_the_future",
     {{"E=1; Expires=Wed, 21 Oct 2026 07:28:00 GMT; Path=/", "https://fc.yahoo.com/"}},
     "https://fc.yahoo.com/",
     0,
     "E=1"},
    {"expires_date_with_dashes_in_the_past_takes_it_back",
     {{"E=1; Path=/", "https://fc.yahoo.com/"},
      {"E=0; expires=Thu, 01-Jan-1970 00:00:01 GMT; Path=/", "https://fc.yahoo.com/"}},
     "https://fc.yahoo.com/",
     0,
     ""},
    {"max_age_wins_over_expires",
     {{"M=1; Max-Age=10; Expires=Wed, 21 Oct 2099 07:28:00 GMT; Path=/", "https://fc.yahoo.com/"}},
     "https://fc.yahoo.com/",
     11,
     ""},
    {"unreadable_expires_keeps_it_for_the_session",
     {{"U=1; Expires=soon; Path=/", "https://fc.yahoo.com/"}},
     "https://fc.yahoo.com/",
     999999,
     "U=1"},
    {"secure_only_over_https",
     {{"T=1; Secure; Path=/", "https://fc.yahoo.com/"}},
     "http://fc.yahoo.com/",
     0,
     ""},
    {"same_name_domain_and_path_replaced",
     {{"A3=old; Domain=.yahoo.com; Path=/", "https://fc.yahoo.com/"},
      {"A3=new; Domain=.yahoo.com; Path=/", "https://guce.yahoo.com/"}},
     "https://query2.finance.yahoo.com/",
     0,
     "A3=new"},
    {"longer_paths_first",
     {{"root=1; Path=/", "https://finance.yahoo.com/"},
      {"deep=2; Path=/quote", "https://finance.yahoo.com/quote/AAPL"}},
     "https://finance.yahoo.com/quote/AAPL",
     0,
     "deep=2; root=1"},
    {"no_name_no_cookie",
     {{"=v; Path=/", "https://fc.yahoo.com/"}, {"novalue", "https://fc.yahoo.com/"}},
     "https://fc.yahoo.com/",
     0,
     ""},
};

class Jar : public ::testing::TestWithParam<JarCase> {};

// Each case gets a fresh jar, so nothing stored for one case reaches another.
TEST_P(Jar, SendsBackWhatBelongsToTheRequest) {
    const JarCase& c = GetParam();
    CookieJar jar;
    for (const Received& r : c.received) jar.store(r.set_cookie, r.from, kNow + seconds{r.at});
    EXPECT_EQ(jar.header_for(c.to, kNow + seconds{c.at}), c.header);
}
// The case name becomes the test's name, so names must be unique and made only of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, Jar, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// first_expiry_for takes the earliest expiry among the cookies that request would carry. A3 ends
// at +3600 s and A1 at +60 s. GUCS (+5 s) is host-only for another host and is skipped, and the
// session cookie has no expiry, so the answer is kNow + 60 s.
TEST(JarExpiry, FirstExpiryOfTheCookiesARequestCarries) {
    CookieJar jar;
    jar.store("A3=x; Max-Age=3600; Domain=.yahoo.com; Path=/", "https://fc.yahoo.com/", kNow);
    jar.store("A1=y; Max-Age=60; Domain=.yahoo.com; Path=/", "https://fc.yahoo.com/", kNow);
    jar.store("GUCS=z; Max-Age=5", "https://guce.yahoo.com/consent", kNow);  // not sent to query1
    jar.store("session=1; Domain=.yahoo.com; Path=/", "https://fc.yahoo.com/", kNow);
    EXPECT_EQ(jar.first_expiry_for("https://query1.finance.yahoo.com/v1/test/getcrumb", kNow),
              kNow + seconds{60});
    // names lists every live cookie whatever its host, sorted by name. At +61 s, A1 (60 s) and
    // GUCS (5 s) have expired, while A3 and the expiry-less session cookie remain.
    EXPECT_EQ(jar.names(kNow), (std::vector<std::string>{"A1", "A3", "GUCS", "session"}));
    EXPECT_EQ(jar.names(kNow + seconds{61}), (std::vector<std::string>{"A3", "session"}));
    // After clear nothing is sent, and with no cookie left to carry, first_expiry_for gives
    // nullopt rather than a time.
    jar.clear();
    EXPECT_EQ(jar.header_for("https://fc.yahoo.com/", kNow), "");
    EXPECT_EQ(jar.first_expiry_for("https://fc.yahoo.com/", kNow), std::nullopt);
}

}  // namespace
