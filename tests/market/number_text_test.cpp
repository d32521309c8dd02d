// SPDX-License-Identifier: GPL-3.0-or-later
// How figures are written, alike in the window and on the command line: the decimal
// the service sent, rounded half away from zero, thousands grouped.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "market/number_text.h"

namespace {

struct FixedCase {
    const char* name;
    double value;
    int decimals;
    const char* text;
};
void PrintTo(const FixedCase& c, std::ostream* os) { *os << c.name; }

const FixedCase kFixed[] = {
    // The service's day low of 273.135 is stored as 273.13499999999999; the figure
    // sent rounds up, as the table's bars of that day do.
    {"sent_half_rounds_up", 273.135, 2, "273.14"},
    {"sent_half_below_zero_rounds_away", -273.135, 2, "-273.14"},
    {"exact_binary_half_rounds_away_not_to_even", 0.125, 2, "0.13"},
    {"whole_half_rounds_away", 2.5, 0, "3"},
    {"whole_half_below_zero", -2.5, 0, "-3"},
    {"stored_below_the_half", 2.675, 2, "2.68"},
    {"below_the_half_rounds_down", 273.134, 2, "273.13"},
    {"more_digits_than_shown", 1.23456789, 4, "1.2346"},
    {"carry_into_a_new_group", 999.999, 2, "1,000.00"},
    {"carry_through_every_digit", 9.995, 2, "10.00"},
    {"fraction_only", 0.07, 2, "0.07"},
    {"small_rounds_up_to_the_last_decimal", 0.006, 2, "0.01"},
    {"far_below_the_last_decimal", 0.0004, 2, "0.00"},
    {"tiny_negative_is_plain_zero", -0.001, 2, "0.00"},
    {"negative_half_to_zero_keeps_its_sign", -0.005, 2, "-0.01"},
    {"zero", 0.0, 2, "0.00"},
    {"negative_zero", -0.0, 2, "0.00"},
    {"no_decimals", 1234567.0, 0, "1,234,567"},
    {"large", 1e21, 2, "1,000,000,000,000,000,000,000.00"},
    {"smallest_double", 5e-324, 2, "0.00"},
    {"pads_with_zeros", 1.5, 4, "1.5000"},
};

class FixedText : public testing::TestWithParam<FixedCase> {};

TEST_P(FixedText, TheSentDecimalRoundedHalfAwayFromZero) {
    const FixedCase& c = GetParam();
    EXPECT_EQ(market::fixed_text(c.value, c.decimals), c.text);
}

INSTANTIATE_TEST_SUITE_P(Cases, FixedText, testing::ValuesIn(kFixed),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
