// SPDX-License-Identifier: GPL-3.0-or-later
// Today's change counts from the previous regular session's close whatever the period
// shown: as the chart's meta names it, else the last bar of that session; left out
// where neither tells, rather than counted from another day.

#include <date/date.h>
#include <date/tz.h>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "market/quote.h"
#include "market/readers.h"

using namespace market;

namespace {

const char* const kNewYork = "America/New_York";

std::int64_t at(int d, int hh, int mm) {
    using namespace date;
    const auto local =
        local_days{year{2026} / 4 / d} + std::chrono::hours{hh} + std::chrono::minutes{mm};
    return zoned_time{kNewYork, local}.get_sys_time().time_since_epoch().count();
}

std::string n(std::int64_t v) { return std::to_string(v); }

// A New York share's bars: (day of April 2026, hour, minute, close).
struct Bar {
    int day, hour, minute;
    double close;
};

// Wednesday 2026-04-22 in hours, its last regular bar (15:30) closing at 270, and
// Thursday's first two; the latest price Thursday 11:00.
const std::vector<Bar> kTwoDaysOfHours = {
    {22, 9, 30, 265}, {22, 12, 30, 268}, {22, 15, 30, 270}, {23, 9, 30, 271}, {23, 10, 30, 272}};

std::string session(int d) {
    return R"({"start":)" + n(at(d, 9, 30)) + R"(,"end":)" + n(at(d, 16, 0)) + "}";
}

struct Case {
    const char* name;
    std::string interval;
    std::string meta;  // besides the share's own fields
    std::vector<Bar> bars;
    std::string extra;  // more of the result: tradingPeriods, events
    std::optional<double> previous_close;
    const char* change;  // the line's first part at 11:00; empty: no change shown
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::string body(const Case& c) {
    std::string times, closes;
    for (const Bar& b : c.bars) {
        times += (times.empty() ? "" : ",") + n(at(b.day, b.hour, b.minute));
        closes += (closes.empty() ? "" : ",") + std::to_string(b.close);
    }
    return R"({"chart":{"result":[{"meta":{"currency":"USD","exchangeTimezoneName":"America/New_York",)"
           R"("priceHint":2,"regularMarketPrice":272.7,"regularMarketTime":)" +
           n(at(23, 11, 0)) + c.meta + R"(},"timestamp":[)" + times +
           R"(],"indicators":{"quote":[{"close":[)" + closes + "]}]}" + c.extra +
           R"(}],"error":null}})";
}

std::vector<Case> cases() {
    const std::string five_days = R"(,"range":"5d","previousClose":250,"chartPreviousClose":250)";
    return {
        // The close before five days of bars is another day's: Wednesday's last bar
        // is the session before.
        {"days_of_hours_count_from_the_last_bar_before_today", "1h", five_days, kTwoDaysOfHours, "",
         270.0, "▲ +2.70 (+1.00 %) today"},
        {"meta_naming_the_regular_sessions_close", "1h",
         five_days + R"(,"regularMarketPreviousClose":271.5)", kTwoDaysOfHours, "", 271.5,
         "▲ +1.20 (+0.44 %) today"},
        // A chart of one day: the close before its first bar is the session before.
        {"one_days_chart_close_before_its_first_bar",
         "1m",
         R"(,"range":"1d","chartPreviousClose":273.17)",
         {{23, 9, 30, 271}},
         "",
         273.17,
         "▼ -0.47 (-0.17 %) today"},
        {"one_days_chart_previous_close",
         "1m",
         R"(,"range":"1d","previousClose":273.17)",
         {{23, 9, 30, 271}},
         "",
         273.17,
         "▼ -0.47 (-0.17 %) today"},
        // Extended hours: Wednesday's 16:00 bar is post-market, not the session's close.
        {"post_market_bar_is_not_the_close",
         "1h",
         five_days + R"(,"tradingPeriods":{"regular":[[)" + session(22) + "],[" + session(23) +
             "]]}",
         {{22, 15, 30, 270}, {22, 16, 0, 280}, {23, 9, 30, 271}},
         "",
         270.0,
         "▲ +2.70 (+1.00 %) today"},
        // A chart of the latest day's bars alone: the close before them is the one.
        {"bars_of_the_latest_day_count_from_the_close_before_them",
         "1h",
         R"(,"range":"","chartPreviousClose":273.17)",
         {{23, 9, 30, 271}},
         "",
         273.17,
         "▼ -0.47 (-0.17 %) today"},
        {"bars_of_the_latest_day_and_no_close_before_them_are_left_out",
         "1h",
         R"(,"range":"")",
         {{23, 9, 30, 271}},
         "",
         std::nullopt,
         ""},
        // Wednesday named a session but sent no bar of it: Tuesday's close is not the
        // one before.
        {"a_session_without_bars_is_left_out",
         "1h",
         five_days + R"(,"tradingPeriods":[[)" + session(21) + "],[" + session(22) + "],[" +
             session(23) + "]]",
         {{21, 15, 30, 260}, {23, 9, 30, 271}},
         "",
         std::nullopt,
         ""},
        {"daily_bars_count_from_the_day_before",
         "1d",
         R"(,"range":"1mo","chartPreviousClose":200)",
         {{21, 9, 30, 260}, {22, 9, 30, 270}, {23, 9, 30, 272}},
         "",
         270.0,
         "▲ +2.70 (+1.00 %) today"},
        // Yesterday's adjusted close is lowered by today's dividend.
        {"daily_bars_on_a_dividend_day_are_left_out",
         "1d",
         R"(,"range":"1mo")",
         {{22, 9, 30, 270}, {23, 9, 30, 272}},
         R"(,"events":{"dividends":{")" + n(at(23, 9, 30)) + R"(":{"amount":0.26,"date":)" +
             n(at(23, 9, 30)) + "}}}",
         std::nullopt,
         ""},
        {"bars_ending_before_the_latest_price_are_left_out",
         "1d",
         R"(,"range":"1mo")",
         {{21, 9, 30, 260}, {22, 9, 30, 270}},
         "",
         std::nullopt,
         ""},
        {"weekly_bars_hold_no_session",
         "1wk",
         R"(,"range":"1y")",
         {{13, 9, 30, 260}, {20, 9, 30, 270}, {23, 9, 30, 272}},
         "",
         std::nullopt,
         ""},
    };
}

class TodaysChange : public testing::TestWithParam<Case> {};

TEST_P(TodaysChange, CountsFromThePreviousRegularSessionsClose) {
    const Case& c = GetParam();
    const ChartAnswer answer = read_chart(body(c), *Interval::parse(c.interval));
    EXPECT_EQ(answer.quote.previous_close, c.previous_close);
    const auto parts = quote_parts(answer.quote, at(23, 11, 0) + 60);
    const std::string first = parts.empty() || parts[0].name != "change" ? "" : parts[0].text;
    EXPECT_EQ(first, c.change);
}

INSTANTIATE_TEST_SUITE_P(Charts, TodaysChange, testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Minute bars come in windows; the newest may hold today alone, and the session
// before is in the window before it.
TEST(TodaysChange, CountsFromTheSessionBeforeInAnOlderWindow) {
    const Interval minute = *Interval::parse("1m");
    const auto window = [&](std::vector<Bar> bars) {
        return read_chart(body({"", "1m", R"(,"range":"")", std::move(bars), "", {}, ""}), minute);
    };
    std::vector<ChartAnswer> pieces;
    pieces.push_back(window({{22, 15, 58, 269.5}, {22, 15, 59, 270}}));
    pieces.push_back(window({{23, 9, 30, 271}, {23, 9, 31, 272}}));
    ASSERT_FALSE(pieces.back().quote.previous_close);
    const ChartAnswer joined = join_chart_pieces(
        std::move(pieces), {{at(22, 0, 0), at(23, 0, 0)}, {at(23, 0, 0), at(23, 11, 0)}}, minute);
    EXPECT_EQ(joined.quote.previous_close, 270.0);
}

}  // namespace
