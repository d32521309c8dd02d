// SPDX-License-Identifier: GPL-3.0-or-later
// quorvane-cli: the market-data client on the command line, for scripts and for
// finding out why the window cannot reach the service.

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "diagnose.h"
#include "market/csv.h"
#include "market/errors.h"
#include "market/exchange_clock.h"
#include "market/history_span.h"
#include "market/interval.h"
#include "market/quote.h"
#include "market/search_hits.h"
#include "market/text.h"
#include "market/yahoo_client.h"

#ifndef QUORVANE_VERSION
#define QUORVANE_VERSION "unknown"
#endif

namespace {

constexpr const char* kUsage = R"(usage: quorvane-cli [options] [--] COMMAND [ARGUMENTS]

The Yahoo Finance client of Quorvane on the command line.

commands:
  search TEXT                      companies matching TEXT: symbol, name and exchange,
                                   separated by tabs, one a line
  history SYMBOL PERIOD INTERVAL   price history as CSV, bar times on the exchange's clock
                                   with their UTC offset (PERIOD one of 1d 5d 1mo 3mo 6mo
                                   1y 2y 5y 10y ytd max; INTERVAL e.g. 1d); a PERIOD beyond
                                   what the service keeps of intraday bars (1m: 30 days;
                                   2m to 90m: 60 days; 60m, 1h: 730 days) is cut to that,
                                   and standard error says so
  info SYMBOL                      name, currency and more, key and value separated by a tab;
                                   then the quote's parts the service sent, one a line: change,
                                   market, delay, day and 52-week ranges, volume, market cap
  statement SYMBOL income|balance|cashflow annual|quarterly
                                   a financial statement as CSV, periods newest first
  doctor [SYMBOL]                  checks each step of reaching the service and names the
                                   first one that fails

options:
  --extended-hours      history: intraday bars of the pre- and post-market sessions too
  --timeout SECONDS     time for the whole command, at least 0.001 and at most 3600
                        (default 30)
  --ca-file FILE        trust only the certificate authorities in FILE (PEM), instead of
                        the system's
  --connect-to ROUTE    HOST:PORT:CONNECT-TO-HOST:CONNECT-TO-PORT, as curl's --connect-to
  --api-host URL        charts, searches, statements (default https://query2.finance.yahoo.com)
  --crumb-host URL      crumb and company details (default https://query1.finance.yahoo.com)
  --cookie-host URL     session cookie (default https://fc.yahoo.com)
  --finance-host URL    quote page and its consent walk (default https://finance.yahoo.com)
  --consent-host URL    a host of the consent walk; repeatable (replaces the defaults)
  -h, --help            this text
  --version             the version of quorvane-cli
  --                    ends the options: a SYMBOL may then start with "-"

A service too busy to answer is waited for once (what it asks, at most 10 seconds; 2
when it names no time), and the wait is said on standard error.

Control characters in what the service sends are written out (\n, \t, \x1b); whatever
a message repeats of the command line or of the service is cut at 80 characters.

exit status:
  0  done (a search without matches included; it says "no matches" on standard error;
     company details taken from the price history say so there too)
  1  the service or the network failed, or answered in a way that cannot be read;
     or the output could not be written (a full disk, a closed pipe)
  2  the command line was wrong: an unknown option, command or PERIOD, an empty SYMBOL
     or TEXT, a value out of range, a CA file that cannot be used; nothing was sent
)";

// A mistake on the command line: exit status 2, with the usage.
struct Usage : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Text shown back to the user: what they typed, or what the service sent.
std::string shown(std::string_view text) { return market::clip(market::escape_controls(text)); }

using Args = std::vector<std::string>;

struct Options {
    market::YahooSettings settings;
    std::chrono::milliseconds timeout = std::chrono::seconds(30);
    market::Hours hours = market::Hours::Regular;  // of a history's intraday bars
    Args command;
    bool help = false;
    bool version = false;
};

void print_line(const std::vector<std::string>& fields) {
    std::string line;
    for (const auto& f : fields) {
        if (!line.empty()) line += '\t';
        line += market::escape_controls(f);
    }
    line += '\n';
    std::fputs(line.c_str(), stdout);
}

int search(market::YahooClient& client, const Args& args, const Options&) {
    const market::Value value = client.search(args[0]);
    const auto hits = market::search_hits(&value);
    if (hits.empty()) std::fputs("no matches\n", stderr);
    for (const auto& hit : hits) print_line({hit.symbol, hit.name, hit.exchDisp});
    return 0;
}

// The first failure to write standard output, as errno had it then: by the end of the
// command errno may tell of anything else.
int write_error = 0;

void write_out(std::string_view text) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() && write_error == 0)
        write_error = errno != 0 ? errno : EIO;
}

// "the PERIOD is one of 1d 5d ..., not "7mo"", naming every value the service serves.
template <class Value, std::size_t N>
Value one_of(const std::array<Value, N>& values, const std::string& text, const char* what) {
    if (const auto value = Value::parse(text)) return *value;
    std::string names;
    for (const Value& v : values) names += (names.empty() ? "" : " ") + std::string(v.text());
    throw Usage(fmt::format("the {} is one of {}, not \"{}\"", what, names, shown(text)));
}

market::Period period(const std::string& text) { return one_of(market::kPeriods, text, "PERIOD"); }

market::Interval interval(const std::string& text) {
    return one_of(market::kIntervals, text, "INTERVAL");
}

// "2026-11-17": the UTC date of an instant.
std::string utc_date(std::int64_t seconds) {
    const market::LocalTime t = market::ExchangeClock().local_time(seconds);
    return fmt::format("{:04}-{:02}-{:02}", t.year, t.month, t.day);
}

int history(market::YahooClient& client, const Args& args, const Options& options) {
    const market::Period p = period(args[1]);
    const market::Interval i = interval(args[2]);
    // The client asks for what the service keeps of such bars; the reader learns it
    // here, beside the CSV, not inside it.
    if (const market::Reach kept = market::reach(p, i, market::now_seconds()); kept.clamped)
        fmt::print(stderr, "quorvane-cli: {}; fetched from {}\n", market::reach_text(i),
                   utc_date(kept.start));
    const auto t = client.history(args[0], p, i, options.hours);
    if (t.empty()) {
        std::fputs(
            "quorvane-cli: no price data returned; try a longer period or a higher interval\n",
            stderr);
        return 1;
    }
    market::csv::price_history(t, [](std::string_view block) { write_out(block); });
    return 0;
}

int info(market::YahooClient& client, const Args& args, const Options&) {
    const market::CompanyDetails details = client.company_details(args[0]);
    if (!details.stand_in_for.empty())
        fmt::print(
            stderr,
            "quorvane-cli: the company details failed, so these come from the price history: {}\n",
            market::escape_controls(details.stand_in_for));
    for (const auto& [k, v] : details.fields) print_line({k, v});
    for (const auto& part : market::quote_parts(details.quote, market::now_seconds()))
        print_line({std::string(part.name), std::string(part.value())});
    return 0;
}

market::StatementKind statement_kind(const std::string& text) {
    if (text == "income") return market::StatementKind::Income;
    if (text == "balance") return market::StatementKind::Balance;
    if (text == "cashflow") return market::StatementKind::CashFlow;
    throw Usage("the statement is income, balance or cashflow, not \"" + shown(text) + "\"");
}

market::Frequency frequency(const std::string& text) {
    if (text == "annual") return market::Frequency::Annual;
    if (text == "quarterly") return market::Frequency::Quarterly;
    throw Usage("the frequency is annual or quarterly, not \"" + shown(text) + "\"");
}

int statement(market::YahooClient& client, const Args& args, const Options&) {
    const auto t = client.statement(args[0], statement_kind(args[1]), frequency(args[2]));
    if (t.empty()) {
        std::fputs("quorvane-cli: no financials available\n", stderr);
        return 1;
    }
    // Fields from the service are written out like every other output, then quoted as
    // CSV needs.
    std::string out;
    Args record{"metric"};
    for (const auto& c : t.columns) record.push_back(market::escape_controls(c));
    market::csv::append_record(out, record);
    for (std::size_t r = 0; r < t.rows.size(); ++r) {
        record.assign(1, market::escape_controls(t.rows[r]));
        for (const auto& cell : t.cells[r]) {
            if (auto* d = std::get_if<double>(&cell))
                record.push_back(market::csv::real_text(*d));
            else if (auto* text = std::get_if<std::string>(&cell))
                record.push_back(market::escape_controls(*text));
            else
                record.emplace_back();
        }
        market::csv::append_record(out, record);
    }
    std::fputs(out.c_str(), stdout);
    return 0;
}

int doctor(market::YahooClient& client, const Args& args, const Options&) {
    return print_diagnosis(client, args.empty() ? "AAPL" : args[0]);
}

// The operands a command needs are there and make sense, before anything is sent.
void given(const std::string& operand, const char* name) {
    if (market::trim(operand).empty()) throw Usage(std::string("the ") + name + " is empty");
}

void check_symbol(const Args& args) {
    if (!args.empty()) given(args[0], "SYMBOL");
}

void check_search(const Args& args) { given(args[0], "search TEXT"); }

void check_history(const Args& args) {
    check_symbol(args);
    period(args[1]);
    interval(args[2]);
}

void check_statement(const Args& args) {
    check_symbol(args);
    statement_kind(args[1]);
    frequency(args[2]);
}

struct Command {
    const char* name;
    std::size_t min_args, max_args;
    void (*check)(const Args&);
    int (*run)(market::YahooClient&, const Args&, const Options&);
};

const Command kCommands[] = {
    {"search", 1, 1, check_search, search}, {"history", 3, 3, check_history, history},
    {"info", 1, 1, check_symbol, info},     {"statement", 3, 3, check_statement, statement},
    {"doctor", 0, 1, check_symbol, doctor},
};

// --------------------------------------------------------------------- options

// A plain decimal number of seconds, from a millisecond to an hour: the transfers
// count in milliseconds, and a shorter limit would be one they do not keep.
std::chrono::milliseconds parse_timeout(const std::string& text) {
    double seconds = 0;
    const char* end = text.data() + text.size();
    const auto [stop, ec] = std::from_chars(text.data(), end, seconds, std::chars_format::fixed);
    if (text.empty() || ec != std::errc() || stop != end || !(seconds >= 0.001) || seconds > 3600)
        throw Usage("--timeout takes a number of seconds at least 0.001 and at most 3600, not \"" +
                    shown(text) + "\"");
    return std::chrono::milliseconds(std::llround(seconds * 1000));
}

bool valid_port(std::string_view port, bool may_be_empty) {
    if (port.empty()) return may_be_empty;
    int value = 0;
    const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    return ec == std::errc() && end == port.data() + port.size() && value >= 1 && value <= 65535;
}

bool valid_host(std::string_view host) {
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        for (char c : host.substr(1, host.size() - 2))
            if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return false;
        return true;
    }
    // A DNS name: at most 253 characters, in labels of at most 63.
    if (host.empty() || host.size() > 253) return false;
    std::size_t label = 0;
    for (char c : host) {
        if (c == '.') {
            label = 0;
        } else if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') {
            return false;
        } else if (++label > 63) {
            return false;
        }
    }
    return true;
}

