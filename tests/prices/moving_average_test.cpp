// SPDX-License-Identifier: GPL-3.0-or-later
// Simple moving averages of the closes.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

#include "prices/moving_average.h"

namespace {

// Marks a missing close in the inputs and a missing average in the expected output.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct AverageCase {
    const char* name;
    std::vector<double> closes;
    int window;
    std::vector<double> want;
};
void PrintTo(const AverageCase& c, std::ostream* os) { *os << c.name; }

// A missing close is skipped and gets NaN itself. Example, window 2: index 2 averages 1 and 2 to
// 1.5; index 5 averages 3 and 4 to 3.5.
const AverageCase kAverages[] = {
    {"none_before_a_whole_window", {1, 2, 3, 4, 5, 6}, 3, {kNaN, kNaN, 2, 3, 4, 5}},
    {"missing_closes_are_passed_over",
     {1, kNaN, 2, 3, kNaN, 4},
     2,
     {kNaN, kNaN, 1.5, 2.5, kNaN, 3.5}},
    {"a_missing_first_close_delays_the_first_average", {kNaN, 4, 8}, 2, {kNaN, kNaN, 6}},
    {"infinities_count_as_missing",
     {2, std::numeric_limits<double>::infinity(), 4},
     2,
     {kNaN, kNaN, 3}},
    {"a_window_of_one_is_the_closes", {5, kNaN, 7}, 1, {5, kNaN, 7}},
    {"a_window_longer_than_the_series", {1, 2, 3}, 20, {kNaN, kNaN, kNaN}},
    {"no_window", {1, 2, 3}, 0, {kNaN, kNaN, kNaN}},
    {"no_closes", {}, 20, {}},
};

class MovingAverage : public ::testing::TestWithParam<AverageCase> {};

TEST_P(MovingAverage, OfTheLastClosesPresent) {
    const AverageCase& c = GetParam();
    // The output is filled in advance, so the test also checks that moving_average replaces its
    // contents instead of appending.
    std::vector<double> got = {42};  // whatever was there before
    prices::moving_average(c.closes, c.window, got);
    ASSERT_EQ(got.size(), c.want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        // NaN is never equal to itself, so missing values are checked with isnan.
        if (std::isnan(c.want[i]))
            EXPECT_TRUE(std::isnan(got[i])) << i << ": " << got[i];
        else
            EXPECT_DOUBLE_EQ(got[i], c.want[i]) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MovingAverage, ::testing::ValuesIn(kAverages),
                         [](const auto& info) { return std::string(info.param.name); });

// A long history against the plain computation, each average summed afresh: the
// running sum keeps its digits over a hundred thousand bars and jumps of the price.
TEST(MovingAverage, MatchesThePlainComputationOverALongHistory) {
    std::vector<double> closes;
    for (int i = 0; i < 100000; ++i) {
        // A fall from 250000 to 0.01 halfway through: a running sum that still carried the large
        // values would lose the small closes' digits.
        const double level = i < 50000 ? 250000 : 0.01;  // a dear share that became a penny stock
        // Every 97th close is missing, so the windows keep skipping gaps.
        closes.push_back(i % 97 == 0 ? kNaN
                                     : level * (1 + 0.3 * std::sin(i * 0.001)) + (i % 13) * 1e-4);
    }
    for (int window : {20, 50, 200}) {
        std::vector<double> got;
        prices::moving_average(closes, window, got);
        ASSERT_EQ(got.size(), closes.size());
        std::vector<double> last;  // the closes present so far
        for (std::size_t i = 0; i < closes.size(); ++i) {
            if (std::isnan(closes[i])) {
                ASSERT_TRUE(std::isnan(got[i])) << window << " at " << i;
                continue;
            }
            last.push_back(closes[i]);
            if (last.size() < std::size_t(window)) {
                ASSERT_TRUE(std::isnan(got[i])) << window << " at " << i;
                continue;
            }
            double sum = 0;
            for (std::size_t k = last.size() - std::size_t(window); k < last.size(); ++k)
                sum += last[k];
            // The tolerance scales with the average, so the penny closes are held to the same
            // 1e-12 relative error as the dear ones.
            ASSERT_NEAR(got[i], sum / window, 1e-12 * std::fabs(sum / window))
                << window << " at " << i;
        }
    }
}

}  // namespace
