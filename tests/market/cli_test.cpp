// SPDX-License-Identifier: GPL-3.0-or-later
// quorvane-cli as a user runs it, against the loopback fake service.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include <sstream>
#include <string>
#include <vector>

#include "market/csv.h"
#include "market/exchange_clock.h"
#include "support/csv_reader.h"
#include "support/fake_yahoo.h"
#include "support/process.h"

namespace {

// Splits on '\n' only. A CRLF line keeps its '\r', a final newline adds no empty last line, and
// empty text gives no lines.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// An empty part always counts as found, since find of an empty string returns 0.
bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class Cli : public ::testing::Test {
protected:
    // Every test starts from the full AAPL scenario and overrides single paths with serve on its
    // own fake.
    void SetUp() override { install_aapl_scenario(fake); }

    // The command line on the fake service, with a 5-second limit unless the
    // command names its own.
    ProcessRun cli(const std::vector<std::string>& command) {
        ProcessRun run = run_process(QUORVANE_CLI, arguments(command));
        // A non-fatal check, so a run that hit the process limit still returns and the test can
        // report what was printed.
        EXPECT_FALSE(run.timed_out);
        return run;
    }

    // Puts the fake's CA file and one --connect-to per route before the command. --timeout 5 is
    // added only when no element of the command is exactly "--timeout". Example: {"info","AAPL"}
    // becomes --ca-file, the file, the routes, --timeout 5, info, AAPL.
    std::vector<std::string> arguments(const std::vector<std::string>& command) {
        const market::YahooSettings s = fake.settings();
        std::vector<std::string> args{"--ca-file", s.ca_file};
        for (const std::string& c : s.connect_to) args.insert(args.end(), {"--connect-to", c});
        if (std::find(command.begin(), command.end(), "--timeout") == command.end())
            args.insert(args.end(), {"--timeout", "5"});
        args.insert(args.end(), command.begin(), command.end());
        return args;
    }

    FakeYahoo fake;
};

TEST_F(Cli, HistoryPrintsOneCsvLinePerBar) {
    const ProcessRun r = cli({"history", "AAPL", "6mo", "1d"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::vector<std::string> lines = lines_of(r.out);
    ASSERT_GT(lines.size(), 1u);
    // A prefix test rather than equality, because CSV lines end in '\r', which lines_of keeps.
    EXPECT_EQ(lines[0].rfind("date,open,high,low,close,volume", 0), 0u) << lines[0];
    // Five commas means six fields in every bar, matching the header.
    for (std::size_t i = 1; i < lines.size(); ++i)
        EXPECT_EQ(std::count(lines[i].begin(), lines[i].end(), ','), 5) << lines[i];
}

TEST_F(Cli, OutputThatCannotBeWrittenIsAFailure) {
    // Standard output on a full disk: the shell puts it there, then becomes the program.
    std::vector<std::string> args{"-c", "exec \"$0\" \"$@\" >/dev/full", QUORVANE_CLI};
    for (std::string& a : arguments({"history", "AAPL", "6mo", "1d"})) args.push_back(std::move(a));
    const ProcessRun r = run_process("/bin/sh", args);
    // A write failure exits 1, and the system's reason follows the program's words.
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(contains(r.err, "could not write the output: No space left on device")) << r.err;
}

TEST_F(Cli, InfoSearchAndStatementAnswer) {
    const ProcessRun info = cli({"info", "AAPL"});
    ASSERT_EQ(info.exit_code, 0) << info.err;
    EXPECT_TRUE(contains(info.out, "Apple Inc.")) << info.out;
    EXPECT_TRUE(contains(info.out, "USD")) << info.out;

    const ProcessRun search = cli({"search", "apple"});
    ASSERT_EQ(search.exit_code, 0) << search.err;
    EXPECT_TRUE(contains(search.out, "AAPL")) << search.out;

    const ProcessRun statement = cli({"statement", "AAPL", "income", "annual"});
    ASSERT_EQ(statement.exit_code, 0) << statement.err;
    EXPECT_TRUE(contains(statement.out, "Total Revenue")) << statement.out;
}

TEST_F(Cli, FailuresExitNonZeroWithTheReason) {
    // A 429 without a Retry-After header; the command must fail and show the status code.
    fake.serve("/v8/finance/chart/AAPL", FakeResponse::text("Edge: Too Many Requests", 429));
    const ProcessRun limited = cli({"history", "AAPL", "6mo", "1d"});
    EXPECT_NE(limited.exit_code, 0);
    EXPECT_TRUE(contains(limited.err, "429")) << limited.err;

    // A statement without its frequency is a command-line error; only a non-zero status and some
    // message are checked.
    const ProcessRun usage = cli({"statement", "AAPL", "income"});
    EXPECT_NE(usage.exit_code, 0);
    EXPECT_FALSE(usage.err.empty());
}

// A busy service is waited for once, and the wait is said on standard error.
TEST_F(Cli, ABusyServiceIsWaitedForOnceAndSaidOnStandardError) {
    // The first answer is a 429 asking for a one-second wait, the second is the daily fixture. One
    // wait then leads to success on the second request.
    fake.serve_sequence(
        "/v8/finance/chart/AAPL",
        {FakeResponse::text("Edge: Too Many Requests", 429).with_header("Retry-After", "1"),
         FakeResponse::json(FakeYahoo::fixture("market/chart_aapl_daily.json"))});
    const ProcessRun r = cli({"history", "AAPL", "6mo", "1d"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // Standard error is only the wait notice, naming the second taken from Retry-After.
    EXPECT_EQ(r.err, "quorvane-cli: The service is busy; trying again in 1 s…\n");
    // The header plus the fixture's ten bars.
    EXPECT_EQ(lines_of(r.out).size(), 11u);
    // Exactly two requests, one refused and one answered, so there is no further retry.
    EXPECT_EQ(fake.count("/v8/finance/chart/AAPL"), 2);
}

// A month of minute bars: what the service keeps, asked for in five windows, written
// as one series; standard error says where it was cut.
TEST_F(Cli, HistoryOfAMonthOfMinuteBarsIsTheJoinedSeries) {
    // The handler answers each request from its own period1 and period2, so what is printed
    // depends on how the program splits the month.
    fake.get("/v8/finance/chart/AAPL", [](const FakeRequest& r) { return minute_chart_answer(r); });
    const ProcessRun r = cli({"history", "AAPL", "1mo", "1m"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const auto requests = fake.requests_to("/v8/finance/chart/AAPL");
    // One month of minute bars is asked for in five windows.
    ASSERT_EQ(requests.size(), 5u);
    // The smallest period1 and the largest period2 over all windows give the span fetched;
    // INT64_MAX and 0 seed the minimum and maximum.
    std::int64_t start = INT64_MAX, end = 0;
    for (const FakeRequest& q : requests) {
        start = std::min<std::int64_t>(start, std::stoll(q.param("period1")));
        end = std::max<std::int64_t>(end, std::stoll(q.param("period2")));
    }
    // The start on a default-constructed ExchangeClock is the date the notice names. Zero-padded
    // fields print year 2024, month 9, day 3 as 2024-09-03, which fits in 16 bytes with room to
    // spare.
    const market::LocalTime from = market::ExchangeClock().local_time(start);
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02u-%02u", from.year, from.month, from.day);
    EXPECT_EQ(r.err,
              std::string("quorvane-cli: 1m bars reach back 30 days; fetched from ") + date + "\n");

    const market::ExchangeClock new_york("America/New_York");
    // Every minute stamp the handler serves in that span. One output line per stamp after the
    // header means no bar is lost or repeated where two windows meet.
    const std::vector<std::int64_t> stamps = minute_stamps(start, end);
    const std::vector<std::string> lines = lines_of(r.out);
    ASSERT_EQ(lines.size(), stamps.size() + 1);
    for (std::size_t i = 0; i < stamps.size(); ++i) {
        // Open, high, low and close all equal minute_close, and volume is the stamp modulo 1000,
        // so a stamp of 1700000060 has volume 60. Each line ends in '\r', which lines_of keeps
        // from the CRLF.
        const std::string close = market::csv::real_text(minute_close(stamps[i]));
        ASSERT_EQ(lines[i + 1], market::csv::iso_timestamp(stamps[i], new_york) + "," + close +
                                    "," + close + "," + close + "," + close + "," +
                                    std::to_string(stamps[i] % 1000) + "\r");
    }
}

// The pre- and post-market bars of a history are the option's; other commands refuse it.
TEST_F(Cli, ExtendedHoursAreAnOptionOfHistory) {
    // Global options come before the command.
    const ProcessRun r = cli({"--extended-hours", "history", "AAPL", "5d", "5m"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const auto requests = fake.requests_to("/v8/finance/chart/AAPL");
    ASSERT_EQ(requests.size(), 1u);
    // The option becomes includePrePost=true on the one request; without it the request carries
    // false.
    EXPECT_EQ(requests[0].param("includePrePost"), "true");
    // Clearing the log makes index 0 below the request of the second run.
    fake.clear_requests();
    ASSERT_EQ(cli({"history", "AAPL", "5d", "5m"}).exit_code, 0);
    EXPECT_EQ(fake.requests_to("/v8/finance/chart/AAPL")[0].param("includePrePost"), "false");

    // Given with any other command, the option is a command-line error with status 2.
    const ProcessRun info = cli({"--extended-hours", "info", "AAPL"});
    EXPECT_EQ(info.exit_code, 2);
    EXPECT_TRUE(contains(info.err, "--extended-hours is an option of history, not of info"))
        << info.err;
    const ProcessRun help = cli({"--help"});
    EXPECT_TRUE(contains(help.out, "--extended-hours")) << help.out;
}

// ---- dates on the exchange's clock ----

// A chart of one bar of `symbol` at `stamp`, on the clock of `zone`.
std::string one_bar_chart(const std::string& symbol, const std::string& zone, long long stamp,
                          const std::string& granularity) {
    // One bar with open 10.5, high 11, low 10, close 10.75 and volume 1200. The date written for
    // it depends only on the zone, the stamp and the granularity.
    return R"({"chart":{"result":[{"meta":{"currency":"EUR","symbol":")" + symbol +
           R"(","exchangeTimezoneName":")" + zone + R"(","dataGranularity":")" + granularity +
           R"("},"timestamp":[)" + std::to_string(stamp) +
           R"(],"indicators":{"quote":[{"open":[10.5],"high":[11],"low":[10],"close":[10.75],"volume":[1200]}]}}],"error":null}})";
}

struct DateCase {
    const char* name;
    const char* zone;
    long long stamp;  // as the service stamps the bar
    const char* interval;
    // The expected first field of the bar's CSV row.
    const char* date;  // the CSV's first field
};
void PrintTo(const DateCase& c, std::ostream* os) { *os << c.name; }

// 1691132400 is 07:00 UTC on 2023-08-04, which is 09:00 in Berlin at +02:00. 1691120700 is 03:45
// UTC, 09:15 in Kolkata. 1691155800 is 13:30 UTC, 09:30 in New York at -04:00. 1691178900 is 19:55
// UTC, 15:55 in New York. Daily rows show local midnight of that date; the intraday row shows the
// bar's local time.
const DateCase kDates[] = {
    // Daily bars are stamped at the session's open; their date is the exchange's.
    {"frankfurt_daily", "Europe/Berlin", 1691132400, "1d", "2023-08-04T00:00:00+02:00"},  // 09:00
    {"mumbai_daily", "Asia/Kolkata", 1691120700, "1d", "2023-08-04T00:00:00+05:30"},      // 09:15
    {"new_york_daily", "America/New_York", 1691155800, "1d", "2023-08-04T00:00:00-04:00"},
    {"new_york_intraday", "America/New_York", 1691178900, "5m", "2023-08-04T15:55:00-04:00"},
};

class CliDates : public Cli, public ::testing::WithParamInterface<DateCase> {};

TEST_P(CliDates, HistoryWritesTheExchangesDateAndOffset) {
    const DateCase& c = GetParam();
    fake.serve("/v8/finance/chart/XYZ",
               FakeResponse::json(one_bar_chart("XYZ", c.zone, c.stamp, c.interval)));
    const ProcessRun r = cli({"history", "XYZ", "5d", c.interval});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // rows[0] is the header and rows[1] the one bar, whose fifth field is the close.
    const CsvRows rows = read_csv_text(r.out);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][0], c.date);
    EXPECT_EQ(rows[1][4], "10.75");
}
INSTANTIATE_TEST_SUITE_P(Zones, CliDates, ::testing::ValuesIn(kDates),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- options ----

struct OptionCase {
    const char* name;
    std::vector<std::string> args;
    // Text that the error message must contain, naming what was wrong.
    const char* names;  // what the message must name
};
void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

// "0.0009" and "0.0001" are under a millisecond, "0.00049" is under half of one, "1e3" is refused
// though it means a thousand, and "3601" is past an hour. "a:1:b" lacks a part of a route and port
// 99999 is past 65535. A 64-character label is past 63 characters. An option after the command is
// refused like an unknown one.
const OptionCase kBadOptions[] = {
    {"timeout_not_a_number", {"--timeout", "abc", "info", "AAPL"}, "--timeout"},
    {"timeout_with_a_unit", {"--timeout", "5x", "info", "AAPL"}, "--timeout"},
    {"timeout_zero", {"--timeout", "0", "info", "AAPL"}, "--timeout"},
    {"timeout_negative", {"--timeout", "-1", "info", "AAPL"}, "--timeout"},
    {"timeout_over_an_hour", {"--timeout", "3601", "info", "AAPL"}, "--timeout"},
    {"timeout_empty", {"--timeout", "", "info", "AAPL"}, "--timeout"},
    {"timeout_exponent", {"--timeout", "1e3", "info", "AAPL"}, "--timeout"},
    {"timeout_under_a_millisecond", {"--timeout", "0.0009", "info", "AAPL"}, "--timeout"},
    {"timeout_rounding_to_nothing", {"--timeout", "0.00049", "info", "AAPL"}, "--timeout"},
    {"timeout_tenth_of_a_millisecond", {"--timeout", "0.0001", "info", "AAPL"}, "--timeout"},
    {"timeout_without_value", {"info", "AAPL", "--timeout"}, "--timeout"},
    {"route_not_a_route", {"--connect-to", "foo", "info", "AAPL"}, "--connect-to"},
    {"route_missing_a_part", {"--connect-to", "a:1:b", "info", "AAPL"}, "--connect-to"},
    {"route_bad_port", {"--connect-to", "::127.0.0.1:99999", "info", "AAPL"}, "--connect-to"},
    {"route_without_target",
     {"--connect-to", "query2.finance.yahoo.com:443::", "info", "AAPL"},
     "--connect-to"},
    {"api_host_not_a_url", {"--api-host", "notaurl", "info", "AAPL"}, "--api-host"},
    {"api_host_plain_http",
     {"--api-host", "http://query2.finance.yahoo.com", "info", "AAPL"},
     "--api-host"},
    {"api_host_with_a_path",
     {"--api-host", "https://query2.finance.yahoo.com/v8", "info", "AAPL"},
     "--api-host"},
    {"cookie_host_bad_port",
     {"--cookie-host", "https://fc.yahoo.com:0", "info", "AAPL"},
     "--cookie-host"},
    {"api_host_label_over_63",
     {"--api-host", "https://" + std::string(64, 'a') + ".yahoo.com", "info", "AAPL"},
     "--api-host"},
    {"history_empty_symbol", {"history", "", "6mo", "1d"}, "SYMBOL"},
    {"info_blank_symbol", {"info", "  "}, "SYMBOL"},
    {"statement_empty_symbol", {"statement", "", "income", "annual"}, "SYMBOL"},
    {"doctor_empty_symbol", {"doctor", ""}, "SYMBOL"},
    {"search_empty_text", {"search", ""}, "TEXT"},
    {"history_unknown_period", {"history", "AAPL", "7mo", "1d"}, "\"7mo\""},
    {"history_unknown_interval", {"history", "AAPL", "6mo", "4h"}, "\"4h\""},
    {"option_after_the_command", {"info", "AAPL", "--fast"}, "--fast"},
    {"unknown_option", {"--fast", "info", "AAPL"}, "--fast"},
    {"unknown_command", {"quote", "AAPL"}, "quote"},
    {"wrong_number_of_arguments", {"history", "AAPL"}, "history"},
    {"statement_kind", {"statement", "AAPL", "incomes", "annual"}, "incomes"},
    {"statement_frequency", {"statement", "AAPL", "income", "yearly"}, "yearly"},
    {"no_command", {}, "no command"},
};

class CliOptions : public Cli, public ::testing::WithParamInterface<OptionCase> {};

TEST_P(CliOptions, RefusedUpFrontWithTheUsage) {
    const OptionCase& c = GetParam();
    // Run with only the case's arguments and none of the fixture's; the request check below is on
    // what the fake received.
    const ProcessRun r = run_process(QUORVANE_CLI, c.args);
    EXPECT_EQ(r.exit_code, 2) << r.err;
    EXPECT_TRUE(contains(r.err, c.names)) << r.err;
    EXPECT_TRUE(contains(r.err, "usage: quorvane-cli")) << r.err;
    // A refused command line prints nothing on standard output; the error and usage go to standard
    // error.
    EXPECT_TRUE(r.out.empty());
    EXPECT_TRUE(fake.requests().empty()) << "a refused command line asks the service nothing";
}
INSTANTIATE_TEST_SUITE_P(Cases, CliOptions, ::testing::ValuesIn(kBadOptions),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Cli, HelpTellsTheExitCodesAndVersionTheVersion) {
    const ProcessRun help = run_process(QUORVANE_CLI, {"--help"});
    EXPECT_EQ(help.exit_code, 0);
    // Help must explain each exit status 0, 1 and 2 by its number and meaning.
    for (const char* part :
         {"exit status", "0  done", "1  the service", "2  the command line", "--timeout"})
        EXPECT_TRUE(contains(help.out, part)) << part;
    const ProcessRun version = run_process(QUORVANE_CLI, {"--version"});
    EXPECT_EQ(version.exit_code, 0);
    // The version line starts with the program name and a space.
    EXPECT_EQ(version.out.rfind("quorvane-cli ", 0), 0u) << version.out;
}

// The CA file replaces the system's trust: with another CA's file the fake's
// certificate is refused; with the CA that signed it, it is taken.
TEST_F(Cli, CaFileIsTheTrustUsed) {
    const market::YahooSettings s = fake.settings();
    // The route to the fake is given, but the CA file names another CA, so the handshake fails
    // with status 1 and a message about the secure connection.
    const ProcessRun refused = run_process(
        QUORVANE_CLI, {"--ca-file", FakeYahoo::wrong_ca_file(), "--connect-to", s.connect_to[0],
                       "--timeout", "5", "history", "AAPL", "6mo", "1d"});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_TRUE(contains(refused.err, "secure connection")) << refused.err;
    // The same command with the fixture's own CA file succeeds, so the refusal above came from the
    // trust alone.
    EXPECT_EQ(cli({"history", "AAPL", "6mo", "1d"}).exit_code, 0);
}

// ---- one time limit for the whole command ----

TEST_F(Cli, TimeLimitBoundsTheWholeCommandAndNamesTheWaitingStep) {
    // Every path that info, doctor and history need answers only after five minutes, so each
    // command can end only by its own limit.
    fake.serve("/", FakeResponse::stall(std::chrono::minutes(5)));
    fake.serve("/quote/AAPL", FakeResponse::stall(std::chrono::minutes(5)));
    fake.serve("/v10/finance/quoteSummary/AAPL", FakeResponse::stall(std::chrono::minutes(5)));
    fake.serve("/v8/finance/chart/AAPL", FakeResponse::stall(std::chrono::minutes(5)));
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"--timeout", "1.5", "info", "AAPL"},
          std::vector<std::string>{"--timeout", "1.5", "doctor"},
          std::vector<std::string>{"--timeout", "0.001", "history", "AAPL", "6mo", "1d"}}) {
        const ProcessRun r = cli(command);
        // command[2] is the command name, after --timeout and its value.
        EXPECT_EQ(r.exit_code, 1) << command[2] << ": " << r.out << r.err;
        // One limit for all the requests of the command, not one limit each: well
        // short of the stalled answers and of one limit per request.
        EXPECT_LT(r.took, std::chrono::milliseconds(4000)) << command[2];
    }
    // With the cookie pages stalled, info is still setting up its session when the limit runs out,
    // and the message names that step.
    const ProcessRun info = cli({"--timeout", "1.5", "info", "AAPL"});
    EXPECT_TRUE(contains(info.err, "session set-up")) << info.err;
}

// ---- doctor ----

struct DoctorCase {
    const char* name;
    // Changes the fake after SetUp has installed the scenario.
    std::function<void(FakeYahoo&)> fault;
    int exit_code;
    // Begins the line marked FAIL and follows "first failing step: ".
    const char* first_failing;  // nullptr: none
    const char* says;           // in the failing step's line
};
void PrintTo(const DoctorCase& c, std::ostream* os) { *os << c.name; }

FakeResponse outage() {
    FakeResponse r = FakeResponse::text("<html><body>Will be right back</body></html>", 503);
    r.content_type = "text/html";
    return r;
}

// The same steps as the doctor cases above, with a bare 503 for crumb_down and no Retry-After on
// the 429.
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
    {"crumb_down", [](FakeYahoo& f) { f.serve("/v1/test/getcrumb", outage()); }, 1, "crumb", "503"},
    {"crumb_too_many_requests",
     [](FakeYahoo& f) { f.serve("/v1/test/getcrumb", FakeResponse::text("Too Many Requests")); }, 1,
     "crumb", "429"},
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
    // Applied to this test's own fake only.
    c.fault(fake);
    const ProcessRun r = cli({"doctor"});
    EXPECT_EQ(r.exit_code, c.exit_code) << r.out << r.err;
    const auto lines = lines_of(r.out);
    for (const char* step :
         {"DNS", "TLS", "cookie", "consent", "crumb", "chart", "search", "statement"}) {
        const bool reported = std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.rfind(step, 0) == 0;
        });
        EXPECT_TRUE(reported) << "no line for " << step << "\n" << r.out;
    }
    if (!c.first_failing) {
        EXPECT_FALSE(contains(r.out, "FAIL")) << r.out;
        return;
    }
    EXPECT_TRUE(contains(r.out, std::string("first failing step: ") + c.first_failing)) << r.out;
    // The summary line starts with "first failing step", so the first line starting with the step
    // name is the step's own.
    const auto failing = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
        return l.rfind(c.first_failing, 0) == 0;
    });
    ASSERT_NE(failing, lines.end());
    EXPECT_TRUE(contains(*failing, "FAIL")) << *failing;
    EXPECT_TRUE(contains(*failing, c.says)) << *failing;
}
INSTANTIATE_TEST_SUITE_P(Faults, CliDoctor, ::testing::ValuesIn(kDoctor),
                         [](const auto& info) { return std::string(info.param.name); });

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
    ASSERT_EQ(lines.size(), 2u) << search.out;
    // Control characters are written as visible backslash sequences, so the row keeps its three
    // fields.
    EXPECT_EQ(lines[0], "EVL\tEVIL\\nFAKE\\tROW\t\\x1b[31mRED");
    EXPECT_EQ(std::count(lines[1].begin(), lines[1].end(), '\t'), 2);
    // No raw escape byte remains anywhere in standard output.
    EXPECT_EQ(search.out.find('\x1b'), std::string::npos);

    fake.serve(
        "/v8/finance/chart/AAPL",
        FakeResponse::json(
            R"({"chart":{"result":null,"error":{"code":"x","description":"bad\u001b]0;owned\u0007 symbol"}}})",
            404));
    const ProcessRun history = cli({"history", "AAPL", "6mo", "1d"});
    EXPECT_EQ(history.exit_code, 1);
    EXPECT_TRUE(contains(history.err, "bad\\x1b]0;owned\\x07 symbol")) << history.err;
    // No raw bell byte reaches standard error.
    EXPECT_EQ(history.err.find('\x07'), std::string::npos);
}

