// SPDX-License-Identifier: GPL-3.0-or-later
// quorvane-cli: the market-data client on the command line, for scripts and for
// finding out why the window cannot reach the service.

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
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
#include "options.h"
#include "profile_command.h"

#ifndef QUORVANE_VERSION
// The version that --version prints when the build defines none of its own.
#define QUORVANE_VERSION "unknown"
#endif

namespace {

// Printed whole on standard output by --help, and on standard error after the message of every
// Usage error. Its exit status list matches main: Usage errors return 2, other exceptions and
// write failures return 1, and a command's own return value is passed through otherwise.
constexpr const char* kUsage = R"(usage: quorvane-cli [options] [--] COMMAND [ARGUMENTS]

The Yahoo Finance client of Quorvane on the command line.

commands:
  search TEXT                      companies matching TEXT (at most 500 characters):
                                   symbol, name and exchange, separated by tabs, one a line
  history SYMBOL PERIOD INTERVAL   price history as CSV, bar times on the exchange's clock
                                   with their UTC offset (PERIOD one of 1d 5d 1mo 3mo 6mo
                                   1y 2y 5y 10y ytd max; INTERVAL e.g. 1d); a PERIOD beyond
                                   what the service keeps of intraday bars (1m: 30 days;
                                   2m to 90m: 60 days; 60m, 1h: 730 days) is cut to that,
                                   and standard error says so
  info SYMBOL                      name, currency and more, key and value separated by a tab;
                                   then the quote's parts the service sent, one a line: change,
                                   market, delay, day and 52-week ranges, volume, market cap
  profile SYMBOL                   the company at a glance: sector, valuation, highlights,
                                   next events (a fund's family and costs), a figure a line,
                                   its name and value separated by a tab; --json: one object
  statement SYMBOL income|balance|cashflow annual|quarterly
                                   a financial statement as CSV, periods newest first
  doctor [SYMBOL]                  checks each step of reaching the service and names the
                                   first one that fails

options:
  --extended-hours      history: intraday bars of the pre- and post-market sessions too
                        (daily and longer bars have none, and standard error says so)
  --json                profile: one JSON object instead of lines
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

Control characters in what the service sends are written out (\n, \t, \x1b; line
separators and bidirectional controls as \u2028, \u202e); whatever a message repeats
of the command line is cut at 80 characters, the service's own reason for a failure
at 400.

exit status:
  0  done (a search without matches included; it says "no matches" on standard error;
     company details taken from the price history say so there too)
  1  the service or the network failed, or answered in a way that cannot be read;
     or the output could not be written (a full disk, a closed pipe)
  2  the command line was wrong: an unknown option, command or PERIOD, an empty SYMBOL
     or TEXT, a TEXT too long, a value out of range, a CA file that cannot be used;
     nothing was sent
)";

// Each field is escaped before the fields are joined, so a tab or newline from the service cannot
// split a record. For example {"A", "B<tab>C"} becomes "A", a real tab, then "B\tC" written out. A
// failed fputs here is not recorded in write_error; main's closing ferror check catches it.
void print_line(const std::vector<std::string>& fields) {
    std::string line;
    for (const auto& f : fields) {
        if (!line.empty()) line += '\t';
        line += market::escape_controls(f);
    }
    line += '\n';
    std::fputs(line.c_str(), stdout);
}

// Zero hits still return 0. "no matches" goes to standard error, so a script reading standard
// output just sees nothing.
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

// Only the first short write sets write_error, and later failures leave it as it is. An errno of 0
// becomes EIO, so main always has a nonzero code to pass to strerror.
void write_out(std::string_view text) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() && write_error == 0)
        write_error = errno != 0 ? errno : EIO;
}

// "the PERIOD is one of 1d 5d ..., not "7mo"", naming every value the service serves.
template <class Value, std::size_t N>
Value one_of(const std::array<Value, N>& values, const std::string& text, const char* what) {
    // The list of names is built only after parsing fails. It follows the array's order, and the
    // rejected text is passed through shown, which escapes and clips it.
    if (const auto value = Value::parse(text)) return *value;
    std::string names;
    for (const Value& v : values) names += (names.empty() ? "" : " ") + std::string(v.text());
    throw Usage(fmt::format("the {} is one of {}, not \"{}\"", what, names, shown(text)));
}

// Called twice for history: once by check_history, before anything is sent, and again by history
// to get the value.
market::Period period(const std::string& text) { return one_of(market::kPeriods, text, "PERIOD"); }

market::Interval interval(const std::string& text) {
    return one_of(market::kIntervals, text, "INTERVAL");
}

// "2026-11-17": the UTC date of an instant.
std::string utc_date(std::int64_t seconds) {
    // The fields are zero-padded to four, two and two digits.
    const market::LocalTime t = market::ExchangeClock().local_time(seconds);
    return fmt::format("{:04}-{:02}-{:02}", t.year, t.month, t.day);
}

