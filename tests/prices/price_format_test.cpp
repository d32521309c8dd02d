// SPDX-License-Identifier: GPL-3.0-or-later
// The Prices tab's stateless rules: number text, bar times in the exchange's zone,
// the nearest bar under the pointer and where the hover label goes.

#include "prices/price_format.h"
#include "prices/chart_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

namespace {

// Stands for a missing value: the number rows expect empty text for it, the axis row expects empty
// text, and the close and read-out texts expect "n/a".
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Only the "infinite" number row uses this, and it expects empty text just like a missing value.
constexpr double kInf = std::numeric_limits<double>::infinity();

// ---- numbers ----

struct NumberCase {
    const char* name;
    double value;
    // The two text columns are checked against one input value, so each row pins how the price and
    // volume formatters differ on the same number.
    const char* price;   // format_price
    const char* volume;  // format_volume
};
// GoogleTest calls this to print a case, so failure messages show the row's name instead of the
// struct's raw bytes.
void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.name; }

// Prices get thousands commas and exactly two decimals. Volumes drop the fraction instead of
// rounding it: 999.999 becomes "1,000.00" as a price but "999" as a volume. A value that rounds to
// zero, like -0.001, loses its minus sign. NaN and infinity both give empty text.
const NumberCase kNumbers[] = {
    {"thousands_grouped", 1234.5, "1,234.50", "1,234"},
    {"millions_grouped", 2500000.0, "2,500,000.00", "2,500,000"},
    {"below_a_thousand", 999.0, "999.00", "999"},
    {"exactly_a_thousand", 1000.0, "1,000.00", "1,000"},
    {"zero", 0.0, "0.00", "0"},
    {"rounds_up_into_a_new_group", 999.999, "1,000.00", "999"},
    {"volume_keeps_the_whole_part", 1234.9, "1,234.90", "1,234"},
    {"negative", -1234.5, "-1,234.50", "-1,234"},
    {"tiny_negative_is_plain_zero", -0.001, "0.00", "0"},
    {"cents_only", 0.07, "0.07", "0"},
    {"the_decimal_sent_rounded_half_away_from_zero", 273.135, "273.14", "273"},
    {"large_volume", 123456789012.0, "123,456,789,012.00", "123,456,789,012"},
    {"missing", kNaN, "", ""},
    {"infinite", kInf, "", ""},
};

class NumberText : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberText, PriceAndVolume) {
    const NumberCase& c = GetParam();
    // fromLatin1 is enough because every expected string in the table is plain ASCII; an empty C
    // string gives an empty QString.
    EXPECT_EQ(prices::format_price(c.value), QString::fromLatin1(c.price));
    EXPECT_EQ(prices::format_volume(c.value), QString::fromLatin1(c.volume));
}
// The row name becomes the test's name, so each name must be unique and made only of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, NumberText, ::testing::ValuesIn(kNumbers),
                         [](const auto& info) { return std::string(info.param.name); });

// The price axis's numbers: grouped like the prices, with the decimals of the step.
struct AxisNumberCase {
    const char* name;
    double value;
    // This sets how many decimals the label gets: 0.5 gives one, 0.25 gives two, 0.00002 gives
    // five, and 0 gives none.
    double step;
    const char* text;
};
void PrintTo(const AxisNumberCase& c, std::ostream* os) { *os << c.name; }

// A whole value still shows the step's decimals: 1235 with step 0.5 gives "1,235.0". With no step
// known, the value is rounded to a whole number, so 1234.56 gives "1,235". A value a hair below
// zero prints as "0.0" without a sign.
const AxisNumberCase kAxisNumbers[] = {
    {"thousands_grouped", 12500, 500, "12,500"},
    {"millions_grouped", 2500000, 250000, "2,500,000"},
    {"halves_get_one_decimal", 1234.5, 0.5, "1,234.5"},
    {"whole_tick_keeps_the_steps_decimals", 1235, 0.5, "1,235.0"},
    {"quarters_get_two", 99.75, 0.25, "99.75"},
    {"two_and_a_half_steps", 12.5, 2.5, "12.5"},
    {"tiny_steps", 0.00012, 0.00002, "0.00012"},
    {"negative", -2500, 500, "-2,500"},
    {"zero_a_hair_below", -1e-13, 0.2, "0.0"},
    {"no_step_known", 1234.56, 0, "1,235"},
    {"missing", kNaN, 1, ""},
};

