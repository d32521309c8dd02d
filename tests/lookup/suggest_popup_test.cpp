// SPDX-License-Identifier: GPL-3.0-or-later
// The type-ahead pop-up under the Company field, driven by real key and mouse
// events on the offscreen platform.
// Mouse events travel through the top-level QWindow as on a real desktop, so the
// application-wide press hook sees them and Qt itself makes double clicks.
#define QTEST_QPA_MOUSE_HANDLING
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTimer>

#include "lookup/search_results.h"
#include "support/window.h"

namespace {

using market::List;
using market::Mapping;
using market::Value;

// The fixture's client search answers with n_hits quotes, named S0, S1, … and Company 0, Company
// 1, … on exchange NMS. The count is read at each call, so a test can change it between searches.
// The window is shown active, and the Company field holds focus before each test begins.
class SuggestPopup : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        market->on_search = [this](const std::string&) {
            List quotes;
            for (int i = 0; i < n_hits; ++i)
                quotes.push_back(
                    Mapping{{"symbol", std::string("S").append(std::to_string(i))},
                            {"longname", std::string("Company ").append(std::to_string(i))},
                            {"exchDisp", "NMS"}});
            return Value(Mapping{{"quotes", quotes}});
        };
        show_active();
        entry = app->company_entry;
        ASSERT_NE(entry, nullptr) << "the Prices tab has no Company field yet";
        entry->setFocus();
        // Focus arrives through the event loop, so it is waited for rather than asserted at once.
        ASSERT_EVENTUALLY(entry->hasFocus());
    }

    // Types `text` key by key and waits for the search it schedules to show its hits.
    void show_hits(int n, const QString& text = QStringLiteral("app")) {
        // This is set before typing because the search reads it when it runs, which can be on a
        // background worker.
        n_hits = n;
        QTest::keyClicks(entry, text);
        // Visibility comes first; settle then lets any results still posted reach the list before
        // the rows are counted.
        ASSERT_EVENTUALLY(app->_suggest_visible());
        settle();
        ASSERT_EQ(app->suggest_list->count(), n);
    }

    QListWidget* list() const { return app->suggest_list; }
    void expect_selection_label(const QString& text) const {
        ASSERT_NE(app->sel_company_lbl, nullptr);
        EXPECT_EQ(app->sel_company_lbl->text(), text);
    }
    std::vector<int> selected_rows() const {
        std::vector<int> rows;
        for (const QModelIndex& i : list()->selectionModel()->selectedRows())
            rows.push_back(i.row());
        return rows;
    }
    // These are viewport coordinates of a row's middle, where mouse events must land to hit that
    // row.
    QPoint row_center(int row) const { return list()->visualItemRect(list()->item(row)).center(); }

    // It is atomic because the search callback can read it on a background worker while the test
    // thread writes it.
    std::atomic<int> n_hits = 3;
    QLineEdit* entry = nullptr;
};

TEST_F(SuggestPopup, ThirdCharacterSchedulesSearchAndPopupKeepsFocusInField) {
    QTest::keyClicks(entry, "ap");
    // Two characters start nothing: either no timer exists yet or it is idle.
    EXPECT_TRUE(!app->_type_after_id || !app->_type_after_id->isActive());

    // The third character starts a 250 ms single-shot wait, and the search runs when that wait
    // ends.
    QTest::keyClicks(entry, "p");
    ASSERT_NE(app->_type_after_id, nullptr);
    EXPECT_TRUE(app->_type_after_id->isActive());
    EXPECT_TRUE(app->_type_after_id->isSingleShot());
    EXPECT_EQ(app->_type_after_id->interval(), 250);

    ASSERT_EVENTUALLY(app->_suggest_visible());
    settle();
    EXPECT_EQ(market->calls(), std::vector<std::string>{"search app"});
    // A row reads "longname (symbol) - exchDisp", and the first row arrives both selected and
    // current.
    EXPECT_EQ(list()->item(0)->text(), "Company 0 (S0) - NMS");
    EXPECT_EQ(selected_rows(), std::vector<int>{0});
    EXPECT_EQ(list()->currentRow(), 0);

    // Showing the pop-up took neither the active window nor the focus: the next key
    // the user types goes to the Company field.
    EXPECT_EQ(QGuiApplication::focusWindow(), app->windowHandle());
    EXPECT_EQ(QApplication::focusWidget(), entry);
    // The key is sent to the focused window, not to the field itself, so this proves the keyboard
    // really routes to the field.
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_L);
    EXPECT_EQ(entry->text(), "appl");
}

