// SPDX-License-Identifier: GPL-3.0-or-later
// The log price axis: round ticks, its span, and the bars it leaves out.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

#include "prices/log_scale.h"

namespace {

// Stands for a missing price: a NaN bound must give no ticks, and a NaN price in a bar does not by
// itself leave the bar out.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One span of prices, the most labels it has room for, and the labels expected in order from
// lowest to highest.
struct LogTickCase {
    const char* name;
    double lower, upper;
    // With few_decades unset, the test requires at most this many ticks; with it set, at most
    // twice this many.
    int most;
    std::vector<const char*> labels;
    // Decades too few to label alone: 1, 2 and 5 times them, at half the room.
    bool few_decades = false;
};
// Lets gtest print a failing case by its name instead of by the bytes of the struct.
void PrintTo(const LogTickCase& c, std::ostream* os) { *os << c.name; }

const LogTickCase kLogTicks[] = {
    {"decades_over_a_long_history", 0.5, 2000, 5, {"1", "10", "100", "1,000"}},
    {"every_third_decade_over_very_many", 0.01, 1e8, 5, {"1", "1,000", "1,000,000"}},
    {"one_two_five", 0.8, 600, 12, {"1", "2", "5", "10", "20", "50", "100", "200", "500"}},
    {"every_leading_digit", 1, 10, 25, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
    // 9 to 10 is too near for this room; every second digit is what fits.
    {"leading_digits_crowd_at_the_top", 1, 10, 20, {"2", "4", "6", "8", "10"}},
    {"multiples_within_a_decade", 150, 450, 10, {"150", "200", "250", "300", "350", "400", "450"}},
    {"a_narrow_range", 180, 230, 10, {"180", "190", "200", "210", "220", "230"}},
    {"halves_in_a_very_narrow_range",
     101,
     104,
     8,
     {"101.0", "101.5", "102.0", "102.5", "103.0", "103.5", "104.0"}},
    {"a_penny_stock", 0.0012, 0.0051, 6, {"0.002", "0.005"}},
    {"a_share_of_thousands", 180000, 720000, 6, {"200,000", "400,000", "600,000"}},
    {"room_for_one", 3, 70, 1, {"10"}},
    {"finer_steps_inside_a_sliver", 101.011, 101.019, 3, {"101.015"}},
    // A fund's forty years: the decades give two labels, and most of its years would
    // have none.
    {"one_two_five_when_decades_are_few",
     7.5,
     636,
     5,
     {"10", "20", "50", "100", "200", "500"},
     true},
    {"one_two_five_over_one_decade", 3, 30, 3, {"5", "10", "20"}, true},
    {"one_two_five_over_two_decades_and_some",
     5.9,
     1000,
     5,
     {"10", "20", "50", "100", "200", "500", "1,000"},
     true},
    {"not_even_at_half_the_room", 7.5, 636, 3, {"10", "100"}},
};

class LogTicks : public ::testing::TestWithParam<LogTickCase> {};

TEST_P(LogTicks, RoundValuesAsManyAsFit) {
    const LogTickCase& c = GetParam();
    const prices::LogTicks ticks = prices::log_ticks(c.lower, c.upper, c.most);
    QStringList want;
    for (const char* label : c.labels) want << QString::fromUtf8(label);
    EXPECT_EQ(ticks.labels, want);
    // Asserted, not just expected, so that a count mismatch stops the test before labels is
    // indexed by i.
    ASSERT_EQ(ticks.at.size(), std::size_t(ticks.labels.size()));
    const double room = c.few_decades ? 0.5 : 1.0;
    EXPECT_LE(int(ticks.at.size()), c.few_decades ? 2 * c.most : c.most);
    for (std::size_t i = 0; i < ticks.at.size(); ++i) {
        EXPECT_GE(ticks.at[i], c.lower);
        EXPECT_LE(ticks.at[i], c.upper);
        // Commas are removed because labels group thousands ("1,000"); the parsed number must
        // equal the tick exactly, not merely round to it.
        EXPECT_EQ(QString(ticks.labels[int(i)]).remove(QLatin1Char(',')).toDouble(), ticks.at[i])
            << i;
        if (i > 0) {
            EXPECT_GE(std::log10(ticks.at[i] / ticks.at[i - 1]),
                      room * std::log10(c.upper / c.lower) / c.most * (1 - 1e-9));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Spans, LogTicks, ::testing::ValuesIn(kLogTicks),
                         [](const auto& info) { return std::string(info.param.name); });

// Each of these gives no ticks: a lower bound of zero or below, equal or reversed bounds, a NaN
// bound, and an infinite bound.
TEST(LogTicks, NoSpanOrNoneAboveZeroHasNoTicks) {
    EXPECT_TRUE(prices::log_ticks(0, 100, 5).at.empty());
    EXPECT_TRUE(prices::log_ticks(-5, 100, 5).at.empty());
    EXPECT_TRUE(prices::log_ticks(100, 100, 5).at.empty());
    EXPECT_TRUE(prices::log_ticks(100, 10, 5).at.empty());
    EXPECT_TRUE(prices::log_ticks(kNaN, 10, 5).at.empty());
    EXPECT_TRUE(prices::log_ticks(1, std::numeric_limits<double>::infinity(), 5).at.empty());
}

TEST(LogPriceSpan, AirOnTheLogScale) {
    // 1 to 100 spans two decades, and each end is pushed out by 0.1 decade, which is 5 % of the
    // span.
    const prices::AxisSpan decades = prices::log_price_span(1, 100);
    EXPECT_DOUBLE_EQ(decades.lower, std::pow(10.0, -0.1));
    EXPECT_DOUBLE_EQ(decades.upper, std::pow(10.0, 2.1));
    // As much air below as above, on the log scale.
    const prices::AxisSpan some = prices::log_price_span(20, 80);
    EXPECT_NEAR(std::log10(20 / some.lower), std::log10(some.upper / 80), 1e-12);
    // A span of no width cannot be padded on the log scale; 50 becomes 47.5 to 52.5, which is 5 %
    // of the price on each side.
    EXPECT_EQ(prices::log_price_span(50, 50), (prices::AxisSpan{47.5, 52.5}));
}

TEST(LogScale, BarsWithAPriceAtOrBelowZeroAreLeftOutAndCounted) {
    market::PriceTable t;
    t.date = {1, 2, 3, 4, 5, 6};
    t.open = std::vector<double>{10, 10, 10, kNaN, 10, 10};
    t.high = std::vector<double>{11, 11, 11, kNaN, 11, 11};
    t.low = std::vector<double>{9, 0, 9, kNaN, 9, 9};  // a zero low, as a fund's quarter bar had
    t.close = std::vector<double>{10, 10, -1, 5, kNaN, 10};
    t.volume = std::vector<double>{-1, 0, 0, 0, 0, 0};  // volume is no price
    // Only a price at or below zero leaves a bar out. NaN prices (bars 3 and 4) and a negative
    // volume (bar 0) do not.
    const bool left_out[] = {false, true, true, false, false, false};
    for (std::size_t i = 0; i < t.size(); ++i)
        EXPECT_EQ(prices::bar_left_out_of_log(t, i), left_out[i]) << i;

    std::vector<double> closes;
    // The return value counts the bars left out, here bars 1 and 2. Those bars get NaN in closes,
    // and bar 3 keeps its close of 5 even though its other prices are NaN.
    EXPECT_EQ(prices::log_closes(t, closes), 2u);
    ASSERT_EQ(closes.size(), 6u);
    EXPECT_EQ(closes[0], 10);
    EXPECT_TRUE(std::isnan(closes[1]));
    EXPECT_TRUE(std::isnan(closes[2]));
    EXPECT_EQ(closes[3], 5);
    EXPECT_TRUE(std::isnan(closes[4]));

    // A table with no close column but a high of -3: its one bar is still counted as left out. The
    // closes vector from above is reused as output.
    market::PriceTable no_closes;
    no_closes.date = {1};
    no_closes.high = std::vector<double>{-3};
    EXPECT_EQ(prices::log_closes(no_closes, closes), 1u);
    EXPECT_TRUE(std::isnan(closes[0]));
}

TEST(LogScale, TheStatusLineSaysHowManyBarsAreLeftOut) {
    // With nothing left out, the text is empty. Otherwise it switches between singular and plural
    // and groups the count in thousands.
    EXPECT_EQ(prices::left_out_of_log_text(0), QString());
    EXPECT_EQ(prices::left_out_of_log_text(1),
              QStringLiteral("1 bar at or below zero is left out of the log scale"));
    EXPECT_EQ(prices::left_out_of_log_text(1234),
              QStringLiteral("1,234 bars at or below zero are left out of the log scale"));
}

}  // namespace