TEST_F(Cli, SearchTellsAnEmptyAnswerFromAWrongOne) {
    // An empty quotes list counts as no matches: status 0 and nothing on standard output.
    fake.serve("/v1/finance/search", FakeResponse::json(R"({"quotes":[],"news":[]})"));
    const ProcessRun empty = cli({"search", "zzzz"});
    EXPECT_EQ(empty.exit_code, 0);
    EXPECT_TRUE(empty.out.empty());
    EXPECT_TRUE(contains(empty.err, "no matches")) << empty.err;

    // A missing quotes list is the wrong shape: status 1, naming the endpoint.
    fake.serve("/v1/finance/search", FakeResponse::json(R"({"count":0})"));
    const ProcessRun wrong = cli({"search", "zzzz"});
    EXPECT_EQ(wrong.exit_code, 1);
    EXPECT_TRUE(contains(wrong.err, "/v1/finance/search")) << wrong.err;
}

TEST_F(Cli, EchoedInputIsCutShort) {
    const std::string ticker(100000, 'X');
    // 100000 characters, of which the first 80 and an ellipsis must appear in a message under 400
    // bytes.
    const ProcessRun r = cli({"history", ticker, "6mo", "1d"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_LT(r.err.size(), 400u) << r.err.substr(0, 400);
    EXPECT_TRUE(contains(r.err, std::string(80, 'X') + "…")) << r.err.substr(0, 400);

    // Refused up front with status 2, and standard error stays under 5000 bytes.
    const ProcessRun usage = run_process(QUORVANE_CLI, {"--api-host", "https://" + ticker});
    EXPECT_EQ(usage.exit_code, 2);
    EXPECT_LT(usage.err.size(), 5000u);
}

// ---- trust ----

// The system's trust, the one the program would use without a CA file, is the test's
// store mounted over /etc/ssl/certs in a mount namespace of the program's own; it
// trusts the fake's CA. A CA file naming another CA must then be the only trust.
class CliTrust : public Cli {
protected:
    // Runs the program in new user and mount namespaces where the caller maps to root, so the
    // shell can bind-mount the store over /etc/ssl/certs, seen only inside. $0 is the store
    // directory and "$@" is the program with the route, a 5 s limit and args. No --ca-file is
    // added.
    ProcessRun with_system_store(const std::vector<std::string>& args) {
        std::vector<std::string> all{"--user",
                                     "--map-root-user",
                                     "--mount",
                                     "/bin/sh",
                                     "-c",
                                     "mount --bind \"$0\" /etc/ssl/certs && exec \"$@\"",
                                     FakeYahoo::trust_store_dir(),
                                     QUORVANE_CLI,
                                     "--connect-to",
                                     fake.settings().connect_to[0],
                                     "--timeout",
                                     "5"};
        all.insert(all.end(), args.begin(), args.end());
        return run_process("/usr/bin/unshare", all);
    }
};

TEST_F(CliTrust, CaFileIsTheOnlyTrustForEveryCommand) {
    const ProcessRun trusted = with_system_store({"history", "AAPL", "6mo", "1d"});
    // A failure whose standard error lacks the program's prefix means the program never ran,
    // because the namespaces could not be made; the test is then skipped rather than failed.
    if (trusted.exit_code != 0 && !contains(trusted.err, "quorvane-cli"))
        GTEST_SKIP() << "no user and mount namespaces to stand a store in for the system's: "
                     << trusted.err;
    ASSERT_EQ(trusted.exit_code, 0)
        << "the store is the program's trust without a CA file: " << trusted.err;

    // Drops the trusted run's requests so the final check sees only those of the runs that must be
    // refused.
    fake.clear_requests();
    // The first element's explicit type lets the braced lists after it become vectors too.
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"history", "AAPL", "6mo", "1d"},
          {"info", "AAPL"},
          {"search", "apple"},
          {"statement", "AAPL", "income", "annual"},
          {"doctor"}}) {
        SCOPED_TRACE(command[0]);
        std::vector<std::string> args{"--ca-file", FakeYahoo::wrong_ca_file()};
        args.insert(args.end(), command.begin(), command.end());
        const ProcessRun r = with_system_store(args);
        EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
        // doctor reports on standard output and names TLS as its first failing step; the other
        // commands say "secure connection" on standard error.
        const std::string& said = command[0] == "doctor" ? r.out : r.err;
        EXPECT_TRUE(contains(
            said, command[0] == "doctor" ? "first failing step: TLS" : "secure connection"))
            << said;
    }
    // The fake received nothing from any command, so each was refused at the handshake before
    // sending.
    EXPECT_TRUE(fake.requests().empty()) << "sent over a connection the CA file does not trust";
}

