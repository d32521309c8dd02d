// quorvane-cli as a user runs it, against the loopback fake service.
#include <gtest/gtest.h>

#include <algorithm>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/fake_yahoo.h"
#include "tests/support/process.h"

namespace {

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class Cli : public ::testing::Test {
protected:
    void SetUp() override { install_aapl_scenario(fake); }

    ProcessRun cli(const std::vector<std::string>& command) {
        const market::YahooSettings s = fake.settings();
        std::vector<std::string> args{"--ca-file", s.ca_file, "--timeout", "5"};
        for (const std::string& c : s.connect_to) args.insert(args.end(), {"--connect-to", c});
        args.insert(args.end(), command.begin(), command.end());
        ProcessRun run = run_process(QUORVANE_CLI, args);
        EXPECT_FALSE(run.timed_out);
        return run;
    }

    FakeYahoo fake;
};

TEST_F(Cli, HistoryPrintsOneCsvLinePerBar) {
    const ProcessRun r = cli({"history", "AAPL", "6mo", "1d"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::vector<std::string> lines = lines_of(r.out);
    ASSERT_GT(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("date,open,high,low,close,volume", 0), 0u) << lines[0];
    for (std::size_t i = 1; i < lines.size(); ++i)
        EXPECT_EQ(std::count(lines[i].begin(), lines[i].end(), ','), 5) << lines[i];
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

}  // namespace
