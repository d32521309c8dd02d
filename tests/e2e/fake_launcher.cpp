// Test-only launcher: the real window on a real client pointed at the loopback
// fake service with the AAPL scenario, for looking at the program under Xvfb.
// The shipped program itself takes no options; this one takes
//   --chart SYMBOL=FILE   answer the chart requests of SYMBOL with the JSON in FILE
// so that any recorded or hand-made history can be looked at in the window.
#include <QApplication>
#include <QStringList>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/finance_app.h"
#include "tests/support/fake_yahoo.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    FakeYahoo fake;
    install_aapl_scenario(fake);
    const QStringList args = QApplication::arguments();
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args[i] != QLatin1String("--chart")) continue;
        const QString route = args[++i];
        const qsizetype eq = route.indexOf(QLatin1Char('='));
        std::ifstream in(route.mid(eq + 1).toStdString(), std::ios::binary);
        if (eq <= 0 || !in) {
            std::cerr << "quorvane-fake-launch: --chart SYMBOL=FILE, cannot read " << route.toStdString() << "\n";
            return 2;
        }
        std::ostringstream body;
        body << in.rdbuf();
        fake.serve("/v8/finance/chart/" + route.left(eq).toStdString(), FakeResponse::json(body.str()));
    }
    FinanceApp window(market::make_yahoo_client(fake.settings()));
    window.show();
    return QApplication::exec();
}