TEST_F(SuggestPopup, EachKeyReleaseRestartsTheWaitWithItsOwnText) {
    QTest::keyClicks(entry, "abc");
    // After "abc" the wait is running; the "d" restarts it instead of starting a second search.
    ASSERT_TRUE(app->_type_after_id->isActive());
    QTest::keyClicks(entry, "d");
    EXPECT_TRUE(app->_type_after_id->isActive());
    EXPECT_GT(app->_type_after_id->remainingTime(), 0);
    // Changed without a key release: the pending search keeps the typed text.
    entry->setText(QStringLiteral("something else"));

    // Exactly one search ran, with the text captured at the last key release, not the text set
    // afterwards.
    ASSERT_EVENTUALLY(market->count("search") == 1);
    EXPECT_EQ(market->calls(), std::vector<std::string>{"search abcd"});
    EXPECT_EVENTUALLY(app->_suggest_visible());
}

TEST_F(SuggestPopup, FewerThanThreeCharactersHideThePopup) {
    show_hits(3);
    // Backspace leaves "ap": the pop-up hides at once, and the pending wait is stopped.
    QTest::keyClick(entry, Qt::Key_Backspace);
    EXPECT_FALSE(app->_suggest_visible());
    EXPECT_FALSE(app->_type_after_id->isActive());

    // Blanks around the text do not count, and any key's release is a pause in typing.
    entry->setText(QStringLiteral("  ab  "));
    // Shift types nothing, but its release still checks the trimmed text, here two characters, so
    // no wait starts. With "abc", the next release does start one.
    QTest::keyClick(entry, Qt::Key_Shift);
    EXPECT_FALSE(app->_type_after_id->isActive());
    entry->setText(QStringLiteral(" abc "));
    QTest::keyClick(entry, Qt::Key_Shift);
    EXPECT_TRUE(app->_type_after_id->isActive());
    ASSERT_EVENTUALLY(market->count("search abc") == 1);
}

TEST_F(SuggestPopup, DownWithPopupHiddenSearchesAtOnceThenFocusesList) {
    entry->setText(QStringLiteral("apple"));
    // With the pop-up hidden, Down searches without the typing wait and starts a 260 ms timer that
    // moves focus to the list later, so focus stays in the field until then.
    QTest::keyPress(entry, Qt::Key_Down);
    auto* focus_timer = app->findChild<QTimer*>(QStringLiteral("suggest_focus_timer"));
    ASSERT_NE(focus_timer, nullptr);
    EXPECT_TRUE(focus_timer->isActive());
    EXPECT_EQ(focus_timer->interval(), 260);
    EXPECT_EQ(QApplication::focusWidget(), entry);

    // The list may not exist until results arrive, so it is checked for null before its focus.
    ASSERT_EVENTUALLY(list() && list()->hasFocus());
    EXPECT_EQ(market->calls(), std::vector<std::string>{"search apple"});
    EXPECT_TRUE(app->_suggest_visible());
    // Up/Down now reach the list through the window that holds the focus.
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Down);
    // Down from the first row, which was selected on arrival, moves the selection to the second
    // row.
    EXPECT_EQ(selected_rows(), std::vector<int>{1});
}

