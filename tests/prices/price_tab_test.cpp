// SPDX-License-Identifier: GPL-3.0-or-later
// The Prices tab in a real window on a scripted market: the fetch and what it
// shows, its failures, and Clear.

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QToolTip>
#include <functional>
#include <map>
#include <stdexcept>

#include "market/errors.h"
#include "price_window.h"
#include "prices/price_format.h"
#include "prices/qcustomplot_include.h"
#include "support/wait.h"

namespace prices_test {
namespace {

// A quiet NaN stands for a missing value; the cases that use it expect an empty table cell or the
// text "n/a".
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Column indices of the price tree, in the same order as the header texts checked in the first
// test: Date is 0 and Volume is 5.
enum { kDate, kOpen, kHigh, kLow, kClose, kVolume };

// Counts whole days from the first bar's date, so day_after_first(3) gives "2024-01-05". The table
// tests compare this with the Date cell, so they rely on each bar being one calendar day after the
// one before.
QString day_after_first(int bars) {  // daily_prices starts on 2024-01-02
    return QDate(2024, 1, 2).addDays(bars).toString(Qt::ISODate);
}

// The tooltip on show, if any.
QWidget* shown_tooltip() {
    // A shown Qt tooltip is its own top-level label, so only top-level widgets are searched; the
    // isVisible check skips a label left hidden by an earlier tip.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("qtooltip_label") && w->isVisible()) return w;
    // Returning nullptr rather than waiting lets the caller poll until a tip shows up.
    return nullptr;
}

// These are the five buttons the busy state turns off and a failed fetch turns back on: fetch,
// save and clear, plus load_fin_btn and save_fin_btn.
std::vector<QPushButton*> action_buttons(FinanceApp& app) {
    return {app.fetch_btn, app.save_btn, app.clear_btn, app.load_fin_btn, app.save_fin_btn};
}

// ---- layout ----

TEST_F(PriceWindowTest, StartsEmptyWithTheDefaultChoices) {
    // The combo boxes are not editable, so only the listed choices (11 periods, 13 intervals) can
    // reach the client.
    EXPECT_EQ(app->period_var.get(), QStringLiteral("6mo"));
    EXPECT_EQ(app->interval_var.get(), QStringLiteral("1d"));
    EXPECT_EQ(app->period_cb->count(), 11);
    EXPECT_EQ(app->interval_cb->count(), 13);
    EXPECT_FALSE(app->period_cb->isEditable());
    EXPECT_FALSE(app->interval_cb->isEditable());
    EXPECT_TRUE(app->fetch_btn->isEnabled());
    // Save and Clear stay off until there is something to save or clear; the em dash is the name
    // label's empty placeholder.
    EXPECT_FALSE(app->save_btn->isEnabled());
    EXPECT_FALSE(app->clear_btn->isEnabled());
    EXPECT_EQ(app->name_lbl->text(), QStringLiteral("—"));
    EXPECT_FALSE(app->health_lbl->isVisible());
    EXPECT_TRUE(app->price_lbl->text().isEmpty());
    EXPECT_EQ(rows(), 0);
    // Rows are flat, so there is no expand indentation before the Date column.
    EXPECT_FALSE(app->price_tree->rootIsDecorated());

    const QStringList headings = {"Date", "Open", "High", "Low", "Close", "Volume"};
    for (int c = 0; c < headings.size(); ++c)
        EXPECT_EQ(app->price_tree->headerItem()->text(c), headings[c]);
    // The window is wider than the columns' 720 px: each column gets an equal share
    // of the slack on top of its own width.
    const int widths[] = {170, 100, 100, 100, 110, 140};
    // The slack is measured on column 0 and expected on every other column within 1 px. This
    // allows for integer rounding when the extra width does not split evenly six ways: 61 px over
    // the minimum could give 10 px to some columns and 11 px to others.
    const int slack = app->price_tree->columnWidth(0) - widths[0];
    EXPECT_GT(slack, 0);
    for (int c = 1; c < 6; ++c)
        EXPECT_NEAR(app->price_tree->columnWidth(c) - widths[c], slack, 1) << c;

    // Tab order follows the row of controls, then the chart, then the table.
    QWidget* order[] = {app->company_entry, app->ticker_entry, app->period_cb,
                        app->interval_cb,   app->fetch_btn,    app->save_btn,
                        app->clear_btn,     app->canvas,       app->price_tree};
    // Steps through the focus chain and skips widgets that take no tab focus, such as labels, so
    // it returns what Tab would reach. The do-while always moves at least one step, so a widget is
    // never its own successor.
    const auto next_tab_stop = [](QWidget* w) {
        do w = w->nextInFocusChain();
        while (!(w->focusPolicy() & Qt::TabFocus));
        return w;
    };
    // Compares each widget with the one after it: 8 pairs for the 9 widgets.
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        EXPECT_EQ(next_tab_stop(order[i]), order[i + 1]) << order[i]->objectName().toStdString();
    // Each tab stop needs an accessible name, so a screen reader has something to announce when
    // the keyboard lands there.
    for (QWidget* w : order) EXPECT_FALSE(w->accessibleName().isEmpty());
    // The Company field is nearly three times as wide as the Ticker field (32 vs 12 chars).
    EXPECT_GT(app->company_entry->width(), 2 * app->ticker_entry->width());
}

// ---- starting a fetch ----

TEST_F(PriceWindowTest, TickerIsTrimmedAndUpperCased) {
    serve(daily_prices(5));
    // Spaces on both sides and a trailing tab; only the trimmed, upper-cased text may reach the
    // client.
    app->ticker_var.set(QStringLiteral("  xyz \t"));
    app->fetch_btn->click();
    // The busy state starts before the worker can answer.
    EXPECT_EQ(app->status_var.get(), QStringLiteral("Fetching XYZ (6mo, 1d)..."));
    for (QPushButton* b : action_buttons(*app))
        EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
    // Fetch being enabled again marks the end of the busy state.
    ASSERT_EVENTUALLY(app->fetch_btn->isEnabled());
    const auto calls = market->calls();
    // Calls are recorded in order. History must come before info, and any later calls are allowed.
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0], "history XYZ 6mo 1d");
    EXPECT_EQ(calls[1], "info XYZ");
    EXPECT_EQ(app->ticker_info.ticker, QStringLiteral("XYZ"));
}

