// SPDX-License-Identifier: GPL-3.0-or-later
// The window shell: size limits, header, status line, busy state, error report,
// theme, and the rule that background results never outlive their window.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <future>

#include "app/background.h"
#include "app/constants.h"
#include "app/dialogs.h"
#include "app/finance_app.h"
#include "app/theme.h"
#include "support/window.h"

namespace {

// The application style under the stylesheet layer that style_ttk adds.
QString base_style_name() {
    // With a stylesheet set, QApplication::style() answers with the stylesheet layer. The sheet is
    // cleared to read the base style's name, then set again so the theme stays as it was.
    const QString css = qApp->styleSheet();
    qApp->setStyleSheet(QString());
    const QString name = QApplication::style()->name();
    qApp->setStyleSheet(css);
    return name;
}

// Shell adds the five buttons that the busy state switches, for loops over all of them.
class Shell : public WindowTest {
protected:
    std::vector<QPushButton*> buttons() const {
        return {app->fetch_btn, app->save_btn, app->clear_btn, app->load_fin_btn,
                app->save_fin_btn};
    }
};
// Theme and Background share the window fixture; the separate names only group their tests.
class Theme : public WindowTest {};
class Background : public WindowTest {};

}  // namespace

TEST_F(Shell, OpensAt1200x780AndCannotShrinkBelow1000x660) {
    EXPECT_EQ(app->windowTitle(), "Quorvane");
    EXPECT_EQ(app->size(), QSize(1200, 780));
    EXPECT_EQ(app->minimumSize(), QSize(1000, 660));
    app->show();
    // A resize below the minimum is clamped, so the window keeps at least 1000 x 660.
    app->resize(400, 300);
    EXPECT_GE(app->width(), 1000);
    EXPECT_GE(app->height(), 660);
}

TEST_F(Shell, HeaderTabsAndStatusLine) {
    ASSERT_NE(app->notebook, nullptr);
    ASSERT_EQ(app->notebook->count(), 2);
    EXPECT_EQ(app->notebook->tabText(0), "Prices");
    EXPECT_EQ(app->notebook->tabText(1), "Financials");
    EXPECT_EQ(app->notebook->widget(0), app->price_tab);
    EXPECT_EQ(app->notebook->widget(1), app->fin_tab);
    EXPECT_EQ(app->status_var.get(), "Ready");
    auto* title = app->findChild<QLabel*>("title_lbl");
    auto* subtitle = app->findChild<QLabel*>("subtitle_lbl");
    ASSERT_TRUE(title && subtitle);
    EXPECT_EQ(title->text(), "Quorvane");
    EXPECT_TRUE(title->font().bold());
    EXPECT_EQ(title->font().pointSize(), 16);
    EXPECT_EQ(subtitle->text(), "Real-time stock market data");
}

TEST_F(Shell, EveryControlHasAnAccessibleName) {
    // The Financials page creates its controls lazily; building it first brings them into the
    // search below.
    app->fin_page.build();  // the Financials page's controls too, built when first needed
    for (QWidget* c : app->findChildren<QWidget*>()) {
        const bool control = qobject_cast<QLineEdit*>(c) || qobject_cast<QComboBox*>(c) ||
                             qobject_cast<QAbstractButton*>(c) ||
                             qobject_cast<QAbstractItemView*>(c);
        // Item views own helper widgets (editors, headers) that are not controls.
        if (!control || qobject_cast<QAbstractItemView*>(c->parentWidget())) continue;
        EXPECT_FALSE(c->accessibleName().isEmpty())
            << c->metaObject()->className() << " " << c->objectName().toStdString();
    }
}

TEST_F(Shell, LabelsShowingOutsideTextNeverRenderMarkup) {
    // Plain text keeps a name such as "A<B" from being read as markup.
    for (QLabel* l : std::initializer_list<QLabel*>{app->status_lbl, app->name_lbl, app->price_lbl,
                                                    app->sel_company_lbl})
        EXPECT_EQ(l->textFormat(), Qt::PlainText) << l->objectName().toStdString();
}

TEST_F(Shell, TablesUseTheThemeRowHeight) {
    // Row heights are only laid out once the window is shown.
    app->show();
    for (QTreeWidget* table : std::initializer_list<QTreeWidget*>{app->price_tree, app->fin_tree}) {
        auto* item = new QTreeWidgetItem(table, QStringList{"a", "b", "c"});
        EXPECT_EQ(table->visualItemRect(item).height(), 24) << table->objectName().toStdString();
    }
}