TEST_F(SuggestPopup, DownWithPopupVisibleFocusesListAtOnce) {
    show_hits(3);
    QTest::keyPress(entry, Qt::Key_Down);
    // With the pop-up already up, Down creates no focus timer and starts no new search; focus
    // moves straight to the list.
    EXPECT_EQ(app->findChild<QTimer*>(QStringLiteral("suggest_focus_timer")), nullptr);
    EXPECT_EVENTUALLY(list()->hasFocus());
    EXPECT_EQ(market->count("search"), 1);
    EXPECT_EQ(selected_rows(), std::vector<int>{0});
}

TEST_F(SuggestPopup, DownWithShortTextDoesNothing) {
    entry->setText(QStringLiteral("ap"));
    EXPECT_FALSE(app->_entry_down_to_suggest(nullptr));  // passed on to the field
    QTest::keyPress(entry, Qt::Key_Down);
    EXPECT_EQ(app->findChild<QTimer*>(QStringLiteral("suggest_focus_timer")), nullptr);
    // Below three characters, Down neither searches nor creates the pop-up window, and focus stays
    // put.
    EXPECT_EQ(market->count("search"), 0);
    EXPECT_EQ(app->suggest_win, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), entry);
}

TEST_F(SuggestPopup, ReturnInFieldPicksFirstHitOnly) {
    app->ticker_var.set(QStringLiteral("OLD"));
    const QString status = app->status_var.get();
    show_hits(3);
    // The list's current row is ignored: Return in the field always takes row 0.
    list()->setCurrentRow(2);
    QTest::keyPress(entry, Qt::Key_Return);

    // The ticker takes the symbol, company_var takes the long name, and the label joins the two as
    // "name (symbol)".
    EXPECT_EQ(app->ticker_var.get(), "S0");
    EXPECT_EQ(app->company_var.get(), "Company 0");
    expect_selection_label("Company 0 (S0)");
    EXPECT_FALSE(app->_suggest_visible());
    // A pick fetches nothing and moves no focus.
    EXPECT_TRUE(app->df_price.empty());
    EXPECT_EQ(app->status_var.get(), status);
    EXPECT_EQ(QApplication::focusWidget(), entry);
    EXPECT_EQ(market->count("history"), 0);
    EXPECT_EQ(market->count("info"), 0);
    // Setting the Company text was no key release: nothing new is scheduled.
    EXPECT_FALSE(app->_type_after_id->isActive());
}

TEST_F(SuggestPopup, ReturnInFieldWithPopupHiddenChangesNothing) {
    app->ticker_var.set(QStringLiteral("OLD"));
    const QString label = app->sel_company_lbl ? app->sel_company_lbl->text() : QString();
    entry->setText(QStringLiteral("apple"));
    EXPECT_FALSE(app->_entry_accept_first(nullptr));  // never created

    // Typing " inc" after "apple" searches "apple inc"; Escape in the list then hides the pop-up
    // without destroying it.
    show_hits(2, QStringLiteral(" inc"));
    QTest::keyClick(list(), Qt::Key_Escape);
    ASSERT_FALSE(app->_suggest_visible());
    EXPECT_FALSE(app->_entry_accept_first(nullptr));  // created but hidden
    QTest::keyPress(entry, Qt::Key_Return);

    // With the pop-up hidden, Return keeps the old ticker and label, and the field keeps its typed
    // text.
    EXPECT_EQ(app->ticker_var.get(), "OLD");
    EXPECT_EQ(app->company_var.get(), "apple inc");
    expect_selection_label(label);
}

// One wrap-around case: the rows shown, the row made current beforehand (-1 clears the selection),
// the key pressed, and the row expected afterwards.
struct UpDownCase {
    const char* name;
    int rows;
    int selected;  // -1: nothing selected
    Qt::Key key;
    int expected;
    friend void PrintTo(const UpDownCase& c, std::ostream* os) { *os << c.name; }
};

