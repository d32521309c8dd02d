// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile_command.h"

#include <cstdio>
#include <string_view>

#include <fmt/format.h>

#include "market/csv.h"
#include "market/exchange_clock.h"
#include "market/profile.h"
#include "market/quote.h"
#include "market/text.h"

namespace {

// A missing key gives an empty string, which add_line then omits.
std::string field(const market::CompanyDetails& details, const char* key) {
    const auto it = details.fields.find(key);
    return it == details.fields.end() ? std::string() : it->second;
}

// longName is preferred and shortName used only when it is empty; both may be empty.
std::string name_of(const market::CompanyDetails& details) {
    std::string name = field(details, "longName");
    return name.empty() ? field(details, "shortName") : name;
}

// Empty text writes no line at all, so there is never a name with nothing after its tab.
void add_line(std::string& out, std::string_view name, std::string_view text) {
    if (text.empty()) return;
    out += name;
    out += '\t';
    out += market::escape_controls(text);
    out += '\n';
}

// A JSON string: quotes, backslashes and every control character (the C1 ones too,
// which a terminal would obey) escaped.
void append_json_string(std::string& out, std::string_view s) {
    out += '"';
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7f) {
            out += fmt::format("\\u{:04x}", c);
        } else if (c == 0xc2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(s[i + 1]) <= 0x9f) {
            out += fmt::format("\\u{:04x}", static_cast<unsigned char>(s[++i]));
        } else {
            // Every other byte, including other multi-byte UTF-8, is copied unchanged.
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

void append_member(std::string& out, std::string_view key) {
    // Adds a comma whenever out holds more than the opening "{", so the first member gets none.
    out += out.size() > 1 ? "," : "";
    append_json_string(out, key);
    out += ':';
}

}  // namespace

std::string profile_lines(const std::string& symbol, const market::CompanyDetails& details,
                          std::int64_t now) {
    std::string out;
    add_line(out, "Name", name_of(details));
    add_line(out, "Symbol", symbol);
    // The As of line appears only when the quote carries a market time.
    if (details.quote.market_time)
        add_line(out, "As of", market::exchange_time(details.quote, *details.quote.market_time));
    for (const auto& section : market::profile_sections(details.profile, details.quote, now))
        for (const auto& figure : section.figures) add_line(out, figure.name, figure.text);
    return out;
}

std::string profile_json(const std::string& symbol, const market::CompanyDetails& details,
                         std::int64_t now) {
    std::string out = "{";
    // The name member is left out when both names are empty, but symbol is always written, so the
    // object is never "{}".
    if (const std::string name = name_of(details); !name.empty()) {
        append_member(out, "name");
        append_json_string(out, name);
    }
    append_member(out, "symbol");
    append_json_string(out, symbol);
    if (details.quote.market_time) {
        append_member(out, "as_of");
        append_json_string(
            out, market::csv::iso_timestamp(*details.quote.market_time, details.quote.clock));
    }
    for (const auto& section : market::profile_sections(details.profile, details.quote, now)) {
        for (const auto& figure : section.figures) {
            append_member(out, figure.key);
            // Numbers are written unquoted through real_text. The only other branches are text and
            // bool, which become a JSON string or true/false.
            if (const auto* number = std::get_if<double>(&figure.value))
                out += market::csv::real_text(*number);
            else if (const auto* text = std::get_if<std::string>(&figure.value))
                append_json_string(out, *text);
            else
                out += std::get<bool>(figure.value) ? "true" : "false";
        }
    }
    out += "}\n";
    return out;
}

int profile(market::YahooClient& client, const Args& args, const Options& options) {
    const std::string& symbol = args[0];
    const market::CompanyDetails details = client.company_details(symbol);
    // A non-empty message means there is no profile: it goes to standard error, the command
    // returns 1, and nothing is written to standard output.
    if (!details.no_profile.empty()) {
        fmt::print(stderr, "quorvane-cli: {}\n", market::escape_controls(details.no_profile));
        return 1;
    }
    // now is taken once, so the emptiness check below and the output are built from sections for
    // the same instant.
    const std::int64_t now = market::now_seconds();
    // Empty sections only warn: the command still returns 0 and writes the name, symbol and time
    // it has.
    if (market::profile_sections(details.profile, details.quote, now).empty())
        std::fputs("quorvane-cli: no figures of the company beyond its name\n", stderr);
    const std::string out =
        options.json ? profile_json(symbol, details, now) : profile_lines(symbol, details, now);
    std::fputs(out.c_str(), stdout);
    return 0;
}