// The next of the four parts of a route, an [IPv6] address kept whole.
std::string_view route_part(std::string_view& rest) {
    std::size_t end = 0;
    if (!rest.empty() && rest.front() == '[')
        end = rest.find(']') == std::string_view::npos ? rest.size() : rest.find(']') + 1;
    end = rest.find(':', end);
    const std::string_view part = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return part;
}

// HOST:PORT:CONNECT-TO-HOST:CONNECT-TO-PORT; the first host and port may be empty
// (any), the second host and port may not.
std::string parse_route(const std::string& text) {
    std::string_view rest = text;
    const std::string_view host = route_part(rest), port = route_part(rest);
    const std::string_view to_host = route_part(rest), to_port = rest;
    const bool ok = std::count(text.begin(), text.end(), ':') >= 3 &&
                    (host.empty() || valid_host(host)) && valid_port(port, true) &&
                    valid_host(to_host) && valid_port(to_port, false);
    if (!ok)
        throw Usage("--connect-to takes HOST:PORT:CONNECT-TO-HOST:CONNECT-TO-PORT, not \"" +
                    shown(text) + "\"");
    return text;
}

// https://HOST[:PORT], a trailing "/" allowed and dropped.
std::string parse_host_url(const std::string& option, std::string text) {
    if (!text.empty() && text.back() == '/') text.pop_back();
    constexpr std::string_view kScheme = "https://";
    bool ok = text.rfind(kScheme, 0) == 0;
    if (ok) {
        const std::string_view authority = std::string_view(text).substr(kScheme.size());
        const auto colon = authority.rfind(':');
        const bool has_port = colon != std::string_view::npos && authority.back() != ']' &&
                              authority.find(']', colon) == std::string_view::npos;
        ok = has_port ? valid_host(authority.substr(0, colon)) &&
                            valid_port(authority.substr(colon + 1), false)
                      : valid_host(authority);
    }
    if (!ok) throw Usage(option + " takes https://HOST[:PORT], not \"" + shown(text) + "\"");
    return text;
}