class SuggestUpDown : public SuggestPopup, public ::testing::WithParamInterface<UpDownCase> {};

TEST_P(SuggestUpDown, WrapsAroundAndStopsTheKey) {
    const UpDownCase& c = GetParam();
    show_hits(c.rows);
    if (c.selected < 0)
        list()->clearSelection();
    else
        list()->setCurrentRow(c.selected);
    // Were the key passed on, the list's own handling would move a second row.
    QTest::keyClick(list(), c.key);
    EXPECT_EQ(selected_rows(), std::vector<int>{c.expected});
    EXPECT_EQ(list()->currentRow(), c.expected);
}

// Up from the top goes to the bottom and Down from the bottom goes to the top; a single row stays
// put. With nothing selected, Down lands on row 1 and Up on the last row.
INSTANTIATE_TEST_SUITE_P(
    Keys, SuggestUpDown,
    ::testing::Values(UpDownCase{"up_from_first_to_last", 4, 0, Qt::Key_Up, 3},
                      UpDownCase{"down_from_last_to_first", 4, 3, Qt::Key_Down, 0},
                      UpDownCase{"down_in_the_middle", 4, 1, Qt::Key_Down, 2},
                      UpDownCase{"up_in_the_middle", 4, 2, Qt::Key_Up, 1},
                      UpDownCase{"single_row_up", 1, 0, Qt::Key_Up, 0},
                      UpDownCase{"single_row_down", 1, 0, Qt::Key_Down, 0},
                      UpDownCase{"none_selected_down_goes_to_second", 4, -1, Qt::Key_Down, 1},
                      UpDownCase{"none_selected_up_goes_to_last", 4, -1, Qt::Key_Up, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SuggestPopup, ReturnAndDoubleClickInListPickTheSelectedRow) {
    show_hits(4);
    QTest::keyClick(list(), Qt::Key_Down);
    QTest::keyClick(list(), Qt::Key_Return);
    EXPECT_EQ(app->ticker_var.get(), "S1");
    EXPECT_EQ(app->company_var.get(), "Company 1");
    EXPECT_FALSE(app->_suggest_visible());

    // Typing "x" after the pick starts a new search, which shows four hits again.
    show_hits(4, QStringLiteral("x"));
    // A single click only selects.
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, row_center(3));
    EXPECT_EQ(selected_rows(), std::vector<int>{3});
    EXPECT_TRUE(app->_suggest_visible());
    EXPECT_EQ(app->ticker_var.get(), "S1");

    // Qt builds the double click from the two presses on row 2, and that row is picked, not the
    // row 3 the earlier click selected.
    QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, row_center(2));
    EXPECT_EQ(app->ticker_var.get(), "S2");
    EXPECT_EQ(app->company_var.get(), "Company 2");
    expect_selection_label("Company 2 (S2)");
    EXPECT_FALSE(app->_suggest_visible());
}

TEST_F(SuggestPopup, ReleaseOfAKeyPressedInTheListStartsNoSearchFromTheField) {
    show_hits(3);
    // By now show_hits has let its wait fire, so no search is pending before the Return.
    ASSERT_TRUE(app->_type_after_id == nullptr || !app->_type_after_id->isActive());
    // Return goes down in the list and picks; its release lands in the field, which
    // has the keyboard again once the pop-up is gone.
    QTest::keyPress(list(), Qt::Key_Return);
    EXPECT_EQ(app->company_var.get(), "Company 0");
    QTest::keyRelease(entry, Qt::Key_Return);
    EXPECT_TRUE(app->_type_after_id == nullptr || !app->_type_after_id->isActive());
    settle();
    EXPECT_FALSE(app->_suggest_visible());

    // Any other release in the field schedules its search, whoever saw the press
    // (a Shift released after tabbing in, a key typed there).
    QTest::keyRelease(entry, Qt::Key_Shift);
    ASSERT_NE(app->_type_after_id, nullptr);
    EXPECT_TRUE(app->_type_after_id->isActive());
    // The timer is stopped by hand so the next check sees only what the X key click starts.
    app->_type_after_id->stop();
    QTest::keyClick(entry, Qt::Key_X);
    EXPECT_TRUE(app->_type_after_id->isActive());
}

