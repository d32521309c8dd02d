// SPDX-License-Identifier: GPL-3.0-or-later
// What the chart says beside the closes: the events of a bar, and the notes on data
// that look broken. Each note has its own cases, calm series among them: a note that
// cries wolf is soon ignored.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <random>
#include <tuple>

#include "prices/price_events.h"
#include "prices/price_format.h"
#include "prices/price_health.h"
#include "support/wait.h"

namespace {

using Kind = prices::HealthFinding::Kind;
using market::PriceEvent;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::int64_t kDay = 86400;
constexpr std::int64_t kFirst = 1704067200;  // 2024-01-01 00:00 UTC

// Daily bars at UTC midnights from 2024-01-01 with these closes (and opens, highs,
// lows around them).
market::PriceTable daily(const std::vector<double>& closes) {
    market::PriceTable t;
    t.open.emplace();
    t.high.emplace();
    t.low.emplace();
    t.close.emplace();
    for (std::size_t i = 0; i < closes.size(); ++i) {
        t.date.push_back(kFirst + std::int64_t(i) * kDay);
        t.open->push_back(closes[i]);
        t.high->push_back(closes[i] * 1.01);
        t.low->push_back(closes[i] * 0.99);
        t.close->push_back(closes[i]);
    }
    return t;
}

std::int64_t day(std::size_t days_after_first) {
    return kFirst + std::int64_t(days_after_first) * kDay;
}

PriceEvent split_at(std::int64_t date, double numerator, double denominator) {
    PriceEvent e;
    e.kind = PriceEvent::Kind::Split;
    e.date = date;
    e.numerator = numerator;
    e.denominator = denominator;
    return e;
}

PriceEvent split(std::size_t bar, double numerator, double denominator) {
    return split_at(kFirst + std::int64_t(bar) * kDay, numerator, denominator);
}

PriceEvent paid(PriceEvent::Kind kind, std::int64_t date, double amount) {
    PriceEvent e;
    e.kind = kind;
    e.date = date;
    e.amount = amount;
    return e;
}

// The events' places on the calendar axis: their dates.
std::vector<double> dates_of(const std::vector<PriceEvent>& events) {
    std::vector<double> dates;
    for (const PriceEvent& e : events) dates.push_back(double(e.date));
    return dates;
}

// 250 days of a lively share: moves of up to 8 % a day, one day of +30 % and one of
// -25 %, never near a factor of 100.
std::vector<double> calm_year() {
    std::mt19937 random(42);
    std::uniform_real_distribution<double> move(-0.08, 0.08);
    std::vector<double> closes{50};
    for (int i = 1; i < 250; ++i) closes.push_back(closes.back() * (1 + move(random)));
    closes[100] = closes[99] * 1.3;
    closes[180] = closes[179] * 0.75;
    return closes;
}

// ---- the notes, rule by rule ----

struct Want {
    Kind kind;
    std::vector<std::size_t> bars;  // where it shows
    std::size_t count = 0;          // Dropped: bars; Stale: days
};

struct HealthCase {
    const char* name;
    std::vector<double> closes;
    std::vector<PriceEvent> events;
    std::size_t dropped;  // bars sent without a value, on the days after the newest
    bool recent_bars;
    double days_after_last;  // how long after the newest bar "now" is
    std::vector<Want> want;
};
void PrintTo(const HealthCase& c, std::ostream* os) { *os << c.name; }

const std::vector<HealthCase> kHealth = {
    // Unit switches
    {"calm_lively_series", calm_year(), {}, 0, true, 1, {}},
    {"pence_to_pounds_and_back",
     {400, 405, 4.1, 4.0, 402},
     {},
     0,
     false,
     0,
     {{Kind::UnitSwitch, {2, 4}}}},
    {"a_jump_of_130_times_is_one", {1.0, 1.0, 130}, {}, 0, false, 0, {{Kind::UnitSwitch, {2}}}},
    {"fifty_times_is_not_a_unit", {1.0, 1.0, 50}, {}, 0, false, 0, {}},
    {"a_missing_close_does_not_hide_it",
     {400, kNaN, 4.0},
     {},
     0,
     false,
     0,
     {{Kind::UnitSwitch, {2}}}},
    // Splits the service did not apply
    {"split_not_applied",
     {400, 404, 101, 100},
     {split(2, 4, 1)},
     0,
     false,
     0,
     {{Kind::UnappliedSplit, {2}}}},
    {"split_applied", {100, 101, 101, 100}, {split(2, 4, 1)}, 0, false, 0, {}},
    {"a_real_fall_on_a_split_day", {100, 101, 75, 76}, {split(2, 4, 1)}, 0, false, 0, {}},
    {"reverse_split_not_applied",
     {2.0, 2.1, 21.5},
     {split(2, 1, 10)},
     0,
     false,
     0,
     {{Kind::UnappliedSplit, {2}}}},
    {"too_small_a_split_to_tell", {100, 100, 80}, {split(2, 5, 4)}, 0, false, 0, {}},
    {"hundred_for_one_split_is_a_split_not_a_unit",
     {500, 500, 5},
     {split(2, 100, 1)},
     0,
     false,
     0,
     {{Kind::UnappliedSplit, {2}}}},
    {"split_between_bars_shows_on_the_next",
     {400, 404, 101},
     {split_at(kFirst + kDay + kDay / 2, 4, 1)},
     0,
     false,
     0,
     {{Kind::UnappliedSplit, {2}}}},
    // Prices of zero or below
    {"zero_and_negative", {10, 11, 0, 12, -3}, {}, 0, false, 0, {{Kind::NonPositive, {2, 4}}}},
    // Dropped bars
    {"bars_left_out", {10, 11}, {}, 3, false, 0, {{Kind::Dropped, {}, 3}}},
    // The newest bar's age
    {"daily_newest_bar_nine_days_old", {10, 11}, {}, 0, true, 9.2, {{Kind::Stale, {1}, 9}}},
    {"a_long_weekend_is_not_stale", {10, 11}, {}, 0, true, 7.9, {}},
    {"weekly_bars_are_not_judged", {10, 11}, {}, 0, false, 30, {}},
    // Several at once, in the order of their kinds
    {"all_at_once",
     {400, 4.0, 0},
     {},
     2,
     true,
     10,
     {{Kind::UnitSwitch, {1}},
      {Kind::NonPositive, {2}},
      {Kind::Dropped, {}, 2},
      {Kind::Stale, {2}, 10}}},
};

class HealthNotes : public ::testing::TestWithParam<HealthCase> {};

TEST_P(HealthNotes, FlagWhatLooksBrokenAndNothingElse) {
    const HealthCase& c = GetParam();
    const market::PriceTable table = daily(c.closes);
    const std::vector<double> before = *table.close;
    std::vector<std::int64_t> dropped;
    for (std::size_t i = 0; i < c.dropped; ++i) dropped.push_back(day(c.closes.size() + i));
    const prices::HealthInput input{&table, &c.events, &dropped, c.recent_bars,
                                    table.date.back() + std::int64_t(c.days_after_last * kDay)};
    const auto found = prices::check_health(input);
    ASSERT_EQ(found.size(), c.want.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].kind, c.want[i].kind) << i;
        std::vector<std::int64_t> dates;
        for (std::size_t bar : c.want[i].bars) dates.push_back(table.date[bar]);
        // Bars left out are told by their own dates.
        if (c.want[i].kind == Kind::Dropped) dates = dropped;
        EXPECT_EQ(found[i].dates, dates) << i;
        EXPECT_EQ(found[i].count, c.want[i].count) << i;
    }
    // Only flagged: the data stay as they came.
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_TRUE((*table.close)[i] == before[i] || std::isnan(before[i]));
}