// What keeps FILE from serving as the only trust, read as the TLS library will read
// it; empty when nothing does.
std::string ca_file_problem(const std::string& path) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (status.type() == std::filesystem::file_type::not_found) return "does not exist";
    if (status.type() == std::filesystem::file_type::directory) return "is a directory, not a file";
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return std::string("cannot be read: ") + std::strerror(errno);
    const std::unique_ptr<BIO, decltype(&BIO_free)> in(BIO_new_fp(file, BIO_CLOSE), BIO_free);
    if (!in) {
        std::fclose(file);
        return "cannot be read";
    }
    if (std::filesystem::file_size(path, ec) == 0 && !ec) return "is empty";
    STACK_OF(X509_INFO)* entries = PEM_X509_INFO_read_bio(in.get(), nullptr, nullptr, nullptr);
    ERR_clear_error();
    if (!entries) return "is not a readable PEM file";
    int certificates = 0;
    for (int i = 0; i < sk_X509_INFO_num(entries); ++i)
        if (sk_X509_INFO_value(entries, i)->x509) ++certificates;
    sk_X509_INFO_pop_free(entries, X509_INFO_free);
    return certificates == 0 ? "holds no PEM certificate" : "";
}

void check_ca_file(const std::string& path) {
    if (const std::string problem = ca_file_problem(path); !problem.empty())
        throw Usage("--ca-file \"" + shown(path) + "\" " + problem);
}