// A CA file that cannot serve is a mistake on the command line, found before anything
// is sent.
struct CaFileCase {
    const char* name;
    // Also "/" makes the path the case's directory itself.
    const char* content;  // nullptr: no file at all; "/": a directory
    const char* says;
};
void PrintTo(const CaFileCase& c, std::ostream* os) { *os << c.name; }

// A MESSAGE block is PEM but holds no certificate. A CERTIFICATE block whose body is not base64 is
// found but cannot be read, and gets its own message.
const CaFileCase kBadCaFiles[] = {
    {"missing", nullptr, "does not exist"},
    {"directory", "/", "is a directory"},
    {"empty", "", "is empty"},
    {"not_pem", "these are no certificates\n", "holds no PEM certificate"},
    {"other_pem_only", "-----BEGIN MESSAGE-----\nAAAA\n-----END MESSAGE-----\n",
     "holds no PEM certificate"},
    {"broken_pem", "-----BEGIN CERTIFICATE-----\nnot base64 at all!\n-----END CERTIFICATE-----\n",
     "is not a readable PEM file"},
};

class CliCaFiles : public Cli, public ::testing::WithParamInterface<CaFileCase> {};

TEST_P(CliCaFiles, AreRefusedUpFrontNamingTheFile) {
    const CaFileCase& c = GetParam();
    // One directory per case under gtest's temp dir; removing it first drops whatever an earlier
    // run left there.
    const std::filesystem::path dir =
        std::filesystem::path(::testing::TempDir()) / ("quorvane-ca-" + std::string(c.name));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::filesystem::path file = dir / "trust.pem";
    // With nullptr, trust.pem is never written, so it does not exist. Otherwise the temporary
    // stream writes the content and closes at the end of the statement, before the program runs.
    if (c.content && std::string(c.content) == "/")
        file = dir;
    else if (c.content)
        std::ofstream(file) << c.content;

    const ProcessRun r =
        run_process(QUORVANE_CLI, {"--ca-file", file.string(), "--connect-to",
                                   fake.settings().connect_to[0], "history", "AAPL", "6mo", "1d"});
    // A bad CA file is a command-line error with status 2, not a service failure.
    EXPECT_EQ(r.exit_code, 2) << r.err;
    // The message quotes the path in double quotes right after the option name, then gives the
    // reason.
    EXPECT_TRUE(contains(r.err, "--ca-file \"" + file.string() + "\" " + c.says)) << r.err;
    EXPECT_TRUE(fake.requests().empty());
    std::filesystem::remove_all(dir);
}
INSTANTIATE_TEST_SUITE_P(Cases, CliCaFiles, ::testing::ValuesIn(kBadCaFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- what the answers hold ----

const std::string kSeriesPath = "/ws/fundamentals-timeseries/v1/finance/timeseries/AAPL";
const std::string kChartPath = "/v8/finance/chart/AAPL";

FakeResponse web_page() {
    FakeResponse r = FakeResponse::text(
        "<!DOCTYPE html>\n<html lang=\"en\"><head><title>Yahoo</title></head><body>Will be right "
        "back</body></html>");
    r.content_type = "text/html";
    return r;
}

FakeResponse cut_short(FakeResponse r) {
    r.fault = FakeResponse::Fault::CutShort;
    return r;
}

// An answer of the right shape without data is said to be empty; one of another shape
// is an error naming the endpoint; one that is no data at all, or a connection that
// broke off, is told in words, without the raw bytes or the network library's own.
struct AnswerCase {
    const char* name;
    std::vector<std::string> command;
    std::vector<std::pair<std::string, FakeResponse>> answers;
    int exit_code;
    const char* says;   // on standard error
    const char* never;  // nowhere in standard error
};
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

const std::vector<std::string> kHistory{"history", "AAPL", "6mo", "1d"};
const std::vector<std::string> kStatement{"statement", "AAPL", "income", "annual"};
const std::vector<std::string> kSearch{"search", "apple"};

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
};

class CliAnswers : public Cli, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(CliAnswers, TellEmptyFromWrongAndSayWhatCame) {
    const AnswerCase& c = GetParam();
    for (const auto& [path, answer] : c.answers) fake.serve(path, answer);
    const ProcessRun r = cli(c.command);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    EXPECT_TRUE(contains(r.err, c.says)) << r.err;
    EXPECT_FALSE(contains(r.err, c.never)) << r.err;
}
INSTANTIATE_TEST_SUITE_P(Cases, CliAnswers, ::testing::ValuesIn(kAnswers),
                         [](const auto& info) { return std::string(info.param.name); });

// Whatever a message repeats is cut at 80 characters, wherever it came from: the
// command line, the service, or the network library's words about either.
TEST_F(Cli, EveryEchoIsCutShort) {
    // Three 60-character labels plus ".yahoo.com" make a 192-character host; each label is under
    // 63, so the command line is accepted.
    const std::string host = std::string(60, 'a') + "." + std::string(60, 'b') + "." +
                             std::string(60, 'c') + ".yahoo.com";
    // 25 characters of prefix plus 300 gives a 325-character description, cut here at 80.
    const std::string description = "Invalid input - interval=" + std::string(300, 'Q');
    fake.serve(kChartPath,
               FakeResponse::json(
                   R"({"chart":{"result":null,"error":{"code":"Bad Request","description":")" +
                       description + R"("}}})",
                   400));
    const struct {
        const char* name;
        std::vector<std::string> command;
        std::string echoed;
    } cases[] = {
        {"host", {"--api-host", "https://" + host, "history", "AAPL", "6mo", "1d"}, host},
        {"host_in_the_doctor", {"--api-host", "https://" + host, "doctor"}, host},
        {"service_description", kHistory, description},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProcessRun r = cli(c.command);
        EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
        // Standard output is included because doctor reports there.
        const std::string said = r.out + r.err;
        // Showing the first 80 characters with the ellipsis, but never the first 81, pins the cut
        // at exactly 80.
        EXPECT_TRUE(contains(said, c.echoed.substr(0, 80) + "…")) << said;
        EXPECT_FALSE(contains(said, c.echoed.substr(0, 81))) << said;
    }
}