TEST_F(PriceWindowTest, PeriodAndIntervalGoToTheClientUnchanged) {
    serve(daily_prices(5));
    // "ytd" and "1wk" are passed through as the strings chosen, with no mapping, both to the
    // client and to the status text.
    app->period_var.set(QStringLiteral("ytd"));
    app->interval_var.set(QStringLiteral("1wk"));
    app->ticker_var.set(QStringLiteral("msft"));
    app->fetch_btn->click();
    EXPECT_EQ(app->status_var.get(), QStringLiteral("Fetching MSFT (ytd, 1wk)..."));
    ASSERT_EVENTUALLY(app->fetch_btn->isEnabled());
    EXPECT_EQ(market->calls().front(), "history MSFT ytd 1wk");
}

// A period further back than the service keeps such bars brings what it keeps, and
// the status line says so; one within it, or of daily bars, is fetched as chosen.
TEST_F(PriceWindowTest, StatusSaysWhenThePeriodReachedFurtherThanTheServiceKeeps) {
    // Twelve bars are served whatever is chosen, so each case's note depends only on its period
    // and interval.
    serve(daily_prices(12));
    // Each case pairs a period with a bar length. 1mo of 1m goes past 30 days and 5d does not. 6mo
    // of 5m goes past 60 days and 1mo of 90m does not. 5y of 1h goes past 730 days. 1d has no cap,
    // so even max is fetched as chosen.
    const struct {
        const char* period;
        const char* interval;
        const char* status;
    } cases[] = {
        {"1mo", "1m", "Fetched 12 price rows (1m bars reach back 30 days)."},
        {"5d", "1m", "Fetched 12 price rows."},
        {"6mo", "5m", "Fetched 12 price rows (5m bars reach back 60 days)."},
        {"1mo", "90m", "Fetched 12 price rows."},
        {"5y", "1h", "Fetched 12 price rows (1h bars reach back 730 days)."},
        {"max", "1d", "Fetched 12 price rows."},
    };
    // All cases fetch into the same window, so each one replaces the last; SCOPED_TRACE tags any
    // failure with its pair, for example "6mo of 5m".
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.period) + " of " + c.interval);
        choose(app->period_cb, QString::fromLatin1(c.period));
        choose(app->interval_cb, QString::fromLatin1(c.interval));
        fetch(QStringLiteral("XYZ"));
        EXPECT_EQ(app->status_var.get(), QString::fromLatin1(c.status));
    }
    // Where the service keeps what, before a fetch tells: a line a family of lengths.
    EXPECT_EQ(app->interval_cb->toolTip(),
              QStringLiteral("The length of each bar. The service keeps\n"
                             "  1m bars for 30 days;\n"
                             "  2m, 5m, 15m, 30m and 90m bars for 60 days;\n"
                             "  60m and 1h bars for 730 days;\n"
                             "a longer period is cut to that."));
    // Shown, it is a narrow box, not one line across the screen.
    QToolTip::showText(app->interval_cb->mapToGlobal(QPoint(4, 4)), app->interval_cb->toolTip(),
                       app->interval_cb);
    QWidget* tip = nullptr;
    // The tip appears through the event loop, so it is polled for. Assigning inside the condition
    // keeps the widget for the size checks.
    ASSERT_EVENTUALLY((tip = shown_tooltip()) != nullptr);
    EXPECT_LE(tip->width(), 420);
    // A width of at most 420 px and a height of at least five text lines show that the tip breaks
    // at its newlines instead of running as one line.
    EXPECT_GE(tip->height(), 5 * tip->fontMetrics().height());
    QToolTip::hideText();
}

