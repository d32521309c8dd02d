// SPDX-License-Identifier: GPL-3.0-or-later
// quorvane-cli as a user runs it, against the loopback fake service: what it makes of the
// service's answers, and how it shows what they say.

#include <string>
#include <utility>
#include <vector>

#include "cli_fixture.h"

using namespace cli_tests;

namespace {

// ---- what the service sends, made safe ----

TEST_F(Cli, ControlCharactersFromTheServiceAreWrittenOut) {
    fake.serve(
        "/v1/finance/search",
        FakeResponse::json(
            R"({"quotes":[{"symbol":"EVL","longname":"EVIL\nFAKE\tROW","exchDisp":"\u001b[31mRED"},)"
            R"({"symbol":"OK","longname":"Fine Corp","exchDisp":"NMS"}]})"));
    const ProcessRun search = cli({"search", "evil"});
    ASSERT_EQ(search.exit_code, 0) << search.err;
    const auto lines = lines_of(search.out);
    // Exactly two lines shows that the newline inside the first long name did not split its row in
    // two.
    ASSERT_EQ(lines.size(), 2u) << search.out;
    // Each control character is written as a visible backslash sequence: newline as \n, tab as \t,
    // the escape byte as \x1b. The only real tabs left are the two between the three fields.
    EXPECT_EQ(lines[0], "EVL\tEVIL\\nFAKE\\tROW\t\\x1b[31mRED");
    // Two tabs means three fields, so the plain row after the hostile one is whole.
    EXPECT_EQ(std::count(lines[1].begin(), lines[1].end(), '\t'), 2);
    // No raw escape byte is left anywhere in standard output, not only in the row checked above.
    EXPECT_EQ(search.out.find('\x1b'), std::string::npos);

    // A 404 whose error description carries an escape byte and a bell byte. The command must fail
    // and quote the description with both written out.
    fake.serve(
        "/v8/finance/chart/AAPL",
        FakeResponse::json(
            R"({"chart":{"result":null,"error":{"code":"x","description":"bad\u001b]0;owned\u0007 symbol"}}})",
            404));
    const ProcessRun history = cli({"history", "AAPL", "6mo", "1d"});
    EXPECT_EQ(history.exit_code, 1);
    EXPECT_TRUE(contains(history.err, "bad\\x1b]0;owned\\x07 symbol")) << history.err;
    // No raw bell byte reaches standard error, so a terminal showing the message receives no
    // control sequence from the service.
    EXPECT_EQ(history.err.find('\x07'), std::string::npos);
}

TEST_F(Cli, SearchTellsAnEmptyAnswerFromAWrongOne) {
    // A well-shaped answer whose quotes list is empty is not an error: status 0, nothing on
    // standard output, and the remark goes to standard error.
    fake.serve("/v1/finance/search", FakeResponse::json(R"({"quotes":[],"news":[]})"));
    const ProcessRun empty = cli({"search", "zzzz"});
    EXPECT_EQ(empty.exit_code, 0);
    EXPECT_TRUE(empty.out.empty());
    EXPECT_TRUE(contains(empty.err, "no matches")) << empty.err;

    // An object without any quotes list has the wrong shape. It fails with status 1 and names the
    // endpoint path that was asked.
    fake.serve("/v1/finance/search", FakeResponse::json(R"({"count":0})"));
    const ProcessRun wrong = cli({"search", "zzzz"});
    EXPECT_EQ(wrong.exit_code, 1);
    EXPECT_TRUE(contains(wrong.err, "/v1/finance/search")) << wrong.err;
}

TEST_F(Cli, EchoedInputIsCutShort) {
    // A 100000-character symbol must not be echoed whole. The message stays under 400 bytes yet
    // still shows the first 80 characters followed by an ellipsis.
    const std::string ticker(100000, 'X');
    const ProcessRun r = cli({"history", ticker, "6mo", "1d"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_LT(r.err.size(), 400u) << r.err.substr(0, 400);
    EXPECT_TRUE(contains(r.err, std::string(80, 'X') + "…")) << r.err.substr(0, 400);

    // Without the fixture's arguments, an unusable host is refused as a command-line error with
    // status 2 before anything is sent, and standard error stays under 5000 bytes even with the
    // usage text.
    const ProcessRun usage = run_process(QUORVANE_CLI, {"--api-host", "https://" + ticker});
    EXPECT_EQ(usage.exit_code, 2);
    EXPECT_LT(usage.err.size(), 5000u);
}

// ---- what the answers hold ----

const std::string kSeriesPath = "/ws/fundamentals-timeseries/v1/finance/timeseries/AAPL";
// Paths of the AAPL price history and statement in the scenario; the cases below serve their own
// answers there.
const std::string kChartPath = "/v8/finance/chart/AAPL";

// A web page sent with an HTML content type where the commands expect JSON. The cases check that
// none of its markup reaches standard error.
FakeResponse web_page() {
    FakeResponse r = FakeResponse::text(
        "<!DOCTYPE html>\n<html lang=\"en\"><head><title>Yahoo</title></head><body>Will be right "
        "back</body></html>");
    r.content_type = "text/html";
    return r;
}

// Takes a copy of r and sets the CutShort fault on it; the connection_broke_off case expects the
// message about a connection that broke off while the answer was arriving.
FakeResponse cut_short(FakeResponse r) {
    r.fault = FakeResponse::Fault::CutShort;
    return r;
}

// An answer of the right shape without data is said to be empty; one of another shape
// is an error naming the endpoint; one that is no data at all, or a connection that
// broke off, is told in words, without the raw bytes or the network library's own.
struct AnswerCase {
    // The case name, used by PrintTo and as the suffix of the generated test name.
    const char* name;
    std::vector<std::string> command;
    // Pairs of path and response, each served on the fake before the command runs.
    std::vector<std::pair<std::string, FakeResponse>> answers;
    int exit_code;
    const char* says;   // on standard error
    // Text whose absence shows the message took the right branch. Examples: the endpoint path for
    // an empty answer, "no price data" for a wrong shape, "<" for a web page.
    const char* never;  // nowhere in standard error
};
// Lets gtest show the case's name in failure output instead of the raw bytes of the struct.
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

// None of these command lines names --timeout, so cli() adds the 5-second limit to each.
const std::vector<std::string> kHistory{"history", "AAPL", "6mo", "1d"};
const std::vector<std::string> kStatement{"statement", "AAPL", "income", "annual"};
const std::vector<std::string> kSearch{"search", "apple"};

// In search_without_matches, the only entry has isYahooFinance false and counts as no match, so it
// exits 0 like an empty list. Search is the one empty answer that is not a failure; the empty
// chart and statement exit 1. chart_closes_as_strings shows that closes given as strings make the
// shape unknown, not empty. In the info cases, both the details and the chart fail, and only the
// details or the crumb are named.
const AnswerCase kAnswers[] = {
    // empty, of the right shape
    {"chart_without_bars",
     kHistory,
     {{kChartPath,
       FakeResponse::json(
           R"({"chart":{"result":[{"meta":{"currency":"USD"},"indicators":{"quote":[{}]}}],"error":null}})")}},
     1,
     "no price data returned",
     "/v8/finance/chart"},
    {"search_without_matches",
     kSearch,
     {{"/v1/finance/search",
       FakeResponse::json(R"({"quotes":[{"name":"AAPlasma","isYahooFinance":false}],"news":[]})")}},
     0,
     "no matches",
     "/v1/finance/search"},
    {"statement_without_data",
     kStatement,
     {{kSeriesPath, FakeResponse::json(R"({"timeseries":{"result":[],"error":null}})")}},
     1,
     "no financials available",
     "/ws/fundamentals-timeseries"},
    // of another shape
    {"chart_result_without_anything",
     kHistory,
     {{kChartPath, FakeResponse::json(R"({"chart":{"result":[{}],"error":null}})")}},
     1,
     "the price history of AAPL in an unknown shape (/v8/finance/chart)",
     "no price data"},
    {"chart_meta_only",
     kHistory,
     {{kChartPath,
       FakeResponse::json(
           R"({"chart":{"result":[{"meta":{"currency":"USD","symbol":"AAPL"}}],"error":null}})")}},
     1,
     "(/v8/finance/chart)",
     "no price data"},
    {"chart_quote_not_a_list",
     kHistory,
     {{kChartPath,
       FakeResponse::json(
           R"({"chart":{"result":[{"meta":{},"timestamp":[1700000000],"indicators":{"quote":"x"}}],"error":null}})")}},
     1,
     "(/v8/finance/chart)",
     "no price data"},
    {"chart_closes_as_strings",
     kHistory,
     {{kChartPath,
       FakeResponse::json(
           R"({"chart":{"result":[{"meta":{},"timestamp":[1700000000,1700086400],"indicators":{"quote":[{"close":["1.5","2.5"]}]}}],"error":null}})")}},
     1,
     "(/v8/finance/chart)",
     "no price data"},
    {"search_numbers",
     kSearch,
     {{"/v1/finance/search", FakeResponse::json(R"({"quotes":[1,2]})")}},
     1,
     "the company search in an unknown shape (/v1/finance/search)",
     "no matches"},
    {"search_empty_entry",
     kSearch,
     {{"/v1/finance/search", FakeResponse::json(R"({"quotes":[{}]})")}},
     1,
     "(/v1/finance/search)",
     "no matches"},
    {"statement_empty_element",
     kStatement,
     {{kSeriesPath, FakeResponse::json(R"({"timeseries":{"result":[{}],"error":null}})")}},
     1,
     "the annual income statement of AAPL in an unknown shape "
     "(/ws/fundamentals-timeseries/v1/finance/timeseries)",
     "no financials"},
    {"statement_number_element",
     kStatement,
     {{kSeriesPath, FakeResponse::json(R"({"timeseries":{"result":[1],"error":null}})")}},
     1,
     "(/ws/fundamentals-timeseries/v1/finance/timeseries)",
     "no financials"},
    {"info_empty_price_module_and_meta_only_chart",
     {"info", "AAPL"},
     {{"/v10/finance/quoteSummary/AAPL",
       FakeResponse::json(R"({"quoteSummary":{"result":[{"price":{}}],"error":null}})")},
      {kChartPath,
       FakeResponse::json(R"({"chart":{"result":[{"meta":{"currency":"USD"}}],"error":null}})")}},
     1,
     "the company details of AAPL in an unknown shape (/v10/finance/quoteSummary)",
     "price history"},
    // no data at all, or broken off
    {"web_page",
     kHistory,
     {{kChartPath, web_page()}},
     1,
     "Yahoo Finance sent a web page instead of data for the price history of AAPL; it may be busy "
     "or "
     "blocking requests. Try again later.",
     "<"},
    {"cut_off_json",
     kHistory,
     {{kChartPath,
       FakeResponse::json(R"({"chart":{"result":[{"meta":{"currency":"USD","symbol":"AA)")}},
     1,
     "Yahoo Finance sent an incomplete answer for the price history of AAPL; try again.",
     "{"},
    {"connection_broke_off",
     kHistory,
     {{kChartPath,
       cut_short(FakeResponse::json(FakeYahoo::fixture("market/chart_aapl_daily.json")))}},
     1,
     "The connection to Yahoo Finance broke off while the price history of AAPL was arriving; try "
     "again.",
     "remaining to read"},
    {"statement_web_page",
     kStatement,
     {{kSeriesPath, web_page()}},
     1,
     "Yahoo Finance sent a web page instead of data for the annual income statement of AAPL",
     "<"},
    {"info_every_answer_a_web_page",
     {"info", "AAPL"},
     {{"/", web_page()},
      {"/quote/AAPL", web_page()},
      {"/v1/test/getcrumb", web_page()},
      {"/v10/finance/quoteSummary/AAPL", web_page()},
      {kChartPath, web_page()}},
     1,
     "Yahoo Finance sent a web page instead of a crumb; it may be busy or blocking requests.",
     "no usable crumb"},
};

// Each case starts from the AAPL scenario that SetUp installs and overrides only the paths it
// lists.
class CliAnswers : public Cli, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(CliAnswers, TellEmptyFromWrongAndSayWhatCame) {
    const AnswerCase& c = GetParam();
    // The overrides go into this test's own fake, so no case leaks into the next.
    for (const auto& [path, answer] : c.answers) fake.serve(path, answer);
    const ProcessRun r = cli(c.command);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    // Both says and never are checked against standard error only; standard output is not
    // inspected.
    EXPECT_TRUE(contains(r.err, c.says)) << r.err;
    EXPECT_FALSE(contains(r.err, c.never)) << r.err;
}
// Each instance is named after its case's name, so the names must be unique and made only of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, CliAnswers, ::testing::ValuesIn(kAnswers),
                         [](const auto& info) { return std::string(info.param.name); });

// Whatever a message repeats is cut, wherever it came from: what it echoes of the
// command line (and the network library's words about it) at 80 characters, the
// service's own reason, whose end is the point, only past 400.
TEST_F(Cli, EveryEchoIsCutShort) {
    // Three 60-character labels plus ".yahoo.com" make a 192-character host. Each label stays
    // under the 63-character limit the option check enforces, so the command line is accepted and
    // the host is echoed by a network-time message.
    const std::string host = std::string(60, 'a') + "." + std::string(60, 'b') + "." +
                             std::string(60, 'c') + ".yahoo.com";
    // The 25-character prefix plus 1000 characters gives a 1025-character description, well past
    // the 400 that are kept.
    const std::string description = "Invalid input - interval=" + std::string(1000, 'Q');
    fake.serve(kChartPath,
               FakeResponse::json(
                   R"({"chart":{"result":null,"error":{"code":"Bad Request","description":")" +
                       description + R"("}}})",
                   400));
    const struct {
        const char* name;
        std::vector<std::string> command;
        std::string echoed;
        // How many leading characters of echoed appear before the ellipsis.
        std::size_t kept;
    } cases[] = {
        {"host", {"--api-host", "https://" + host, "history", "AAPL", "6mo", "1d"}, host, 80},
        {"host_in_the_doctor", {"--api-host", "https://" + host, "doctor"}, host, 80},
        {"service_description", kHistory, description, 400},
    };
    // The first kept characters plus the ellipsis must appear, and the first kept+1 characters
    // must not. Together these pin the cut at exactly kept: for the host, 80 characters then "…",
    // never 81.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProcessRun r = cli(c.command);
        EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
        // Standard output and standard error are joined because doctor reports on standard output
        // while the other commands report on standard error.
        const std::string said = r.out + r.err;
        EXPECT_TRUE(contains(said, c.echoed.substr(0, c.kept) + "…")) << said;
        EXPECT_FALSE(contains(said, c.echoed.substr(0, c.kept + 1))) << said;
    }
}

