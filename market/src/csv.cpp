// SPDX-License-Identifier: GPL-3.0-or-later
#include "market/csv.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace market::csv {

namespace {

// Every record ends in CR LF.
constexpr std::string_view kEol = "\r\n";

// A column shorter than the dates reads as missing values, not as a fault.
double value_at(const std::optional<std::vector<double>>& column, std::size_t i) {
    return column && i < column->size() ? (*column)[i] : kMissing;
}

// The fields are joined with commas, each quoted as field() decides, and the record is closed with
// kEol; an empty list still writes a line end.
template <class Fields>
void append_fields(std::string& out, const Fields& fields) {
    bool first = true;
    for (const auto& f : fields) {
        if (!first) out += ',';
        first = false;
        out += field(f);
    }
    out += kEol;
}

}  // namespace

std::string field(std::string_view text) {
    // Only text that holds a comma, a quote, CR or LF is quoted. Quotes inside are doubled, so a"b
    // becomes "a""b".
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

void append_record(std::string& out, std::initializer_list<std::string_view> fields) {
    append_fields(out, fields);
}

void append_record(std::string& out, const std::vector<std::string>& fields) {
    append_fields(out, fields);
}

std::string real_text(double x) {
    // NaN is written as an empty field.
    if (std::isnan(x)) return {};
    if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
    char buf[400];
    // Plain decimals for the magnitudes prices and statements have (so 383285000000
    // is not written 3.83285e+11); shortest round-trip exponent form beyond them.
    const double mag = std::fabs(x);
    const bool fixed = mag == 0.0 || (mag >= 1e-7 && mag < 1e21);
    // Adding 0.0 turns -0.0 into 0.0, so a zero is never written as "-0". Fixed form writes the
    // shortest digits that read back to the same value.
    const auto [end, ec] =
        fixed ? std::to_chars(buf, buf + sizeof buf, x + 0.0, std::chars_format::fixed)
              : std::to_chars(buf, buf + sizeof buf, x);
    // When to_chars cannot fit the text, %.17g still gives a form that round-trips.
    if (ec != std::errc()) {
        std::snprintf(buf, sizeof buf, "%.17g", x);
        return buf;
    }
    return std::string(buf, end);
}

std::string whole_text(double x) {
    if (std::isnan(x)) return {};
    if (std::isinf(x)) return real_text(x);
    char buf[400];
    // nearbyint rounds in the current rounding mode, which is to nearest with ties to even by
    // default. With precision 0 no fraction is written, so 1234.6 gives "1235" and 2.5 gives "2".
    const auto [end, ec] =
        std::to_chars(buf, buf + sizeof buf, std::nearbyint(x) + 0.0, std::chars_format::fixed, 0);
    if (ec != std::errc()) return real_text(x);
    return std::string(buf, end);
}

std::string iso_timestamp(std::int64_t utc_seconds, const ExchangeClock& clock) {
    const LocalTime t = clock.local_time(utc_seconds);
    char buf[48];
    int n = std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02d", t.year, t.month, t.day,
                          t.hour, t.minute, t.second);
    // With no zone the time is UTC and ends in 'Z'. Otherwise utc_offset, in seconds, becomes
    // ±HH:MM: -18000 gives 300 minutes, written as "-05:00".
    if (!clock.zone()) {
        buf[n++] = 'Z';
    } else {
        const int minutes = (t.utc_offset < 0 ? -t.utc_offset : t.utc_offset) / 60;
        n += std::snprintf(buf + n, sizeof buf - std::size_t(n), "%c%02d:%02d",
                           t.utc_offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
    }
    return std::string(buf, std::size_t(n));
}

void price_history(const PriceTable& table, const std::function<void(std::string_view)>& write) {
    struct Column {
        std::string_view name;
        const std::optional<std::vector<double>>* values;
        std::string (*text)(double);
    };
    const Column all[] = {{"open", &table.open, real_text},
                          {"high", &table.high, real_text},
                          {"low", &table.low, real_text},
                          {"close", &table.close, real_text},
                          {"volume", &table.volume, whole_text}};
    constexpr std::size_t kBlock = 64 * 1024;
    std::vector<const Column*> present;
    std::vector<std::string> row{"date"};
    for (const Column& c : all) {
        // A column absent from the table is left out of the header and of every row. A column that
        // is present but short still gets a field in each row, from kMissing.
        if (!c.values->has_value()) continue;
        present.push_back(&c);
        row.emplace_back(c.name);
    }
    std::string out;
    out.reserve(kBlock + 1024);
    append_record(out, row);
    for (std::size_t i = 0; i < table.size(); ++i) {
        // The row vector is reused: assign keeps its storage and cuts it back to the date alone.
        row.assign(1, iso_timestamp(table.date[i], table.clock));
        for (const Column* c : present) row.push_back(c->text(value_at(*c->values, i)));
        append_record(out, row);
        // Output goes to write in blocks of about 64 KiB. Whatever is left goes in one last call,
        // which may be empty.
        if (out.size() >= kBlock) {
            write(out);
            out.clear();
        }
    }
    write(out);
}

std::string price_history(const PriceTable& table) {
    std::string out;
    // About 64 bytes are reserved for each line, the header included.
    out.reserve(64 * (table.size() + 1));
    price_history(table, [&](std::string_view block) { out += block; });
    return out;
}

}  // namespace market::csv
