// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <cstdlib>

#include "app/background.h"
#include "app/finance_app.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvane"));
    int rc = 0;
    {
        FinanceApp window;
        window.show();
        rc = QApplication::exec();
    }
    // Requests still in flight are not waited for. Their threads may be inside
    // libcurl or OpenSSL, whose exit-time clean-up must not run under them, so the
    // process then ends without static destruction.
    if (background::in_flight().load() > 0) std::quick_exit(rc);
    return rc;
}