INSTANTIATE_TEST_SUITE_P(Rules, HealthNotes, ::testing::ValuesIn(kHealth),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HealthNotes, EmptyTableOrNoCloseColumnIsQuiet) {
    market::PriceTable empty;
    EXPECT_TRUE(prices::check_health({&empty, nullptr, nullptr, true, 0}).empty());
    market::PriceTable no_close = daily({1, 100, 1});
    no_close.close.reset();
    EXPECT_TRUE(prices::check_health({&no_close, nullptr, nullptr, false, 0}).empty());
}

TEST(HealthNotes, OneLineAndTheDetailsWithDates) {
    const market::PriceTable table =
        daily({400, 4.0, 3.9, 402, 0, 405, 4.1, 4.2, 410, 4, 400, 4, 400});
    // A split whose ratio does not match the jump on its day leaves the jump a unit switch.
    const std::vector<PriceEvent> events = {split(3, 4, 1)};
    const std::vector<std::int64_t> dropped = {day(13)};
    const auto found =
        prices::check_health({&table, &events, &dropped, true, table.date.back() + 12 * kDay});
    EXPECT_EQ(
        prices::health_line(found),
        QStringLiteral(
            "Data notes: closes jump ×100 or ÷100 on 8 dates; prices of zero or below on 1 date; "
            "1 bar without values left out; newest bar 12 days old"));
    const QString details = prices::health_details(found, market::ExchangeClock(), false);
    EXPECT_EQ(
        details.split(QLatin1Char('\n')),
        (QStringList{QStringLiteral(
                         "Closes jump about ×100 or ÷100 from one bar to the next, as when prices "
                         "switch between units such as pence and pounds: 2024-01-02, 2024-01-04, "
                         "2024-01-07, 2024-01-09, 2024-01-10, 2024-01-11 and 2 more."),
                     QStringLiteral("Prices of zero or below: 2024-01-05."),
                     QStringLiteral("1 bar came without any values and was left out: 2024-01-14."),
                     QStringLiteral("The newest bar, 2024-01-13, is 12 days old.")}));
    EXPECT_TRUE(prices::health_line({}).isEmpty());

    // Many bars left out: their dates cut like the others'.
    std::vector<std::int64_t> many;
    for (std::size_t d = 20; d < 28; ++d) many.push_back(day(d));
    const auto left_out = prices::check_health({&table, nullptr, &many, false, 0});
    EXPECT_EQ(
        prices::health_details({left_out.back()}, market::ExchangeClock(), false),
        QStringLiteral("8 bars came without any values and were left out: 2024-01-21, "
                       "2024-01-22, 2024-01-23, 2024-01-24, 2024-01-25, 2024-01-26 and 2 more."));

    const market::PriceTable raw = daily({400, 404, 101, 100});
    const std::vector<PriceEvent> raw_split = {split(2, 4, 1)};
    const auto unapplied = prices::check_health({&raw, &raw_split, nullptr, false, 0});
    EXPECT_EQ(prices::health_line(unapplied),
              QStringLiteral("Data notes: split 4:1 looks unapplied"));
    EXPECT_EQ(prices::health_details(unapplied, market::ExchangeClock(), false),
              QStringLiteral("The split 4:1 of 2024-01-03 looks unapplied: the closes jump by its "
                             "ratio across it."));
}

