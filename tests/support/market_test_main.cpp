// SPDX-License-Identifier: GPL-3.0-or-later
// gtest main of the client library's suites: each test with a deadline of its own.
#include <gtest/gtest.h>

#include "support/test_deadline.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // gtest owns its listeners and deletes them after the last test.
    ::testing::UnitTest::GetInstance()->listeners().Append(
        new TestDeadline(TestDeadline::client_tests()));
    return RUN_ALL_TESTS();
}