// A week the service sent no bars for, inside the history, is told in the status line
// beside the reach; never a silent hole.
TEST_F(PriceWindowTest, StatusSaysWhereTheServiceSentNoBars) {
    serve(daily_prices(12));
    // 2026-02-10 14:23 UTC to 2026-02-17 14:23 UTC, and a day of March.
    market->gaps = {{1770733380, 1771338180}, {1772720580, 1772806980}};
    choose(app->period_cb, QStringLiteral("1mo"));
    choose(app->interval_cb, QStringLiteral("1m"));
    fetch(QStringLiteral("XYZ"));
    EXPECT_EQ(app->status_var.get(),
              QStringLiteral("Fetched 12 price rows (1m bars reach back 30 days; no bars from "
                             "2026-02-10 09:23 to 2026-02-17 09:23 EST; no bars from 2026-03-05 "
                             "09:23 to 2026-03-06 09:23 EST)."));
}

TEST_F(PriceWindowTest, EmptyTickerWarnsAndChangesNothing) {
    // A null QString and a string of spaces both count as blank, because the ticker is trimmed
    // before it is checked.
    for (const QString& blank : {QString(), QStringLiteral("   ")}) {
        // The box list is emptied each time, so each blank ticker must raise exactly one warning.
        boxes->clear();
        app->ticker_var.set(blank);
        app->fetch_btn->click();
        ASSERT_EQ(boxes->size(), 1u);
        EXPECT_EQ(boxes->front().kind, QStringLiteral("warning"));
        EXPECT_EQ(boxes->front().title, QStringLiteral("Missing ticker"));
        EXPECT_EQ(boxes->front().text, QStringLiteral("Please enter or select a ticker."));
    }
    // The status is still "Ready" and the market saw no call: a blank ticker is caught before the
    // busy state and before any worker starts.
    EXPECT_EQ(app->status_var.get(), QStringLiteral("Ready"));
    EXPECT_TRUE(app->fetch_btn->isEnabled());
    EXPECT_FALSE(app->save_btn->isEnabled());
    EXPECT_TRUE(market->calls().empty());
}

// ---- the table of the newest bars ----

struct TableCase {
    // The number of bars served, and the number of table rows expected for them.
    int bars;
    int shown;
};
class PriceTableRows : public PriceWindowTest, public ::testing::WithParamInterface<TableCase> {};

TEST_P(PriceTableRows, NewestHundredOldestAtTheTop) {
    const auto [bars, shown] = GetParam();
    serve(daily_prices(bars));
    fetch(QStringLiteral("XYZ"));
    ASSERT_TRUE(boxes->empty());
    EXPECT_EQ(app->status_var.get(), QStringLiteral("Fetched %1 price rows.").arg(bars));
    EXPECT_EQ(app->df_price.size(), std::size_t(bars));
    ASSERT_EQ(rows(), shown);
    // With 250 bars and 100 shown, first is 150, so the top row is day_after_first(150) and its
    // close is formatted from 250.0. Going through format_price ties the check to the app's own
    // number format.
    const int first = bars - shown;  // index of the oldest bar shown
    EXPECT_EQ(cell(0, kDate), day_after_first(first));
    EXPECT_EQ(cell(0, kClose), prices::format_price(100.0 + first));
    EXPECT_EQ(cell(shown - 1, kDate), day_after_first(bars - 1));
    EXPECT_EQ(cell(shown - 1, kClose), prices::format_price(100.0 + bars - 1));
    for (int r = 0; r < shown; ++r) {
        // Row colours alternate by parity: row 0 gets table_row and row 1 gets table_alt. The
        // Volume column stands for the whole row.
        const QColor want = r % 2 == 0 ? COLORS.table_row : COLORS.table_alt;
        EXPECT_EQ(app->price_tree->topLevelItem(r)->background(kVolume).color(), want) << r;
        // The mask drops the vertical alignment flags, so only right alignment is compared.
        EXPECT_EQ(
            app->price_tree->topLevelItem(r)->textAlignment(kClose) & Qt::AlignHorizontal_Mask,
            Qt::AlignRight);
    }
    EXPECT_TRUE(app->save_btn->isEnabled());
    EXPECT_TRUE(app->clear_btn->isEnabled());
}
// The cases sit around the 100-row limit: exactly 100, one over, well over, under, and a single
// bar.
INSTANTIATE_TEST_SUITE_P(Lengths, PriceTableRows,
                         ::testing::Values(TableCase{250, 100}, TableCase{40, 40},
                                           TableCase{100, 100}, TableCase{101, 100},
                                           TableCase{1, 1}),
                         [](const auto& info) {
                             // Each name comes from the bar count, so the counts must stay
                             // distinct to give unique test names.
                             return "bars_" + std::to_string(info.param.bars);
                         });