// Escape goes down in the list and hides the pop-up; the keyboard returns to the
// Company field, where the key comes up. That release belongs to the list's
// keystroke: it starts no search, and the pop-up stays hidden.
TEST_F(SuggestPopup, EscapeInTheListHidesThePopupForGood) {
    // show_hits types "CRON" into the field, so the pop-up is up and Down focuses the list
    // directly.
    show_hits(3, QStringLiteral("CRON"));
    QTest::keyPress(QGuiApplication::focusWindow(), Qt::Key_Down);
    ASSERT_EVENTUALLY(list()->hasFocus());
    // The search count is recorded here so that any search started by the Escape release would
    // show up as an extra call.
    const int searches = market->count("search");

    QTest::keyPress(QGuiApplication::focusWindow(), Qt::Key_Escape);
    EXPECT_FALSE(app->_suggest_visible());
    settle();
    EXPECT_EQ(QApplication::focusWidget(), entry);
    QTest::keyRelease(QGuiApplication::focusWindow(), Qt::Key_Escape);
    EXPECT_TRUE(app->_type_after_id == nullptr || !app->_type_after_id->isActive());
    // The test waits past the typing pause plus a margin: had the release scheduled anything, the
    // search and the pop-up would have appeared by now.
    QTest::qWait(lookup::kTypePauseMs + 100);
    settle();
    EXPECT_FALSE(app->_suggest_visible());
    EXPECT_EQ(market->count("search"), searches);

    // Typing on in the field searches again, as it should.
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_E);
    // The new key lands at the end of "CRON", proving the field has the keyboard again.
    EXPECT_EQ(entry->text(), QStringLiteral("CRONe"));
    EXPECT_TRUE(app->_type_after_id->isActive());
}

// A hit count and the pop-up's expected height in pixels: one row gives 28, while nine and ten
// rows both give the same 220.
struct GeometryCase {
    int hits;
    int height;
    friend void PrintTo(const GeometryCase& c, std::ostream* os) { *os << c.hits << " hits"; }
};

class SuggestGeometry : public SuggestPopup, public ::testing::WithParamInterface<GeometryCase> {};