TEST_F(Cli, DoubleDashEndsTheOptions) {
    // The daily fixture is served at the path of the symbol "-X".
    fake.serve_fixture("/v8/finance/chart/-X", "market/chart_aapl_daily.json");
    // After "--", "-X" is read as the symbol and not as an unknown option.
    const ProcessRun r = cli({"--", "history", "-X", "6mo", "1d"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(fake.count("/v8/finance/chart/-X"), 1);
}

// After the details, the quote a part a line, as the window's line says it: the
// company details' parts (their time on UTC's clock, as they name no zone), or the
// price history's where it stands in (no change then; its week is long past, so no
// state either).
TEST_F(Cli, InfoEndsWithTheQuoteAPartALine) {
    const struct {
        const char* name;
        bool details_down;
        const char* quote;
    } cases[] = {
        {"from_the_details", false,
         "change\t▲ +3.75 (+1.65 %) as of 2024-10-14 20:00 UTC\nmarket\tMarket closed\n"
         "delay\tReal time\nday range\t228.60 – 231.73\nvolume\t39.9M\nmarket cap\t3.52T\n"},
        // The change counts from the history's bar of the session before.
        {"from_the_price_history", true,
         "change\t▲ +3.75 (+1.65 %) as of 2024-10-14 16:00 EDT\nday range\t228.60 – 231.73\n"
         "52-week range\t164.08 – 237.23\nvolume\t39.9M\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Reinstalled each pass so the previous case's 503 on the details path does not stay.
        install_aapl_scenario(fake);
        if (c.details_down)
            fake.serve("/v10/finance/quoteSummary/AAPL", FakeResponse::text("down", 503));
        const ProcessRun r = cli({"info", "AAPL"});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        const std::string quote = c.quote;
        // Guards the substr below, which would throw if standard output were shorter than the
        // expected tail.
        ASSERT_GE(r.out.size(), quote.size()) << r.out;
        EXPECT_EQ(r.out.substr(r.out.size() - quote.size()), quote) << r.out;
    }
}

// The company details were asked for: what failed is named as such, and a stand-in
// from the price history is told on standard error.
TEST_F(Cli, InfoNamesWhatFailedAndSaysWhenThePriceHistoryStandsIn) {
    // The one 503 page served at every path a case lists.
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
        // Taking down "/" and "/quote/AAPL" leaves the session without what the crumb request
        // needs.
        for (const auto& path : c.down_paths) fake.serve(path, down);
        const ProcessRun r = cli({"info", "AAPL"});
        EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
        if (c.exit_code == 0) {
            EXPECT_TRUE(contains(r.out, "longName\tApple Inc.")) << r.out;
        }
        // A successful details answer leaves standard error empty.
        if (!c.err_says) {
            EXPECT_TRUE(r.err.empty()) << r.err;
            continue;
        }
        EXPECT_TRUE(contains(r.err, c.err_says)) << r.err;
        // A failed info never mentions the price history, so the failure is told as the details'
        // own.
        if (c.exit_code != 0) {
            EXPECT_FALSE(contains(r.err, "price history")) << r.err;
        }
    }
}

// A chart of `bars` daily bars.
std::string long_chart(int bars) {
    // Stamps start at 946737000, which is 14:30 UTC on 2000-01-01 (09:30 in New York), and go up
    // one day per bar. Closes cycle from 100.25 to 149.25 every 50 bars; the quote holds closes
    // only.
    std::string stamps, closes;
    for (int i = 0; i < bars; ++i) {
        if (i) stamps += ',', closes += ',';
        stamps += std::to_string(946737000LL + 86400LL * i);
        closes += std::to_string(100 + i % 50) + ".25";
    }
    return R"({"chart":{"result":[{"meta":{"currency":"USD","exchangeTimezoneName":"America/New_York"},"timestamp":[)" +
           stamps + R"(],"indicators":{"quote":[{"close":[)" + closes + R"(]}]}}],"error":null}})";
}

TEST_F(Cli, AClosedPipeEndsWithStatusOneAndTheWriteError) {
    // 30000 bars make the output far larger than the 100 bytes head reads, so the program is still
    // writing when the pipe closes.
    fake.serve("/v8/finance/chart/SYNTH", FakeResponse::json(long_chart(30000)));
    // The reader goes away after 100 bytes of two megabytes; the shell reports the
    // program's status on standard error.
    std::vector<std::string> args{
        "-c", "{ \"$0\" \"$@\"; echo \"status $?\" >&2; } | head -c 100 >/dev/null", QUORVANE_CLI};
    // The fixture's arguments follow the program path, so "$@" gives it the route and the limit;
    // "max" asks for every bar.
    for (std::string& a : arguments({"history", "SYNTH", "max", "1d"}))
        args.push_back(std::move(a));
    const ProcessRun r = run_process("/bin/sh", args);
    // The write error carries the program's prefix and the system's reason for a pipe with no
    // reader.
    EXPECT_TRUE(contains(r.err, "quorvane-cli: could not write the output: Broken pipe")) << r.err;
    // The echo runs after the program inside the braces, so $? is the program's status and not
    // head's.
    EXPECT_TRUE(contains(r.err, "status 1\n")) << r.err;
}

}  // namespace
