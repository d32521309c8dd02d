// SPDX-License-Identifier: GPL-3.0-or-later
// The real client against the loopback fake service: a history of intraday bars within what the
// service keeps, and a month of minute bars asked for in windows.

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <thread>

#include "client_fixture.h"

using namespace market;
using namespace client_tests;
using namespace std::chrono_literals;

// Intraday bars for a period further back than the service keeps them are asked for
// by the span it keeps, an hour inside its limit; a period within it by its name.
TEST_F(ClientTest, IntradayPeriodsBeyondWhatTheServiceKeepsAskForWhatItKeeps) {
    fake.serve_fixture(kChart, "market/chart_aapl_daily.json");
    const struct {
        Period period;
        Interval interval;
        std::int64_t kept_days;  // 0: asked for by the period's name
    } cases[] = {
        {"5d", "1m", 0},  {"1mo", "2m", 0},   {"3mo", "5m", 60}, {"6mo", "90m", 60},
        {"1y", "60m", 0}, {"2y", "60m", 730}, {"5y", "1h", 730}, {"5y", "1d", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.period.text()) + " of " + std::string(c.interval.text()));
        fake.clear_requests();
        const std::int64_t before = now_seconds();
        EXPECT_FALSE(client->history("AAPL", c.period, c.interval).empty());
        const std::int64_t after = now_seconds();
        const auto requests = fake.requests_to(kChart);
        ASSERT_EQ(requests.size(), 1u);
        const FakeRequest& r = requests[0];
        EXPECT_EQ(r.param("interval"), c.interval.text());
        if (c.kept_days == 0) {
            EXPECT_EQ(r.param("range"), c.period.text());
            continue;
        }
        EXPECT_EQ(r.param("range"), "");
        const std::int64_t start = std::stoll(r.param("period1"));
        const std::int64_t end = std::stoll(r.param("period2"));
        EXPECT_GE(end, before);
        EXPECT_LE(end, after);
        EXPECT_EQ(end - start, c.kept_days * 86400 - 3600);
    }
}

// ------------------------------------------------------- minute bars in windows

namespace {

constexpr std::int64_t kDay = 86400;

// Which of a month's five windows of minute bars the request asks for, oldest first.
int window_of(const FakeRequest& r) {
    return int((std::stoll(r.param("period1")) - (now_seconds() - 30 * kDay)) / (7 * kDay));
}

// The series the month's windows make together: every bar once, in time order, the
// newest window's live bar (at `live`, 0 for none) among them.
void expect_month_joined(const PriceTable& t, const std::vector<FakeRequest>& requests,
                         std::int64_t live) {
    ASSERT_EQ(requests.size(), 5u);
    std::vector<Span> windows;
    for (const FakeRequest& r : requests)
        windows.push_back({std::stoll(r.param("period1")), std::stoll(r.param("period2"))});
    std::sort(windows.begin(), windows.end(),
              [](const Span& a, const Span& b) { return a.start < b.start; });
    for (std::size_t i = 1; i < windows.size(); ++i)
        EXPECT_EQ(windows[i].start, windows[i - 1].end) << "windows leave no gap and overlap not";
    for (const Span& w : windows) EXPECT_LE(w.end - w.start, 7 * kDay);
    EXPECT_EQ(windows.back().end - windows.front().start, 30 * kDay - 3600);
    std::vector<std::int64_t> expected = minute_stamps(windows.front().start, windows.back().end);
    if (live != 0) expected.push_back(live);
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    ASSERT_EQ(t.date, expected);
    ASSERT_TRUE(t.close && t.volume);
    for (std::size_t i = 0; i < t.size(); ++i) {
        ASSERT_EQ((*t.close)[i], minute_close(t.date[i])) << i;
        ASSERT_EQ((*t.volume)[i], double(t.date[i] % 1000)) << i;
    }
    EXPECT_EQ(t.clock.zone_name(), "America/New_York");
}

}  // namespace

