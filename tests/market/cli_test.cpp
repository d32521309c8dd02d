// SPDX-License-Identifier: GPL-3.0-or-later
// quorvane-cli as a user runs it, against the loopback fake service: its commands, options
// and time limit.

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "market/csv.h"
#include "market/exchange_clock.h"
#include "market/history_span.h"
#include "support/csv_reader.h"

#include "cli_fixture.h"

using namespace cli_tests;

namespace {

TEST_F(Cli, HistoryPrintsOneCsvLinePerBar) {
    const ProcessRun r = cli({"history", "AAPL", "6mo", "1d"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::vector<std::string> lines = lines_of(r.out);
    ASSERT_GT(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("date,open,high,low,close,volume", 0), 0u) << lines[0];
    for (std::size_t i = 1; i < lines.size(); ++i)
        EXPECT_EQ(std::count(lines[i].begin(), lines[i].end(), ','), 5) << lines[i];
}

// Every command tells a full disk in the same words.
TEST_F(Cli, OutputThatCannotBeWrittenIsAFailure) {
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"history", "AAPL", "6mo", "1d"},
          {"info", "AAPL"},
          {"search", "apple"},
          {"statement", "AAPL", "income", "annual"},
          {"doctor", "AAPL"}}) {
        SCOPED_TRACE(command[0]);
        // Standard output on a full disk: the shell puts it there, then becomes the program.
        std::vector<std::string> args{"-c", "exec \"$0\" \"$@\" >/dev/full", QUORVANE_CLI};
        for (std::string& a : arguments(command)) args.push_back(std::move(a));
        const ProcessRun r = run_process("/bin/sh", args);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.err, "quorvane-cli: could not write the output: No space left on device\n");
    }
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
    fake.serve("/v8/finance/chart/AAPL", FakeResponse::text("Edge: Too Many Requests", 429));
    const ProcessRun limited = cli({"history", "AAPL", "6mo", "1d"});
    EXPECT_NE(limited.exit_code, 0);
    EXPECT_TRUE(contains(limited.err, "429")) << limited.err;

    const ProcessRun usage = cli({"statement", "AAPL", "income"});
    EXPECT_NE(usage.exit_code, 0);
    EXPECT_FALSE(usage.err.empty());
}