// Both warnings go to standard error before the request is made, so they still appear if the
// request fails. --extended-hours with a daily or longer interval only warns; it does not stop the
// fetch.
int history(market::YahooClient& client, const Args& args, const Options& options) {
    const market::Period p = period(args[1]);
    const market::Interval i = interval(args[2]);
    if (options.hours == market::Hours::Extended && !i.intraday())
        fmt::print(stderr, "quorvane-cli: extended hours apply to intraday bars only, not to {}\n",
                   i.text());
    // The client asks for what the service keeps of such bars; the reader learns it
    // here, beside the CSV, not inside it.
    if (const market::Reach kept = market::reach(p, i, market::now_seconds()); kept.clamped)
        fmt::print(stderr, "quorvane-cli: {}; fetched from {}\n", market::reach_text(i),
                   utc_date(kept.start));
    // Holds both the table and the weeks the service left out; the gaps are reported before the
    // empty check, so they are said even when no rows came back.
    const market::ChartAnswer answer = client.history_answer(args[0], p, i, options.hours);
    const market::PriceTable& t = answer.table;
    // A week the service left out is told, never a silent hole in the CSV.
    for (const market::Span& gap : answer.gaps)
        fmt::print(stderr, "quorvane-cli: {}\n", market::gap_text(gap, t.clock));
    // An empty table exits with 1 and writes nothing on standard output, so a script cannot
    // mistake it for an empty but valid CSV.
    if (t.empty()) {
        std::fputs(
            "quorvane-cli: no price data returned; try a longer period or a higher interval\n",
            stderr);
        return 1;
    }
    // The CSV arrives in blocks through write_out, so the errno of a failed write is kept for
    // main's message.
    market::csv::price_history(t, [](std::string_view block) { write_out(block); });
    return 0;
}

int info(market::YahooClient& client, const Args& args, const Options&) {
    // When the field is non-empty, the details came from the price history rather than the
    // company-details request, and standard error says so; the command still returns 0.
    const market::CompanyDetails details = client.company_details(args[0]);
    if (!details.stand_in_for.empty())
        fmt::print(
            stderr,
            "quorvane-cli: the company details failed, so these come from the price history: {}\n",
            market::escape_controls(details.stand_in_for));
    // The service's fields come first, then the quote parts, each as one tab-separated line.
    for (const auto& [k, v] : details.fields) print_line({k, v});
    for (const auto& part : market::quote_parts(details.quote, market::now_seconds()))
        print_line({std::string(part.name), std::string(part.value())});
    return 0;
}

// Matching is exact and case-sensitive: "Income" throws Usage and exits with 2.
market::StatementKind statement_kind(const std::string& text) {
    if (text == "income") return market::StatementKind::Income;
    if (text == "balance") return market::StatementKind::Balance;
    if (text == "cashflow") return market::StatementKind::CashFlow;
    throw Usage("the statement is income, balance or cashflow, not \"" + shown(text) + "\"");
}

// Same exact matching as statement_kind.
market::Frequency frequency(const std::string& text) {
    if (text == "annual") return market::Frequency::Annual;
    if (text == "quarterly") return market::Frequency::Quarterly;
    throw Usage("the frequency is annual or quarterly, not \"" + shown(text) + "\"");
}

int statement(market::YahooClient& client, const Args& args, const Options&) {
    // Both operands were already validated by check_statement, so neither parser can throw here
    // after the client exists.
    const auto t = client.statement(args[0], statement_kind(args[1]), frequency(args[2]));
    if (t.empty()) {
        std::fputs("quorvane-cli: no financials available\n", stderr);
        return 1;
    }
    // Fields from the service are written out like every other output, then quoted as
    // CSV needs.
    std::string out;
    // The header row is "metric" followed by each period's column name.
    Args record{"metric"};
    for (const auto& c : t.columns) record.push_back(market::escape_controls(c));
    market::csv::append_record(out, record);
    for (std::size_t r = 0; r < t.rows.size(); ++r) {
        // Resets the reused record to the row's name alone before its cells are added.
        record.assign(1, market::escape_controls(t.rows[r]));
        for (const auto& cell : t.cells[r]) {
            // A number goes through real_text and text is escaped. Any other alternative gives an
            // empty field, so every row keeps as many fields as the header.
            if (auto* d = std::get_if<double>(&cell))
                record.push_back(market::csv::real_text(*d));
            else if (auto* text = std::get_if<std::string>(&cell))
                record.push_back(market::escape_controls(*text));
            else
                record.emplace_back();
        }
        market::csv::append_record(out, record);
    }
    // The whole CSV is built in memory and written once. A failed write shows up in main's ferror
    // check.
    std::fputs(out.c_str(), stdout);
    return 0;
}

// Without an operand a fixed default symbol is used. The result is print_diagnosis's 1 or 0.
int doctor(market::YahooClient& client, const Args& args, const Options&) {
    // Through the same writer as every other output, so that a failed write is told
    // in the same words.
    return print_diagnosis(client, args.empty() ? "AAPL" : args[0], write_out);
}

