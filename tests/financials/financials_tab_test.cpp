// SPDX-License-Identifier: GPL-3.0-or-later
// The Financials tab as the user drives it: the Year and Quarter lists after
// refreshes, and "Load Financials" with its table, status and failures.

#include <QAccessible>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <charconv>
#include <stdexcept>

#include "financials/trend.h"
#include "financials/trend_panel.h"
#include "market/errors.h"
#include "statements.h"
#include "support/window.h"

namespace {

using market::Frequency;
using market::StatementKind;

// Four period ends over three years, two of them in 2023. A Year list built from them must hold
// each year once, newest first: 2024, 2023, 2022.
const std::vector<std::string> kAnnualLabels = {"2024-09-30", "2023-09-30", "2023-06-30",
                                                "2022-09-30"};

// Shortest round-trip text, without exponent for the magnitudes used here.
QString num_text(double v) {
    // to_chars with a format and no precision gives the shortest fixed text that parses back to v.
    // For example, 6.165 stays 6.165 and 383285000000.0 becomes 383285000000.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    // res.ptr marks the end of the written characters, since to_chars adds no terminating null.
    return QString::fromLatin1(buf, res.ptr - buf);
}

// Adds views of the tab's two results, the shown table and the records behind it, plus the last
// call the scripted market received.
class FinancialsTab : public WindowTest {
protected:
    // Each top-level row as its three columns joined by " | ", in the order the table shows them.
    QStringList tree_rows() const {
        QStringList rows;
        for (int i = 0; i < app->fin_tree->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* it = app->fin_tree->topLevelItem(i);
            rows << it->text(0) + " | " + it->text(1) + " | " + it->text(2);
        }
        return rows;
    }
    // The records in their stored order. Doubles go through num_text so their unrounded values can
    // be compared, and strings are used as they are.
    QStringList df_rows() const {
        QStringList rows;
        for (const auto& r : app->financials_df) {
            const QString v = std::holds_alternative<double>(r.value)
                                  ? num_text(std::get<double>(r.value))
                                  : QString::fromStdString(std::get<std::string>(r.value));
            rows << QString::fromStdString(r.metric) + " | " + v + " | " +
                        QString::fromStdString(r.as_of);
        }
        return rows;
    }
    // Empty when the market recorded no calls, so a comparison fails instead of reading from an
    // empty list.
    std::string last_call() const {
        const auto calls = market->calls();
        return calls.empty() ? std::string() : calls.back();
    }
};

// ---- the page at start ----

TEST_F(FinancialsTab, StartsWithDefaultsAndQuarterListUsableThoughAnnual) {
    EXPECT_EQ(app->sel_company_lbl->text(), QStringLiteral("—"));
    EXPECT_EQ(values(app->report_cb),
              (QStringList{"Income Statement", "Balance Sheet", "Cash Flow"}));
    EXPECT_EQ(app->report_var.get(), QStringLiteral("Income Statement"));
    EXPECT_EQ(app->freq_var.get(), QStringLiteral("Annual"));
    // No refresh has run yet, so the Year list is empty and its value blank.
    EXPECT_EQ(app->year_cb->count(), 0);
    EXPECT_EQ(app->year_var.get(), QString());
    // Until the first refresh the Quarter list does not follow "Annual".
    EXPECT_TRUE(app->quarter_cb->isEnabled());
    EXPECT_EQ(app->quarter_var.get(), QStringLiteral("All"));
    EXPECT_TRUE(app->load_fin_btn->isEnabled());
    EXPECT_FALSE(app->save_fin_btn->isEnabled());
    EXPECT_EQ(app->fin_tree->topLevelItemCount(), 0);
    EXPECT_EQ(app->fin_tree->columnCount(), 3);
    EXPECT_EQ(app->fin_tree->headerItem()->text(1), QStringLiteral("Value"));
    // Widths are in characters: the Report list is the widest, Year and Quarter equal.
    EXPECT_GT(app->report_cb->width(), app->freq_cb->width());
    EXPECT_GT(app->freq_cb->width(), app->year_cb->width());
    EXPECT_EQ(app->year_cb->width(), app->quarter_cb->width());
    // Every control the user works must have an accessible name. The object name in the failure
    // message says which one has none.
    for (QWidget* w :
         std::initializer_list<QWidget*>{app->report_cb, app->freq_cb, app->year_cb,
                                         app->quarter_cb, app->load_fin_btn, app->save_fin_btn})
        EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
}

// The page is built when it is first shown (or a field of it is first read). Built as
// it appears, it is whole in its first frame: every part shown and placed where a page
// built beforehand has it at the same moment.
TEST_F(FinancialsTab, APageBuiltOnItsFirstShowIsWholeInItsFirstFrame) {
    // A second window whose Financials page is built before it is shown. Its layout is the
    // reference for the page built lazily on its first show.
    FinanceApp before(market, std::make_unique<RecordingDialogs>(log));
    before.fin_page.build();
    before.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&before));
    show();

    // Nothing runs between the switches and the checks.
    before.notebook->setCurrentWidget(before.fin_tab);
    app->notebook->setCurrentWidget(app->fin_tab);
    // The reference page's children drive the comparison. Requiring more than 20 guards against
    // comparing an unbuilt page.
    const QList<QWidget*> parts = before.fin_tab->findChildren<QWidget*>();
    ASSERT_GT(parts.size(), 20);
    for (QWidget* part : parts) {
        // Unnamed children and Qt's own (named with a qt_ prefix) cannot be matched by name, so
        // they are skipped.
        if (part->objectName().isEmpty() || part->objectName().startsWith("qt_")) continue;
        SCOPED_TRACE(part->objectName().toStdString());
        auto* built = app->fin_tab->findChild<QWidget*>(part->objectName());
        ASSERT_NE(built, nullptr);
        EXPECT_EQ(built->isVisible(), part->isVisible());
        EXPECT_EQ(built->geometry(), part->geometry());
    }
    // The tree's viewport and header are compared on their own, as they are not matched through
    // the named children.
    EXPECT_EQ(app->fin_tree->viewport()->geometry(), before.fin_tree->viewport()->geometry());
    EXPECT_EQ(app->fin_tree->header()->geometry(), before.fin_tree->header()->geometry());
}

