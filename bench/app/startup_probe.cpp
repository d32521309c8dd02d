// SPDX-License-Identifier: GPL-3.0-or-later
// A program that starts like Quorvane (or, built with QUORVANE_BARE_WINDOW, like a
// bare Qt window with one label), paints its main window once, reports the peak
// resident memory on stdout and exits. The start-up benchmark times it from
// process start to that first paint.
#include <sys/resource.h>

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <cstdio>

#ifndef QUORVANE_BARE_WINDOW
#include "app/finance_app.h"
#include "market/market_data.h"
#endif

namespace {

class FirstPaint final : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            // Report after the paint has been flushed, then leave.
            QTimer::singleShot(0, [] {
                rusage ru{};
                getrusage(RUSAGE_SELF, &ru);
                std::printf("painted maxrss_kb=%ld\n", ru.ru_maxrss);
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return false;
    }

private:
    bool seen_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    FirstPaint probe;
#ifdef QUORVANE_BARE_WINDOW
    QLabel window(QStringLiteral("Quorvane"));
    window.resize(1200, 780);
#else
    FinanceApp window;
#endif
    window.installEventFilter(&probe);
    window.show();
    return QApplication::exec();
}