// The service's reason for refusing a request is told to its end.
TEST_F(Cli, TheServicesReasonIsToldWhole) {
    // At about 120 characters, this is past the 80 kept of command-line echoes but under the 400
    // kept of a service's reason, so it must come through whole.
    const std::string reason =
        "5m data not available for startTime=1700000000 and endTime=1710000000. The requested "
        "range must be within the last 60 days.";
    fake.serve(kChartPath, FakeResponse::json(R"({"chart":{"result":null,"error":{"code":)"
                                              R"("Unprocessable Entity","description":")" +
                                                  reason + R"("}}})",
                                              422));
    // A 5m interval over a month, so the fake's 422 carries the reason.
    const ProcessRun r = cli({"history", "AAPL", "1mo", "5m"});
    EXPECT_EQ(r.exit_code, 1);
    // Standard error is this single line: the program's prefix, the reason unchanged and a
    // newline, with no status code or path added.
    EXPECT_EQ(r.err, "quorvane-cli: " + reason + "\n");
}

// After the details, the quote a part a line, as the window's line says it: the
// company details' parts (their time on the exchange's clock, whose zone the details
// bring), or the price history's where it stands in (the change then from its bar of
// the session before; its week is long past, so no state), each part named once.
TEST_F(Cli, InfoEndsWithTheQuoteAPartALine) {
    // details_down makes the details answer 503 so the quote comes from the price history; quote
    // is the exact tail that standard output must end with.
    const struct {
        const char* name;
        bool details_down;
        const char* quote;
    } cases[] = {
        {"from_the_details", false,
         "change\t▲ +3.75 (+1.65 %) as of 2024-10-14 16:00 EDT\nmarket\tMarket closed\n"
         "delay\tReal time\nday range\t228.60 – 231.73\nvolume\t39.9M\nmarket cap\t3.52T\n"},
        {"from_the_price_history", true,
         "change\t▲ +3.75 (+1.65 %) as of 2024-10-14 16:00 EDT\nday range\t228.60 – 231.73\n"
         "52-week range\t164.08 – 237.23\nvolume\t39.9M\n"},
    };
    // The scenario is reinstalled on every pass because the fake is shared across the loop.
    // Without it, the 503 set for one case would stay on the details path for the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        install_aapl_scenario(fake);
        if (c.details_down)
            fake.serve("/v10/finance/quoteSummary/AAPL", FakeResponse::text("down", 503));
        const ProcessRun r = cli({"info", "AAPL"});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        const std::string quote = c.quote;
        // Guards the substr below, which would throw std::out_of_range if standard output were
        // shorter than the expected tail.
        ASSERT_GE(r.out.size(), quote.size()) << r.out;
        EXPECT_EQ(r.out.substr(r.out.size() - quote.size()), quote) << r.out;
    }
}

