// Test-only launcher: the real window on a real client pointed at the loopback
// fake service with the AAPL scenario, for looking at the program under Xvfb.
// The shipped program itself takes no options.
#include <QApplication>

#include "app/finance_app.h"
#include "tests/support/fake_yahoo.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    FakeYahoo fake;
    install_aapl_scenario(fake);
    FinanceApp window(market::make_yahoo_client(fake.settings()));
    window.show();
    return QApplication::exec();
}
