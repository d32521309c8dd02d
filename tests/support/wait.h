// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Waiting inside GoogleTest. QTest's QTRY_* macros report through QTest's own log,
// which a gtest run never reads, so a timed-out wait would pass silently; these
// report the failure to gtest. They wait on the condition, never on a clock: the
// deadline only bounds a wait that fails.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QString>
#include <QTest>
#include <ostream>

#include "app/background.h"

// Failure messages show texts as texts, not as bytes.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

inline constexpr int kEventuallyMs = 15000;

#define ASSERT_EVENTUALLY(cond)                                             \
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(cond); }, kEventuallyMs)) \
        << "never became true: " #cond

#define EXPECT_EVENTUALLY(cond)                                             \
    EXPECT_TRUE(QTest::qWaitFor([&] { return bool(cond); }, kEventuallyMs)) \
        << "never became true: " #cond

// Waits until every background request has posted its result, then lets the UI
// thread run what was posted and the window-system events that follows from it
// (activation, focus). False when requests were still running at the deadline.
inline bool settle(int timeout_ms = kEventuallyMs) {
    const bool done =
        QTest::qWaitFor([] { return background::in_flight().load() == 0; }, timeout_ms);
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
    }
    return done;
}
