// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the tests of quorvane-cli share: the fixture that runs it against the loopback
// fake service, and the reading of what it printed.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "support/fake_yahoo.h"
#include "support/process.h"

namespace cli_tests {

inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

inline bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class Cli : public ::testing::Test {
protected:
    void SetUp() override { install_aapl_scenario(fake); }

    // The command line on the fake service, with a 5-second limit unless the
    // command names its own.
    ProcessRun cli(const std::vector<std::string>& command) {
        ProcessRun run = run_process(QUORVANE_CLI, arguments(command));
        EXPECT_FALSE(run.timed_out);
        return run;
    }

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

}  // namespace cli_tests
