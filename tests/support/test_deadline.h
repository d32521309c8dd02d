// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A deadline for each test of its own: a test still running past it is named on
// standard error and the program ends with status 1 at once. A client that waits for
// the network for ever (a retry without end, a wait that nothing ends) then fails
// its one test within seconds, instead of holding the suite until ctest's time-out
// ends it without a word.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class TestDeadline : public testing::EmptyTestEventListener {
public:
    explicit TestDeadline(std::chrono::milliseconds limit);
    ~TestDeadline() override;
    TestDeadline(const TestDeadline&) = delete;
    TestDeadline& operator=(const TestDeadline&) = delete;

    void OnTestStart(const testing::TestInfo& test) override;
    void OnTestEnd(const testing::TestInfo& test) override;

    // The limit of the suites of the client library: many times their longest test,
    // and more again in a sanitizer's build, which runs several times slower.
    static std::chrono::milliseconds client_tests();

private:
    void watch();

    const std::chrono::milliseconds limit_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string running_;        // the test under way; empty between tests
    unsigned long started_ = 0;  // tests begun so far: a repeated test is another run
    std::chrono::steady_clock::time_point due_;
    bool stopping_ = false;
    std::thread watcher_;
};