// ---- the Year list ----

TEST_F(FinancialsTab, YearsComeFromIncomeStatementWhateverTheReport) {
    // Any statement other than Income throws. A refresh that asked for the selected report would
    // therefore fail visibly.
    market->on_statement = [](const std::string&, StatementKind kind, Frequency) {
        if (kind != StatementKind::Income) throw std::runtime_error("wrong statement");
        return make_statement(kAnnualLabels);
    };
    app->ticker_var.set("AAPL");
    for (const QString report : {"Income Statement", "Balance Sheet", "Cash Flow"}) {
        SCOPED_TRACE(report.toStdString());
        // Emptying the Year list first makes sure each pass's list comes from its own refresh.
        app->_set_year_options({});
        app->report_var.set(report);
        app->_refresh_year_quarter_options();
        ASSERT_TRUE(settle());
        // The call names the ticker, statement and frequency. It stays income for every report.
        EXPECT_EQ(last_call(), "statement AAPL income annual");
        EXPECT_EQ(values(app->year_cb), (QStringList{"2024", "2023", "2022"}));
        EXPECT_EQ(app->year_var.get(), QStringLiteral("2024"));
        // The refresh makes the Quarter list follow "Annual".
        EXPECT_FALSE(app->quarter_cb->isEnabled());
    }
    EXPECT_TRUE(log->boxes.empty());
}

TEST_F(FinancialsTab, RefreshSendsTickerTrimmedInTheCaseTyped) {
    market->on_statement = [](const std::string&, StatementKind, Frequency) {
        return make_statement(kAnnualLabels);
    };
    // Spaces are trimmed and lower case is kept. The load test below shows that loading
    // upper-cases the ticker instead.
    app->ticker_var.set("  aapl ");
    // Choosing a Frequency starts the refresh, so exactly one statement call is expected.
    choose(app->freq_cb, "Quarterly");
    ASSERT_TRUE(settle());
    EXPECT_EQ(market->calls(), (std::vector<std::string>{"statement aapl income quarterly"}));
}