Options parse_options(int argc, char** argv) {
    Options o;
    bool consent_given = false, options_ended = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw Usage(a + " needs a value");
            return argv[++i];
        };
        if (options_ended || a == "-" || a.rfind("-", 0) != 0) {
            o.command.push_back(a);
            continue;
        }
        if (a == "--")
            options_ended = true;
        else if (a == "-h" || a == "--help")
            o.help = true;
        else if (a == "--version")
            o.version = true;
        else if (a == "--extended-hours")
            o.hours = market::Hours::Extended;
        else if (a == "--timeout")
            o.timeout = parse_timeout(value());
        else if (a == "--api-host")
            o.settings.api_host = o.settings.search_host = parse_host_url(a, value());
        else if (a == "--crumb-host")
            o.settings.crumb_host = parse_host_url(a, value());
        else if (a == "--cookie-host")
            o.settings.cookie_host = parse_host_url(a, value());
        else if (a == "--finance-host")
            o.settings.finance_host = parse_host_url(a, value());
        else if (a == "--consent-host") {
            if (!std::exchange(consent_given, true)) o.settings.consent_hosts.clear();
            o.settings.consent_hosts.push_back(parse_host_url(a, value()));
        } else if (a == "--ca-file")
            o.settings.ca_file = value();
        else if (a == "--connect-to")
            o.settings.connect_to.push_back(parse_route(value()));
        else
            throw Usage("unknown option " + shown(a));
    }
    return o;
}

int run(Options options) {
    if (options.command.empty()) throw Usage("no command given");
    const std::string& name = options.command.front();
    for (const Command& c : kCommands) {
        if (name != c.name) continue;
        const Args operands(options.command.begin() + 1, options.command.end());
        if (operands.size() < c.min_args || operands.size() > c.max_args)
            throw Usage("wrong number of arguments for " + name);
        c.check(operands);
        if (options.hours == market::Hours::Extended && name != "history")
            throw Usage("--extended-hours is an option of history, not of " + name);
        if (!options.settings.ca_file.empty()) check_ca_file(options.settings.ca_file);
        // One time limit for the whole command, shared by all its requests.
        options.settings.total_timeout = options.timeout;
        options.settings.deadline = std::chrono::steady_clock::now() + options.timeout;
        market::YahooClient client(std::move(options.settings));
        // A busy service is waited for once; the wait is said where the user looks.
        client.on_busy([](std::chrono::milliseconds wait) {
            fmt::print(stderr, "quorvane-cli: {}\n", market::busy_wait_text(wait));
        });
        return c.run(client, operands, options);
    }
    throw Usage("unknown command " + shown(name));
}

}  // namespace

int main(int argc, char** argv) {
    // A reader that goes away (`| head`) makes writes fail with EPIPE, which ends the
    // command as any other write failure does, instead of killing it.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        Options options = parse_options(argc, argv);
        if (options.help) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (options.version) {
            std::puts("quorvane-cli " QUORVANE_VERSION);
            return 0;
        }
        const int code = run(std::move(options));
        // A full disk or a closed pipe must not pass for a finished command.
        errno = 0;
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            if (write_error == 0) write_error = errno != 0 ? errno : EIO;
            fmt::print(stderr, "quorvane-cli: could not write the output: {}\n",
                       std::strerror(write_error));
            return 1;
        }
        return code;
    } catch (const Usage& e) {
        fmt::print(stderr, "quorvane-cli: {}\n\n{}", e.what(), kUsage);
        return 2;
    } catch (const std::exception& e) {
        fmt::print(stderr, "quorvane-cli: {}\n", market::escape_controls(e.what()));
        return 1;
    }
}
