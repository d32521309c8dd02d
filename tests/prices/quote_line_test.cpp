// SPDX-License-Identifier: GPL-3.0-or-later
// The quote line under the company name in a real window: what a fetch shows, how
// Clear and the next fetch replace it, and its timer at the market's boundaries.

#include <QAccessible>
#include <QLabel>
#include <QTimer>
#include <cmath>
#include <stdexcept>

#include "prices/qcustomplot_include.h"
#include "prices/quote_line.h"
#include "tests/prices/price_window.h"
#include "tests/support/wait.h"

namespace prices_test {
namespace {

// A New York share told its trading day of Friday 2025-03-07: pre-market from 04:00,
// open 09:30 to 16:00, after hours to 20:00 (14:00 UTC is 09:00 there).
constexpr std::int64_t kFriday = 1741305600;  // 2025-03-07 00:00 UTC
constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kPre = kFriday + 9 * kHour, kOpen = kFriday + 14 * kHour + 1800,
                       kClose = kFriday + 21 * kHour, kPost = kFriday + 25 * kHour;

market::Quote new_york_share(double change) {
    market::Quote q;
    q.currency = "USD";
    q.instrument_type = "EQUITY";
    q.clock = market::ExchangeClock("America/New_York");
    q.change = change;
    q.change_percent = change;
    q.delay_minutes = 15;
    q.day_low = 90;
    q.day_high = 110;
    q.trading_day = market::TradingDay{{kPre, kOpen}, {kOpen, kClose}, {kClose, kPost}};
    return q;
}

class QuoteLine : public PriceWindowTest {
protected:
    // The label's text as read: what screen readers hear.
    QString read() const {
        return QAccessible::queryAccessibleInterface(app->quote_lbl)->text(QAccessible::Name);
    }
    QString expected(std::int64_t now) const {
        return QString::fromStdString(market::quote_line(market::quote_parts(market->quote, now)));
    }
    std::int64_t now = kOpen + 600;
};

TEST_F(QuoteLine, EachFetchReplacesItAndClearEmptiesIt) {
    app->quote_now = [this] { return now; };
    serve(daily_prices(5));
    market->quote = new_york_share(2.5);
    market->quote.market_time = kOpen + 300;
    fetch(QStringLiteral("AAA"));
    EXPECT_TRUE(app->quote_lbl->isVisible());
    EXPECT_EQ(read(), QStringLiteral("▲ +2.50 (+2.50 %) today · Market open · Delayed 15 min · "
                                     "Day 90.00 – 110.00"));
    EXPECT_EQ(read(), expected(now));
    EXPECT_TRUE(app->quote_lbl->text().contains(COLORS.accent.name()));
    EXPECT_EQ(app->quote_lbl->toolTip(),
              QStringLiteral("Up 2.50 US dollars, 2.50 percent, since yesterday's close; market "
                             "open; delayed 15 minutes; day's range 90.00 to 110.00"));
    EXPECT_EQ(app->quote_lbl->accessibleDescription(), app->quote_lbl->toolTip());

    // A failed fetch leaves it as it was, like the name and the last close.
    market->on_history = [](auto&, auto&, auto&) -> market::PriceTable {
        throw std::runtime_error("down");
    };
    fetch(QStringLiteral("BBB"));
    EXPECT_EQ(read(), expected(now));

    app->clear_btn->click();
    EXPECT_FALSE(app->quote_lbl->isVisible());
    EXPECT_TRUE(app->quote_lbl->text().isEmpty());
    EXPECT_TRUE(app->quote_lbl->toolTip().isEmpty());
    EXPECT_FALSE(app->_quote_timer->isActive()) << "nothing left to change";

    serve(daily_prices(5));
    market->quote = new_york_share(-1.25);
    market->quote.market_time = kOpen + 300;
    fetch(QStringLiteral("CCC"));
    EXPECT_EQ(read(), expected(now));
    EXPECT_TRUE(read().startsWith(QStringLiteral("▼ -1.25 (-1.25 %) today")));
    EXPECT_TRUE(app->quote_lbl->text().contains(COLORS.down.name()));
    EXPECT_FALSE(app->quote_lbl->text().contains(COLORS.accent.name()));

    // A fetch whose answers carry nothing of it hides the line, rather than keep the last.
    market->quote = market::Quote{};
    fetch(QStringLiteral("DDD"));
    EXPECT_FALSE(app->quote_lbl->isVisible());
    EXPECT_TRUE(read().isEmpty());
}

// The timer is set to the next boundary; when it fires, the line reads the state
// anew, with no request.
TEST_F(QuoteLine, TheTimerTurnsTheStateAtEachBoundary) {
    now = kOpen - 90;
    app->quote_now = [this] { return now; };
    serve(daily_prices(5));
    market->quote = new_york_share(1);  // of no time: only the state changes
    fetch(QStringLiteral("AAA"));
    const int requests = market->count("history") + market->count("info");
    EXPECT_TRUE(read().contains(QStringLiteral(" · Pre-market · "))) << read().toStdString();

    const std::pair<std::int64_t, const char*> boundaries[] = {{kOpen, " · Market open · "},
                                                               {kClose, " · After hours · "},
                                                               {kPost, " · Market closed · "}};
    for (const auto& [boundary, state] : boundaries) {
        SCOPED_TRACE(state);
        ASSERT_TRUE(app->_quote_timer->isActive());
        const int wait_ms = app->_quote_timer->remainingTime();
        EXPECT_GT(wait_ms, (boundary - now - 1) * 1000);
        EXPECT_LE(wait_ms, (boundary - now) * 1000);
        // The clock reaches the boundary; the timer fires without waiting for it.
        now = boundary;
        app->_quote_timer->start(0);
        ASSERT_EVENTUALLY(read().contains(QString::fromUtf8(state)));
        EXPECT_EQ(read(), expected(now));
    }
    EXPECT_EQ(market->count("history") + market->count("info"), requests);
}

// A chart of one session is drawn against the close before that session, as the
// history's own answer gives it; the details' previous close may be another day's
// (their 245.83 against the history's 90.25), and the quote line's change keeps to it.
// The data notes under the quote line are about the data, not the market: a gap and
// italics set them apart from it.
TEST_F(QuoteLine, TheDataNotesAreSetApartFromIt) {
    app->quote_now = [this] { return now; };
    market->quote = new_york_share(2.5);
    const market::PriceTable prices = daily_prices(5);
    market->dropped = {prices.date.back() + 86400};  // a bar sent without values
    serve(prices);
    fetch(QStringLiteral("AAA"));
    ASSERT_TRUE(app->quote_lbl->isVisible());
    ASSERT_TRUE(app->health_lbl->isVisible());
    const QRect quote = app->quote_lbl->geometry(), notes = app->health_lbl->geometry();
    EXPECT_GE(notes.top() - quote.bottom() - 1, 8);
    EXPECT_TRUE(app->health_lbl->font().italic());
    EXPECT_FALSE(app->quote_lbl->font().italic());
}

TEST_F(QuoteLine, TheChartsPreviousCloseIsTheHistorysOwnTheChangeTheDetails) {
    app->quote_now = [this] { return now; };
    serve(daily_prices(5));
    market->quote = new_york_share(2.5);
    market->quote.previous_close = 245.83;
    market->quote.market_time = kOpen + 300;
    market->history_previous_close = 90.25;
    app->period_var.set(QStringLiteral("1d"));
    app->interval_var.set(QStringLiteral("5m"));
    fetch(QStringLiteral("AAA"));
    ASSERT_TRUE(app->prev_close_line->visible());
    EXPECT_EQ(app->prev_close_line->point1->coords().y(), 90.25);
    EXPECT_EQ(app->prev_close_label->text(), QStringLiteral("90.25"));
    EXPECT_TRUE(read().startsWith(QStringLiteral("▲ +2.50 (+2.50 %) today")))
        << read().toStdString();
}

// Only the move is coloured: the time the figures are from is not part of it, so an
// old date never reads as the move.
TEST(QuoteMarkup, OnlyTheMoveInItsColourAndNothingReadAsMarkup) {
    market::Quote q = new_york_share(-1.25);
    q.market_time = kOpen + 300;
    auto parts = market::quote_parts(q, kClose + 3600);
    parts.push_back({"market", "Market <b>halted</b> & co", "market", 0});
    EXPECT_EQ(prices::quote_markup(parts),
              QStringLiteral("<span style=\"color:%1\">▼ -1.25 (-1.25 %)</span> today as of "
                             "09:35 EST · After hours · Delayed 15 min · Day 90.00 – 110.00 · "
                             "Market &lt;b&gt;halted&lt;/b&gt; &amp; co")
                  .arg(COLORS.down.name()));
    EXPECT_EQ(prices::change_colour(1), COLORS.accent);
    EXPECT_EQ(prices::change_colour(0), COLORS.muted);
}

// The change is text on the window's background: each colour keeps a contrast of
// 4.5:1 at least (WCAG's relative luminance).
TEST(QuoteMarkup, TheChangesColoursAreReadable) {
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    for (int direction : {1, -1, 0}) {
        const double contrast =
            (luminance(prices::change_colour(direction)) + 0.05) / (luminance(COLORS.bg) + 0.05);
        EXPECT_GE(contrast, 4.5) << direction;
    }
}

}  // namespace
}  // namespace prices_test
