// SPDX-License-Identifier: GPL-3.0-or-later
// `quorvane-cli profile` as a user runs it, against the loopback fake service.
#include <gtest/gtest.h>
#include <simdjson.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/fake_yahoo.h"
#include "support/process.h"
#include "support/profile_cases.h"

namespace {

// Splits the program's output at each newline and drops the newlines; a last line without a
// trailing newline is still kept, and empty text gives no lines.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Each test owns one fake service. serve() or install_aapl_scenario must fill its routes before
// cli() runs the real program, or the program finds nothing to answer it.
class ProfileCli : public testing::Test {
protected:
    // Serves `fixture` as the details of `symbol`, and the AAPL chart as its history.
    void serve(const std::string& symbol, const std::string& fixture) {
        // The chart routes are installed as well, so a test can show that the profile command
        // never asks for them (the chart count stays 0).
        install_aapl_scenario(fake, symbol);
        fake.serve("/v10/finance/quoteSummary/" + symbol,
                   FakeResponse::json(FakeYahoo::fixture(fixture)));
    }

    // The fake's CA file and its connect-to mappings go ahead of the test's own words, so every
    // request the program makes reaches the loopback fake. A run that times out still returns its
    // output, but it fails the test here.
    ProcessRun cli(const std::vector<std::string>& command) {
        const market::YahooSettings s = fake.settings();
        std::vector<std::string> args{"--ca-file", s.ca_file, "--timeout", "5"};
        // Each mapping becomes its own --connect-to pair, in the order the settings list them.
        for (const std::string& c : s.connect_to) args.insert(args.end(), {"--connect-to", c});
        args.insert(args.end(), command.begin(), command.end());
        ProcessRun run = run_process(QUORVANE_CLI, args);
        EXPECT_FALSE(run.timed_out);
        return run;
    }

    // It is a member so that it outlives every run in the test, and its request counts can be read
    // after the program exits.
    FakeYahoo fake;
};

// The same profile_cases() table drives the library test of profile_sections, so the command's
// lines and the panel's figures are checked against one list.
class ProfileCliShapes : public ProfileCli, public testing::WithParamInterface<ProfileCase> {};

}  // namespace

// The figures a line each, after the company's name, symbol and as-of time; one
// request, the details', and no other.
TEST_P(ProfileCliShapes, PrintsTheFiguresALine) {
    const ProfileCase& c = GetParam();
    serve(c.symbol, c.fixture);
    const ProcessRun r = cli({"profile", c.symbol});
    // Standard error is printed with the failure so that a broken run shows its reason.
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::string> lines = lines_of(r.out);
    ASSERT_GE(lines.size(), 2u) << r.out;
    EXPECT_EQ(lines[1], std::string("Symbol\t") + c.symbol);
    std::size_t header = 2;
    // rfind at position 0 tests for a prefix. The as-of line is skipped only when it is present,
    // so the figures start at index 2 or 3.
    if (header < lines.size() && lines[header].rfind("As of\t", 0) == 0) ++header;
    EXPECT_EQ(std::vector<std::string>(lines.begin() + header, lines.end()), c.lines);
    // Standard error is empty exactly when the case has figures; a case with no figures still
    // exits 0 but must say something on standard error.
    EXPECT_EQ(r.err.empty(), !c.lines.empty()) << r.err;
    EXPECT_EQ(fake.count("/v10/finance/quoteSummary/" + std::string(c.symbol)), 1);
    EXPECT_EQ(fake.count("/v8/finance/chart/" + std::string(c.symbol)), 0);
}