// A month of minute bars is five windows of at most seven days, all out at once and
// joined exactly, however the service answers at the edges and in whatever order.
TEST_F(ClientTest, AMonthOfMinuteBarsIsFiveWindowsJoinedExactly) {
    struct Case {
        const char* name;
        MinuteChart how;
        bool oldest_last;    // the oldest window's answer arrives after the others
        bool live;           // every window's answer ends with the running price
        bool ahead = false;  // the service's clock runs ahead: the newest window's
                             // running price is stamped past that window's end
    } cases[] = {
        {"as asked", {}, false, false},
        {"the bar at each edge in both windows", {.repeat_edge = true}, false, false},
        {"out of order", {}, true, false},
        {"a live bar in every answer", {}, false, true},
        {"the service's clock ahead of ours", {}, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.clear_requests();
        // The server's threads get copies: what they read is known to them before any
        // answer leaves, and the answers' way back is no synchronisation a thread checker sees.
        auto live = std::make_shared<std::atomic<std::int64_t>>(0);
        fake.get(kChart, [this, c, live](const FakeRequest& r) {
            MinuteChart how = c.how;
            if (c.live) {
                // The running price when each window was answered: not on a whole
                // minute, and past the end of every window but the newest.
                how.live_at = now_seconds() - 17 - window_of(r);
                if (window_of(r) == 4) *live = how.live_at;
            }
            if (c.ahead && window_of(r) == 4) {
                how.live_at = std::stoll(r.param("period2")) + 25;
                *live = how.live_at;
            }
            if (c.oldest_last && window_of(r) == 0) {
                EXPECT_TRUE(fake.wait_for(kChart, 5, 5s));
                std::this_thread::sleep_for(50ms);  // the others' answers on their way
            }
            return minute_chart_answer(r, how);
        });
        const PriceTable t = client->history("AAPL", "1mo", "1m");
        expect_month_joined(t, fake.requests_to(kChart), live->load());
        if (c.live || c.ahead) {
            EXPECT_EQ(std::count(t.date.begin(), t.date.end(), live->load()), 1);
        }
    }
}

// A window that fails fails the whole history with its own message: no series is
// made of the others as if it were whole. Windows that cannot be one history are
// refused.
TEST_F(ClientTest, AMonthOfMinuteBarsFailsWithTheWindowThatFailed) {
    const std::string kNotTogether =
        "The service answered pieces that do not belong together for the price history of "
        "AAPL; try again.";
    const std::string refused =
        R"({"chart":{"result":null,"error":{"code":"Unprocessable Entity","description":"The requested range must be within the last 30 days."}}})";
    struct Case {
        const char* name;
        std::function<FakeResponse(const FakeRequest&)> third;  // the third window's answer
        std::string message;
    } cases[] = {
        {"refused", [refused](const FakeRequest&) { return FakeResponse::json(refused, 422); },
         "The requested range must be within the last 30 days."},
        {"another zone",
         [](const FakeRequest& r) { return minute_chart_answer(r, {.zone = "Europe/London"}); },
         kNotTogether},
        {"another currency",
         [](const FakeRequest& r) { return minute_chart_answer(r, {.currency = "EUR"}); },
         kNotTogether},
        // Answers to another request: each would leave a week wrong or missing.
        {"the previous window's bars",
         [](const FakeRequest& r) { return minute_chart_answer(r, {.span_shift = -7 * kDay}); },
         kNotTogether},
        {"a day early",
         [](const FakeRequest& r) { return minute_chart_answer(r, {.span_shift = -kDay}); },
         kNotTogether},
        {"a day late",
         [](const FakeRequest& r) { return minute_chart_answer(r, {.span_shift = kDay}); },
         kNotTogether},
        {"five-minute bars",
         [](const FakeRequest& r) { return minute_chart_answer(r, {.minutes = 5}); }, kNotTogether},
        {"another symbol's prices",
         [](const FakeRequest& r) { return minute_chart_answer(r, {.symbol = "MSFT"}); },
         kNotTogether},
        {"stamps 30 s off the minute",
         [](const FakeRequest& r) { return minute_chart_answer(r, {.stamp_shift = 30}); },
         kNotTogether},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.clear_requests();
        fake.get(kChart, [third = c.third](const FakeRequest& r) {
            return window_of(r) == 2 ? third(r) : minute_chart_answer(r);
        });
        try {
            client->history("AAPL", "1mo", "1m");
            ADD_FAILURE() << "a history was made without the third window";
        } catch (const MarketError& e) {
            EXPECT_EQ(e.what(), c.message);
        }
        // The windows went out at once, and the history failed on the third one's
        // answer without waiting for the last ones' to come: their requests may still
        // be on the way. Every window is asked for, each once.
        ASSERT_TRUE(fake.wait_for(kChart, 5, 5s));
        std::multiset<int> asked;
        for (const FakeRequest& r : fake.requests_to(kChart)) asked.insert(window_of(r));
        EXPECT_EQ(asked, (std::multiset<int>{0, 1, 2, 3, 4})) << "no window is asked for again";
    }
}

// A window that comes back without bars while the windows around it have bars is a
// hole in the history, told with it; at either end of the month it is no hole but
// where the bars begin or end.
TEST_F(ClientTest, AnEmptyWindowBetweenWindowsWithBarsIsAGap) {
    struct Case {
        const char* name;
        std::set<int> empty;  // the windows that answer without bars
        std::vector<std::pair<int, int>>
            gaps;  // from the start of one window to the end of another
    } cases[] = {
        {"none", {}, {}},
        {"the third", {2}, {{2, 2}}},
        {"the second and third", {1, 2}, {{1, 2}}},
        {"the second and fourth", {1, 3}, {{1, 1}, {3, 3}}},
        {"the oldest", {0}, {}},
        {"the newest", {4}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.clear_requests();
        fake.get(kChart, [empty = c.empty](const FakeRequest& r) {
            return minute_chart_answer(r, {.no_bars = empty.count(window_of(r)) > 0});
        });
        const ChartAnswer got = client->history_answer("AAPL", "1mo", "1m");
        std::vector<Span> windows;
        for (const FakeRequest& r : fake.requests_to(kChart))
            windows.push_back({std::stoll(r.param("period1")), std::stoll(r.param("period2"))});
        ASSERT_EQ(windows.size(), 5u);
        std::sort(windows.begin(), windows.end(),
                  [](const Span& a, const Span& b) { return a.start < b.start; });
        std::vector<Span> gaps;
        for (const auto& [from, to] : c.gaps)
            gaps.push_back({windows[from].start, windows[to].end});
        EXPECT_EQ(got.gaps, gaps);
        // The bars that came are all there.
        std::vector<std::int64_t> expected;
        for (int w = 0; w < 5; ++w)
            if (!c.empty.count(w)) {
                const auto bars = minute_stamps(windows[w].start, windows[w].end);
                expected.insert(expected.end(), bars.begin(), bars.end());
            }
        EXPECT_EQ(got.table.date, expected);
    }
    // The window is told of the gap with the history.
    install_aapl_scenario(fake);
    fake.get(kChart, [](const FakeRequest& r) {
        return minute_chart_answer(r, {.no_bars = window_of(r) == 2});
    });
    EXPECT_EQ(client->history_and_info("AAPL", "1mo", "1m").gaps.size(), 1u);
}

// How a gap is told, on the exchange's clock.
TEST(GapText, NamesBothEndsOnTheExchangesClock) {
    const ExchangeClock new_york("America/New_York");
    // 2026-02-10 14:23 UTC to 2026-02-17 14:23 UTC.
    EXPECT_EQ(gap_text({1770733380, 1771338180}, new_york),
              "no bars from 2026-02-10 09:23 to 2026-02-17 09:23 EST");
    // Across the change to summer time (2026-03-08).
    EXPECT_EQ(gap_text({1772720580, 1773325380}, new_york),
              "no bars from 2026-03-05 09:23 EST to 2026-03-12 10:23 EDT");
    EXPECT_EQ(gap_text({1770733380, 1771338180}, ExchangeClock()),
              "no bars from 2026-02-10 14:23 to 2026-02-17 14:23 UTC");
}
