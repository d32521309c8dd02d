// SPDX-License-Identifier: GPL-3.0-or-later
// quorvane-cli as a user runs it, against the loopback fake service: the doctor.

#include <algorithm>
#include <functional>
#include <string>

#include "cli_fixture.h"

using namespace cli_tests;

namespace {

// ---- doctor ----

struct DoctorCase {
    const char* name;
    // Changes this test's fake after SetUp has installed the full scenario; all_well's does
    // nothing.
    std::function<void(FakeYahoo&)> fault;
    int exit_code;
    // Must follow "first failing step: " in the summary and must begin the step's own line, which
    // carries FAIL.
    const char* first_failing;  // nullptr: none
    const char* says;           // in the failing step's line
};
void PrintTo(const DoctorCase& c, std::ostream* os) { *os << c.name; }

// A 503 HTML page, used to take down one path of the session or one data endpoint.
FakeResponse outage() {
    FakeResponse r = FakeResponse::text("<html><body>Will be right back</body></html>", 503);
    r.content_type = "text/html";
    return r;
}

// With the consent loop installed, losing only the cookie host still passes. Losing both cookie
// paths without the loop fails at consent, quoting the start of the page. Retry-After 0 on the 429
// avoids any wait.
const DoctorCase kDoctor[] = {
    {"all_well", [](FakeYahoo&) {}, 0, nullptr, nullptr},
    {"consent_wall_walked", [](FakeYahoo& f) { install_consent_loop(f); }, 0, nullptr, nullptr},
    {"cookie_host_down_and_quote_page_down",
     [](FakeYahoo& f) {
         f.serve("/", outage());
         f.serve("/quote/AAPL", outage());
     },
     1, "consent", "503 Service Unavailable (\"<html><body>Will be right back"},
    {"cookie_host_down_but_consent_walk_gives_the_cookie",
     [](FakeYahoo& f) {
         install_consent_loop(f);
         f.serve("/", outage());
     },
     0, nullptr, nullptr},
    {"consent_host_down",
     [](FakeYahoo& f) {
         install_consent_loop(f);
         f.serve("/consent", outage());
     },
     1, "consent", "guce.yahoo.com answered 503"},
    {"crumb_down", [](FakeYahoo& f) { f.serve("/v1/test/getcrumb", outage()); }, 1, "crumb",
     "answered 503 Service Unavailable to the crumb request; try again later (\"<html>"},
    {"crumb_refused",
     [](FakeYahoo& f) {
         f.serve("/v1/test/getcrumb", FakeResponse::json(R"({"finance":{"error":{}}})", 401));
     },
     1, "crumb",
     "answered 401 Unauthorized to the crumb request; the session cookie was not accepted"},
    {"crumb_too_many_requests",
     [](FakeYahoo& f) {
         f.serve("/v1/test/getcrumb",
                 FakeResponse::text("Too Many Requests").with_header("Retry-After", "0"));
     },
     1, "crumb", "429"},
    {"crumb_json",
     [](FakeYahoo& f) { f.serve("/v1/test/getcrumb", FakeResponse::json(R"({"crumb":"x"})")); }, 1,
     "crumb", "no usable crumb"},
    {"crumb_html",
     [](FakeYahoo& f) { f.serve("/v1/test/getcrumb", FakeResponse::text("<html>sorry</html>")); },
     1, "crumb", "<html>sorry"},
    {"crumb_one_character_too_many",
     [](FakeYahoo& f) { f.serve("/v1/test/getcrumb", FakeResponse::text("abcdefghijkl")); }, 1,
     "crumb", "abcdefghijkl"},
    {"chart_down", [](FakeYahoo& f) { f.serve("/v8/finance/chart/AAPL", outage()); }, 1, "chart",
     "503 Service Unavailable to the price history of AAPL"},
    {"search_wrong_shape",
     [](FakeYahoo& f) { f.serve("/v1/finance/search", FakeResponse::json("{}")); }, 1, "search",
     "/v1/finance/search"},
    {"statement_down",
     [](FakeYahoo& f) {
         f.serve("/ws/fundamentals-timeseries/v1/finance/timeseries/AAPL", outage());
     },
     1, "statement", "503"},
};

class CliDoctor : public Cli, public ::testing::WithParamInterface<DoctorCase> {};

TEST_P(CliDoctor, NamesTheStepThatExplainsTheTrouble) {
    const DoctorCase& c = GetParam();
    // The fault is applied to this test's own fake, so it never carries over to another case.
    c.fault(fake);
    const ProcessRun r = cli({"doctor"});
    EXPECT_EQ(r.exit_code, c.exit_code) << r.out << r.err;
    const auto lines = lines_of(r.out);
    // Each of the eight steps must have a line starting with its name, whether it passed, failed
    // or came after the failure.
    for (const char* step :
         {"DNS", "TLS", "cookie", "consent", "crumb", "chart", "search", "statement"}) {
        const bool reported = std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
            // rfind with position 0 only matches at the start, so this is a prefix test.
            return l.rfind(step, 0) == 0;
        });
        EXPECT_TRUE(reported) << "no line for " << step << "\n" << r.out;
    }
    // With no failing step, FAIL must appear nowhere in standard output.
    if (!c.first_failing) {
        EXPECT_FALSE(contains(r.out, "FAIL")) << r.out;
        return;
    }
    EXPECT_TRUE(contains(r.out, std::string("first failing step: ") + c.first_failing)) << r.out;
    // Finds the first line starting with the step name. The summary line starts with "first
    // failing step", so it never matches here.
    const auto failing = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
        return l.rfind(c.first_failing, 0) == 0;
    });
    ASSERT_NE(failing, lines.end());
    EXPECT_TRUE(contains(*failing, "FAIL")) << *failing;
    EXPECT_TRUE(contains(*failing, c.says)) << *failing;
}
INSTANTIATE_TEST_SUITE_P(Faults, CliDoctor, ::testing::ValuesIn(kDoctor),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