class AxisNumber : public ::testing::TestWithParam<AxisNumberCase> {};

TEST_P(AxisNumber, GroupedWithTheStepsDecimals) {
    const AxisNumberCase& c = GetParam();
    EXPECT_EQ(prices::axis_number(c.value, c.step), QString::fromLatin1(c.text));
}
INSTANTIATE_TEST_SUITE_P(Cases, AxisNumber, ::testing::ValuesIn(kAxisNumbers),
                         [](const auto& info) { return std::string(info.param.name); });

// The currency is added after a single space, and only when it is non-empty. A NaN close prints as
// "n/a" but keeps the currency.
TEST(LastCloseText, CurrencyIsOptionalAndMissingCloseReadsNa) {
    EXPECT_EQ(prices::last_close_text(1234.5, QStringLiteral("USD")),
              QStringLiteral("Last Close: 1,234.50 USD"));
    EXPECT_EQ(prices::last_close_text(1234.5, QString()), QStringLiteral("Last Close: 1,234.50"));
    EXPECT_EQ(prices::last_close_text(kNaN, QStringLiteral("EUR")),
              QStringLiteral("Last Close: n/a EUR"));
    EXPECT_EQ(prices::last_close_text(kNaN, QString()), QStringLiteral("Last Close: n/a"));
}

// ---- bar times ----

// UTC epoch seconds of a few instants, worked out by hand from the zones' offsets.
constexpr std::int64_t k20240301_0000_NewYork = 1709269200;  // 05:00Z, EST
// This is 52200 s after local midnight, which is 14.5 hours, so 14:30 in New York.
constexpr std::int64_t k20240301_1430_NewYork = 1709321400;  // 19:30Z
constexpr std::int64_t k20240701_0000_NewYork = 1719806400;  // 04:00Z, EDT
// This is 34200 s after the summer midnight, so 09:30 EDT.
constexpr std::int64_t k20240701_0930_NewYork = 1719840600;  // 13:30Z
// This is 36000 s after 05:00Z, so 15:00Z; Tokyo's +9 hours moves it to midnight of the next day.
constexpr std::int64_t k20240301_1500_UTC = 1709305200;      // 2024-03-02 00:00 in Tokyo

struct TimeCase {
    const char* name;
    const char* zone;
    std::int64_t utc;
    bool with_time;
    const char* text;
};
void PrintTo(const TimeCase& c, std::ostream* os) { *os << c.name; }

// An empty zone name and an unknown zone name both fall back to UTC. A negative epoch value still
// yields a valid date in 1969.
const TimeCase kTimes[] = {
    {"midnight_winter_date_only", "America/New_York", k20240301_0000_NewYork, false, "2024-03-01"},
    {"midnight_with_time", "America/New_York", k20240301_0000_NewYork, true, "2024-03-01 00:00"},
    {"afternoon", "America/New_York", k20240301_1430_NewYork, true, "2024-03-01 14:30"},
    {"summer_time_offset", "America/New_York", k20240701_0930_NewYork, true, "2024-07-01 09:30"},
    {"summer_midnight", "America/New_York", k20240701_0000_NewYork, false, "2024-07-01"},
    {"zone_ahead_of_utc_changes_the_date", "Asia/Tokyo", k20240301_1500_UTC, false, "2024-03-02"},
    {"no_zone_reads_utc", "", k20240301_1500_UTC, true, "2024-03-01 15:00"},
    {"unknown_zone_reads_utc", "Mars/Olympus_Mons", k20240301_1500_UTC, true, "2024-03-01 15:00"},
    {"before_1970", "", -86400, true, "1969-12-31 00:00"},
};