// The company details were asked for: what failed is named as such, and a stand-in
// from the price history is told on standard error.
TEST_F(Cli, InfoNamesWhatFailedAndSaysWhenThePriceHistoryStandsIn) {
    // The one 503 page that each case serves at every path in its list.
    const FakeResponse down = FakeResponse::text("<html>down</html>", 503);
    const struct {
        const char* name;
        std::vector<std::string> down_paths;
        int exit_code;
        const char* err_says;  // nullptr: nothing on standard error
    } cases[] = {
        {"details_answer", {}, 0, nullptr},
        {"price_history_stands_in",
         {"/v10/finance/quoteSummary/AAPL"},
         0,
         "the company details failed, so these come from the price history: Yahoo Finance answered "
         "503 Service Unavailable to the company details of AAPL"},
        {"details_and_price_history_fail",
         {"/v10/finance/quoteSummary/AAPL", kChartPath},
         1,
         "503 Service Unavailable to the company details of AAPL"},
        {"session_and_price_history_fail",
         {"/", "/quote/AAPL", kChartPath},
         1,
         "the crumb request"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        install_aapl_scenario(fake);
        // session_and_price_history_fail takes down both pages that can hand out the session and
        // also the chart. The crumb request is then what the message names.
        for (const auto& path : c.down_paths) fake.serve(path, down);
        const ProcessRun r = cli({"info", "AAPL"});
        EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
        if (c.exit_code == 0) {
            EXPECT_TRUE(contains(r.out, "longName\tApple Inc.")) << r.out;
        }
        // With no expected message, standard error must be empty: a successful details answer says
        // nothing there.
        if (!c.err_says) {
            EXPECT_TRUE(r.err.empty()) << r.err;
            continue;
        }
        EXPECT_TRUE(contains(r.err, c.err_says)) << r.err;
        // On failure the message must not mention the price history at all, so the failure is told
        // as the details' own and not as the fallback's.
        if (c.exit_code != 0) {
            EXPECT_FALSE(contains(r.err, "price history")) << r.err;
        }
    }
}

}  // namespace
