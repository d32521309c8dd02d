#pragma once
// Waiting for a condition inside GoogleTest. QTest's QTRY_* macros report through
// QTest's own log, which a gtest run never reads, so a timed-out wait would pass
// silently; these report the failure to gtest.

#include <gtest/gtest.h>

#include <QTest>

#define QV_WAIT_FOR(cond, ms) \
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(cond); }, (ms))) << "timed out waiting for " #cond

#define QV_EXPECT_EVENTUALLY(cond, ms) \
    EXPECT_TRUE(QTest::qWaitFor([&] { return bool(cond); }, (ms))) << "timed out waiting for " #cond