class BarTimeText : public ::testing::TestWithParam<TimeCase> {};

TEST_P(BarTimeText, InTheExchangesZone) {
    const TimeCase& c = GetParam();
    // The clock is built from the case's zone name; the text is then read in that zone.
    const market::ExchangeClock clock(c.zone);
    EXPECT_EQ(prices::format_bar_time(c.utc, clock, c.with_time), QString::fromLatin1(c.text));
}
INSTANTIATE_TEST_SUITE_P(Cases, BarTimeText, ::testing::ValuesIn(kTimes),
                         [](const auto& info) { return std::string(info.param.name); });

struct SeriesCase {
    const char* name;
    const char* zone;
    std::vector<std::int64_t> utc;
    bool has_time;
};
void PrintTo(const SeriesCase& c, std::ostream* os) { *os << c.name; }

// The check looks only at local hours and minutes. A bar 59 s past midnight reads as date-only,
// while one 60 s past does not. A UTC midnight (1709251200) read in New York is 19:00 of the day
// before, so it counts as having a time. An empty series gives false.
const SeriesCase kSeries[] = {
    // Daily bars at local midnight on both sides of the switch to summer time sit at
    // different UTC hours; read in the exchange's zone they are all midnight.
    {"daily_across_dst",
     "America/New_York",
     {k20240301_0000_NewYork, k20240701_0000_NewYork},
     false},
    {"one_intraday_bar_decides",
     "America/New_York",
     {k20240301_0000_NewYork, k20240301_1430_NewYork},
     true},
    {"seconds_do_not_count", "America/New_York", {k20240301_0000_NewYork + 59}, false},
    {"a_minute_counts", "America/New_York", {k20240301_0000_NewYork + 60}, true},
    {"utc_midnights_read_in_new_york_have_hours", "America/New_York", {1709251200}, true},
    {"empty_series", "America/New_York", {}, false},
    {"utc_before_1970", "", {-86400, -86400 * 2}, false},
};

class SeriesHasTime : public ::testing::TestWithParam<SeriesCase> {};