TEST_F(FinancialsTab, FailedRefreshEmptiesYearListSilently) {
    // Three ways a refresh finds no years: the call throws, returns an empty table, or returns
    // only a column that is not a date.
    const struct {
        const char* name;
        std::function<market::StatementTable()> answer;
    } cases[] = {
        {"service failure",
         []() -> market::StatementTable { throw std::runtime_error("HTTP 500"); }},
        {"no statements", [] { return market::StatementTable{}; }},
        {"no date columns", [] { return make_statement({"TTM"}); }},
    };
    app->ticker_var.set("XYZ");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The years and status set before each case show that the failure empties the list but
        // leaves the status alone and shows no box.
        app->_set_year_options({2020, 2019});
        app->status_var.set("before");
        // The case's answer is captured by value, so the handler does not depend on the loop
        // variable.
        market->on_statement = [answer = c.answer](const std::string&, StatementKind, Frequency) {
            return answer();
        };
        app->_refresh_year_quarter_options();
        ASSERT_TRUE(settle());
        EXPECT_EQ(app->year_cb->count(), 0);
        EXPECT_EQ(app->year_var.get(), QString());
        EXPECT_EQ(app->status_var.get(), QStringLiteral("before"));
    }
    EXPECT_TRUE(log->boxes.empty());
}

// ---- the Quarter list ----

TEST_F(FinancialsTab, QuarterListFollowsFrequencyAndKeepsChosenQuarter) {
    // Annual and quarterly answers differ, so the years shown reveal which frequency a refresh
    // asked for.
    market->on_statement = [](const std::string&, StatementKind, Frequency f) {
        return f == Frequency::Annual ? make_statement({"2024-09-30", "2023-09-30"})
                                      : make_statement({"2024-12-31", "2024-09-30", "2023-12-31"});
    };
    app->ticker_var.set("AAPL");

    choose(app->freq_cb, "Quarterly");
    ASSERT_TRUE(settle());
    EXPECT_TRUE(app->quarter_cb->isEnabled());
    // Quarterly offers All and the four quarters, starting at All.
    EXPECT_EQ(values(app->quarter_cb), (QStringList{"All", "Q1", "Q2", "Q3", "Q4"}));
    EXPECT_EQ(app->quarter_var.get(), QStringLiteral("All"));

    // Picking a year does not reset the chosen quarter.
    choose(app->quarter_cb, "Q2");
    choose(app->year_cb, "2023");
    EXPECT_EQ(app->quarter_var.get(), QStringLiteral("Q2"));
    EXPECT_TRUE(app->quarter_cb->isEnabled());

    // Another refresh while still quarterly: the year jumps to the newest, the
    // quarter stays.
    choose(app->freq_cb, "Quarterly");
    ASSERT_TRUE(settle());
    EXPECT_EQ(app->year_var.get(), QStringLiteral("2024"));
    EXPECT_EQ(app->quarter_var.get(), QStringLiteral("Q2"));

    // Going back to Annual disables the list and resets it to All, dropping Q2.
    choose(app->freq_cb, "Annual");
    ASSERT_TRUE(settle());
    EXPECT_FALSE(app->quarter_cb->isEnabled());
    EXPECT_EQ(app->quarter_var.get(), QStringLiteral("All"));
}

TEST_F(FinancialsTab, FrequencyChoiceWithEmptyTickerOnlyEmptiesYearValues) {
    // Years set directly, with no refresh, still put the Quarter list in its Annual state.
    app->_set_year_options({2024, 2023});  // Annual: Quarter list now disabled with "All"
    choose(app->year_cb, "2023");
    ASSERT_FALSE(app->quarter_cb->isEnabled());

    app->ticker_var.set("   ");
    // With a blank ticker the frequency change makes no statement call; it only empties the
    // offered years.
    choose(app->freq_cb, "Quarterly");
    ASSERT_TRUE(settle());
    EXPECT_EQ(app->year_cb->count(), 0);
    EXPECT_EQ(app->year_var.get(), QStringLiteral("2023"));  // kept, though no longer offered
    EXPECT_FALSE(app->quarter_cb->isEnabled());
    EXPECT_EQ(app->quarter_var.get(), QStringLiteral("All"));
    EXPECT_EQ(market->count("statement"), 0);
}