// ---- events beside the bars ----

TEST(PriceEvents, NamedAsTheReadOutShowsThem) {
    EXPECT_EQ(prices::event_text(split(0, 4, 1)), QStringLiteral("split 4:1"));
    EXPECT_EQ(prices::event_text(split(0, 3, 2)), QStringLiteral("split 3:2"));
    EXPECT_EQ(prices::event_text(split(0, 1, 10)), QStringLiteral("split 1:10"));
    EXPECT_EQ(prices::event_text(paid(PriceEvent::Kind::Dividend, 0, 0.24)),
              QStringLiteral("dividend 0.24"));
    EXPECT_EQ(prices::event_text(paid(PriceEvent::Kind::Dividend, 0, 0.205)),
              QStringLiteral("dividend 0.205"));
    EXPECT_EQ(prices::event_text(paid(PriceEvent::Kind::CapitalGain, 0, 1.5)),
              QStringLiteral("capital gain 1.5"));
}

TEST(PriceEvents, EachOnTheBarWhosePeriodHoldsIt) {
    // Monthly bars: an ex-date inside a month belongs to that month's bar.
    const std::vector<double> months = {1704067200, 1706745600,
                                        1709251200};  // 2024-01-01, 02-01, 03-01 UTC
    const std::vector<PriceEvent> events = {
        paid(PriceEvent::Kind::Dividend, 1704067200 - kDay, 0.1),  // before the first bar: none
        paid(PriceEvent::Kind::Dividend, 1704067200, 0.2),         // on the first bar
        paid(PriceEvent::Kind::Dividend, 1707350400, 0.3),         // 2024-02-08: February
        split(0, 4, 1),                                            // 2024-01-01 with the dividend
        paid(PriceEvent::Kind::CapitalGain, 1709251200 + 10 * kDay, 2),  // in March, the newest bar
        paid(PriceEvent::Kind::Dividend, 1709251200 + 40 * kDay, 0.5),   // after March: none
    };
    std::vector<PriceEvent> sorted = events;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.date < b.date; });
    const auto by_bar = prices::events_by_bar(months, sorted);
    ASSERT_EQ(by_bar.size(), 3u);
    EXPECT_EQ(prices::events_of_bar(by_bar, 0), QStringLiteral("dividend 0.2, split 4:1"));
    EXPECT_EQ(prices::events_of_bar(by_bar, 1), QStringLiteral("dividend 0.3"));
    EXPECT_EQ(prices::events_of_bar(by_bar, 2), QStringLiteral("capital gain 2"));
    EXPECT_TRUE(prices::events_of_bar(by_bar, 7).isEmpty());
    EXPECT_TRUE(prices::events_by_bar({}, events).empty());
}

