// SPDX-License-Identifier: GPL-3.0-or-later
// A busy service: how its answer says so and how long the client waits before asking
// again, read from every form Retry-After comes in.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "busy.h"

using namespace std::chrono_literals;
using std::chrono::milliseconds;

namespace {

// Sunday 1994-11-06 08:49:37 UTC, the date of HTTP's own example.
const auto kNow = std::chrono::system_clock::time_point(std::chrono::seconds(784111777));

}  // namespace

// Each readable Retry-After gives a wait clamped to the range 0 to 10 s. A missing or unreadable
// header gives 2 s.
TEST(BusyWait, RetryAfterInEveryFormIsReadAndKeptWithinBounds) {
    // Dates count from kNow, which is 08:49:37 GMT: 08:49:41 waits 4 s, a date a day later clamps
    // to 10 s, and the two-digit year 44 reads as 1944, not 2044, so it lies in the past and gives
    // 0 s. A zone other than GMT, an impossible day, or trailing text makes a date unreadable, so
    // it gets the 2 s default.
    const struct {
        const char* name;
        std::optional<std::string> retry_after;
        milliseconds wait;
    } cases[] = {
        {"absent", std::nullopt, 2s},
        {"seconds", "4", 4s},
        {"blanks around", " 3 ", 3s},
        {"plus sign", "+5", 5s},
        {"zero", "0", 0s},
        {"negative", "-3", 0s},
        {"more than ten seconds", "11", 10s},
        {"an hour", "3600", 10s},
        {"too large to count", "99999999999999999999999", 10s},
        {"too small to count", "-99999999999999999999999", 0s},
        {"empty", "", 2s},
        {"a word", "soon", 2s},
        {"a fraction", "1.5", 2s},
        {"digits then a word", "4 seconds", 2s},
        {"signs only", "--4", 2s},
        {"date four seconds on", "Sun, 06 Nov 1994 08:49:41 GMT", 4s},
        {"date now", "Sun, 06 Nov 1994 08:49:37 GMT", 0s},
        {"date past", "Sat, 05 Nov 1994 08:49:37 GMT", 0s},
        {"date a day on", "Mon, 07 Nov 1994 08:49:37 GMT", 10s},
        {"date in another zone", "Sun, 06 Nov 1994 08:49:41 CET", 2s},
        {"date of no day", "Sun, 32 Nov 1994 08:49:41 GMT", 2s},
        {"date with more after it", "Sun, 06 Nov 1994 08:49:41 GMT x", 2s},
        // The obsolete forms HTTP asks its recipients to read too.
        {"RFC 850 date four seconds on", "Sunday, 06-Nov-94 08:49:41 GMT", 4s},
        {"RFC 850 date past", "Saturday, 05-Nov-94 08:49:37 GMT", 0s},
        {"RFC 850 date more than 50 years ahead, of the century before",
         "Sunday, 06-Nov-44 08:49:41 GMT", 0s},
        {"RFC 850 date of no day", "Sunday, 32-Nov-94 08:49:41 GMT", 2s},
        {"asctime date four seconds on", "Sun Nov  6 08:49:41 1994", 4s},
        {"asctime date of two digits a day on", "Mon Nov 07 08:49:37 1994", 10s},
        {"asctime date past", "Sat Nov  5 08:49:37 1994", 0s},
        {"asctime date with a zone", "Sun Nov  6 08:49:41 1994 GMT", 2s},
    };
    // A present header is passed as a view into the case's own string, which outlives the call; an
    // absent header stays nullopt.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<std::string_view> header =
            c.retry_after ? std::optional<std::string_view>(*c.retry_after) : std::nullopt;
        EXPECT_EQ(market::busy_wait(header, kNow), c.wait);
    }
}

// A 429 is busy whatever its body, and the phrase Too Many Requests in a short body is busy under
// any status, even 200. The same phrase after 300 characters of a long answer does not count, nor
// does a different failure text with 503.
TEST(BusyWait, TheServicesWaysOfSayingItIsBusy) {
    const struct {
        const char* name;
        long status;
        std::string body;
        bool busy;
    } cases[] = {
        {"429 from the edge", 429, "Edge: Too Many Requests", true},
        {"429 with nothing", 429, "", true},
        {"the edge's words with 200", 200, "Edge: Too Many Requests", true},
        {"the words alone with 503", 503, "Too Many Requests\r\n", true},
        {"data", 200, R"({"chart":{"result":[]}})", false},
        {"the words deep in a long answer", 200,
         R"({"news":")" + std::string(300, 'x') + R"( Too Many Requests"})", false},
        {"another failure", 503, "Service Unavailable", false},
    };
    for (const auto& c : cases) EXPECT_EQ(market::busy_answer(c.status, c.body), c.busy) << c.name;
}