// A busy service is waited for once, and the wait is said on standard error: for the
// data and for the session alike.
TEST_F(Cli, ABusyServiceIsWaitedForOnceAndSaidOnStandardError) {
    const FakeResponse busy =
        FakeResponse::text("Edge: Too Many Requests", 429).with_header("Retry-After", "1");
    const struct {
        const char* name;
        std::vector<std::string> command;
        std::string path;
        FakeResponse then;
        const char* out;  // in standard output
    } cases[] = {
        {"history",
         {"history", "AAPL", "6mo", "1d"},
         "/v8/finance/chart/AAPL",
         FakeResponse::json(FakeYahoo::fixture("market/chart_aapl_daily.json")),
         "2024-10-14T00:00:00-04:00,"},
        {"info_with_a_busy_crumb",
         {"info", "AAPL"},
         "/v1/test/getcrumb",
         FakeResponse::text("fakeCrumb01"),
         "longName\tApple Inc."},
        {"info_with_a_busy_cookie_host",
         {"info", "AAPL"},
         "/",
         FakeResponse::text("", 404).with_cookie(
             "A3=d=fake-session; Max-Age=31536000; Domain=.yahoo.com; Path=/; Secure"),
         "longName\tApple Inc."},
        {"doctor_with_a_busy_crumb",
         {"doctor"},
         "/v1/test/getcrumb",
         FakeResponse::text("fakeCrumb01"),
         "crumb      ok"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        install_aapl_scenario(fake);
        fake.clear_requests();
        fake.serve_sequence(c.path, {busy, c.then});
        const ProcessRun r = cli(c.command);
        ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
        EXPECT_EQ(r.err, "quorvane-cli: The service is busy; trying again in 1 s…\n");
        EXPECT_TRUE(contains(r.out, c.out)) << r.out;
        EXPECT_EQ(fake.count(c.path), 2);
    }
}

// A wait the service asks for that is longer than the time left is not begun, and the
// message says so, naming the option that sets the time.
TEST_F(Cli, AWaitLongerThanTheTimeLeftIsToldAsSuch) {
    fake.serve("/v8/finance/chart/AAPL",
               FakeResponse::text("Edge: Too Many Requests", 429).with_header("Retry-After", "5"));
    const ProcessRun r = cli({"--timeout", "3", "history", "AAPL", "6mo", "1d"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err,
              "quorvane-cli: Yahoo Finance is too busy, and the wait before asking again (5 s) is "
              "longer than the time left under --timeout; try again later\n");
    EXPECT_LT(r.took, std::chrono::milliseconds(2500));
    EXPECT_EQ(fake.count("/v8/finance/chart/AAPL"), 1);
}

// A month of minute bars: what the service keeps, asked for in five windows, written
// as one series; standard error says where it was cut.
TEST_F(Cli, HistoryOfAMonthOfMinuteBarsIsTheJoinedSeries) {
    fake.get("/v8/finance/chart/AAPL", [](const FakeRequest& r) { return minute_chart_answer(r); });
    const ProcessRun r = cli({"history", "AAPL", "1mo", "1m"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const auto requests = fake.requests_to("/v8/finance/chart/AAPL");
    ASSERT_EQ(requests.size(), 5u);
    std::int64_t start = INT64_MAX, end = 0;
    for (const FakeRequest& q : requests) {
        start = std::min<std::int64_t>(start, std::stoll(q.param("period1")));
        end = std::max<std::int64_t>(end, std::stoll(q.param("period2")));
    }
    const market::LocalTime from = market::ExchangeClock().local_time(start);
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02u-%02u", from.year, from.month, from.day);
    EXPECT_EQ(r.err,
              std::string("quorvane-cli: 1m bars reach back 30 days; fetched from ") + date + "\n");

    const market::ExchangeClock new_york("America/New_York");
    const std::vector<std::int64_t> stamps = minute_stamps(start, end);
    const std::vector<std::string> lines = lines_of(r.out);
    ASSERT_EQ(lines.size(), stamps.size() + 1);
    for (std::size_t i = 0; i < stamps.size(); ++i) {
        const std::string close = market::csv::real_text(minute_close(stamps[i]));
        ASSERT_EQ(lines[i + 1], market::csv::iso_timestamp(stamps[i], new_york) + "," + close +
                                    "," + close + "," + close + "," + close + "," +
                                    std::to_string(stamps[i] % 1000) + "\r");
    }
}

// A window of the month that comes back without bars is told on standard error; one
// that answers another request fails the command with one message.
TEST_F(Cli, HistoryTellsAWindowWithoutBarsAndRefusesOneThatDoesNotBelong) {
    const auto third = [](const FakeRequest& r) {
        const std::int64_t month_start = market::now_seconds() - 30 * 86400;
        return (std::stoll(r.param("period1")) - month_start) / (7 * 86400) == 2;
    };
    fake.get("/v8/finance/chart/AAPL", [third](const FakeRequest& r) {
        return minute_chart_answer(r, {.no_bars = third(r)});
    });
    const ProcessRun gap = cli({"history", "AAPL", "1mo", "1m"});
    ASSERT_EQ(gap.exit_code, 0) << gap.err;
    std::vector<FakeRequest> requests = fake.requests_to("/v8/finance/chart/AAPL");
    ASSERT_EQ(requests.size(), 5u);
    const auto empty = std::find_if(requests.begin(), requests.end(), third);
    ASSERT_NE(empty, requests.end());
    const market::Span window{std::stoll(empty->param("period1")),
                              std::stoll(empty->param("period2"))};
    const std::string told =
        "quorvane-cli: " + market::gap_text(window, market::ExchangeClock("America/New_York"));
    EXPECT_TRUE(contains(gap.err, told + "\n")) << gap.err;
    EXPECT_EQ(lines_of(gap.err).size(), 2u) << gap.err;
    // Every bar of the other windows, and none of that one.
    std::size_t bars = 0;
    for (const FakeRequest& q : requests)
        if (!third(q))
            bars += minute_stamps(std::stoll(q.param("period1")), std::stoll(q.param("period2")))
                        .size();
    EXPECT_EQ(lines_of(gap.out).size(), bars + 1);

    fake.get("/v8/finance/chart/AAPL", [third](const FakeRequest& r) {
        return minute_chart_answer(r, {.minutes = third(r) ? 5 : 1});
    });
    const ProcessRun wrong = cli({"history", "AAPL", "1mo", "1m"});
    EXPECT_EQ(wrong.exit_code, 1);
    EXPECT_TRUE(wrong.out.empty()) << wrong.out;
    const auto lines = lines_of(wrong.err);
    ASSERT_EQ(lines.size(), 2u) << wrong.err;
    EXPECT_EQ(lines[1],
              "quorvane-cli: The service answered pieces that do not belong together for the "
              "price history of AAPL; try again.");
}

// The pre- and post-market bars of a history are the option's; other commands refuse it.
TEST_F(Cli, ExtendedHoursAreAnOptionOfHistory) {
    const ProcessRun r = cli({"--extended-hours", "history", "AAPL", "5d", "5m"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const auto requests = fake.requests_to("/v8/finance/chart/AAPL");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].param("includePrePost"), "true");
    fake.clear_requests();
    ASSERT_EQ(cli({"history", "AAPL", "5d", "5m"}).exit_code, 0);
    EXPECT_EQ(fake.requests_to("/v8/finance/chart/AAPL")[0].param("includePrePost"), "false");
    // Daily and longer bars have none: said, and the history comes all the same.
    for (const char* daily : {"1d", "1wk"}) {
        fake.clear_requests();
        const ProcessRun days = cli({"--extended-hours", "history", "AAPL", "6mo", daily});
        EXPECT_EQ(days.exit_code, 0) << days.err;
        EXPECT_EQ(days.err, std::string("quorvane-cli: extended hours apply to intraday bars only, "
                                        "not to ") +
                                daily + "\n");
        EXPECT_EQ(fake.requests_to("/v8/finance/chart/AAPL")[0].param("includePrePost"), "false");
    }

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
    const char* date;  // the CSV's first field
};
void PrintTo(const DateCase& c, std::ostream* os) { *os << c.name; }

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
    const char* names;  // what the message must name
};
void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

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
    {"search_text_too_long",
     {"search", std::string(100000, 'x')},
     "the search TEXT is 100000 characters long; the service takes at most 500"},
    {"search_text_too_long_in_characters",
     {"search",
      [] {
          std::string text;
          for (int i = 0; i < 501; ++i) text += "\xc3\xa9";
          return text;
      }()},
     "the search TEXT is 501 characters long"},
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
    const ProcessRun r = run_process(QUORVANE_CLI, c.args);
    EXPECT_EQ(r.exit_code, 2) << r.err;
    EXPECT_TRUE(contains(r.err, c.names)) << r.err;
    EXPECT_TRUE(contains(r.err, "usage: quorvane-cli")) << r.err;
    EXPECT_TRUE(r.out.empty());
    EXPECT_TRUE(fake.requests().empty()) << "a refused command line asks the service nothing";
}
INSTANTIATE_TEST_SUITE_P(Cases, CliOptions, ::testing::ValuesIn(kBadOptions),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Cli, HelpTellsTheExitCodesAndVersionTheVersion) {
    const ProcessRun help = run_process(QUORVANE_CLI, {"--help"});
    EXPECT_EQ(help.exit_code, 0);
    for (const char* part :
         {"exit status", "0  done", "1  the service", "2  the command line", "--timeout"})
        EXPECT_TRUE(contains(help.out, part)) << part;
    const ProcessRun version = run_process(QUORVANE_CLI, {"--version"});
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_EQ(version.out.rfind("quorvane-cli ", 0), 0u) << version.out;
}

// ---- one time limit for the whole command ----

TEST_F(Cli, TimeLimitBoundsTheWholeCommandAndNamesTheWaitingStep) {
    fake.serve("/", FakeResponse::stall(std::chrono::minutes(5)));
    fake.serve("/quote/AAPL", FakeResponse::stall(std::chrono::minutes(5)));
    fake.serve("/v10/finance/quoteSummary/AAPL", FakeResponse::stall(std::chrono::minutes(5)));
    fake.serve("/v8/finance/chart/AAPL", FakeResponse::stall(std::chrono::minutes(5)));
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"--timeout", "1.5", "info", "AAPL"},
          std::vector<std::string>{"--timeout", "1.5", "doctor"},
          std::vector<std::string>{"--timeout", "0.001", "history", "AAPL", "6mo", "1d"}}) {
        const ProcessRun r = cli(command);
        EXPECT_EQ(r.exit_code, 1) << command[2] << ": " << r.out << r.err;
        // One limit for all the requests of the command, not one limit each: well
        // short of the stalled answers and of one limit per request.
        EXPECT_LT(r.took, std::chrono::milliseconds(4000)) << command[2];
    }
    const ProcessRun info = cli({"--timeout", "1.5", "info", "AAPL"});
    EXPECT_TRUE(contains(info.err, "session set-up")) << info.err;
}

TEST_F(Cli, DoubleDashEndsTheOptions) {
    fake.serve_fixture("/v8/finance/chart/-X", "market/chart_aapl_daily.json");
    const ProcessRun r = cli({"--", "history", "-X", "6mo", "1d"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(fake.count("/v8/finance/chart/-X"), 1);
}

// A chart of `bars` daily bars.
std::string long_chart(int bars) {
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
    fake.serve("/v8/finance/chart/SYNTH", FakeResponse::json(long_chart(30000)));
    // The reader goes away after 100 bytes of two megabytes; the shell reports the
    // program's status on standard error.
    std::vector<std::string> args{
        "-c", "{ \"$0\" \"$@\"; echo \"status $?\" >&2; } | head -c 100 >/dev/null", QUORVANE_CLI};
    for (std::string& a : arguments({"history", "SYNTH", "max", "1d"}))
        args.push_back(std::move(a));
    const ProcessRun r = run_process("/bin/sh", args);
    EXPECT_TRUE(contains(r.err, "quorvane-cli: could not write the output: Broken pipe")) << r.err;
    EXPECT_TRUE(contains(r.err, "status 1\n")) << r.err;
}

}  // namespace
