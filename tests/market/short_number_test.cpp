// SPDX-License-Identifier: GPL-3.0-or-later
// Numbers in short units for axes in little room.

#include <gtest/gtest.h>

#include <limits>

#include "market/short_number.h"

namespace {

// The cases run through each written form: zero of either sign, values under a thousand at up to
// three significant digits, the K, M, B and T units, values past a thousand trillion kept in T
// with thousands separators, exponent form for the largest magnitudes, and empty text for NaN and
// the infinities. For example, 33591100 is 33.5911 millions, which rounds to 33.6M.
TEST(ShortNumber, ThreeSignificantDigitsWithAUnitForTheThousands) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const struct {
        double in;
        const char* out;
    } cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {7, "7"},
        {12.5, "12.5"},
        {999, "999"},
        {0.25, "0.25"},
        {0.001234, "0.00123"},
        {1000, "1K"},
        {1234, "1.23K"},
        {12345, "12.3K"},
        {100000, "100K"},
        {999400, "999K"},
        // Rounding that reaches the next unit is written in it.
        {999600, "1M"},
        {1200000, "1.2M"},
        {33591100, "33.6M"},
        {340000000, "340M"},
        {3.4e9, "3.4B"},
        {383285000000, "383B"},
        {1.5e12, "1.5T"},
        {2.5e15, "2,500T"},
        {999e15, "999,000T"},
        {1.7e308, "1.7e+308"},
        {-1.7e308, "-1.7e+308"},
        {-1.2e9, "-1.2B"},
        {-2.5e4, "-25K"},
        {274.515e9, "275B"},
        {1.25e12, "1.25T"},
        {123456.7, "123K"},
        {6.11, "6.11"},
        {0.2154, "0.215"},
        {0.004, "0.004"},
        {-0.5, "-0.5"},
        {-0.0001, "-0.0001"},
        {std::numeric_limits<double>::quiet_NaN(), ""},
        {kInf, ""},
        {-kInf, ""},
    };
    // The input value is streamed after each check so that a failure names its case.
    for (const auto& c : cases) EXPECT_EQ(market::short_number(c.in), c.out) << c.in;
}

// These are the rules of short_number with the unit spelled out after a space. Values below a
// thousand and exponent forms get no word.
TEST(ShortNumber, SaidWithTheUnitInWords) {
    const struct {
        double in;
        const char* out;
    } cases[] = {
        {6485831, "6.49 million"},
        {4.07e12, "4.07 trillion"},
        {-1.2e9, "-1.2 billion"},
        {12345, "12.3 thousand"},
        {2.5e15, "2,500 trillion"},
        {999, "999"},
        {1.7e308, "1.7e+308"},
        {0, "0"},
        {std::numeric_limits<double>::quiet_NaN(), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(market::short_number_words(c.in), c.out) << c.in;
}

}  // namespace