TEST_F(Shell, TabOrderFollowsTheLayout) {
    FinanceApp& a = *app;
    const std::vector<QWidget*> prices = {a.company_entry, a.ticker_entry, a.period_cb,
                                          a.interval_cb,   a.fetch_btn,    a.save_btn,
                                          a.clear_btn};
    const std::vector<QWidget*> financials = {a.report_cb,  a.freq_cb,      a.year_cb,
                                              a.quarter_cb, a.load_fin_btn, a.save_fin_btn};
    for (const auto* row : {&prices, &financials}) {
        // Walking the focus chain from the first control meets the others in order.
        std::size_t next = 1;
        QWidget* w0 = row->front();
        // Walks the chain until it returns to the first control or finds them all. Other widgets
        // in between are passed over; `next` counts how many row controls were met in order.
        for (QWidget* it = w0->nextInFocusChain(); it != w0 && next < row->size();
             it = it->nextInFocusChain())
            if (it == (*row)[next]) ++next;
        EXPECT_EQ(next, row->size()) << "stopped before " << next;
    }
}

TEST_F(Shell, BusyStateDisablesAndEnablesAllFiveButtons) {
    for (QPushButton* b : buttons()) ASSERT_NE(b, nullptr);

    // Busy: all five buttons disabled, the text shown in the status line and a wait cursor.
    app->_set_busy(true, "Working...");
    for (QPushButton* b : buttons()) EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
    EXPECT_EQ(app->status_var.get(), "Working...");
    EXPECT_EQ(app->cursor().shape(), Qt::WaitCursor);

    // Without a text the status line keeps what it shows.
    app->_set_busy(false);
    for (QPushButton* b : buttons()) EXPECT_TRUE(b->isEnabled()) << b->text().toStdString();
    EXPECT_EQ(app->status_var.get(), "Working...");
    EXPECT_EQ(app->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(Shell, BusyStateSkipsButtonsThatDoNotExist) {
    QPushButton* fetch = app->fetch_btn;
    // Buttons set to null are passed over rather than dereferenced; the remaining ones still
    // follow the busy state.
    app->save_fin_btn = nullptr;
    app->load_fin_btn = nullptr;
    app->_set_busy(true);
    EXPECT_FALSE(fetch->isEnabled());
    app->_set_busy(false, "Done");
    EXPECT_TRUE(fetch->isEnabled());
    EXPECT_EQ(app->status_var.get(), "Done");
}

TEST_F(Shell, ErrorEndsTheBusyStateThenShowsTheMessage) {
    app->_set_busy(true, "Fetching");
    // The error ends the busy state: the buttons come back, the status reads "Error", and exactly
    // one error box carries the message unchanged.
    app->_on_error("Yahoo Finance answered 429 Too Many Requests");
    EXPECT_EQ(app->status_var.get(), "Error");
    for (QPushButton* b : buttons()) EXPECT_TRUE(b->isEnabled());
    ASSERT_EQ(log->boxes.size(), 1u);
    EXPECT_EQ(log->boxes[0].kind, "error");
    EXPECT_EQ(log->boxes[0].title, "Error");
    EXPECT_EQ(log->boxes[0].text, "Yahoo Finance answered 429 Too Many Requests");
}

TEST_F(Theme, AppliesPaletteAndStylesheetEvenWithoutTheBaseStyle) {
    QWidget root;
    // A base style other than Fusion, so a change made by style_ttk would be visible.
    QApplication::setStyle("Windows");  // anything but the usual base
    const QString before = base_style_name();
    ASSERT_EQ(before.toLower(), "windows");
    // An unknown style name keeps the current base style but still sets the stylesheet and
    // palette, on the application and on `root`.
    style_ttk(&root, "NoSuchStyle");
    EXPECT_EQ(base_style_name(), before);
    EXPECT_EQ(qApp->styleSheet(), app_stylesheet());
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), COLORS.bg);
    EXPECT_EQ(root.palette().color(QPalette::Window), COLORS.bg);

    // Without a name the base style becomes Fusion.
    style_ttk(&root);
    EXPECT_EQ(base_style_name().toLower(), "fusion");
}

// Some desktops ask for icons on dialog buttons (the generic one of X11 does): the
// style's arrow and tick on a dark box's OK look out of place, and the theme says no.
TEST_F(Theme, MessageBoxButtonsCarryNoIcons) {
    // A style that answers yes when asked whether dialog buttons carry icons, as some desktops'
    // styles do.
    class AskingForIcons : public QProxyStyle {
    public:
        AskingForIcons() : QProxyStyle(QStringLiteral("Fusion")) {}
        int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                      QStyleHintReturn* data) const override {
            if (hint == SH_DialogButtonBox_ButtonsHaveIcons) return 1;
            return QProxyStyle::styleHint(hint, option, widget, data);
        }
    };
    // The application takes ownership of the new style, so it is never deleted here.
    QApplication::setStyle(new AskingForIcons);  // under the theme's stylesheet
    ASSERT_FALSE(qApp->styleSheet().isEmpty());
    const QString details = QStringLiteral("the service's answer");
    // Checked both without details and with a details text, since each builds the box differently.
    for (const QString& text : {QString(), details}) {
        const auto box = make_message_box(app.get(), QMessageBox::Critical, QStringLiteral("Error"),
                                          QStringLiteral("It failed."), text);
        box->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
        const auto buttons = box->findChildren<QAbstractButton*>();
        ASSERT_FALSE(buttons.isEmpty());
        for (const QAbstractButton* b : buttons)
            EXPECT_TRUE(b->icon().isNull()) << b->text().toStdString();
    }
    // Restores the theme's own style for the tests that follow.
    style_ttk(app.get());
}