TEST_P(SuggestGeometry, SitsUnderTheFieldAsWideAsIt) {
    show_hits(GetParam().hits);
    // The pop-up's top-left corner sits at the field's bottom-left corner in global coordinates,
    // and its width matches the field's.
    const QPoint field = entry->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(app->suggest_win->geometry(),
              QRect(field.x(), field.y() + entry->height(), entry->width(), GetParam().height));
    // The pop-up is a frameless, stay-on-top window of its own, yet still parented to the main
    // window.
    EXPECT_TRUE(app->suggest_win->isWindow());
    EXPECT_TRUE(app->suggest_win->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(app->suggest_win->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(app->suggest_win->parentWidget(), app.get());
}

INSTANTIATE_TEST_SUITE_P(Heights, SuggestGeometry,
                         ::testing::Values(GeometryCase{1, 28}, GeometryCase{9, 220},
                                           GeometryCase{10, 220}),
                         [](const auto& info) {
                             return std::to_string(info.param.hits) + "_hits";
                         });

TEST_F(SuggestPopup, NoHitsHideThePopup) {
    show_hits(3);
    // With zero client hits, the worker falls back to the direct request, which finds nothing
    // either. The pop-up then hides, and both the stored results and the list are left empty.
    n_hits = 0;
    QTest::keyClicks(entry, "z");
    ASSERT_EVENTUALLY(market->count("direct_search") == 1);
    EXPECT_EQ(market->calls().back(), "direct_search appz 10");
    EXPECT_EVENTUALLY(!app->_suggest_visible());
    EXPECT_TRUE(app->search_results.empty());
    EXPECT_EQ(list()->count(), 0);
}

// Presses reach the application-wide hook as real mouse events.
struct ClickCase {
    // A click case: where the press lands, a position relative to that widget, and whether the
    // pop-up should still be visible afterwards.
    const char* name;
    enum Where { Field, Popup, Window } where;
    QPoint (*pos)(QWidget*);
    bool keeps_popup;
    friend void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.name; }
};

class SuggestClick : public SuggestPopup, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(SuggestClick, OnlyPressesOutsideFieldAndPopupHide) {
    const ClickCase& c = GetParam();
    show_hits(3);
    // Field and window cases click in their own coordinates; popup cases click in the list's
    // viewport.
    QWidget* target = c.where == ClickCase::Field   ? static_cast<QWidget*>(entry)
                      : c.where == ClickCase::Popup ? list()->viewport()
                                                    : static_cast<QWidget*>(app.get());
    QTest::mouseClick(target, Qt::LeftButton, {}, c.pos(target));
    EXPECT_EQ(app->_suggest_visible(), c.keeps_popup);
}

// The field counts its exact right edge (x equal to its width) as inside. One pixel further right,
// or one pixel above, falls outside and hides the pop-up, as does the window corner at (3, 3).
INSTANTIATE_TEST_SUITE_P(
    Presses, SuggestClick,
    ::testing::Values(ClickCase{"field_middle", ClickCase::Field,
                                [](QWidget* w) { return w->rect().center(); }, true},
                      ClickCase{"field_exact_right_edge", ClickCase::Field,
                                [](QWidget* w) { return QPoint(w->width(), w->height() / 2); },
                                true},
                      ClickCase{"field_top_left_corner", ClickCase::Field,
                                [](QWidget*) { return QPoint(0, 0); }, true},
                      ClickCase{"just_past_right_edge", ClickCase::Field,
                                [](QWidget* w) { return QPoint(w->width() + 1, w->height() / 2); },
                                false},
                      ClickCase{"just_above_field", ClickCase::Field,
                                [](QWidget* w) { return QPoint(w->width() / 2, -1); }, false},
                      ClickCase{"inside_popup", ClickCase::Popup,
                                [](QWidget* w) { return w->rect().center(); }, true},
                      ClickCase{"window_corner", ClickCase::Window,
                                [](QWidget*) { return QPoint(3, 3); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SuggestPopup, RowTextsAndPickOfHitsWithoutExchangeOrName) {
    // These hits lack longname or exchDisp. The rows keep the "name (symbol) - exchange" pattern
    // with the missing parts left empty, and picking a hit with no name uses its symbol as the
    // company.
    market->on_search = [](const std::string&) {
        return Value(List{Mapping{{"symbol", "ALP"}, {"longname", "Alpha Corp"}},
                          Mapping{{"symbol", "BET"}, {"exchDisp", "NYQ"}}});
    };
    QTest::keyClicks(entry, "alp");
    ASSERT_EVENTUALLY(app->_suggest_visible());
    ASSERT_EQ(list()->count(), 2);
    EXPECT_EQ(list()->item(0)->text(), "Alpha Corp (ALP) ");
    EXPECT_EQ(list()->item(1)->text(), " (BET) - NYQ");

    QTest::keyClick(list(), Qt::Key_Down);
    QTest::keyClick(list(), Qt::Key_Return);
    EXPECT_EQ(app->ticker_var.get(), "BET");
    EXPECT_EQ(app->company_var.get(), "BET");
    expect_selection_label("BET (BET)");
    // The pick set the field's text without a key release, so no search is pending.
    EXPECT_FALSE(app->_type_after_id->isActive());
}

}  // namespace
