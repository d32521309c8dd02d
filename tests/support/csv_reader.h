// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The tests' one CSV reader, independent of the writer under test: RFC 4180 quoted
// fields with doubled quotes and embedded line breaks, CRLF or LF record ends. A
// quote inside an unquoted field or an unterminated quoted field throws.

#include <gtest/gtest.h>

#include <charconv>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

using CsvRows = std::vector<std::vector<std::string>>;

inline CsvRows read_csv_text(std::string_view text) {
    CsvRows rows;
    std::vector<std::string> row;
    std::string field;
    bool quoted = false;
    bool field_started = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
            continue;
        }
        if (c == '"' && !field_started) {
            quoted = true;
            field_started = true;
        } else if (c == ',') {
            row.push_back(std::move(field));
            field.clear();
            field_started = false;
        } else if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            row.push_back(std::move(field));
            rows.push_back(std::move(row));
            row.clear();
            field.clear();
            field_started = false;
        } else if (c == '"') {
            throw std::runtime_error("quote inside an unquoted field");
        } else {
            field += c;
            field_started = true;
        }
    }
    if (quoted) throw std::runtime_error("unterminated quoted field");
    if (field_started || !row.empty()) {
        row.push_back(std::move(field));
        rows.push_back(std::move(row));
    }
    return rows;
}

// The whole file as bytes; empty when it cannot be read.
inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A field written as a real number; NaN for an empty field. A field that is not
// wholly a number fails the running test.
inline double parse_double(const std::string& s) {
    if (s.empty()) return std::numeric_limits<double>::quiet_NaN();
    double v = 0;
    const auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    EXPECT_EQ(res.ptr, s.data() + s.size()) << "not a number: " << s;
    return v;
}

inline CsvRows read_csv_file(const std::string& path) {
    std::ifstream probe(path);
    if (!probe) throw std::runtime_error("cannot open " + path);
    return read_csv_text(read_file(path));
}