TEST_P(SeriesHasTime, AnyLocalHourOrMinute) {
    const SeriesCase& c = GetParam();
    EXPECT_EQ(prices::series_has_time(c.utc, market::ExchangeClock(c.zone)), c.has_time);
}
INSTANTIATE_TEST_SUITE_P(Cases, SeriesHasTime, ::testing::ValuesIn(kSeries),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- nearest bar ----

struct NearestCase {
    const char* name;
    std::vector<double> xs;
    double x;
    std::size_t bar;
};
void PrintTo(const NearestCase& c, std::ostream* os) { *os << c.name; }

// A pointer exactly halfway between bars goes to the earlier bar. Points beyond either end clamp
// to the first or last bar. With uneven spacing {0, 1, 100}, x = 60 is past the midpoint 50.5, so
// it lands on bar 2. With equal stamps, the first one is taken.
const NearestCase kNearest[] = {
    {"halfway_goes_to_the_earlier_bar", {10, 20, 30}, 15, 0},
    {"halfway_between_later_bars", {10, 20, 30}, 25, 1},
    {"just_past_halfway", {10, 20, 30}, 25.001, 2},
    {"just_before_halfway", {10, 20, 30}, 14.999, 0},
    {"exact_hit_first", {10, 20, 30}, 10, 0},
    {"exact_hit_middle", {10, 20, 30}, 20, 1},
    {"exact_hit_last", {10, 20, 30}, 30, 2},
    {"left_of_the_first", {10, 20, 30}, -1e9, 0},
    {"right_of_the_last", {10, 20, 30}, 1e9, 2},
    {"single_bar_left", {10}, 5, 0},
    {"single_bar_right", {10}, 15, 0},
    {"single_bar_hit", {10}, 10, 0},
    {"uneven_spacing", {0, 1, 100}, 60, 2},
    {"duplicate_stamps_take_the_first", {10, 20, 20, 30}, 20, 1},
};

class NearestBar : public ::testing::TestWithParam<NearestCase> {};

TEST_P(NearestBar, BinarySearchWithTiesToTheEarlierBar) {
    const NearestCase& c = GetParam();
    // The third argument is the index range to search; here it covers the whole series, from 0 up
    // to its size.
    EXPECT_EQ(prices::nearest_bar_in(c.xs, c.x, {0, c.xs.size()}), c.bar);
}
INSTANTIATE_TEST_SUITE_P(Cases, NearestBar, ::testing::ValuesIn(kNearest),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- hover label placement ----

struct PlaceCase {
    const char* name;
    QSize area;
    QRect plot;  // empty: not laid out
    QSize label;
    QPointF pointer;
    // This is the label's expected top-left corner.
    QPoint at;
};
void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

// Label 200 x 24 in an area of 800 x 400: right bound 584, bottom bound 360.
const PlaceCase kPlaces[] = {
    {"follows_the_pointer", {800, 400}, {}, {200, 24}, {100, 100}, {114, 114}},
    {"held_inside_the_right_edge", {800, 400}, {}, {200, 24}, {700, 100}, {584, 114}},
    {"held_inside_the_bottom_edge", {800, 400}, {}, {200, 24}, {100, 390}, {114, 360}},
    {"held_in_the_bottom_right_corner", {800, 400}, {}, {200, 24}, {799, 399}, {584, 360}},
    {"never_closer_than_16_to_the_top_left", {800, 400}, {}, {200, 24}, {0, 0}, {16, 16}},
    {"exactly_at_the_bounds", {800, 400}, {}, {200, 24}, {570, 346}, {584, 360}},
    {"too_narrow_keeps_16_from_the_left", {150, 400}, {}, {200, 24}, {100, 100}, {16, 114}},
    {"too_low_keeps_16_from_the_top", {800, 30}, {}, {200, 24}, {100, 10}, {114, 16}},
    {"area_not_laid_out_yet", {0, 0}, {}, {200, 24}, {50, 50}, {16, 16}},
    {"fractional_pointer", {800, 400}, {}, {200, 24}, {100.7, 100.2}, {114, 114}},
    // A plot framed from (60, 40) to (769, 359): the label stays over it, inside its frame.
    {"held_inside_the_plot_at_the_right",
     {800, 400},
     {60, 40, 710, 320},
     {200, 24},
     {760, 100},
     {569, 114}},
    {"held_inside_the_plot_at_the_bottom",
     {800, 400},
     {60, 40, 710, 320},
     {200, 24},
     {100, 355},
     {114, 335}},
    {"plot_wider_than_the_area_keeps_16",
     {800, 400},
     {0, 0, 800, 400},
     {200, 24},
     {799, 399},
     {584, 360}},
    {"plot_too_small_for_the_label_keeps_its_top_left",
     {800, 400},
     {60, 40, 100, 20},
     {200, 24},
     {90, 50},
     {61, 41}},
};

class HoverLabelPlacement : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(HoverLabelPlacement, OverThePlotWithSixteenPixelMargins) {
    const PlaceCase& c = GetParam();
    // The bounds are built from the area and the plot first, then the position is clamped into
    // them. The label sits 14 px right and below the pointer: pointer (100, 100) gives (114, 114).
    // Pointer (700, 100) would give x 714, which is held to 584 = 800 − 16 − 200. With the plot at
    // (60, 40, 710, 320), its right edge is 769, so x is held to 569 = 769 − 200. When neither
    // bound fits the label, it stays at the bounds' top-left.
    EXPECT_EQ(
        prices::hover_label_pos(prices::hover_label_bounds(c.area, c.plot), c.label, c.pointer),
        c.at);
}
INSTANTIATE_TEST_SUITE_P(Cases, HoverLabelPlacement, ::testing::ValuesIn(kPlaces),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// ---- axis spans ----

namespace {

struct SpanCase {
    const char* name;
    bool time;  // time_span (daily series) or price_span
    double from, to;
    // These are the expected lower and upper limits, compared with EXPECT_DOUBLE_EQ.
    prices::AxisSpan span;
};
void PrintTo(const SpanCase& c, std::ostream* os) { *os << c.name; }

// The time axis gets 2 % of the range on each side: 5000 wide gives 100, so [900, 6100]. A single
// daily bar gets 108000 s, which is 30 hours, on each side. Prices get 5 % of the range: 200 wide
// gives 10, so [90, 310]. Flat prices get 5 % of their absolute level instead, so 50 gives 2.5 and
// -20 gives 1. A flat zero gets 1 on each side.
const SpanCase kSpans[] = {
    {"time_two_percent_either_side", true, 1000, 6000, {900, 6100}},
    {"one_daily_bar_gets_more_than_a_day_either_side",
     true,
     1709269200,
     1709269200,
     {1709269200 - 108000.0, 1709269200 + 108000.0}},
    {"price_five_percent_either_side", false, 100, 300, {90, 310}},
    {"flat_closes_get_five_percent_of_their_level", false, 50, 50, {47.5, 52.5}},
    {"flat_negative_closes", false, -20, -20, {-21, -19}},
    {"flat_at_zero_gets_one_either_side", false, 0, 0, {-1, 1}},
};

class AxisSpans : public ::testing::TestWithParam<SpanCase> {};

TEST_P(AxisSpans, AirAroundTheDataAndNeverZeroWide) {
    const SpanCase& c = GetParam();
    const prices::AxisSpan got =
        c.time ? prices::time_span(c.from, c.to, false) : prices::price_span(c.from, c.to);
    EXPECT_DOUBLE_EQ(got.lower, c.span.lower);
    EXPECT_DOUBLE_EQ(got.upper, c.span.upper);
}
INSTANTIATE_TEST_SUITE_P(Cases, AxisSpans, ::testing::ValuesIn(kSpans),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AxisSpans, OneIntradayBarGetsMoreThanAnHourEitherSide) {
    // For an intraday single bar, the padding is 4500 s, which is 75 minutes, on each side. This
    // is compared exactly, through AxisSpan's equality.
    EXPECT_EQ(prices::time_span(1709321400, 1709321400, true),
              (prices::AxisSpan{1709321400 - 4500.0, 1709321400 + 4500.0}));
}

}  // namespace

namespace {

TEST(ReadOut, DateAndCloseOrNa) {
    // The date and the close are joined by a bar with two spaces on each side.
    EXPECT_EQ(prices::read_out_text(QStringLiteral("2024-03-01"), 1234.5),
              QStringLiteral("2024-03-01  |  1,234.50"));
    EXPECT_EQ(prices::read_out_text(QStringLiteral("2024-03-01 14:30"), kNaN),
              QStringLiteral("2024-03-01 14:30  |  n/a"));
}

TEST(ReadOut, WidestCandidatesCoverEveryDigitCountAndSign) {
    // Only the date field is set; the call reads it to shape the candidates' date part.
    prices::BarReading when;
    when.when = QStringLiteral("2024-03-01");
    // Every digit becomes the given character, and thousands commas are kept. The low and high
    // ends give "8.88" and "888.88", plus an "n/a" candidate. A negative end keeps its sign and
    // grouping, as in "-8,888.88".
    EXPECT_EQ(prices::widest_read_outs(when, 2.0, 399.98, QLatin1Char('8')),
              (QStringList{"8888-88-88  |  8.88", "8888-88-88  |  888.88", "8888-88-88  |  n/a"}));
    EXPECT_TRUE(prices::widest_read_outs(when, -1250.0, 3.0, QLatin1Char('8'))
                    .contains(QStringLiteral("8888-88-88  |  -8,888.88")));
}

}  // namespace
