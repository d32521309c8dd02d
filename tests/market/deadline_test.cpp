// SPDX-License-Identifier: GPL-3.0-or-later
// The client suites' deadline for each test: a test that waits for ever ends, named.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "support/test_deadline.h"

TEST(TestDeadline, EndsATestThatWaitsForEverAndNamesIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TestDeadline deadline(std::chrono::milliseconds(300));
            deadline.OnTestStart(*testing::UnitTest::GetInstance()->current_test_info());
            std::promise<void>().get_future().wait();  // what a retry without end does
        },
        testing::ExitedWithCode(1),
        "TestDeadline.EndsATestThatWaitsForEverAndNamesIt ran past its deadline of 300 ms");
}
