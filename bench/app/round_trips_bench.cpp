// SPDX-License-Identifier: GPL-3.0-or-later
// What a user waits for on a long link: each action of the window, from the press to
// the result on screen, through the real client, with a proxy that delays every byte
// by 50 ms each way in front of the loopback fake of the service. Reported in round
// trips (RTT = 100 ms) and in new connections, each one a TLS handshake.
//
// Actions: the first fetch after start (the window shown, its warm-up done), the same
// fetch again, a fetch of another symbol, Load Financials right after a fetch (the
// statement the Year list was filled from) and of a statement not yet received, the
// type-ahead search once the pause in typing is over, another symbol laid over the
// chart for comparison (its history alone), and a month of minute bars (five windows
// asked for side by side), first and again. Besides the window: a
// statement as the first request of a client of its own, cold (no connection, no TLS
// session to resume), as a script's single command makes it.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <chrono>
#include <cstdlib>
#include <memory>

#include "app/background.h"
#include "app/finance_app.h"
#include "delay_proxy.h"
#include "market/yahoo_client.h"
#include "support/fake_yahoo.h"
#include "support/recording_dialogs.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kOneWay{50};

// Lets the UI thread run until `done` holds; false after a minute.
template <class Done>
bool wait_until(Done done) {
    const auto give_up = Clock::now() + std::chrono::minutes(1);
    while (!done()) {
        if (Clock::now() > give_up) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Background work (the Year-list refresh after a fetch) has ended and landed.
void settle() {
    wait_until([] { return background::in_flight().load() == 0; });
    QCoreApplication::processEvents();
}

struct Measure {
    double rtt = 0;
    int connections = 0;
};

class Session {
public:
    Session() {
        install_aapl_scenario(fake, "AAPL");
        install_aapl_scenario(fake, "MSFT");
        // Daily bars as recorded; minute bars for whatever windows are asked for.
        fake.get(
            "/v8/finance/chart/AAPL",
            [daily = FakeYahoo::fixture("market/chart_aapl_daily.json")](const FakeRequest& r) {
                return r.param("interval") == "1m" ? minute_chart_answer(r)
                                                   : FakeResponse::json(daily);
            });
        settings.connect_to = {"::127.0.0.1:" + std::to_string(proxy.port())};
        client = std::make_shared<market::YahooClient>(settings);
        window = std::make_unique<FinanceApp>(client, std::make_unique<RecordingDialogs>(log));
        warm_up = time([&] { window->show(); }, [&] { return client->warmed_up(); });
    }

    template <class Start, class Done>
    Measure time(Start start, Done done) {
        const int connections = proxy.connections();
        const auto t0 = Clock::now();
        start();
        if (!wait_until(done) || !log->boxes.empty()) ok = false;
        const auto t1 = Clock::now();
        Measure m{std::chrono::duration<double>(t1 - t0) / proxy.round_trip(),
                  proxy.connections() - connections};
        settle();
        return m;
    }

    Measure fetch(const QString& ticker, const QString& period,
                  const QString& interval = QStringLiteral("1d")) {
        return time(
            [&] {
                window->ticker_var.set(ticker);
                window->period_var.set(period);
                window->interval_var.set(interval);
                window->fetch_btn->click();
            },
            [&] { return window->fetch_btn->isEnabled(); });
    }

    Measure load_financials(const QString& report, const QString& freq) {
        return time(
            [&] {
                window->report_var.set(report);
                window->freq_var.set(freq);
                window->load_fin_btn->click();
            },
            [&] { return window->load_fin_btn->isEnabled(); });
    }

    // `symbol` laid over the chart shown, until it is drawn.
    Measure compare(const QString& symbol) {
        const std::size_t before = window->chart.comparisons.size();
        return time([&] { window->_fetch_comparison(symbol); },
                    [&] { return window->chart.comparisons.size() > before; });
    }

    // The balance sheet, the statement with the most keys and so the longest request.
    Measure cold_statement() {
        market::YahooClient cold(settings);
        return time(
            [&] {
                if (cold.statement("AAPL", market::StatementKind::Balance,
                                   market::Frequency::Quarterly)
                        .empty())
                    ok = false;
            },
            [] { return true; });
    }

    Measure search(const QString& text) {
        window->_hide_suggestions();
        return time([&] { window->_do_company_search(text); },
                    [&] { return window->_suggest_visible(); });
    }

    FakeYahoo fake;
    DelayProxy proxy{fake.port(), kOneWay};
    market::YahooSettings settings = fake.settings();
    std::shared_ptr<DialogLog> log = std::make_shared<DialogLog>();
    std::shared_ptr<market::YahooClient> client;
    std::unique_ptr<FinanceApp> window;
    bool ok = true;
    Measure warm_up;  // from the window shown to the client's warm-up ended
};

void report(benchmark::State& state, const char* name, const Measure& m, double n) {
    state.counters[std::string(name) + "_rtt"] += m.rtt / n;
    state.counters[std::string(name) + "_tls"] += m.connections / n;
}

void RoundTripsPerAction(benchmark::State& state) {
    for (auto _ : state) {
        const double n = double(state.max_iterations);
        Session s;
        report(state, "warm_up", s.warm_up, n);
        report(state, "first_fetch", s.fetch("AAPL", "1mo"), n);
        report(state, "same_fetch", s.fetch("AAPL", "1mo"), n);
        report(state, "other_symbol", s.fetch("MSFT", "1mo"), n);
        report(state, "load_financials", s.load_financials("Income Statement", "Annual"), n);
        report(state, "new_statement", s.load_financials("Balance Sheet", "Quarterly"), n);
        report(state, "search", s.search(QStringLiteral("apple")), n);
        report(state, "comparison", s.compare(QStringLiteral("AAPL")), n);
        // A month of minute bars: five windows side by side, the comparison gone (it
        // would be fetched again in five windows of its own). The first time opens the
        // connections they need beside the one in use; then they are in the pool.
        s.window->_remove_comparison(0);
        report(state, "month_of_minutes_first", s.fetch("AAPL", "1mo", "1m"), n);
        report(state, "month_of_minutes", s.fetch("AAPL", "1mo", "1m"), n);
        s.window->interval_var.set(QStringLiteral("1d"));
        report(state, "cold_statement", s.cold_statement(), n);
        if (!s.ok) state.SkipWithError("an action failed or never ended");
    }
}
BENCHMARK(RoundTripsPerAction)->Iterations(3)->Unit(benchmark::kSecond);

}  // namespace
