// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart_arrays.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "market/types.h"

namespace market::chart {
namespace {

using simdjson::SUCCESS;
using simdjson::dom::array;

// One open container while scanning: an object (with the key of the value being
// read) or an array (with the index of the element being read).
struct Frame {
    bool object = false;
    std::string_view key;
    std::size_t index = 0;
};

// Which bar array, if any, a "[" opens at the path `stack` describes:
// chart.result[0].timestamp, chart.result[0].indicators.quote[0].<column> or
// chart.result[0].indicators.adjclose[0].adjclose. -1: the time stamps; -2: none.
int bar_array_at(const std::vector<Frame>& stack) {
    const auto key = [&](std::size_t depth, std::string_view want) {
        return stack[depth].object && stack[depth].key == want;
    };
    const auto first = [&](std::size_t depth) {
        return !stack[depth].object && stack[depth].index == 0;
    };
    if (stack.size() < 4 || !key(0, "chart") || !key(1, "result") || !first(2)) return -2;
    if (stack.size() == 4 && key(3, "timestamp")) return -1;
    if (stack.size() != 7 || !key(3, "indicators") || !first(5) || !stack[6].object) return -2;
    if (key(4, "quote")) {
        for (int c = kOpen; c <= kVolume; ++c)
            if (stack[6].key == kColumnNames[std::size_t(c)]) return c;
    } else if (key(4, "adjclose") && stack[6].key == "adjclose") {
        return kAdjClose;
    }
    return -2;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The values of a bar array's inside, into `out` (as many as it has room for; the
// rest stay missing). JSON numbers are read as they are written; null is missing.
// False when an element is neither.
bool read_numbers(std::string_view inside, std::vector<double>& out) {
    const char* p = inside.data();
    const char* const end = p + inside.size();
    std::size_t i = 0;
    while (true) {
        while (p < end && is_blank(*p)) ++p;
        if (p == end) return i == 0;  // "[]" only; "[1,]" is not JSON
        double value = kMissing;
        if (end - p >= 4 && std::memcmp(p, "null", 4) == 0) {
            p += 4;
        } else {
            // A JSON number is a digit, after a minus or not; from_chars would also
            // take "nan", "inf" and "-inf", which JSON has not.
            const char* digit = *p == '-' ? p + 1 : p;
            if (digit == end || *digit < '0' || *digit > '9') return false;
            const auto [stop, ec] = std::from_chars(p, end, value, std::chars_format::general);
            if (stop == p) return false;
            if (ec == std::errc::result_out_of_range) value = kMissing;
            p = stop;
        }
        if (i < out.size()) out[i] = value;
        ++i;
        while (p < end && is_blank(*p)) ++p;
        if (p == end) return true;
        if (*p != ',') return false;
        ++p;
    }
}

}  // namespace

// Finds the bar arrays without building any tree: strings are skipped whole (escapes
// included), containers tracked on a small stack. Text that does not scan as JSON
// gives no arrays; the document parser then reports what is wrong with it.
BarArrays find_bar_arrays(std::string_view text) {
    BarArrays found;
    std::vector<Frame> stack;
    bool expecting_key = false;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        const char c = text[i];
        switch (c) {
            case '"': {
                const std::size_t start = ++i;
                while (i < n && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
                if (i >= n) return {};
                if (!stack.empty() && stack.back().object && expecting_key) {
                    stack.back().key = text.substr(start, i - start);
                    expecting_key = false;
                }
                ++i;
                break;
            }
            case '{':
                if (stack.size() == 64)
                    return {};  // deeper than any answer: leave it to the parser
                stack.push_back({true, {}, 0});
                expecting_key = true;
                ++i;
                break;
            case '[': {
                const int which = bar_array_at(stack);
                if (which == -2) {
                    if (stack.size() == 64) return {};
                    stack.push_back({false, {}, 0});
                    ++i;
                    break;
                }
                // A bar array holds numbers and nulls only: its end is the next "]"
                // (should it hold anything else, its reading checks and says so).
                const std::size_t end = text.find(']', i + 1);
                if (end == std::string_view::npos) return {};
                const std::string_view inside = text.substr(i + 1, end - i - 1);
                // Three passes of memchr are far quicker than one find_first_of.
                for (char opener : {'[', '{', '"'})
                    if (std::memchr(inside.data(), opener, inside.size())) return {};
                // The first of two arrays at one place counts, as with any JSON reader.
                if (which == -1 && !found.timestamp_present) {
                    found.timestamp = inside;
                    found.timestamp_present = true;
                } else if (which >= 0 && !found.present[std::size_t(which)]) {
                    found.columns[std::size_t(which)] = inside;
                    found.present[std::size_t(which)] = true;
                }
                i = end + 1;
                break;
            }
            case '}':
            case ']':
                if (stack.empty() || stack.back().object != (c == '}')) return {};
                stack.pop_back();
                ++i;
                break;
            case ':':
                expecting_key = false;
                ++i;
                break;
            case ',':
                if (stack.empty()) return {};
                if (stack.back().object) {
                    expecting_key = true;
                    stack.back().key = {};
                } else {
                    ++stack.back().index;
                }
                ++i;
                break;
            default:
                ++i;
        }
    }
    return stack.empty() ? found : BarArrays{};
}

// The answer with the inside of every bar array taken out: a small document.
std::string without_bar_arrays(std::string_view text, const BarArrays& arrays) {
    std::vector<std::string_view> cut;
    if (arrays.timestamp_present) cut.push_back(arrays.timestamp);
    for (std::size_t c = 0; c < kColumns; ++c)
        if (arrays.present[c]) cut.push_back(arrays.columns[c]);
    std::sort(cut.begin(), cut.end(),
              [](std::string_view a, std::string_view b) { return a.data() < b.data(); });
    std::string out;
    const char* at = text.data();
    for (std::string_view piece : cut) {
        out.append(at, piece.data());
        at = piece.data() + piece.size();
    }
    out.append(at, text.data() + text.size());
    return out;
}

// A column of `n` values from its array in the document (the slow way, for answers
// the scan does not take apart); a longer array's surplus is dropped, a shorter one
// leaves the rest missing, and an element that is no number is missing too. An array
// whose values are there but none of them a number is no column of the chart's.
std::vector<double> numbers_of(array values, std::size_t n) {
    std::vector<double> out(n, kMissing);
    std::size_t i = 0, numbers = 0, others = 0;
    for (auto v : values) {
        if (i == n) break;
        out[i++] = json::number(v);
        numbers += v.is_number();
        others += !v.is_number() && !v.is_null();
    }
    if (others > 0 && numbers == 0) throw UnknownShape{};
    return out;
}

// A bar array's values, `n` of them: the quick way, else (an array holding something
// besides numbers and nulls) as a document of its own, read like any other.
std::vector<double> column_of(std::string_view inside, std::size_t n) {
    std::vector<double> out(n, kMissing);
    if (read_numbers(inside, out)) return out;
    std::string text;
    text.reserve(inside.size() + 2 + simdjson::SIMDJSON_PADDING);
    text.append(1, '[').append(inside).append(1, ']');
    // A parser of its own: the answer's document, read by the thread's parser, is
    // still in use while its columns are read.
    simdjson::dom::parser parser;
    array values;
    if (parser.parse(text.data(), text.size(), false).get_array().get(values) != SUCCESS)
        throw Unreadable{};
    return numbers_of(values, n);
}

}  // namespace market::chart