// Marks along the chart's bottom: events closer than a mark's width share one.
struct MarkCase {
    const char* name;
    std::vector<std::pair<PriceEvent::Kind, std::int64_t>> events;  // kind, seconds
    double apart;
    std::vector<std::tuple<std::size_t, std::size_t, PriceEvent::Kind>> want;  // first, last, shape
};
void PrintTo(const MarkCase& c, std::ostream* os) { *os << c.name; }

constexpr auto kDiv = PriceEvent::Kind::Dividend;
constexpr auto kGain = PriceEvent::Kind::CapitalGain;
constexpr auto kSplit = PriceEvent::Kind::Split;

const MarkCase kMarks[] = {
    {"none", {}, 10, {}},
    {"far_apart_stand_alone", {{kDiv, 0}, {kDiv, 100}}, 10, {{0, 1, kDiv}, {1, 2, kDiv}}},
    {"a_mark_apart_stand_alone", {{kDiv, 0}, {kDiv, 10}}, 10, {{0, 1, kDiv}, {1, 2, kDiv}}},
    {"closer_merge_under_the_gain", {{kDiv, 0}, {kGain, 5}, {kDiv, 9}}, 10, {{0, 3, kGain}}},
    {"a_split_shapes_its_mark", {{kDiv, 0}, {kSplit, 3}, {kGain, 4}}, 10, {{0, 3, kSplit}}},
    // A dense run is cut a mark's width at a time, not chained into one.
    {"dense_run_does_not_chain",
     {{kDiv, 0}, {kDiv, 6}, {kDiv, 12}, {kDiv, 18}, {kDiv, 24}},
     10,
     {{0, 2, kDiv}, {2, 4, kDiv}, {4, 5, kDiv}}},
};

class EventMarks : public ::testing::TestWithParam<MarkCase> {};

TEST_P(EventMarks, MergeWhatWouldOverlap) {
    const MarkCase& c = GetParam();
    std::vector<PriceEvent> events;
    for (const auto& [kind, at] : c.events) events.push_back(paid(kind, at, 1));
    const auto marks = prices::event_marks(events, dates_of(events), c.apart);
    ASSERT_EQ(marks.size(), c.want.size());
    for (std::size_t i = 0; i < marks.size(); ++i) {
        EXPECT_EQ(std::tuple(marks[i].first, marks[i].last, marks[i].kind), c.want[i]) << i;
        EXPECT_EQ(marks[i].at, double(events[marks[i].first].date)) << i;
        if (i > 0) {
            EXPECT_GE(marks[i].at - marks[i - 1].at, c.apart);
        }
    }
}
INSTANTIATE_TEST_SUITE_P(Cases, EventMarks, ::testing::ValuesIn(kMarks),
                         [](const auto& info) { return std::string(info.param.name); });

// What the read-out says of one bar's events: each named with its amount, those of a
// kind together; only past three are they counted. Marks shared with other bars' events
// change nothing: the read-out is of its bar.
struct BarEventsCase {
    const char* name;
    std::vector<PriceEvent> events;  // all on one quarter's bar, in date order
    const char* text;
};
void PrintTo(const BarEventsCase& c, std::ostream* os) { *os << c.name; }

