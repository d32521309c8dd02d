// SPDX-License-Identifier: GPL-3.0-or-later
// Test-only launcher: the real window on a real client pointed at the loopback
// fake service with the AAPL scenario, for looking at the program under Xvfb.
// The shipped program itself takes no options; this one takes
//   --chart SYMBOL=FILE        answer the chart requests of SYMBOL with the JSON in FILE
//   --details SYMBOL=FILE      answer the company details of SYMBOL with the JSON in FILE
//   --timeseries SYMBOL=FILE   answer the statement requests of SYMBOL from the JSON in
//                              FILE (annual and quarterly series side by side)
//   --minutes SYMBOL           answer the intraday chart requests of SYMBOL with minute
//                              bars of the span asked for (pre- and post-market too)
//   --busy SECONDS             (before --minutes) answer its first request 429, with
//                              Retry-After SECONDS
// so that any recorded or hand-made history or statement can be looked at in the window.
#include <QApplication>
#include <QStringList>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>

#include "app/finance_app.h"
#include "support/fake_yahoo.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    FakeYahoo fake;
    install_aapl_scenario(fake);
    const QStringList args = QApplication::arguments();
    auto busy = std::make_shared<std::string>();  // the Retry-After of a first answer 429
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--busy")) {
            *busy = args[++i].toStdString();
            continue;
        }
        if (args[i] == QLatin1String("--minutes")) {
            const std::string path = "/v8/finance/chart/" + args[++i].toStdString();
            fake.get(path, [busy, daily = FakeYahoo::fixture("market/chart_aapl_daily.json")](
                               const FakeRequest& r) {
                static std::mutex mutex;  // windows of minute bars come in side by side
                std::string wait;
                {
                    std::lock_guard lock(mutex);
                    wait = std::exchange(*busy, std::string());
                }
                if (!wait.empty())
                    return FakeResponse::text("Edge: Too Many Requests", 429)
                        .with_header("Retry-After", wait);
                const auto interval = market::Interval::parse(r.param("interval"));
                return interval && interval->intraday() ? minute_chart_answer(r)
                                                        : FakeResponse::json(daily);
            });
            continue;
        }
        const bool chart = args[i] == QLatin1String("--chart");
        const bool details = args[i] == QLatin1String("--details");
        if (!chart && !details && args[i] != QLatin1String("--timeseries")) continue;
        const QString route = args[++i];
        const qsizetype eq = route.indexOf(QLatin1Char('='));
        std::ifstream in(route.mid(eq + 1).toStdString(), std::ios::binary);
        if (eq <= 0 || !in) {
            std::cerr << "quorvane-fake-launch: " << args[i - 1].toStdString()
                      << " SYMBOL=FILE, cannot read " << route.toStdString() << "\n";
            return 2;
        }
        std::ostringstream body;
        body << in.rdbuf();
        const std::string symbol = route.left(eq).toStdString();
        if (chart)
            fake.serve("/v8/finance/chart/" + symbol, FakeResponse::json(body.str()));
        else if (details)
            fake.serve("/v10/finance/quoteSummary/" + symbol, FakeResponse::json(body.str()));
        else
            fake.get(
                "/ws/fundamentals-timeseries/v1/finance/timeseries/" + symbol,
                [body = body.str()](const FakeRequest& r) { return timeseries_answer(body, r); });
    }
    FinanceApp window(market::make_yahoo_client(fake.settings()));
    window.show();
    return QApplication::exec();
}
