// SPDX-License-Identifier: GPL-3.0-or-later
// The chart's stateless rules for exploring: ticks on the exchange's calendar, and
// zooming and panning the time axis within the whole series.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QSet>
#include <QTimeZone>
#include <cmath>
#include <limits>
#include <ostream>

#include "prices/calendar_ticks.h"
#include "prices/chart_view.h"

namespace {

using prices::AxisSpan;
using prices::BarRange;
using prices::TickUnit;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The instant of a wall time in a zone.
double at(const char* zone, int y, int m, int d, int h = 0, int mi = 0) {
    return double(
        QDateTime(QDate(y, m, d), QTime(h, mi), QTimeZone(QByteArray(zone))).toSecsSinceEpoch());
}

// ---- calendar ticks ----

enum class Bars { EveryDay, Weekdays };

// The starts of the days from `lower` to `upper` that have bars, on the zone's clock.
std::vector<double> days_with_bars(const char* zone, double lower, double upper, Bars bars) {
    const QTimeZone tz = *zone ? QTimeZone(QByteArray(zone)) : QTimeZone::utc();
    std::vector<double> days;
    for (QDate d = QDateTime::fromSecsSinceEpoch(qint64(lower), tz).date();
         QDateTime(d, QTime(0, 0), tz).toSecsSinceEpoch() <= upper; d = d.addDays(1))
        if (bars == Bars::EveryDay || d.dayOfWeek() <= 5)
            days.push_back(double(QDateTime(d, QTime(0, 0), tz).toSecsSinceEpoch()));
    return days;
}

struct TickCase {
    const char* name;
    const char* zone;
    double lower, upper;
    bool with_time;
    int most;
    TickUnit unit;
    int step;
    std::vector<const char*> labels;  // all of them, in order
    Bars bars = Bars::EveryDay;
};
void PrintTo(const TickCase& c, std::ostream* os) { *os << c.name; }

const TickCase kTicks[] = {
    {"sixteen_years_of_days_by_two_years",
     "America/New_York",
     at("America/New_York", 2009, 1, 2),
     at("America/New_York", 2026, 12, 16),
     false,
     10,
     TickUnit::Year,
     2,
     {"2010", "2012", "2014", "2016", "2018", "2020", "2022", "2024", "2026"}},
    {"a_year_by_months",
     "America/New_York",
     at("America/New_York", 2024, 1, 1),
     at("America/New_York", 2024, 12, 31),
     false,
     12,
     TickUnit::Month,
     1,
     {"2024-01", "2024-02", "2024-03", "2024-04", "2024-05", "2024-06", "2024-07", "2024-08",
      "2024-09", "2024-10", "2024-11", "2024-12"}},
    {"a_year_in_little_room_by_quarters",
     "America/New_York",
     at("America/New_York", 2024, 1, 1),
     at("America/New_York", 2024, 12, 31),
     false,
     5,
     TickUnit::Quarter,
     1,
     {"2024 Q1", "2024 Q2", "2024 Q3", "2024 Q4"}},
    {"a_month_by_mondays",
     "America/New_York",
     at("America/New_York", 2024, 3, 1),
     at("America/New_York", 2024, 3, 31),
     false,
     10,
     TickUnit::Week,
     1,
     {"2024-03-04", "2024-03-11", "2024-03-18", "2024-03-25"}},
    {"daily_bars_never_get_hours",
     "America/New_York",
     at("America/New_York", 2024, 3, 1),
     at("America/New_York", 2024, 3, 3, 12),
     false,
     40,
     TickUnit::Day,
     1,
     {"2024-03-01", "2024-03-02", "2024-03-03"}},
    {"a_session_by_hours",
     "America/New_York",
     at("America/New_York", 2024, 3, 1, 9, 30),
     at("America/New_York", 2024, 3, 1, 16),
     true,
     8,
     TickUnit::Hour,
     1,
     {"2024-03-01\n10:00", "2024-03-01\n11:00", "2024-03-01\n12:00", "2024-03-01\n13:00",
      "2024-03-01\n14:00", "2024-03-01\n15:00", "2024-03-01\n16:00"}},
    {"half_hour_zone_on_its_own_hours",
     "Asia/Kolkata",
     at("Asia/Kolkata", 2024, 3, 1, 9, 15),
     at("Asia/Kolkata", 2024, 3, 1, 15, 30),
     true,
     4,
     TickUnit::Hour,
     2,
     {"2024-03-01\n10:00", "2024-03-01\n12:00", "2024-03-01\n14:00"}},
    {"twenty_minutes_by_five",
     "America/New_York",
     at("America/New_York", 2024, 3, 1, 10, 3),
     at("America/New_York", 2024, 3, 1, 10, 23),
     true,
     5,
     TickUnit::Minute,
     5,
     {"2024-03-01\n10:05", "2024-03-01\n10:10", "2024-03-01\n10:15", "2024-03-01\n10:20"}},
    // 02:00 to 03:00 never happened on 2024-03-10: no tick twice at 03:00.
    {"clock_change_forward",
     "America/New_York",
     at("America/New_York", 2024, 3, 10, 0, 30),
     at("America/New_York", 2024, 3, 10, 4, 30),
     true,
     5,
     TickUnit::Hour,
     1,
     {"2024-03-10\n01:00", "2024-03-10\n03:00", "2024-03-10\n04:00"}},
    {"utc_fallback",
     "",
     1709251200,
     1709251200 + 3 * 86400.0,
     false,
     10,
     TickUnit::Day,
     1,
     {"2024-03-01", "2024-03-02", "2024-03-03", "2024-03-04"}},
};

double ny(int y, int m, int d, int h = 0) { return at("America/New_York", y, m, d, h); }

// Steps between the calendar's units, and days that are those with bars.
// clang-format off
const TickCase kBarDayTicks[] = {
    // Six daily bars, Wednesday to Wednesday, with the axis's air: each bar's day is
    // labelled, the newest included, the weekend between them not.
    {"six_bars_label_their_own_days", "America/New_York", ny(2024, 3, 6) - 12096,
     ny(2024, 3, 13) + 12096, false, 10, TickUnit::Day, 1,
     {"2024-03-06", "2024-03-07", "2024-03-08", "2024-03-11", "2024-03-12", "2024-03-13"},
     Bars::Weekdays},
    {"every_second_bar_day_from_the_newest", "America/New_York", ny(2024, 3, 3, 14),
     ny(2024, 3, 22, 10), false, 9, TickUnit::Day, 2,
     {"2024-03-04", "2024-03-06", "2024-03-08", "2024-03-12", "2024-03-14", "2024-03-18",
      "2024-03-20", "2024-03-22"},
     Bars::Weekdays},
    {"a_quarter_by_every_other_monday", "America/New_York", ny(2024, 3, 1), ny(2024, 5, 31),
     false, 8, TickUnit::Week, 2,
     {"2024-03-04", "2024-03-18", "2024-04-01", "2024-04-15", "2024-04-29", "2024-05-13",
      "2024-05-27"},
     Bars::Weekdays},
    {"fourteen_months_by_two", "America/New_York", ny(2024, 1, 1), ny(2025, 2, 28), false, 10,
     TickUnit::Month, 2,
     {"2024-01", "2024-03", "2024-05", "2024-07", "2024-09", "2024-11", "2025-01"}},
    {"four_years_by_half_years", "America/New_York", ny(2020, 1, 1), ny(2023, 12, 31), false, 10,
     TickUnit::Month, 6,
     {"2020-01", "2020-07", "2021-01", "2021-07", "2022-01", "2022-07", "2023-01", "2023-07"}},
};
// clang-format on

class CalendarTicks : public ::testing::TestWithParam<TickCase> {};

TEST_P(CalendarTicks, FallOnTheExchangesCalendarWithinTheRoom) {
    const TickCase& c = GetParam();
    const market::ExchangeClock clock(c.zone);
    const prices::CalendarTicks ticks =
        prices::calendar_ticks(c.lower, c.upper, clock, c.with_time, c.most,
                               days_with_bars(c.zone, c.lower, c.upper, c.bars));
    EXPECT_EQ(ticks.unit, c.unit);
    EXPECT_EQ(ticks.step, c.step);
    QStringList want;
    for (const char* label : c.labels) want << QString::fromUtf8(label);
    EXPECT_EQ(ticks.labels, want);
    ASSERT_EQ(ticks.at.size(), std::size_t(ticks.labels.size()));
    EXPECT_LE(int(ticks.at.size()), c.most);
    for (std::size_t i = 0; i < ticks.at.size(); ++i) {
        EXPECT_GE(ticks.at[i], c.lower);
        EXPECT_LE(ticks.at[i], c.upper);
        if (i > 0) {
            EXPECT_LT(ticks.at[i - 1], ticks.at[i]);
        }
        // Every tick is a whole minute on the exchange's clock, a midnight for days and longer.
        const auto local = clock.local_time(static_cast<std::int64_t>(ticks.at[i]));
        EXPECT_EQ(local.second, 0) << i;
        if (!c.with_time) {
            EXPECT_EQ(local.hour * 60 + local.minute, 0) << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Spans, CalendarTicks, ::testing::ValuesIn(kTicks),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(BarDays, CalendarTicks, ::testing::ValuesIn(kBarDayTicks),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CalendarTicks, NoSpanOrAnAbsurdOneHasNoTicks) {
    const market::ExchangeClock utc;
    EXPECT_TRUE(prices::calendar_ticks(100, 100, utc, true, 5, {}).at.empty());
    EXPECT_TRUE(prices::calendar_ticks(200, 100, utc, true, 5, {}).at.empty());
    EXPECT_TRUE(prices::calendar_ticks(kNaN, 100, utc, true, 5, {}).at.empty());
    EXPECT_TRUE(prices::calendar_ticks(0, 1e300, utc, true, 5, {}).at.empty());
}

TEST(CalendarTicks, CenturiesStillFitTheRoom) {
    const market::ExchangeClock utc;
    const auto ticks =
        prices::calendar_ticks(at("UTC", 1850, 1, 1), at("UTC", 2999, 1, 1), utc, false, 8, {});
    EXPECT_EQ(ticks.unit, TickUnit::Year);
    EXPECT_LE(ticks.at.size(), 12u);  // the coarsest step takes what it gets
    EXPECT_FALSE(ticks.at.empty());
}

// Thirty years of weekday bars seen at every zoom, from the narrowest view (five bars)
// to the whole, ending at the newest bar or lying in the middle, with the room of a
// plot 1,080 px wide: never fewer than four labels, never more than fit, none crowding
// its neighbour; day ticks always label the newest bar when it is in view.
TEST(CalendarTicks, EveryZoomOfALongHistoryHasFourLabelsOrMore) {
    const market::ExchangeClock utc;
    std::vector<double> xs;
    for (double t = at("UTC", 1995, 1, 2); t <= at("UTC", 2024, 12, 31); t += 86400)
        if (QDateTime::fromSecsSinceEpoch(qint64(t), QTimeZone::utc()).date().dayOfWeek() <= 5)
            xs.push_back(t);
    const std::vector<double> days = prices::bar_days(xs, utc);
    ASSERT_EQ(days, xs);  // daily bars start their days
    const int most = 10;
    QSet<int> units;
    for (std::size_t bars = 5; bars < xs.size(); bars = bars * 11 / 10 + 1) {
        for (const std::size_t last : {xs.size() - 1, xs.size() / 2}) {
            if (last + 1 < bars) continue;
            const double lower = xs[last + 1 - bars], upper = xs[last];
            const auto ticks = prices::calendar_ticks(lower, upper, utc, false, most, days);
            SCOPED_TRACE(testing::Message()
                         << bars << " bars to " << ticks.labels.value(0).toStdString());
            EXPECT_GE(ticks.at.size(), 4u);
            EXPECT_LE(ticks.at.size(), std::size_t(most));
            for (std::size_t i = 1; i < ticks.at.size(); ++i)
                EXPECT_GE(ticks.at[i] - ticks.at[i - 1], 0.9 * (upper - lower) / most);
            if (ticks.unit == TickUnit::Day && last == xs.size() - 1) {
                EXPECT_EQ(ticks.at.back(), xs.back());
            }
            units << int(ticks.unit) * 1000 + ticks.step;
        }
    }
    EXPECT_GE(units.size(), 12);  // days by one to three, weeks, months, quarters, years, ...
}

TEST(CalendarTicks, BarDaysBeginOnTheExchangesClock) {
    const market::ExchangeClock new_york("America/New_York");
    // Intraday bars over a weekend: the days with bars, each once, from their midnights.
    const std::vector<double> xs = {
        at("America/New_York", 2024, 3, 8, 9, 30), at("America/New_York", 2024, 3, 8, 15, 59),
        at("America/New_York", 2024, 3, 11, 9, 30), at("America/New_York", 2024, 3, 11, 10)};
    EXPECT_EQ(prices::bar_days(xs, new_york),
              (std::vector<double>{at("America/New_York", 2024, 3, 8),
                                   at("America/New_York", 2024, 3, 11)}));
    EXPECT_TRUE(prices::bar_days({kNaN}, new_york).empty());
}

// ---- the view ----

// Bars a day apart, from 0.
std::vector<double> days(int n) {
    std::vector<double> xs;
    for (int i = 0; i < n; ++i) xs.push_back(i * 86400.0);
    return xs;
}

TEST(ChartView, BarsInViewAndTheNearestAmongThem) {
    const auto xs = days(10);
    EXPECT_EQ(prices::bars_in(xs, {86400, 3 * 86400}), (BarRange{1, 4}));
    EXPECT_EQ(prices::bars_in(xs, {0.5 * 86400, 0.9 * 86400}).size(), 0u);
    EXPECT_EQ(prices::bars_in(xs, {-1e9, 1e9}), (BarRange{0, 10}));
    // A pointer beyond the view takes the view's edge bar, not one out of sight.
    EXPECT_EQ(prices::nearest_bar_in(xs, 8 * 86400, {2, 5}), 4u);
    EXPECT_EQ(prices::nearest_bar_in(xs, 0, {2, 5}), 2u);
    EXPECT_EQ(prices::nearest_bar_in(xs, 3.5 * 86400, {2, 5}),
              3u);  // a tie goes to the earlier bar
    EXPECT_EQ(prices::nearest_bar_in(xs, 3 * 86400, {4, 4}), std::nullopt);
}

struct ZoomCase {
    const char* name;
    AxisSpan view;
    double anchor;
    double factor;
    AxisSpan want;
};
void PrintTo(const ZoomCase& c, std::ostream* os) { *os << c.name; }

// Over a whole series of [0, 100] whose narrowest view is 10 wide.
const ZoomCase kZooms[] = {
    {"in_around_the_middle", {0, 100}, 50, 0.5, {25, 75}},
    {"in_keeps_the_anchor_in_place", {0, 100}, 80, 0.5, {40, 90}},
    {"out_back_to_the_whole", {25, 75}, 50, 4, {0, 100}},
    {"out_near_an_end_slides_inside", {80, 100}, 95, 2, {60, 100}},
    {"in_stops_at_the_narrowest", {40, 60}, 50, 0.1, {45, 55}},
    {"anchor_outside_counts_as_the_edge", {20, 40}, -500, 0.5, {20, 30}},
    {"nonsense_factor_changes_nothing", {20, 40}, 30, kNaN, {20, 40}},
};

class ChartZoom : public ::testing::TestWithParam<ZoomCase> {};

TEST_P(ChartZoom, StaysWithinTheSeries) {
    const ZoomCase& c = GetParam();
    const AxisSpan got = prices::zoomed(c.view, {0, 100}, c.anchor, c.factor, 10);
    EXPECT_DOUBLE_EQ(got.lower, c.want.lower);
    EXPECT_DOUBLE_EQ(got.upper, c.want.upper);
}

INSTANTIATE_TEST_SUITE_P(Cases, ChartZoom, ::testing::ValuesIn(kZooms),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ChartView, PanStopsAtTheEndsAndRevealMovesTheLeast) {
    const AxisSpan full{0, 100};
    EXPECT_EQ(prices::panned({20, 40}, full, 10), (AxisSpan{30, 50}));
    EXPECT_EQ(prices::panned({20, 40}, full, -50), (AxisSpan{0, 20}));
    EXPECT_EQ(prices::panned({20, 40}, full, 500), (AxisSpan{80, 100}));
    EXPECT_EQ(prices::panned({20, 40}, full, kNaN), (AxisSpan{20, 40}));
    // Inside, away from the edges: no move. Past an edge: just past it by a twentieth.
    EXPECT_EQ(prices::revealing({20, 40}, full, 30), (AxisSpan{20, 40}));
    EXPECT_EQ(prices::revealing({20, 40}, full, 50), (AxisSpan{31, 51}));
    EXPECT_EQ(prices::revealing({20, 40}, full, 5), (AxisSpan{4, 24}));
    EXPECT_EQ(prices::revealing({20, 40}, full, 100), (AxisSpan{80, 100}));
    EXPECT_TRUE(prices::is_full(full, full));
    EXPECT_FALSE(prices::is_full({0, 99}, full));
}

TEST(ChartView, NarrowestViewHoldsAboutFiveBars) {
    EXPECT_DOUBLE_EQ(prices::narrowest_view(days(100), {0, 99 * 86400.0}), 5 * 86400.0);
    // A short series cannot be narrowed below its whole.
    EXPECT_DOUBLE_EQ(prices::narrowest_view(days(3), {-1000, 2 * 86400.0 + 1000}),
                     2 * 86400.0 + 2000);
    EXPECT_DOUBLE_EQ(prices::narrowest_view(days(1), {-5, 5}), 10);
}

TEST(ChartView, PriceAxisFitsTheClosesInView) {
    const std::vector<double> closes = {10, kNaN, 30, 20, 1000};
    const auto some = prices::price_span_of(closes, {0, 4});
    ASSERT_TRUE(some);
    EXPECT_EQ(*some, prices::price_span(10, 30));  // the same air as the whole view
    EXPECT_EQ(prices::price_span_of(closes, {1, 2}), std::nullopt);  // no close in view
    EXPECT_EQ(*prices::price_span_of(closes, {0, 9}), prices::price_span(10, 1000));
}

}  // namespace