TEST_F(Theme, EveryPaletteColourReachesTheStylesheet) {
    const QString css = app_stylesheet();
    // Each palette colour must appear in the stylesheet by its #rrggbb name, in either case.
    for (const QColor& c : {COLORS.bg, COLORS.panel, COLORS.muted, COLORS.text, COLORS.border,
                            COLORS.accent_dim, COLORS.table_row, COLORS.table_alt})
        EXPECT_TRUE(css.contains(c.name(), Qt::CaseInsensitive)) << c.name().toStdString();
    EXPECT_FALSE(css.contains('%')) << "an unreplaced colour name";
}

// The handle carries the border colour as its outline and stands out on a plain
// trough; the trough itself has no outline, so an empty table shows no box.
TEST_F(Theme, ScrollBarHandleIsOutlinedOnAPlainTrough) {
    app->show();
    // The scroll bar is grabbed only once the window is on screen, so it is drawn at its real
    // size.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.get()));
    auto* bar = app->findChild<QScrollBar*>("price_scroll");
    ASSERT_NE(bar, nullptr);
    // Counts exact colour matches, so anti-aliased edge pixels of another shade do not count.
    const auto count_of = [](const QImage& img, const QColor& c) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) n += img.pixelColor(x, y) == c;
        return n;
    };

    // With no range the bar has no handle, so no pixel of the border colour may appear.
    const QImage empty = bar->grab().toImage();
    EXPECT_EQ(count_of(empty, COLORS.border), 0) << "an outlined box around an empty trough";

    bar->setRange(0, 92);  // a hundred rows, eight in view, at the top
    bar->setPageStep(8);
    bar->setValue(0);
    const QImage img = bar->grab().toImage();
    const int mid = img.width() / 2;
    // Row 8 lies inside the handle at the top, which takes about 8 % of the length. Four pixels
    // above the bottom lies in the bare trough.
    EXPECT_EQ(img.pixelColor(0, 8), COLORS.border) << "handle's left edge";
    EXPECT_EQ(img.pixelColor(img.width() - 1, 8), COLORS.border) << "handle's right edge";
    EXPECT_EQ(img.pixelColor(mid, 8), COLORS.panel) << "handle's face";
    EXPECT_EQ(img.pixelColor(0, img.height() - 4), COLORS.bg) << "trough's edge";
    EXPECT_EQ(img.pixelColor(mid, img.height() - 4), COLORS.bg) << "trough";
}

TEST_F(Background, ResultReachesTheUiThreadWhileItsWindowLives) {
    QObject context;
    std::thread::id worker_thread, done_thread;
    int got = 0;
    // The work runs on a worker thread and the result handler on the UI thread, checked by
    // comparing thread ids with the test's own.
    background::run(
        &context,
        [&] {
            worker_thread = std::this_thread::get_id();
            return 42;
        },
        [&](int v) {
            done_thread = std::this_thread::get_id();
            got = v;
        });
    // settle gives the queued result a chance to arrive; ASSERT_EVENTUALLY waits until it has.
    settle();
    ASSERT_EVENTUALLY(got == 42);
    EXPECT_NE(worker_thread, std::this_thread::get_id());
    EXPECT_EQ(done_thread, std::this_thread::get_id());
}

TEST_F(Background, ResultArrivingAfterTheWindowClosedIsDropped) {
    std::promise<void> release;
    auto released = release.get_future().share();
    bool delivered = false;
    auto* context = new QObject;
    background::run(
        context,
        [released] {
            released.wait();
            return std::string(1000, 'x');
        },
        [&](std::string) { delivered = true; });
    // The context is deleted while the work is still blocked, so its result arrives with no
    // receiver and must be dropped.
    delete context;
    release.set_value();
    settle();
    EXPECT_FALSE(delivered);
}

TEST_F(Background, ClosingTheWindowDuringAFetchLeavesNoCrash) {
    std::promise<void> release;
    auto released = release.get_future().share();
    market->on_history = [released](const std::string&, const market::Period&,
                                    const market::Interval&) {
        released.wait();
        return make_daily_prices(300);
    };
    market->on_info = [](const std::string&) {
        return std::map<std::string, std::string>{{"longName", "Example"}};
    };
    app->show();
    app->ticker_var.set("XYZ");
    app->on_fetch_prices();
    // in_flight counts background tasks still running; the fetch is the only one.
    ASSERT_EQ(background::in_flight().load(), 1);
    app->close();
    // The window is destroyed before the history answer is released.
    app.reset();  // the window is gone while the request is still in flight
    release.set_value();
    settle();
    // The request still reached the market, yet the dropped result raised no error box.
    EXPECT_GE(market->count("history"), 1);
    EXPECT_TRUE(log->boxes.empty());
}