TEST_F(PriceWindowTest, CellsGroupThousandsAndKeepTwoDecimals) {
    // One bar, with values large enough to need thousands separators. 9876543.219 rounds to .22,
    // and the volume is shown with no decimals.
    market::PriceTable t = daily_prices(1);
    (*t.open)[0] = 1234.5;
    (*t.close)[0] = 9876543.219;
    (*t.volume)[0] = 2500000;
    serve(t);
    fetch(QStringLiteral("XYZ"));
    EXPECT_EQ(cell(0, kOpen), QStringLiteral("1,234.50"));
    EXPECT_EQ(cell(0, kClose), QStringLiteral("9,876,543.22"));
    EXPECT_EQ(cell(0, kVolume), QStringLiteral("2,500,000"));
}

TEST_F(PriceWindowTest, ScrollBarFollowsTheTableBothWays) {
    serve(daily_prices(100));
    fetch(QStringLiteral("XYZ"));
    // A separate scroll bar beside the tree, found by its object name and kept in step with the
    // tree's own vertical bar.
    auto* bar = app->findChild<QScrollBar*>(QStringLiteral("price_scroll"));
    ASSERT_NE(bar, nullptr);
    QScrollBar* inner = app->price_tree->verticalScrollBar();
    // The view lays its rows out on the next turn of the event loop.
    ASSERT_EVENTUALLY(bar->maximum() > 0);
    // Both bars have the same range, so a value on one stands for the same place on the other.
    EXPECT_EQ(bar->maximum(), inner->maximum());
    bar->setValue(bar->maximum());
    EXPECT_EQ(inner->value(), inner->maximum());
    // Scrolling the tree itself has to move the outer bar, which tests the second direction.
    app->price_tree->scrollToItem(app->price_tree->topLevelItem(0));
    EXPECT_EQ(bar->value(), 0);
    // Eight rows fit the view.
    EXPECT_EQ(app->price_tree->viewport()->height() / 24, 8);
}

// The newest bar, the one the last close describes, is the bottom row; a fetch
// brings it into view. Clear and a failed fetch leave the view where the user put it.
TEST_F(PriceWindowTest, NewestBarIsInViewAfterAFetch) {
    QScrollBar* inner = app->price_tree->verticalScrollBar();
    // The bottom row's rect must be non-empty (it is laid out and not hidden) and lie wholly
    // inside the viewport.
    const auto newest_row_in_view = [&] {
        const QRect row =
            app->price_tree->visualItemRect(app->price_tree->topLevelItem(rows() - 1));
        return !row.isEmpty() && app->price_tree->viewport()->rect().contains(row);
    };
    serve(daily_prices(250));
    fetch(QStringLiteral("AAA"));
    // 250 bars give 100 rows, more than the eight that fit, so the view can scroll.
    ASSERT_EVENTUALLY(inner->maximum() > 0);
    EXPECT_EQ(inner->value(), inner->maximum());
    EXPECT_TRUE(newest_row_in_view());

    // The user scrolls up; a second fetch brings the newest bar back.
    inner->setValue(0);
    serve(daily_prices(60));
    fetch(QStringLiteral("BBB"));
    // The fetch scrolls to the bottom after layout, so pending events are run before the position
    // is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(inner->value(), inner->maximum());
    EXPECT_TRUE(newest_row_in_view());

    inner->setValue(10);
    // The three arguments are the ticker, period and interval, as the typed handler further down
    // shows; throwing makes the fetch fail.
    market->on_history = [](auto&, auto&, auto&) -> market::PriceTable {
        throw std::runtime_error("down");
    };
    fetch(QStringLiteral("CCC"));
    QCoreApplication::processEvents();
    // A failed fetch must leave the user's scroll position at 10, not move it to the bottom.
    EXPECT_EQ(inner->value(), 10);
}

// A screen reader reads a label by its accessible name; the information labels
// leave that to their text, so what is heard is the price, not the word "Last close".
TEST_F(PriceWindowTest, ScreenReadersHearTheInformationLabelsText) {
    serve(daily_prices(3));
    // A typed company name means the selected-company label has text to compare.
    app->company_var.set(QStringLiteral("Typed Inc"));
    fetch(QStringLiteral("XYZ"));
    for (QLabel* l : std::initializer_list<QLabel*>{app->status_lbl, app->name_lbl, app->price_lbl,
                                                    app->sel_company_lbl}) {
        // The accessible Name has to be exactly the label's current text, so what is read out
        // changes whenever the text does.
        QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(l);
        ASSERT_NE(a11y, nullptr);
        EXPECT_EQ(a11y->text(QAccessible::Name), l->text()) << l->objectName().toStdString();
        EXPECT_FALSE(l->text().isEmpty());
        // What the label is stays available to the reader, as its description.
        EXPECT_FALSE(a11y->text(QAccessible::Description).isEmpty())
            << l->objectName().toStdString();
    }
}