const BarEventsCase kBarEvents[] = {
    {"one", {paid(kDiv, day(1), 0.18)}, "dividend 0.18"},
    {"two_of_a_kind",
     {paid(kDiv, day(1), 0.18), paid(kDiv, day(40), 0.21)},
     "dividends 0.18 and 0.21"},
    {"three_of_a_kind",
     {paid(kDiv, day(1), 0.1), paid(kDiv, day(30), 0.2), paid(kDiv, day(60), 0.3)},
     "dividends 0.1, 0.2 and 0.3"},
    {"kinds_in_the_order_they_came",
     {paid(kGain, day(1), 1.5), paid(kDiv, day(2), 0.1), paid(kDiv, day(60), 0.2)},
     "capital gain 1.5, dividends 0.1 and 0.2"},
    {"two_splits", {split(3, 2, 1), split(50, 3, 2)}, "splits 2:1 and 3:2"},
    {"four_are_counted",
     {paid(kDiv, day(1), 0.1), paid(kDiv, day(20), 0.2), paid(kDiv, day(40), 0.3),
      paid(kDiv, day(60), 0.4)},
     "4 dividends"},
    {"four_of_kinds_are_counted_by_kind",
     {split(1, 4, 1), paid(kDiv, day(2), 0.1), paid(kGain, day(3), 1.2), paid(kDiv, day(60), 0.2)},
     "1 split, 2 dividends, 1 capital gain"},
};

class BarEventsText : public ::testing::TestWithParam<BarEventsCase> {};

TEST_P(BarEventsText, NamedEachUpToThree) {
    const BarEventsCase& c = GetParam();
    const std::vector<double> quarter = {double(day(0)), double(day(91))};
    const auto by_bar = prices::events_by_bar(quarter, c.events);
    ASSERT_EQ(by_bar.size(), 1u);
    EXPECT_EQ(prices::events_of_bar(by_bar, 0), QString::fromUtf8(c.text));
}
INSTANTIATE_TEST_SUITE_P(Cases, BarEventsText, ::testing::ValuesIn(kBarEvents),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PriceEvents, PointerOnAMarkTakesTheBarOfItsFirstEvent) {
    const std::vector<double> days = {double(day(0)), double(day(1)), double(day(30))};
    const std::vector<PriceEvent> events = {
        paid(kDiv, day(0) - kDay, 0.1),                     // before the first bar: none
        paid(kDiv, day(1), 0.5), paid(kGain, day(1), 1.2),  // bar 1
        split(30, 2, 1),                                    // bar 2
    };
    const auto by_bar = prices::events_by_bar(days, events);
    const auto marks =
        prices::event_marks(events, dates_of(events), 4 * kDay);  // [0, 3) from day -1, [3, 4)
    const auto at = [&](double x) { return prices::bar_of_mark_at(by_bar, marks, x, 4 * kDay); };
    EXPECT_EQ(at(day(0)), 1u);  // the first mark's first event has no bar; its next one does
    EXPECT_EQ(at(day(0) - 3.5 * kDay), std::nullopt);  // beyond half a mark's width
    EXPECT_EQ(at(day(29)), 2u);
    EXPECT_EQ(at(day(15)), std::nullopt);
    EXPECT_EQ(prices::bar_of_mark_at(by_bar, {}, day(1), kDay), std::nullopt);
}

TEST(PriceEvents, ReadOutShowsAndSaysThem) {
    const QString when = QStringLiteral("2020-08-31");
    EXPECT_EQ(prices::read_out_text(when, 129.04, QStringLiteral("split 4:1")),
              QStringLiteral("2020-08-31  |  129.04  |  split 4:1"));
    EXPECT_EQ(prices::read_out_text(when, 129.04), QStringLiteral("2020-08-31  |  129.04"));
    EXPECT_EQ(prices::spoken_read_out(QStringLiteral("2024-10-09"), 229.54),
              QStringLiteral("2024-10-09, close 229.54"));
    EXPECT_EQ(prices::spoken_read_out(when, 1234.5, QStringLiteral("dividend 0.24")),
              QStringLiteral("2020-08-31, close 1,234.50, dividend 0.24"));
    EXPECT_EQ(prices::spoken_read_out(when, kNaN), QStringLiteral("2020-08-31, no close"));
}

}  // namespace
