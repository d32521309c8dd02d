// SPDX-License-Identifier: GPL-3.0-or-later
// gtest main for every suite: one QApplication on the offscreen platform, so that
// window tests and pure-logic tests share one binary layout and need no display.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