// ---- dates ----

market::PriceTable bars_at(std::vector<std::int64_t> utc) {
    // Builds a table with only dates and closes: UTC seconds read on the New York exchange clock,
    // and a close of 1234.5 for each bar.
    market::PriceTable t;
    t.clock = market::ExchangeClock("America/New_York");
    t.date = std::move(utc);
    // Fills the optional close column with one value per date.
    t.close.emplace(t.date.size(), 1234.5);
    return t;
}

TEST_F(PriceWindowTest, DailyBarsAtMidnightShowDatesOnly) {
    // 2024-03-01 and 2024-07-01, midnight in New York (EST, then EDT).
    serve(bars_at({1709269200, 1719806400}));
    fetch(QStringLiteral("XYZ"));
    EXPECT_EQ(cell(0, kDate), QStringLiteral("2024-03-01"));
    EXPECT_EQ(cell(1, kDate), QStringLiteral("2024-07-01"));
}

TEST_F(PriceWindowTest, IntradaySeriesShowsTimeOnEveryRowMidnightIncluded) {
    // 2024-03-01 00:00 and 14:30 in New York.
    serve(bars_at({1709269200, 1709321400}));
    fetch(QStringLiteral("XYZ"));
    EXPECT_EQ(cell(0, kDate), QStringLiteral("2024-03-01 00:00"));
    EXPECT_EQ(cell(1, kDate), QStringLiteral("2024-03-01 14:30"));
}

// ---- missing values and columns ----

TEST_F(PriceWindowTest, MissingOpenLeavesOnlyThatCellEmpty) {
    market::PriceTable t = daily_prices(3);
    (*t.open)[1] = kNaN;
    serve(t);
    fetch(QStringLiteral("XYZ"));
    EXPECT_TRUE(cell(1, kOpen).isEmpty());
    for (int c : {kDate, kHigh, kLow, kClose, kVolume}) EXPECT_FALSE(cell(1, c).isEmpty()) << c;
    EXPECT_FALSE(cell(0, kOpen).isEmpty());
}

TEST_F(PriceWindowTest, HistoryWithoutVolumeLeavesVolumeCellsEmpty) {
    market::PriceTable t = daily_prices(3);
    // With the whole volume column missing, df_price must keep it absent rather than fill it with
    // zeros.
    t.volume.reset();
    serve(t);
    fetch(QStringLiteral("XYZ"));
    EXPECT_FALSE(app->df_price.volume.has_value());
    ASSERT_EQ(rows(), 3);
    for (int r = 0; r < 3; ++r) {
        EXPECT_TRUE(cell(r, kVolume).isEmpty());
        EXPECT_FALSE(cell(r, kClose).isEmpty());
    }
}

// ---- labels ----

struct LabelCase {
    const char* name;
    // The answer the info call gives, as key/value pairs.
    std::map<std::string, std::string> info;
    QString company;  // the Company field's text
    // Written into the last bar, which is the bar the price label reports.
    double last_close;
    QString name_text;
    QString price_text;
};
// Lets gtest print a failing case by its name rather than as raw bytes.
void PrintTo(const LabelCase& c, std::ostream* os) { *os << c.name; }

class PriceLabels : public PriceWindowTest, public ::testing::WithParamInterface<LabelCase> {};

TEST_P(PriceLabels, NameAndLastClose) {
    const LabelCase& c = GetParam();
    market::PriceTable t = daily_prices(3);
    // Only the newest close matters to the label, so only that value is replaced.
    t.close->back() = c.last_close;
    serve(t);
    // The map is copied into the lambda, so the handler does not depend on the parameter object's
    // lifetime.
    market->on_info = [info = c.info](const std::string&) { return info; };
    app->company_var.set(c.company);
    // A lower-case ticker; the labels must show it upper-cased.
    fetch(QStringLiteral("xyz"));
    ASSERT_TRUE(boxes->empty());
    EXPECT_EQ(app->name_lbl->text(), c.name_text);
    EXPECT_EQ(app->price_lbl->text(), c.price_text);
    // This label is optional; it is checked only when the window has it.
    if (app->sel_company_lbl) {
        EXPECT_EQ(app->sel_company_lbl->text(), c.name_text);
    }
    // ticker_info.name must hold the same name the label shows, including any fallback, before the
    // " (XYZ)" suffix.
    EXPECT_EQ(QStringLiteral("%1 (XYZ)").arg(app->ticker_info.name), c.name_text);
}

