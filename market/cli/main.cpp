// quorvane-cli: the market-data client on the command line, for scripts and for
// finding out why the window cannot reach the service.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "market/csv.h"
#include "market/search_hits.h"
#include "market/yahoo_client.h"

namespace {

constexpr const char* kUsage =
    "usage: quorvane-cli [options] COMMAND ...\n"
    "\n"
    "commands:\n"
    "  search TEXT                                    company search\n"
    "  history SYMBOL PERIOD INTERVAL                 price history as CSV\n"
    "  info SYMBOL                                    name, currency, ...\n"
    "  statement SYMBOL income|balance|cashflow annual|quarterly\n"
    "  doctor [SYMBOL]                                check each step of reaching the service\n"
    "\n"
    "options:\n"
    "  --api-host URL        chart, search, quote summary and statements (default https://query2.finance.yahoo.com)\n"
    "  --crumb-host URL      crumb endpoint (default https://query1.finance.yahoo.com)\n"
    "  --cookie-host URL     session cookie (default https://fc.yahoo.com)\n"
    "  --finance-host URL    quote page for the consent redirects (default https://finance.yahoo.com)\n"
    "  --consent-host URL    a host of the consent chain; repeatable (replaces the defaults)\n"
    "  --ca-file FILE        trusted certificate authorities (PEM)\n"
    "  --connect-to ROUTE    HOST:PORT:CONNECT-TO-HOST:CONNECT-TO-PORT, as curl's --connect-to\n"
    "  --timeout SECONDS     total time-out of one request (default 30)\n";

using Args = std::vector<std::string>;

int search(market::YahooClient& client, const Args& args) {
    const market::Value value = client.search(args[0]);
    for (const auto& hit : market::search_hits(&value))
        fmt::print("{}\t{}\t{}\n", hit.symbol, hit.name, hit.exchDisp);
    return 0;
}

int history(market::YahooClient& client, const Args& args) {
    const auto t = client.history(args[0], args[1], args[2]);
    if (t.empty()) {
        std::fputs("No price data returned. Try a longer period or a higher interval.\n", stderr);
        return 1;
    }
    std::fputs(market::csv::price_history(t).c_str(), stdout);
    return 0;
}

int info(market::YahooClient& client, const Args& args) {
    for (const auto& [k, v] : client.info(args[0])) fmt::print("{}\t{}\n", k, v);
    return 0;
}

int statement(market::YahooClient& client, const Args& args) {
    market::StatementKind kind;
    if (args[1] == "income") kind = market::StatementKind::Income;
    else if (args[1] == "balance") kind = market::StatementKind::Balance;
    else if (args[1] == "cashflow") kind = market::StatementKind::CashFlow;
    else throw std::invalid_argument("statement kind must be income, balance or cashflow");
    market::Frequency freq;
    if (args[2] == "annual") freq = market::Frequency::Annual;
    else if (args[2] == "quarterly") freq = market::Frequency::Quarterly;
    else throw std::invalid_argument("frequency must be annual or quarterly");
    const auto t = client.statement(args[0], kind, freq);
    if (t.empty()) {
        std::fputs("No financials available.\n", stderr);
        return 1;
    }
    std::string out;
    Args record{"metric"};
    record.insert(record.end(), t.columns.begin(), t.columns.end());
    market::csv::append_record(out, record);
    for (std::size_t r = 0; r < t.rows.size(); ++r) {
        record.assign(1, t.rows[r]);
        for (const auto& cell : t.cells[r]) {
            if (auto* d = std::get_if<double>(&cell)) record.push_back(market::csv::real_text(*d));
            else if (auto* text = std::get_if<std::string>(&cell)) record.push_back(*text);
            else record.emplace_back();
        }
        market::csv::append_record(out, record);
    }
    std::fputs(out.c_str(), stdout);
    return 0;
}

int doctor(market::YahooClient& client, const Args& args) {
    const auto steps = client.diagnose(args.empty() ? "AAPL" : args[0]);
    bool ok = true;
    for (const auto& s : steps) {
        fmt::print("{:<10} {:<4} {}\n", s.name, s.ok ? "ok" : "FAIL", s.detail);
        ok = ok && s.ok;
    }
    if (!ok) {
        for (const auto& s : steps)
            if (!s.ok) {
                fmt::print("first failing step: {}\n", s.name);
                break;
            }
    }
    return ok ? 0 : 1;
}

struct Command {
    const char* name;
    std::size_t min_args, max_args;
    int (*run)(market::YahooClient&, const Args&);
};

const Command kCommands[] = {
    {"search", 1, 1, search},       {"history", 3, 3, history}, {"info", 1, 1, info},
    {"statement", 3, 3, statement}, {"doctor", 0, 1, doctor},
};

int run(const Args& args, market::YahooSettings settings) {
    if (args.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    for (const Command& c : kCommands) {
        if (args[0] != c.name) continue;
        const Args operands(args.begin() + 1, args.end());
        if (operands.size() < c.min_args || operands.size() > c.max_args)
            throw std::invalid_argument("wrong number of arguments for " + args[0]);
        market::YahooClient client(std::move(settings));
        return c.run(client, operands);
    }
    throw std::invalid_argument("unknown command " + args[0]);
}

}  // namespace

int main(int argc, char** argv) {
    market::YahooSettings settings;
    std::vector<std::string> args;
    bool consent_given = false;
    try {
        for (int i = 1; i < argc; ++i) {
            const std::string a = argv[i];
            auto value = [&]() -> std::string {
                if (i + 1 >= argc) throw std::invalid_argument(a + " needs a value");
                return argv[++i];
            };
            if (a == "-h" || a == "--help") {
                std::fputs(kUsage, stdout);
                return 0;
            } else if (a == "--api-host") {
                settings.api_host = settings.search_host = value();
            } else if (a == "--crumb-host") {
                settings.crumb_host = value();
            } else if (a == "--cookie-host") {
                settings.cookie_host = value();
            } else if (a == "--finance-host") {
                settings.finance_host = value();
            } else if (a == "--consent-host") {
                if (!consent_given) settings.consent_hosts.clear();
                consent_given = true;
                settings.consent_hosts.push_back(value());
            } else if (a == "--ca-file") {
                settings.ca_file = value();
            } else if (a == "--connect-to") {
                settings.connect_to.push_back(value());
            } else if (a == "--timeout") {
                const double seconds = std::stod(value());
                if (!(seconds > 0) || seconds > 3600) throw std::invalid_argument("--timeout must be 0..3600 seconds");
                settings.total_timeout = std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
            } else if (a.rfind("--", 0) == 0) {
                throw std::invalid_argument("unknown option " + a);
            } else {
                args.push_back(a);
            }
        }
        return run(args, std::move(settings));
    } catch (const std::invalid_argument& e) {
        fmt::print(stderr, "quorvane-cli: {}\n\n{}", e.what(), kUsage);
        return 2;
    } catch (const std::exception& e) {
        fmt::print(stderr, "quorvane-cli: {}\n", e.what());
        return 1;
    }
}