TEST_F(FinancialsTab, OverlappingRefreshesLastToFinishWins) {
    // The latches hold back the annual and quarterly answers until they are opened, so the test
    // chooses which refresh finishes first.
    Latch annual_done, quarterly_done;
    market->on_statement = [annual = annual_done.gate(), quarterly = quarterly_done.gate()](
                               const std::string&, StatementKind, Frequency f) {
        if (f == Frequency::Annual) {
            annual.wait();
            return make_statement({"2023-12-31", "2022-12-31"});
        }
        quarterly.wait();
        return make_statement({"2025-03-31", "2024-12-31"});
    };
    app->ticker_var.set("AAPL");
    choose(app->freq_cb, "Quarterly");  // first request
    choose(app->freq_cb, "Annual");     // second request
    // Both requests must reach the market before either is released, so both are in flight at
    // once.
    ASSERT_EVENTUALLY(market->count("statement") == 2);

    annual_done.open();
    // The annual answer is released first and fills the list with its two years.
    ASSERT_EVENTUALLY(app->year_cb->count() == 2);
    EXPECT_EQ(values(app->year_cb), (QStringList{"2023", "2022"}));

    // The earlier request finishes last, so its years win.
    quarterly_done.open();
    ASSERT_TRUE(settle());
    // The quarterly answer was requested first but arrives last, so it replaces the annual years,
    // and the newest of them becomes the Year value.
    EXPECT_EQ(values(app->year_cb), (QStringList{"2025", "2024"}));
    EXPECT_EQ(app->year_var.get(), QStringLiteral("2025"));
    // The Quarter list follows the Frequency shown now, not the one requested.
    EXPECT_FALSE(app->quarter_cb->isEnabled());
}

// ---- loading a statement ----

market::StatementTable apple_income() {
    // Three periods per row. EBITDA has no 2023 cell, so a 2023 load must leave that row out.
    return make_statement({"Total Revenue", "Net Income", "EBITDA", "Basic EPS"},
                          {"2024-09-30", "2023-09-30", "2022-09-30"},
                          {{391035000000.0, 383285000000.0, 394328000000.0},
                           {93736000000.0, 96995000000.0, 99803000000.0},
                           {134661000000.0, market::Cell{}, 130541000000.0},
                           {6.11, 6.165, 6.15}});
}

TEST_F(FinancialsTab, LoadShowsChosenYearSortedAndKeepsRecordOrder) {
    market->on_statement = [](const std::string&, StatementKind, Frequency) {
        return apple_income();
    };
    app->ticker_var.set(" aapl ");
    app->_set_year_options({2024, 2023, 2022});
    // The load takes the chosen year, 2023, not the newest.
    choose(app->year_cb, "2023");

    app->on_load_financials();
    // The status and the disabled button are checked before settle, while the load is still
    // pending.
    EXPECT_EQ(app->status_var.get(), QStringLiteral("Loading Income Statement - Annual..."));
    EXPECT_FALSE(app->load_fin_btn->isEnabled());
    ASSERT_TRUE(settle());

    // Loading trims the ticker and upper-cases it.
    EXPECT_EQ(last_call(), "statement AAPL income annual");
    // Statement row order, the missing EBITDA cell left out, values unrounded.
    EXPECT_EQ(df_rows(), (QStringList{"Total Revenue | 383285000000 | 2023-09-30",
                                      "Net Income | 96995000000 | 2023-09-30",
                                      "Basic EPS | 6.165 | 2023-09-30"}));
    // The table sorts rows by metric and rounds what it shows. For example, 6.165 shows as 6 and
    // large values get thousands separators, while the records keep full precision.
    EXPECT_EQ(tree_rows(),
              (QStringList{"Basic EPS | 6 | 2023-09-30", "Net Income | 96,995,000,000 | 2023-09-30",
                           "Total Revenue | 383,285,000,000 | 2023-09-30"}));
    EXPECT_EQ(app->status_var.get(), QStringLiteral("Loaded 3 financial rows."));
    EXPECT_TRUE(app->save_fin_btn->isEnabled());
    EXPECT_TRUE(app->load_fin_btn->isEnabled());
    EXPECT_TRUE(log->boxes.empty());
}

TEST_F(FinancialsTab, QuarterlyAllShowsNewestPeriodFirstWhileRecordsKeepStatementOrder) {
    market->on_statement = [](const std::string&, StatementKind, Frequency) {
        return make_statement({"Net Income", "EBIT", "cash"}, {"2024-06-30", "2024-09-30"},
                              {{1.0, 2.0}, {3.0, 4.0}, {std::string("n/a"), 5.5}});
    };
    app->ticker_var.set("MSFT");
    // The frequency is set directly and the quarter options refreshed, so Quarter stays All and
    // the load takes every period.
    app->freq_var.set("Quarterly");
    app->_refresh_quarter_options();
    app->on_load_financials();
    ASSERT_TRUE(settle());
    // Records go period by period, newest first, each period in statement row order. The text
    // value n/a stays text.
    EXPECT_EQ(df_rows(), (QStringList{"Net Income | 2 | 2024-09-30", "EBIT | 4 | 2024-09-30",
                                      "cash | 5.5 | 2024-09-30", "Net Income | 1 | 2024-06-30",
                                      "EBIT | 3 | 2024-06-30", "cash | n/a | 2024-06-30"}));
    // Within each period the table sorts by metric, and lower-case cash comes after the
    // capitalised names. Periods stay newest first, and 5.5 shows as 6.
    EXPECT_EQ(tree_rows(), (QStringList{"EBIT | 4 | 2024-09-30", "Net Income | 2 | 2024-09-30",
                                        "cash | 6 | 2024-09-30", "EBIT | 3 | 2024-06-30",
                                        "Net Income | 1 | 2024-06-30", "cash | n/a | 2024-06-30"}));
}

