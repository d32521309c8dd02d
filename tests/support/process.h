// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs a program as a user's shell would, without Qt: its exit code, what it wrote to
// standard output and standard error, and how long it took. A program still running
// at `limit` is killed and reported as timed out.

#include <chrono>
#include <string>
#include <vector>

struct ProcessRun {
    int exit_code = -1;  // -1 when it did not exit on its own
    std::string out;
    std::string err;
    bool timed_out = false;
    std::chrono::milliseconds took{0};
};

ProcessRun run_process(const std::string& program, const std::vector<std::string>& args,
                       std::chrono::milliseconds limit = std::chrono::seconds(30));