// The operands a command needs are there and make sense, before anything is sent.
void given(const std::string& operand, const char* name) {
    // The operand is trimmed first, so one made only of spaces counts as empty.
    if (market::trim(operand).empty()) throw Usage(std::string("the ") + name + " is empty");
}

// An empty list passes, because doctor takes zero or one operand.
void check_symbol(const Args& args) {
    if (!args.empty()) given(args[0], "SYMBOL");
}

// Called only for search, whose arity is exactly 1, so args[0] exists. The length is counted by
// market::characters, not by std::string::size.
void check_search(const Args& args) {
    given(args[0], "search TEXT");
    // Refused here rather than sent to break off on the way.
    if (const std::size_t n = market::characters(args[0]); n > market::kLongestSearchText)
        throw Usage(
            fmt::format("the search TEXT is {} characters long; the service takes at most {}", n,
                        market::kLongestSearchText));
}

// The parsed values are thrown away; only the exception matters, so a bad PERIOD or INTERVAL stops
// the command before the client is made.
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

// min_args and max_args are inclusive bounds on the operands, not counting the command name. check
// runs before any I/O; run gets the built client.
struct Command {
    const char* name;
    std::size_t min_args, max_args;
    void (*check)(const Args&);
    int (*run)(market::YahooClient&, const Args&, const Options&);
};

// Searched in order by exact name in run.
const Command kCommands[] = {
    {"search", 1, 1, check_search, search}, {"history", 3, 3, check_history, history},
    {"info", 1, 1, check_symbol, info},     {"statement", 3, 3, check_statement, statement},
    {"doctor", 0, 1, check_symbol, doctor}, {"profile", 1, 1, check_symbol, profile},
};

// The order keeps every Usage error ahead of any I/O: arity, operand checks, option combinations,
// then the CA file and the client.
int run(Options options) {
    if (options.command.empty()) throw Usage("no command given");
    const std::string& name = options.command.front();
    for (const Command& c : kCommands) {
        if (name != c.name) continue;
        // The operands are everything after the command name.
        const Args operands(options.command.begin() + 1, options.command.end());
        if (operands.size() < c.min_args || operands.size() > c.max_args)
            throw Usage("wrong number of arguments for " + name);
        c.check(operands);
        if (options.hours == market::Hours::Extended && name != "history")
            throw Usage("--extended-hours is an option of history, not of " + name);
        if (options.json && name != "profile")
            throw Usage("--json is an option of profile, not of " + name);
        // One time limit for the whole command, shared by all its requests and by the
        // reading of a CA file, which may be a pipe.
        const auto deadline = std::chrono::steady_clock::now() + options.timeout;
        // The CA file is read only once the command and its operands are known to be valid, and
        // within the same deadline as the requests.
        if (options.ca_file) options.settings.ca_pem = read_ca_file(*options.ca_file, deadline);
        options.settings.total_timeout = options.timeout;
        options.settings.deadline = deadline;
        options.settings.deadline_name = "--timeout";
        // The settings are moved into the client; after this, c.run uses options only for hours
        // and json.
        market::YahooClient client(std::move(options.settings));
        // A busy service is waited for once; the wait is said where the user looks.
        client.on_busy([](std::chrono::milliseconds wait) {
            fmt::print(stderr, "quorvane-cli: {}\n", market::busy_wait_text(wait));
        });
        // The client lives only for this call, so it is destroyed before main flushes standard
        // output.
        return c.run(client, operands, options);
    }
    // Reached only when no entry's name matched.
    throw Usage("unknown command " + shown(name));
}

}  // namespace

int main(int argc, char** argv) {
    // A reader that goes away (`| head`) makes writes fail with EPIPE, which ends the
    // command as any other write failure does, instead of killing it.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        Options options = parse_options(argc, argv);
        // --help is checked before --version and before the command, so "--help search" only
        // prints the usage and returns 0.
        if (options.help) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (options.version) {
            std::puts("quorvane-cli " QUORVANE_VERSION);
            return 0;
        }
        // Any output a command wrote with fputs is still buffered and unchecked until the flush
        // below.
        const int code = run(std::move(options));
        // A full disk or a closed pipe must not pass for a finished command.
        errno = 0;
        // fflush pushes out what is still buffered, and ferror also catches fputs failures from
        // earlier in the command.
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            // The first failure that write_out recorded wins over the errno from the flush.
            if (write_error == 0) write_error = errno != 0 ? errno : EIO;
            fmt::print(stderr, "quorvane-cli: could not write the output: {}\n",
                       std::strerror(write_error));
            // A write failure exits with 1 even when the command returned 0.
            return 1;
        }
        return code;
    } catch (const Usage& e) {
        fmt::print(stderr, "quorvane-cli: {}\n\n{}", e.what(), kUsage);
        return 2;
    } catch (const std::exception& e) {
        // Messages may carry the service's text, so control characters are escaped before
        // printing.
        fmt::print(stderr, "quorvane-cli: {}\n", market::escape_controls(e.what()));
        return 1;
    }
}