TEST_F(FinancialsTab, ReportAndFrequencyChooseTheStatement) {
    market->on_statement = [](const std::string&, StatementKind, Frequency) {
        return make_statement({"2024-09-30"});
    };
    // Each case pairs the two lists' texts with the call they must cause. The status line names
    // both texts.
    const struct {
        const char* report;
        const char* freq;
        const char* call;
    } cases[] = {
        {"Income Statement", "Quarterly", "statement MSFT income quarterly"},
        {"Balance Sheet", "Quarterly", "statement MSFT balance quarterly"},
        {"Balance Sheet", "Annual", "statement MSFT balance annual"},
        {"Cash Flow", "Annual", "statement MSFT cashflow annual"},
    };
    app->ticker_var.set("msft");
    for (const auto& c : cases) {
        app->report_var.set(c.report);
        app->freq_var.set(c.freq);
        // Once the load settles, its call is the last one recorded.
        app->on_load_financials();
        EXPECT_EQ(app->status_var.get(),
                  QStringLiteral("Loading %1 - %2...").arg(c.report, c.freq));
        ASSERT_TRUE(settle());
        EXPECT_EQ(last_call(), c.call);
    }
}

TEST_F(FinancialsTab, EmptyTickerWarnsAndStartsNothing) {
    // A ticker of only spaces counts as empty.
    app->ticker_var.set("  ");
    app->on_load_financials();
    ASSERT_EQ(log->boxes.size(), 1u);
    EXPECT_EQ(log->boxes[0].kind, QStringLiteral("warning"));
    EXPECT_EQ(log->boxes[0].title, QStringLiteral("Missing ticker"));
    EXPECT_EQ(log->boxes[0].text,
              QStringLiteral("Please select a company/ticker first (Prices tab)."));
    EXPECT_EQ(app->status_var.get(), QStringLiteral("Ready"));
    EXPECT_TRUE(app->load_fin_btn->isEnabled());
    // No background task was started and the market received no call, so the warning stops the
    // load before any work.
    EXPECT_EQ(background::in_flight().load(), 0);
    EXPECT_EQ(market->count("statement"), 0);
}

// What the client keeps beside its message goes behind the box's details.
TEST_F(FinancialsTab, TheClientsDetailsGoBehindTheErrorBox) {
    // The error carries a message for the user and separate technical details.
    market->on_statement = [](const std::string&, StatementKind,
                              Frequency) -> market::StatementTable {
        throw market::MarketError(
            market::ErrorKind::Transport,
            "The connection to Yahoo Finance broke off while the annual income "
            "statement of AAPL was arriving; try again.")
            .with_details("transfer closed with 2164 bytes remaining to read");
    };
    app->ticker_var.set("AAPL");
    app->on_load_financials();
    ASSERT_TRUE(settle());
    ASSERT_EQ(log->boxes.size(), 1u);
    EXPECT_EQ(log->boxes[0].text,
              QStringLiteral("The connection to Yahoo Finance broke off while the "
                             "annual income statement of AAPL was arriving; try again."));
    // The details go to the box's details part, not its main text.
    EXPECT_EQ(log->boxes[0].details,
              QStringLiteral("transfer closed with 2164 bytes remaining to read"));
}

