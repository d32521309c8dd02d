// SPDX-License-Identifier: GPL-3.0-or-later
#include "financials/statement_select.h"

#include "app/number_text.h"
#include "market/text.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <set>
#include <stdexcept>

namespace financials {

namespace {

using market::trim;

// Reads exactly `n` decimal digits at `pos`.
bool read_digits(std::string_view s, std::size_t pos, std::size_t n, int& out) {
    // The bounds check comes first so the loop never reads past the end; the value is not
    // range-checked here, and callers check it. E.g. "2024-09" with pos 5, n 2 gives 9.
    if (pos + n > s.size()) return false;
    int v = 0;
    for (std::size_t i = pos; i < pos + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
    }
    out = v;
    return true;
}

// "Z", "+HH", "+HHMM" or "+HH:MM" (or "-") from `pos` to the end; seconds east of UTC.
bool read_offset(std::string_view s, std::size_t pos, int& offset) {
    // No text after the time means UTC.
    if (pos == s.size()) {
        offset = 0;
        return true;
    }
    // "Z" counts only as the last character.
    if ((s[pos] == 'Z' || s[pos] == 'z') && pos + 1 == s.size()) {
        offset = 0;
        return true;
    }
    if (s[pos] != '+' && s[pos] != '-') return false;
    const int sign = s[pos] == '-' ? -1 : 1;
    ++pos;
    int hh = 0, mm = 0;
    // The colon and the minutes are optional: "+05" gives 18000, and "-05:30" gives -(18000 +
    // 1800) = -19800.
    if (!read_digits(s, pos, 2, hh)) return false;
    pos += 2;
    if (pos < s.size() && s[pos] == ':') ++pos;
    if (pos < s.size()) {
        if (!read_digits(s, pos, 2, mm)) return false;
        pos += 2;
    }
    // Anything left after the minutes, an hour over 23 or a minute over 59 fails the whole label.
    if (pos != s.size() || hh > 23 || mm > 59) return false;
    offset = sign * (hh * 3600 + mm * 60);
    return true;
}

// The whole trimmed text must be a number: " 1.5e3 " gives 1500, "12abc" gives nothing.
std::optional<double> text_to_number(std::string_view text) {
    std::string_view s = trim(text);
    // A leading "+" is a sign people write; from_chars does not take it.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    // A second sign, as in "++5", is refused once the first is dropped.
    if (s.empty() || s.front() == '+') return std::nullopt;
    double v = 0.0;
    // from_chars does not depend on the locale and also reads "inf" and "nan", which is why
    // cell_value tests the result for NaN.
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

}  // namespace

// Zero-padded: year 2024, month 9, day 30 gives "2024-09-30", the form the records' as_of keeps.
std::string PeriodDate::iso_date() const {
    char text[48];
    const int n = std::snprintf(text, sizeof text, "%04d-%02u-%02u", year, month, day);
    return {text, static_cast<std::size_t>(n)};
}

// A label must start with YYYY-MM-DD; a time of day and an offset may follow.
std::optional<PeriodDate> parse_period_label(std::string_view label) {
    const std::string_view s = trim(label);
    int y = 0, m = 0, d = 0;
    if (!read_digits(s, 0, 4, y) || s.size() < 10 || s[4] != '-' || !read_digits(s, 5, 2, m) ||
        s[7] != '-' || !read_digits(s, 8, 2, d))
        return std::nullopt;
    const std::chrono::year_month_day ymd{std::chrono::year{y},
                                          std::chrono::month{static_cast<unsigned>(m)},
                                          std::chrono::day{static_cast<unsigned>(d)}};
    // year_month_day::ok rejects days a month lacks, such as "2023-02-30", and month 13.
    if (!ymd.ok()) return std::nullopt;

    int seconds = 0, offset = 0;
    std::size_t pos = 10;
    if (pos < s.size()) {
        // The date and the time may be separated by "T", "t" or a space.
        if (s[pos] != 'T' && s[pos] != 't' && s[pos] != ' ') return std::nullopt;
        ++pos;
        int hh = 0, mm = 0, ss = 0;
        // HH:MM is required; the size check keeps s[pos + 2] in range.
        if (!read_digits(s, pos, 2, hh) || pos + 2 >= s.size() || s[pos + 2] != ':' ||
            !read_digits(s, pos + 3, 2, mm))
            return std::nullopt;
        pos += 5;
        if (pos < s.size() && s[pos] == ':') {
            // Seconds are optional; fraction digits after "." or "," are skipped, not added to the
            // instant.
            if (!read_digits(s, pos + 1, 2, ss)) return std::nullopt;
            pos += 3;
            if (pos < s.size() && (s[pos] == '.' || s[pos] == ',')) {
                ++pos;
                const std::size_t start = pos;
                while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') ++pos;
                if (pos == start) return std::nullopt;
            }
        }
        // A second of 60 is let through for a leap second.
        if (hh > 23 || mm > 59 || ss > 60) return std::nullopt;
        if (!read_offset(s, pos, offset)) return std::nullopt;
        seconds = hh * 3600 + mm * 60 + ss;
    }

    PeriodDate out;
    out.year = y;
    out.month = static_cast<unsigned>(m);
    out.day = static_cast<unsigned>(d);
    // The instant is seconds since the epoch in UTC: "1970-01-02T01:00:00+01:00" gives 1 × 86400 +
    // 3600 − 3600 = 86400.
    const auto days = std::chrono::sys_days(ymd).time_since_epoch().count();
    out.instant = static_cast<std::int64_t>(days) * 86400 + seconds - offset;
    return out;
}

// Labels that are not dates are left out, but each kept column carries its label's position, so
// cells still line up.
std::vector<DatedColumn> dated_columns(const std::vector<std::string>& labels) {
    std::vector<DatedColumn> dated;
    dated.reserve(labels.size());
    for (std::size_t i = 0; i < labels.size(); ++i)
        if (auto date = parse_period_label(labels[i])) dated.push_back({i, *date});
    return dated;
}

std::vector<int> years_from_labels(const std::vector<std::string>& labels) {
    // The set keeps distinct years, newest first: labels 2024-09-30, 2024-06-30 and 2023-09-30
    // give 2024, 2023, so index 0 of the Year list is the newest.
    std::set<int, std::greater<>> years;
    for (const DatedColumn& column : dated_columns(labels)) years.insert(column.date.year);
    return {years.begin(), years.end()};
}

// Months 1–3 give 1 and 10–12 give 4; month 9 gives 8 / 3 + 1 = 3.
int calendar_quarter(unsigned month) { return static_cast<int>((month - 1) / 3 + 1); }

QString report_text(market::StatementKind kind) {
    switch (kind) {
        case market::StatementKind::Income:
            return QStringLiteral("Income Statement");
        case market::StatementKind::Balance:
            return QStringLiteral("Balance Sheet");
        case market::StatementKind::CashFlow:
            return QStringLiteral("Cash Flow");
    }
    // Reached only for a value outside the three kinds.
    return {};
}

QString frequency_text(market::Frequency frequency) {
    return frequency == market::Frequency::Annual ? QStringLiteral("Annual")
                                                  : QStringLiteral("Quarterly");
}

QString quarter_text(Quarter quarter) {
    return quarter == Quarter::All ? QStringLiteral("All")
                                   : QStringLiteral("Q%1").arg(static_cast<int>(quarter));
}

// Any integer text counts; empty or non-numeric text gives no year.
std::optional<int> year_of(const QString& text) {
    bool ok = false;
    const int year = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(year) : std::nullopt;
}

std::vector<DatedColumn> select_columns(const std::vector<DatedColumn>& columns,
                                        market::Frequency frequency, std::optional<int> year,
                                        Quarter quarter) {
    // Annual statements have no quarter to narrow by, even when the Quarter list
    // still shows one (it is enabled at start-up whatever the Frequency).
    const bool quarterly = frequency == market::Frequency::Quarterly;
    const bool by_quarter = quarterly && quarter != Quarter::All;
    std::vector<DatedColumn> picked;
    for (const DatedColumn& column : columns) {
        // Without a year, every year's columns stay.
        if (year && column.date.year != *year) continue;
        if (by_quarter && calendar_quarter(column.date.month) != static_cast<int>(quarter))
            continue;
        picked.push_back(column);
    }
    // A year the statement does not cover (the Year list comes from the income
    // statement) still shows something: the first period, whose as_of says which.
    if (picked.empty() && !columns.empty()) picked.push_back(columns.front());
    // Newest instant first; the stable sort keeps label order for equal instants.
    std::stable_sort(picked.begin(), picked.end(), [](const DatedColumn& a, const DatedColumn& b) {
        return a.date.instant > b.date.instant;
    });
    // Quarterly with All keeps the four newest periods, e.g. five 2024 quarters give the four
    // latest; every other choice keeps only the newest one.
    const std::size_t shown = quarterly && quarter == Quarter::All ? 4 : 1;
    if (picked.size() > shown) picked.resize(shown);
    return picked;
}

// Gives a number for a non-NaN double or a numeric text, the text itself when it is not numeric,
// and nothing for NaN or any other kind of cell.
std::optional<std::variant<double, std::string>> cell_value(const market::Cell& cell) {
    if (const double* d = std::get_if<double>(&cell)) {
        if (!std::isnan(*d)) return *d;
    } else if (const std::string* s = std::get_if<std::string>(&cell)) {
        if (const auto num = text_to_number(*s)) {
            // "nan" spelled out is as missing as a NaN cell.
            if (!std::isnan(*num)) return *num;
        } else {
            return *s;
        }
    }
    return std::nullopt;
}

std::vector<FinancialRecord> build_records(const market::StatementTable& table,
                                           const std::vector<DatedColumn>& columns) {
    std::vector<FinancialRecord> out;
    // Columns form the outer loop, so records come grouped by period in the order select_columns
    // gave.
    for (const auto& col : columns) {
        const std::string as_of = col.date.iso_date();
        for (std::size_t r = 0; r < table.rows.size(); ++r) {
            // A ragged table (a short row) reads as missing cells, not as a fault.
            if (r >= table.cells.size() || col.index >= table.cells[r].size()) continue;
            auto value = cell_value(table.cells[r][col.index]);
            if (!value) continue;
            out.push_back({table.rows[r], std::move(*value), as_of});
        }
    }
    return out;
}

std::vector<FinancialRecord> chosen_records(const market::StatementTable& table,
                                            market::Frequency frequency, std::optional<int> year,
                                            Quarter quarter) {
    // Both failures surface as the load's error message through attempt.
    if (table.empty()) throw std::runtime_error("No financials available.");
    const std::vector<DatedColumn> dated = dated_columns(table.columns);
    // No label parsed, so the message quotes the first one.
    if (dated.empty())
        throw std::runtime_error("The statement's period \"" + table.columns.front() +
                                 "\" is not a date (expected YYYY-MM-DD).");
    // A period can still yield no records when all its cells are missing.
    auto records = build_records(table, select_columns(dated, frequency, year, quarter));
    // An empty table would look like a broken load.
    if (records.empty()) throw std::runtime_error("No values reported for the selected period.");
    return records;
}

// Rounds to a whole number, half to even: 2.5 gives 2, 3.5 gives 4, and −2.5 (floor −3, fraction
// 0.5, fmod −1) gives −2. Infinite or NaN values show as empty text.
QString fmt_num(double x) {
    if (!std::isfinite(x)) return {};
    // Half to even, independent of the floating-point rounding mode in force.
    const double fl = std::floor(x);
    const double frac = x - fl;  // exact: x and floor(x) are close in magnitude
    double r = fl;
    if (frac > 0.5 || (frac == 0.5 && std::fmod(fl, 2.0) != 0.0)) r = fl + 1.0;
    // Input −0.0 floors to −0.0; adding 0.0 makes it +0.0.
    r += 0.0;  // no "-0"

    char buf[400];
    // Fixed notation with no decimals; 400 characters hold all 309 digits of the largest finite
    // double. The digits then go to group_thousands.
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, r, std::chars_format::fixed, 0);
    // If to_chars fails, 17 significant digits of the unrounded value are shown.
    if (ec != std::errc()) return QString::number(x, 'g', 17);
    return group_thousands(std::string_view(buf, static_cast<std::size_t>(end - buf)));
}

QString fmt_num(const std::variant<double, std::string>& x) {
    if (const double* d = std::get_if<double>(&x)) return fmt_num(*d);
    // Non-numeric values are shown exactly as the statement gave them.
    return QString::fromStdString(std::get<std::string>(x));
}

QStringList display_cells(const FinancialRecord& record) {
    return {QString::fromStdString(record.metric), fmt_num(record.value),
            QString::fromStdString(record.as_of)};
}

// The indices point into records, which keep their order, so the tree's rows can map back to their
// records.
std::vector<std::size_t> display_order(const std::vector<FinancialRecord>& records) {
    // ISO dates order as text; UTF-8 text compares by character code, so "Z" < "a".
    std::vector<std::size_t> order(records.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&records](std::size_t i, std::size_t j) {
        const FinancialRecord& a = records[i];
        const FinancialRecord& b = records[j];
        // The newest as_of comes first; within a date, metrics go in ascending byte order, and
        // equal pairs keep their input order.
        if (a.as_of != b.as_of) return a.as_of > b.as_of;
        return a.metric < b.metric;
    });
    return order;
}

}  // namespace financials
