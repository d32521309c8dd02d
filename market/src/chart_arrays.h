// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The bar arrays of a chart answer, found in its text and read straight into columns
// (chart.cpp reads the rest of the answer as a document).

#include "internal.h"

#include "json_util.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace market::chart {

// The value columns of an answer, in the order of this enum.
enum Column { kOpen, kHigh, kLow, kClose, kVolume, kAdjClose, kColumns };
constexpr std::array<std::string_view, kColumns> kColumnNames = {"open",  "high",   "low",
                                                                 "close", "volume", "adjclose"};

// Where the bar arrays of the first result lie in the text: the inside of each one,
// between its brackets. Empty where the answer has none at that place.
struct BarArrays {
    std::string_view timestamp;
    std::array<std::string_view, kColumns> columns;
    std::array<bool, kColumns> present{};
    bool timestamp_present = false;
};

// Where the bar arrays lie; none where the text is no JSON the scan can follow.
BarArrays find_bar_arrays(std::string_view text);

// The answer with the inside of every bar array taken out: a small document.
std::string without_bar_arrays(std::string_view text, const BarArrays& arrays);

// What reading found wrong with the answer; read_chart names the answer and says so.
struct Unreadable {};    // not JSON after all
struct UnknownShape {};  // JSON, but not the chart's

// A column of `n` values from its array in the document (the slow way, for answers
// the scan does not take apart); a longer array's surplus is dropped, a shorter one
// leaves the rest missing, and an element that is no number is missing too. An array
// whose values are there but none of them a number is no column of the chart's.
std::vector<double> numbers_of(simdjson::dom::array values, std::size_t n);

// A bar array's values, `n` of them: the quick way, else (an array holding something
// besides numbers and nulls) as a document of its own, read like any other.
std::vector<double> column_of(std::string_view inside, std::size_t n);

}  // namespace market::chart