// longName wins over the Company field. An empty or absent longName falls back to the field, and
// with neither the ticker stands in. A currency is added only when it is non-empty, and a NaN
// close shows "n/a" with the currency still added.
const LabelCase kLabels[] = {
    {"long_name_and_currency",
     {{"longName", "Example Corp"}, {"currency", "USD"}},
     "Typed Inc",
     1234.5,
     "Example Corp (XYZ)",
     "Last Close: 1,234.50 USD"},
    {"no_currency",
     {{"longName", "Example Corp"}},
     "",
     1234.5,
     "Example Corp (XYZ)",
     "Last Close: 1,234.50"},
    {"empty_currency",
     {{"longName", "Example Corp"}, {"currency", ""}},
     "",
     1234.5,
     "Example Corp (XYZ)",
     "Last Close: 1,234.50"},
    {"company_field_stands_in_for_long_name",
     {{"currency", "USD"}},
     "Example Corp",
     10,
     "Example Corp (XYZ)",
     "Last Close: 10.00 USD"},
    {"empty_long_name_falls_back_too",
     {{"longName", ""}},
     "Example Corp",
     10,
     "Example Corp (XYZ)",
     "Last Close: 10.00"},
    {"ticker_twice_without_any_name", {}, "", 10, "XYZ (XYZ)", "Last Close: 10.00"},
    {"missing_last_close", {{"currency", "USD"}}, "", kNaN, "XYZ (XYZ)", "Last Close: n/a USD"},
};
INSTANTIATE_TEST_SUITE_P(Cases, PriceLabels, ::testing::ValuesIn(kLabels),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- failures ----

struct FailureCase {
    const char* name;
    // Sets up the fake market to fail in one way before the fetch.
    std::function<void(FakeMarket&)> script;
    QString message;  // exact text of the error box
    // Whether the descriptive information was requested: it goes out with any history
    // that has bars (the client may ask for both at once), never for an empty one.
    bool info_asked;
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class FailedFetch : public PriceWindowTest, public ::testing::WithParamInterface<FailureCase> {};

// A first fetch that fails: "Error", the box, and every action button back on.
TEST_P(FailedFetch, ReportsAndEndsBusyWithNothingLoaded) {
    const FailureCase& c = GetParam();
    // The script runs before the fetch, so the fake market's handlers are in place when the worker
    // calls them.
    c.script(*market);
    fetch(QStringLiteral("XYZ"));
    ASSERT_EQ(boxes->size(), 1u);
    EXPECT_EQ(boxes->front().kind, QStringLiteral("error"));
    EXPECT_EQ(boxes->front().title, QStringLiteral("Error"));
    EXPECT_EQ(boxes->front().text, c.message);
    EXPECT_EQ(app->status_var.get(), QStringLiteral("Error"));
    for (QPushButton* b : action_buttons(*app))
        EXPECT_TRUE(b->isEnabled()) << b->text().toStdString();
    // count("info") > 0 turns the call count into yes or no, to compare with the case.
    EXPECT_EQ(market->count("info") > 0, c.info_asked);
    EXPECT_TRUE(app->df_price.empty());
    EXPECT_TRUE(app->ticker_info.empty());
    EXPECT_EQ(app->name_lbl->text(), QStringLiteral("—"));
    EXPECT_EQ(rows(), 0);
    // The chart's series must be empty too, so no stale points are left to hover.
    EXPECT_TRUE(app->chart.series.x.empty());
}

market::PriceTable ragged_table() {
    // Dropping one High value leaves 2 values against 3 bars, which is exactly what the expected
    // message reports.
    market::PriceTable t = daily_prices(3);
    t.high->pop_back();
    return t;
}

// An empty history gives advice and no info call. A thrown message is shown word for word. Column
// checks name the ticker. An info failure fails the whole fetch. An empty message becomes
// "Fetching XYZ failed."
const FailureCase kFailures[] = {
    {"empty_history",
     [](FakeMarket& m) { m.on_history = [](auto&, auto&, auto&) { return market::PriceTable{}; }; },
     "No price data returned. Try a longer period or a higher interval.", false},
    {"history_fails_with_its_own_message",
     [](FakeMarket& m) {
         m.on_history = [](auto&, auto&, auto&) -> market::PriceTable {
             throw std::runtime_error("Yahoo Finance could not be reached: timed out");
         };
     },
     "Yahoo Finance could not be reached: timed out", false},
    {"no_close_column",
     [](FakeMarket& m) {
         m.on_history = [](auto&, auto&, auto&) {
             market::PriceTable t = daily_prices(3);
             t.close.reset();
             return t;
         };
     },
     "The price history of XYZ has no Close column.", true},
    {"ragged_columns",
     [](FakeMarket& m) { m.on_history = [](auto&, auto&, auto&) { return ragged_table(); }; },
     "The price history of XYZ is malformed: its High column has 2 values for 3 bars.", true},
    {"info_fails_after_history",
     [](FakeMarket& m) {
         m.on_history = [](auto&, auto&, auto&) { return daily_prices(3); };
         m.on_info = [](auto&) -> std::map<std::string, std::string> {
             throw std::runtime_error("quoteSummary answered 401 Unauthorized");
         };
     },
     "quoteSummary answered 401 Unauthorized", true},
    {"failure_without_a_message",
     [](FakeMarket& m) {
         m.on_history = [](auto&, auto&, auto&) -> market::PriceTable {
             throw std::runtime_error("");
         };
     },
     "Fetching XYZ failed.", false},
};
INSTANTIATE_TEST_SUITE_P(Cases, FailedFetch, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// What the client keeps beside its message (what came instead, the network library's
// words) goes behind the box's details, never into its text.
TEST_F(PriceWindowTest, TheClientsDetailsGoBehindTheErrorBox) {
    const std::string sentence =
        "Yahoo Finance sent a web page instead of data for the price history of XYZ; "
        "it may be busy or blocking requests. Try again later.";
    market->on_history = [&](auto&, auto&, auto&) -> market::PriceTable {
        // The box text is the sentence alone; with_details carries the page body, which must show
        // up only as the box's details.
        throw market::MarketError(market::ErrorKind::BadBody, sentence)
            .with_details("<!DOCTYPE html> <html>");
    };
    fetch(QStringLiteral("XYZ"));
    ASSERT_EQ(boxes->size(), 1u);
    EXPECT_EQ(boxes->front().text, QString::fromStdString(sentence));
    EXPECT_EQ(boxes->front().details, QStringLiteral("<!DOCTYPE html> <html>"));
}

TEST_F(PriceWindowTest, FailedFetchKeepsThePreviousData) {
    // The first fetch loads 30 bars for AAA. Its name, price, top row and chart x values are kept
    // to compare after the second fetch fails.
    serve(daily_prices(30));
    fetch(QStringLiteral("AAA"));
    const QString name = app->name_lbl->text();
    const QString price = app->price_lbl->text();
    const QString first_row = cell(0, kDate);
    const auto hover_x = app->chart.series.x;

    serve(daily_prices(5));
    // The second fetch gets its history but fails at info. The whole fetch fails, so nothing from
    // BBB, not even its 5 bars, may replace AAA's state.
    market->on_info = [](const std::string&) -> std::map<std::string, std::string> {
        throw std::runtime_error("info unavailable");
    };
    fetch(QStringLiteral("BBB"));
    ASSERT_EQ(boxes->size(), 1u);
    EXPECT_EQ(boxes->front().text, QStringLiteral("info unavailable"));
    EXPECT_EQ(app->status_var.get(), QStringLiteral("Error"));
    EXPECT_EQ(app->ticker_info.ticker, QStringLiteral("AAA"));
    EXPECT_EQ(app->df_price.size(), 30u);
    EXPECT_EQ(app->name_lbl->text(), name);
    EXPECT_EQ(app->price_lbl->text(), price);
    EXPECT_EQ(rows(), 30);
    EXPECT_EQ(cell(0, kDate), first_row);
    EXPECT_EQ(app->chart.series.x, hover_x);
}

// The busy state disables Fetch, which sends the keyboard on to the next control;
// afterwards it comes back, unless the user has put it elsewhere meanwhile.
TEST_F(PriceWindowTest, KeyboardComesBackToFetchAfterAFetch) {
    // Keyboard focus is checked below, so the window is shown and made active first.
    show_active();
    serve(daily_prices(5));
    app->fetch_btn->setFocus();
    fetch(QStringLiteral("XYZ"));
    EXPECT_EQ(QApplication::focusWidget(), app->fetch_btn);

    // The latch holds the worker inside on_history until open(), so the test can move the keyboard
    // while the fetch is still busy.
    Latch held;
    market->on_history = [gate = held.gate()](const std::string&, const market::Period&,
                                              const market::Interval&) {
        gate.wait();
        return daily_prices(5);
    };
    app->fetch_btn->click();
    // This confirms the fetch is still held, so the focus change below happens during the busy
    // state.
    ASSERT_FALSE(app->fetch_btn->isEnabled());
    // The user moves the keyboard mid-fetch; when the fetch ends it must stay here rather than
    // jump back to Fetch.
    app->company_entry->setFocus();
    held.open();
    ASSERT_EVENTUALLY(app->fetch_btn->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), app->company_entry);
}

// ---- replacing and clearing ----

TEST_F(PriceWindowTest, SecondFetchReplacesTheFirstWithoutMixing) {
    serve(daily_prices(250));
    fetch(QStringLiteral("AAA"));
    market::PriceTable second = daily_prices(40);
    // Adding 5000 to every close sets the second set apart: row r must read 5100 + r, so any row
    // left from the first 250-bar fetch would not match.
    for (double& c : *second.close) c += 5000;
    serve(second);
    fetch(QStringLiteral("BBB"));
    ASSERT_EQ(rows(), 40);
    for (int r = 0; r < 40; ++r) EXPECT_EQ(cell(r, kClose), prices::format_price(5100.0 + r)) << r;
    EXPECT_EQ(app->df_price.size(), 40u);
    EXPECT_EQ(app->ticker_info.ticker, QStringLiteral("BBB"));
    EXPECT_EQ(app->status_var.get(), QStringLiteral("Fetched 40 price rows."));
}

TEST_F(PriceWindowTest, ClearEmptiesEverythingButTheFields) {
    serve(daily_prices(50));
    app->company_var.set(QStringLiteral("Example"));
    app->period_var.set(QStringLiteral("1y"));
    fetch(QStringLiteral("XYZ"));
    // Clear empties the data, labels, table and chart, but keeps the ticker, company and period
    // fields.
    app->clear_btn->click();

    EXPECT_TRUE(app->df_price.empty());
    EXPECT_TRUE(app->ticker_info.empty());
    EXPECT_EQ(app->name_lbl->text(), QStringLiteral("—"));
    EXPECT_TRUE(app->price_lbl->text().isEmpty());
    if (app->sel_company_lbl) {
        EXPECT_EQ(app->sel_company_lbl->text(), QStringLiteral("—"));
    }
    EXPECT_EQ(rows(), 0);
    EXPECT_TRUE(app->chart.series.x.empty());
    EXPECT_TRUE(app->chart.series.close.empty());
    EXPECT_FALSE(app->chart.series.has_time);
    EXPECT_FALSE(app->save_btn->isEnabled());
    EXPECT_FALSE(app->clear_btn->isEnabled());
    EXPECT_TRUE(app->fetch_btn->isEnabled());
    EXPECT_EQ(app->status_var.get(), QStringLiteral("Cleared"));
    EXPECT_EQ(app->ticker_var.get(), QStringLiteral("XYZ"));
    EXPECT_EQ(app->company_var.get(), QStringLiteral("Example"));
    EXPECT_EQ(app->period_var.get(), QStringLiteral("1y"));

    // The ticker stayed, so Fetch brings it all back.
    app->fetch_btn->click();
    ASSERT_EVENTUALLY(app->fetch_btn->isEnabled());
    EXPECT_EQ(rows(), 50);
    EXPECT_EQ(app->status_var.get(), QStringLiteral("Fetched 50 price rows."));
}

// Clear disables itself; the keyboard goes where the next lookup starts, not on to
// the empty chart, whether Clear was pressed from the keyboard or clicked.
TEST_F(PriceWindowTest, KeyboardGoesToTheCompanyFieldAfterClear) {
    show_active();
    for (const bool by_key : {true, false}) {
        SCOPED_TRACE(by_key ? "key" : "click");
        serve(daily_prices(5));
        fetch(QStringLiteral("XYZ"));
        // TabFocusReason gives the button focus as if the user had tabbed to it.
        app->clear_btn->setFocus(Qt::TabFocusReason);
        // Space on the focused button and a mouse click must both move the keyboard the same way.
        if (by_key)
            QTest::keyClick(app->clear_btn, Qt::Key_Space);
        else
            QTest::mouseClick(app->clear_btn, Qt::LeftButton);
        // Clear turned itself off, and the keyboard went to the company field instead of moving on
        // along the tab order.
        ASSERT_FALSE(app->clear_btn->isEnabled());
        EXPECT_EQ(QApplication::focusWidget(), app->company_entry);
        EXPECT_EQ(app->ax->axis(QCPAxis::atTop)->basePen().color(), COLORS.border);
    }
    // Cleared while the keyboard is elsewhere, it stays there.
    serve(daily_prices(5));
    fetch(QStringLiteral("XYZ"));
    app->price_tree->setFocus();
    // Called directly while the tree has focus, so Clear never had the keyboard and must not take
    // it from the tree.
    app->on_clear_prices();
    EXPECT_EQ(QApplication::focusWidget(), app->price_tree);
}

TEST_F(PriceWindowTest, ClearAfterAFailedFirstFetchIsHarmless) {
    // The first fetch fails, which turns every action button back on. Clear is then enabled with
    // nothing loaded, and pressing it must only reset the status and turn itself off.
    market->on_history = [](auto&, auto&, auto&) -> market::PriceTable {
        throw std::runtime_error("down");
    };
    fetch(QStringLiteral("XYZ"));
    ASSERT_TRUE(app->clear_btn->isEnabled());
    app->clear_btn->click();
    EXPECT_EQ(app->status_var.get(), QStringLiteral("Cleared"));
    EXPECT_EQ(rows(), 0);
    EXPECT_FALSE(app->clear_btn->isEnabled());
}

}  // namespace
}  // namespace prices_test
