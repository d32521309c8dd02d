// SPDX-License-Identifier: GPL-3.0-or-later
// Which bars lie outside their day's regular session, on the exchange's clock.
#include <gtest/gtest.h>

#include "prices/extended_hours.h"

namespace {

using prices::BarHours;

TEST(ExtendedHours, ABarBeforeItsDaysSessionIsPreMarketAndOneAfterItPostMarket) {
    const market::ExchangeClock new_york("America/New_York");
    // Tuesday and Wednesday 2024-10-15/16, 09:30 to 16:00 EDT (13:30 to 20:00 UTC).
    const std::int64_t tue = 1728999000, wed = tue + 86400;
    const std::vector<market::Span> sessions = {{tue, tue + 23400}, {wed, wed + 23400}};
    const struct {
        const char* name;
        std::int64_t stamp;
        BarHours hours;
    } cases[] = {
        {"04:00, the first pre-market bar", tue - 5 * 3600 - 1800, BarHours::Pre},
        {"09:29", tue - 60, BarHours::Pre},
        {"09:30, the open", tue, BarHours::Regular},
        {"15:59", tue + 23400 - 60, BarHours::Regular},
        {"16:00, the close", tue + 23400, BarHours::Post},
        // 20:30 EDT is 00:30 UTC of the next day: the day is the exchange's.
        {"20:30", tue + 11 * 3600, BarHours::Post},
        {"Wednesday 08:00", wed - 5400, BarHours::Pre},
        {"Thursday, whose session is not named", wed + 86400 - 3600, BarHours::Regular},
    };
    std::vector<std::int64_t> stamps;
    for (const auto& c : cases) stamps.push_back(c.stamp);
    const std::vector<BarHours> hours =
        prices::bar_hours(stamps, sessions, new_york, market::Interval("5m"));
    ASSERT_EQ(hours.size(), stamps.size());
    for (std::size_t i = 0; i < stamps.size(); ++i)
        EXPECT_EQ(hours[i], cases[i].hours) << cases[i].name;
    EXPECT_TRUE(prices::bar_hours(stamps, {}, new_york, market::Interval("5m")).empty())
        << "no sessions, nothing marked";
}

// A bar of a day or longer holds the whole day: stamped at the day's midnight (as the
// service's daily bars are read) or at the open, it is of no session, though the
// answer names the day's session.
TEST(ExtendedHours, DailyAndLongerBarsHaveNoPartOfTheDay) {
    const market::ExchangeClock new_york("America/New_York");
    const std::int64_t open = 1728999000;  // Tuesday 2024-10-15 09:30 EDT
    const std::vector<market::Span> sessions = {{open, open + 23400}};
    const std::vector<std::int64_t> stamps = {open - 9 * 3600 - 1800, open, open + 23401};
    for (market::Interval interval :
         {market::Interval("1d"), market::Interval("5d"), market::Interval("1wk"),
          market::Interval("1mo"), market::Interval("3mo")})
        EXPECT_TRUE(prices::bar_hours(stamps, sessions, new_york, interval).empty())
            << interval.text();
    EXPECT_EQ(prices::bar_hours(stamps, sessions, new_york, market::Interval("1h")),
              (std::vector<BarHours>{BarHours::Pre, BarHours::Regular, BarHours::Post}));
}

TEST(ExtendedHours, RunsOfBarsOutsideTheSessionAreShadedTogether) {
    using enum BarHours;
    EXPECT_EQ(prices::extended_runs({Pre, Pre, Regular, Regular, Post, Post, Pre, Regular, Post}),
              (std::vector<std::pair<std::size_t, std::size_t>>{{0, 1}, {4, 5}, {6, 6}, {8, 8}}));
    EXPECT_TRUE(prices::extended_runs({Regular, Regular}).empty());
    EXPECT_EQ(prices::hours_name(Pre), QStringLiteral("pre-market"));
    EXPECT_EQ(prices::hours_name(Post), QStringLiteral("post-market"));
    EXPECT_TRUE(prices::hours_name(Regular).isEmpty());
}

// A band covers its bars' whole slots: half a bar on either side of its first and last
// bar, as a candle is drawn around its bar's place, but never into a neighbour's slot.
TEST(ExtendedHours, ARunCoversItsBarsWholeSlots) {
    const double post = 1729022400;  // 2024-10-15 16:00 EDT
    const std::vector<double> hourly = {post - 5400, post - 1800,  post,        post + 3600,
                                        post + 7200, post + 10800, post + 43200};
    using Run = std::pair<std::size_t, std::size_t>;
    using Span = std::pair<double, double>;
    // 14:30 and 15:30 regular; 16:00 to 19:00 post-market; 04:00 pre-market, last bar.
    // The 16:00 bar came half an hour after the 15:30 one: its slot starts halfway.
    EXPECT_EQ(prices::run_spans({Run{2, 5}, Run{6, 6}}, hourly, 1800),
              (std::vector<Span>{{post - 900, post + 12600}, {post + 41400, post + 45000}}));
    // A run of one bar is a whole bar, however close the bars before it came.
    EXPECT_EQ(prices::run_spans({Run{3, 3}}, hourly, 1800),
              (std::vector<Span>{{post + 1800, post + 5400}}));
    // In trading time a bar is one unit: bars 2 to 5 cover 1.5 to 5.5.
    const std::vector<double> index = {0, 1, 2, 3, 4, 5, 6};
    EXPECT_EQ(prices::run_spans({Run{2, 5}}, index, 0.5), (std::vector<Span>{{1.5, 5.5}}));
    EXPECT_TRUE(prices::run_spans({}, hourly, 1800).empty());
}

}  // namespace