INSTANTIATE_TEST_SUITE_P(Answers, ProfileCliShapes, testing::ValuesIn(profile_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The fixture's details give no exchange time zone, so the as-of time must be printed in UTC.
TEST_F(ProfileCli, NamesTheCompanyAndTheTimeOfItsFigures) {
    serve("AAPL", "market/quote_summary_aapl_profile.json");
    const ProcessRun r = cli({"profile", "AAPL"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::vector<std::string> lines = lines_of(r.out);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Name\tApple Inc.");
    // The details name no exchange zone: their time is UTC's.
    EXPECT_EQ(lines[2], "As of\t2025-02-21 21:00 UTC");
}

// One JSON object: keys in English, numbers as sent, dates in ISO 8601, and text with
// its control characters escaped, so that nothing of it reaches the terminal raw.
TEST_F(ProfileCli, JsonIsOneObjectOfTheSameFigures) {
    serve("AAPL", "market/quote_summary_aapl_profile.json");
    const ProcessRun r = cli({"--json", "profile", "AAPL"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // The whole JSON answer is a single line of output.
    EXPECT_EQ(lines_of(r.out).size(), 1u);
    simdjson::dom::parser parser;
    simdjson::dom::object o;
    // get() returns an error code instead of throwing; SUCCESS also proves that the top-level
    // value is an object.
    ASSERT_EQ(parser.parse(r.out).get_object().get(o), simdjson::SUCCESS) << r.out;
    EXPECT_EQ(std::string_view(o["name"]), "Apple Inc.");
    EXPECT_EQ(std::string_view(o["symbol"]), "AAPL");
    EXPECT_EQ(std::string_view(o["as_of"]), "2025-02-21T21:00:00Z");
    EXPECT_EQ(double(o["market_cap"]), 3688676720640.0);
    EXPECT_EQ(double(o["trailing_pe"]), 38.91442);
    EXPECT_EQ(double(o["dividend_yield"]), 0.0041);
    EXPECT_EQ(double(o["employees"]), 150000.0);
    EXPECT_EQ(std::string_view(o["recommendation"]), "buy");
    EXPECT_EQ(std::string_view(o["last_earnings"]), "2025-04-30/2025-05-05");
    EXPECT_EQ(std::string_view(o["ex_dividend_date"]), "2025-02-10");
    // Every figure of the lines, once.
    std::size_t members = 0;
    // Counting members catches extra or repeated keys: there must be three identity members (name,
    // symbol, as_of) plus one for each line the first profile case expects.
    for ([[maybe_unused]] auto member : o) ++members;
    EXPECT_EQ(members, 3 + profile_cases().front().lines.size());

    // A second symbol in the same fake; --json is given after the subcommand here, so the option
    // is accepted in either place.
    serve("BRKN", "market/quote_summary_broken.json");
    const ProcessRun broken = cli({"profile", "--json", "BRKN"});
    ASSERT_EQ(broken.exit_code, 0) << broken.err;
    // No raw escape, bell or carriage-return byte appears in the output, yet the decoded string
    // below still holds an escape and a newline, so JSON escaping carried them.
    EXPECT_EQ(broken.out.find_first_of("\x1b\x07\r"), std::string::npos) << broken.out;
    ASSERT_EQ(parser.parse(broken.out).get_object().get(o), simdjson::SUCCESS) << broken.out;
    EXPECT_EQ(std::string_view(o["industry"]), "Soft\x1b[31mware\nServices");
    // In JSON the website is passed on as the text that was sent; whether it may be opened is a
    // separate check (opens_in_browser).
    EXPECT_EQ(std::string_view(o["website"]), "javascript:alert(1)");
    EXPECT_EQ(std::string_view(o["next_earnings"]), "2099-05-04");
}

// The service has no details for the symbol: no profile, said on standard error.
TEST_F(ProfileCli, NoProfileIsAFailureThatSaysSo) {
    // The chart routes answer normally, but the details route answers 404 with the service's error
    // object.
    install_aapl_scenario(fake, "ADH");
    fake.serve(
        "/v10/finance/quoteSummary/ADH",
        FakeResponse::json(
            R"({"quoteSummary":{"result":null,"error":{"code":"Not Found","description":"No fundamentals data found for any of the summaryTypes=price"}}})",
            404));
    const ProcessRun r = cli({"profile", "ADH"});
    // Exit code 1 means the command ran but found no profile; nothing is written to standard
    // output.
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "quorvane-cli: Yahoo Finance has no profile for ADH.\n");
}

// Each command is a usage mistake: no symbol, an empty symbol, two symbols, the subcommand "info",
// and an option the profile command does not take. Each must exit 2.
TEST_F(ProfileCli, MistakesAreRefusedBeforeAnythingIsSent) {
    for (const std::vector<std::string>& command : {std::vector<std::string>{"profile"},
                                                    {"profile", ""},
                                                    {"profile", "A", "B"},
                                                    {"--json", "info", "AAPL"},
                                                    {"--extended-hours", "profile", "AAPL"}}) {
        const ProcessRun r = cli(command);
        // The last word and standard error identify which command failed.
        EXPECT_EQ(r.exit_code, 2) << command.back() << r.err;
    }
    // This is checked after all five runs, so none of them sent any request.
    EXPECT_TRUE(fake.requests().empty());
}