TEST_F(FinancialsTab, FailedLoadReportsAndKeepsPreviousTable) {
    market->on_statement = [](const std::string&, StatementKind, Frequency) {
        return apple_income();
    };
    app->ticker_var.set("AAPL");
    app->on_load_financials();
    ASSERT_TRUE(settle());
    // The table and records from a good load are the baseline that every failing case must leave
    // as they are.
    const QStringList tree_before = tree_rows();
    const QStringList df_before = df_rows();
    ASSERT_FALSE(df_before.isEmpty());

    // Each case gives a way a load can fail and the exact box text: no data, rows without columns,
    // a client error whose text passes through unchanged, only missing cells, and a first column
    // that is not a date.
    const struct {
        const char* name;
        std::function<market::StatementTable()> answer;
        const char* message;
    } cases[] = {
        {"empty statement", [] { return market::StatementTable{}; }, "No financials available."},
        {"rows without columns", [] { return make_statement({"Total Revenue"}, {}, {{}}); },
         "No financials available."},
        {"client failure",
         []() -> market::StatementTable {
             throw std::runtime_error("Yahoo Finance answered 404 Not Found for AAPL");
         },
         "Yahoo Finance answered 404 Not Found for AAPL"},
        {"every shown cell missing",
         [] {
             return make_statement({"Total Revenue", "EBITDA"}, {"2024-09-30"},
                                   {{market::kMissing}, {market::Cell{}}});
         },
         "No values reported for the selected period."},
        {"first column no date", [] { return make_statement({"TTM"}); },
         "The statement's period \"TTM\" is not a date (expected YYYY-MM-DD)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so each case expects exactly one box.
        log->boxes.clear();
        market->on_statement = [answer = c.answer](const std::string&, StatementKind, Frequency) {
            return answer();
        };
        app->on_load_financials();
        ASSERT_TRUE(settle());
        ASSERT_EQ(log->boxes.size(), 1u);
        EXPECT_EQ(log->boxes[0].kind, QStringLiteral("error"));
        EXPECT_EQ(log->boxes[0].title, QStringLiteral("Error"));
        EXPECT_EQ(log->boxes[0].text, QString::fromUtf8(c.message));
        EXPECT_EQ(app->status_var.get(), QStringLiteral("Error"));
        EXPECT_EQ(tree_rows(), tree_before);
        EXPECT_EQ(df_rows(), df_before);
        EXPECT_TRUE(app->load_fin_btn->isEnabled());
        // Save stays enabled because the earlier records are still there to save.
        EXPECT_TRUE(app->save_fin_btn->isEnabled());
    }
}

// ---- the trend panel and the currency caption ----

class TrendPanel : public FinancialsTab {
protected:
    financials::TrendPanel* panel() const { return app->fin_trend; }
    // Selects the row of `metric` at `as_of` as the user does, with the mouse.
    void pick(const QString& metric, const QString& as_of) {
        for (int i = 0; i < app->fin_tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem* it = app->fin_tree->topLevelItem(i);
            if (it->text(0) != metric || it->text(2) != as_of) continue;
            const QRect r = app->fin_tree->visualItemRect(it);
            QTest::mouseClick(app->fin_tree->viewport(), Qt::LeftButton, {}, r.center());
            return;
        }
        FAIL() << "no row " << metric.toStdString() << " " << as_of.toStdString();
    }
    // Scripts the market to answer with table, sets the frequency and refreshes the Quarter list
    // to match, then loads and waits for the answer.
    void load(market::StatementTable table, const QString& freq = QStringLiteral("Annual")) {
        // table is captured by value, so the answer still exists after load returns.
        market->on_statement = [table](const std::string&, StatementKind, Frequency) {
            return table;
        };
        app->freq_var.set(freq);
        app->_refresh_quarter_options();
        app->on_load_financials();
        ASSERT_TRUE(settle());
    }
    QStringList bar_labels() const {
        QStringList out;
        for (const auto& b : panel()->trend().bars) out << b.label;
        return out;
    }
    // The panel's accessible description, the text a screen reader is given for it.
    QString description() const {
        return QAccessible::queryAccessibleInterface(panel())->text(QAccessible::Description);
    }
};

// Every cell is in NOK, and Net Income turns from profit to a loss in 2024. The trend texts below
// describe that change.
market::StatementTable nok_income() {
    return make_statement({"Total Revenue", "Net Income", "Basic EPS"},
                          {"2024-12-31", "2023-12-31", "2022-12-31"},
                          {{180e6, 120e6, 150e6}, {-9e6, 8e6, 7e6}, {1.5, 1.2, 1.1}},
                          {{"NOK", "NOK", "NOK"}, {"NOK", "NOK", "NOK"}, {"NOK", "NOK", "NOK"}});
}

TEST_F(TrendPanel, SelectionDrivesThePanelAndEachLoadReplacesIt) {
    app->notebook->setCurrentWidget(app->fin_tab);
    show();
    EXPECT_TRUE(panel()->showing_hint());
    EXPECT_EQ(description(), QStringLiteral("Select a row to see it over time"));
    // No statement is loaded yet, so there is no currency caption.
    EXPECT_EQ(app->fin_currency_lbl->text(), QString());

    app->ticker_var.set("AZT.OL");
    app->_set_year_options({2024, 2023, 2022});
    choose(app->year_cb, "2023");
    load(nok_income());
    EXPECT_EQ(app->fin_currency_lbl->text(), QStringLiteral("Values in NOK"));
    EXPECT_TRUE(panel()->showing_hint());  // nothing selected yet

    // A row shows its metric over every period of the statement, its own period marked.
    pick("Total Revenue", "2023-12-31");
    ASSERT_FALSE(panel()->showing_hint());
    EXPECT_EQ(panel()->trend().metric, "Total Revenue");
    // Bars run oldest to newest whatever the statement's order, and the row's 2023 period is bar
    // 1.
    EXPECT_EQ(bar_labels(), (QStringList{"FY2022", "FY2023", "FY2024"}));
    EXPECT_EQ(panel()->selected_bar(), 1u);
    // The read-out gives the value and its change from the bar before: 120e6 against 150e6 is
    // -30e6 / 150e6 = -20.0 %.
    EXPECT_EQ(panel()->read_out_text(), QStringLiteral("FY2023: 120,000,000 · -20.0 % on FY2022"));
    EXPECT_EQ(description(), financials::spoken_summary(panel()->trend()));

    // The keys move the selection, and the panel with it.
    app->fin_tree->setFocus();
    // Only 2023 rows are shown, sorted by metric, so Up from Total Revenue lands on Net Income.
    // The panel follows the selection.
    QTest::keyClick(app->fin_tree, Qt::Key_Up);
    EXPECT_EQ(panel()->trend().metric, "Net Income");
    // 8e6 against 7e6 is +1e6 / 7e6, about +14.3 %.
    EXPECT_EQ(panel()->read_out_text(), QStringLiteral("FY2023: 8,000,000 · +14.3 % on FY2022"));

    // Another load shows the same metric from the new statement; the table's rows, the
    // records and the caption are the new ones.
    load(make_statement({"Net Income", "Basic EPS"},
                        {"2024-06-30", "2024-03-31", "2023-12-31", "2023-06-30"},
                        {{5.0, -2.0, 3.0, 4.0}, {0.1, 0.2, 0.3, 0.4}},
                        {{"CNY", "CNY", "CNY", "CNY"}, {"USD", "USD", "USD", "USD"}}),
         QStringLiteral("Quarterly"));
    // Net Income is in CNY and Basic EPS in USD, so the caption has two parts.
    EXPECT_EQ(app->fin_currency_lbl->text(),
              QStringLiteral("Values in CNY; per-share figures in USD"));
    EXPECT_EQ(panel()->trend().metric, "Net Income");
    // Bars sort the four quarters oldest first: 2023-06-30 is 2023 Q2 and 2024-03-31 is 2024 Q1.
    EXPECT_EQ(bar_labels(), (QStringList{"2023 Q2", "2023 Q4", "2024 Q1", "2024 Q2"}));
    ASSERT_FALSE(app->fin_tree->selectedItems().isEmpty());
    EXPECT_EQ(app->fin_tree->selectedItems().front()->text(0), QStringLiteral("Net Income"));
    // The Year still says 2023: its newest quarter is the row, and the period before it
    // in the statement is the second quarter.
    EXPECT_EQ(app->fin_tree->selectedItems().front()->text(2), QStringLiteral("2023-12-31"));
    // 3 against the 2023 Q2 value of 4 is -1 / 4 = -25.0 %.
    EXPECT_EQ(panel()->read_out_text(), QStringLiteral("2023 Q4: 3 · -25.0 % on Q2"));

    // A failed load leaves the table, and so the panel, as they were.
    market->on_statement = [](const std::string&, StatementKind,
                              Frequency) -> market::StatementTable {
        throw std::runtime_error("Yahoo Finance answered 404 Not Found for XYZ");
    };
    app->on_load_financials();
    ASSERT_TRUE(settle());
    EXPECT_EQ(panel()->trend().metric, "Net Income");
    EXPECT_EQ(app->fin_currency_lbl->text(),
              QStringLiteral("Values in CNY; per-share figures in USD"));

    // A statement without that metric: the hint again, and no currency it does not name.
    load(make_statement({"Total Revenue"}, {"2024-09-30"}, {{7.0}}));
    EXPECT_TRUE(panel()->showing_hint());
    EXPECT_TRUE(app->fin_tree->selectedItems().isEmpty());
    // Total Revenue here has no currency, so the caption is emptied.
    EXPECT_EQ(app->fin_currency_lbl->text(), QString());
    EXPECT_EQ(description(), QStringLiteral("Select a row to see it over time"));
}

TEST_F(TrendPanel, PointerAndKeysWalkTheBarsAndAScreenReaderHearsThem) {
    app->notebook->setCurrentWidget(app->fin_tab);
    show_active();
    app->ticker_var.set("AZT.OL");
    load(nok_income());
    pick("Net Income", "2024-12-31");
    // The 2024 period is the newest of three, so it is bar 2.
    ASSERT_EQ(panel()->selected_bar(), 2u);

    // The pointer names the bar under it; leaving gives the selected one back.
    const auto hover = [&](QPoint at) {
        // The move is sent straight to the panel with its global position mapped, so no real
        // pointer is needed.
        QMouseEvent ev(QEvent::MouseMove, at, panel()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                       Qt::NoModifier);
        QCoreApplication::sendEvent(panel(), &ev);
    };
    hover(panel()->bar_rect(1).center());
    EXPECT_EQ(panel()->current_bar(), 1u);
    EXPECT_EQ(panel()->read_out_text(), QStringLiteral("FY2023: 8,000,000 · +14.3 % on FY2022"));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(panel(), &leave);
    EXPECT_EQ(panel()->current_bar(), 2u);
    // Leaving brings back the selected bar. A change from profit to loss is put in words instead
    // of a percentage.
    EXPECT_EQ(panel()->read_out_text(),
              QStringLiteral("FY2024: -9,000,000 · to a loss from FY2023"));

    // The panel is a chart described by its summary, its bars its children.
    QAccessibleInterface* chart = QAccessible::queryAccessibleInterface(panel());
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->role(), QAccessible::Chart);
    EXPECT_EQ(chart->text(QAccessible::Name), QStringLiteral("Metric over time"));
    // The summary rounds to millions and states the number of periods and the direction over the
    // whole period.
    EXPECT_EQ(chart->text(QAccessible::Description),
              QStringLiteral(
                  "Net Income in NOK, 3 years: 2022 7 million, 2023 8 million, 2024 -9 million; "
                  "to a loss over the period"));
    ASSERT_EQ(chart->childCount(), 3);
    EXPECT_EQ(chart->child(0)->text(QAccessible::Name), QStringLiteral("FY2022: 7,000,000"));
    EXPECT_EQ(chart->indexOfChild(chart->child(2)), 2);
    // The selected bar's child carries the selected state.
    EXPECT_TRUE(chart->child(2)->state().selected);

    // Once it has the keyboard, the keys walk the bars; the bar they rest on is the
    // chart's focused child, which a screen reader reads out.
    panel()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(panel()->hasFocus());
    // Gives the focused child's name only when that child reports focus, otherwise an empty
    // string. A bar with no focus therefore fails the comparison.
    const auto told = [&] {
        QAccessibleInterface* bar = chart->focusChild();
        return bar && bar->state().focused ? bar->text(QAccessible::Name) : QString();
    };
    EXPECT_EQ(told(), QStringLiteral("FY2024: -9,000,000 · to a loss from FY2023"));
    QTest::keyClick(panel(), Qt::Key_Left);
    EXPECT_EQ(panel()->current_bar(), 1u);
    EXPECT_EQ(told(), QStringLiteral("FY2023: 8,000,000 · +14.3 % on FY2022"));
    QTest::keyClick(panel(), Qt::Key_Home);
    // Home goes to the first bar, and Left there does not wrap round.
    QTest::keyClick(panel(), Qt::Key_Left);  // stays at the first
    EXPECT_EQ(panel()->current_bar(), 0u);
    EXPECT_EQ(told(), QStringLiteral("FY2022: 7,000,000"));
    // The shown read-out and the spoken name are the same text.
    EXPECT_EQ(panel()->read_out_text(), told());
    QTest::keyClick(panel(), Qt::Key_End);
    // End moves focus to the last bar and away from the first.
    EXPECT_EQ(chart->focusChild(), chart->child(2));
    EXPECT_FALSE(chart->child(0)->state().focused);
    // The table's selection stays where it was.
    EXPECT_EQ(app->fin_tree->selectedItems().front()->text(2), QStringLiteral("2024-12-31"));
}

}  // namespace
