// SPDX-License-Identifier: GPL-3.0-or-later
// The company panel on the Financials tab: what each Fetch puts there, what keeps it,
// and how it reads, through the real client and through the scripted market.

#include <QAccessible>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QUrl>
#include <stdexcept>

#include "financials/company_panel.h"
#include "market/yahoo_client.h"
#include "support/fake_yahoo.h"
#include "support/profile_cases.h"
#include "support/window.h"

// Takes the addresses the program asks the desktop to open, instead of a browser.
class UrlRecorder : public QObject {
    Q_OBJECT

public:
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl& url) { opened << url; }
};

namespace {

QString accessible_name(QWidget* w) {
    return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name);
}

QStringList expected(const std::vector<std::string>& lines) {
    QStringList out;
    for (const auto& l : lines) out << QString::fromStdString(l);
    return out;
}

class CompanyPanelThroughClient : public WindowTest,
                                  public testing::WithParamInterface<ProfileCase> {
protected:
    FakeYahoo fake;
};

class CompanyPanelTest : public WindowTest {
protected:
    financials::CompanyPanel* panel() { return app->fin_company; }
};

}  // namespace

// Each answer's figures, as the command line prints them, each read out with its name.
TEST_P(CompanyPanelThroughClient, ShowsTheFiguresOfTheAnswer) {
    const ProfileCase& c = GetParam();
    install_aapl_scenario(fake, c.symbol);
    fake.serve(std::string("/v10/finance/quoteSummary/") + c.symbol,
               FakeResponse::json(FakeYahoo::fixture(c.fixture)));
    open(market::make_yahoo_client(fake.settings()));
    show();
    fetch(QString::fromLatin1(c.symbol));
    ASSERT_TRUE(boxes->empty()) << boxes->front().text.toStdString();
    financials::CompanyPanel* panel = app->fin_company;
    EXPECT_EQ(panel->title_label()->text(), app->sel_company_lbl->text());
    if (QPushButton* more = panel->more_button()) more->click();
    EXPECT_EQ(panel->figure_lines(), expected(c.lines));
    EXPECT_EQ(panel->note_label()->isHidden(), !c.lines.empty());
    for (const QString& line : panel->figure_lines()) {
        const QString name = line.section(QLatin1Char('\t'), 0, 0);
        if (name == QLatin1String("Business summary")) continue;
        QWidget* value = nullptr;
        for (QWidget* w : panel->findChildren<QWidget*>())
            if (w->property("figure").toString() == name && w->isVisibleTo(panel)) value = w;
        ASSERT_NE(value, nullptr) << name.toStdString();
        EXPECT_EQ(accessible_name(value), line.section(QLatin1Char('\t'), 0, 0) + QLatin1Char(' ') +
                                              line.section(QLatin1Char('\t'), 1))
            << name.toStdString();
    }
    EXPECT_EQ(fake.count(std::string("/v10/finance/quoteSummary/") + c.symbol), 1);
}

INSTANTIATE_TEST_SUITE_P(Answers, CompanyPanelThroughClient, testing::ValuesIn(profile_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The service has no details for the symbol: the fetch itself succeeds, and the panel
// says why it has no figures.
TEST_F(CompanyPanelThroughClient, NoProfileIsSaidAndTheFetchSucceeds) {
    install_aapl_scenario(fake, "ADH");
    fake.serve(
        "/v10/finance/quoteSummary/ADH",
        FakeResponse::json(
            R"({"quoteSummary":{"result":null,"error":{"code":"Not Found","description":"Quote not found for ticker symbol: ADH"}}})",
            404));
    open(market::make_yahoo_client(fake.settings()));
    show();
    fetch(QStringLiteral("ADH"));
    EXPECT_TRUE(boxes->empty());
    EXPECT_EQ(app->status_var.get(), QStringLiteral("Fetched 10 price rows."));
    EXPECT_EQ(app->fin_company->title_label()->text(), QStringLiteral("Apple Inc. (ADH)"));
    EXPECT_EQ(app->fin_company->note_label()->text(),
              QStringLiteral("Yahoo Finance has no profile for ADH."));
    EXPECT_TRUE(app->fin_company->figure_lines().isEmpty());
}

// Replaced by each fetch, kept by a failed one, left alone by the Prices tab's Clear.
TEST_F(CompanyPanelTest, FollowsEachFetchAndNothingElse) {
    EXPECT_TRUE(panel()->title_label()->isHidden());
    EXPECT_EQ(panel()->note_label()->text(),
              QStringLiteral("Fetch a ticker on the Prices tab to see its company here."));
    serve(make_daily_prices(30));
    market->on_info = [](const std::string& symbol) {
        return std::map<std::string, std::string>{{"longName", symbol + " Corp"},
                                                  {"currency", "USD"}};
    };
    market->profile.sector = "Technology";
    market->profile.trailing_pe = 38.91442;
    market->quote.market_time = 1740171600;
    fetch(QStringLiteral("AAPL"));
    const QStringList shown{"Sector\tTechnology", "Trailing P/E\t38.9"};
    EXPECT_EQ(panel()->title_label()->text(), QStringLiteral("AAPL Corp (AAPL)"));
    EXPECT_EQ(panel()->as_of_label()->text(), QStringLiteral("As of 2025-02-21 21:00 UTC"));
    EXPECT_EQ(panel()->figure_lines(), shown);
    EXPECT_TRUE(panel()->note_label()->isHidden());

    market->on_history = [](const std::string&, const market::Period&,
                            const market::Interval&) -> market::PriceTable {
        throw std::runtime_error("down");
    };
    fetch(QStringLiteral("MSFT"));
    ASSERT_EQ(boxes->size(), 1u);
    EXPECT_EQ(panel()->title_label()->text(), QStringLiteral("AAPL Corp (AAPL)"));
    EXPECT_EQ(panel()->figure_lines(), shown);

    serve(make_daily_prices(30));
    fetch(QStringLiteral("AAPL"));
    app->on_clear_prices();
    EXPECT_EQ(app->sel_company_lbl->text(), QStringLiteral("—"));
    EXPECT_EQ(panel()->title_label()->text(), QStringLiteral("AAPL Corp (AAPL)"));
    EXPECT_EQ(panel()->figure_lines(), shown);

    // Another company's figures take the place of the first one's, none of them left.
    market->profile = {};
    market->profile.country = "Norway";
    market->profile.beta = 0.85;
    fetch(QStringLiteral("NORD"));
    EXPECT_EQ(panel()->figure_lines(), (QStringList{"Country\tNorway", "Beta\t0.85"}));

    market->profile = {};
    market->no_profile = "Yahoo Finance has no profile for XYZ.";
    fetch(QStringLiteral("XYZ"));
    EXPECT_EQ(panel()->title_label()->text(), QStringLiteral("XYZ Corp (XYZ)"));
    EXPECT_TRUE(panel()->figure_lines().isEmpty());
    EXPECT_EQ(panel()->note_label()->text(),
              QStringLiteral("Yahoo Finance has no profile for XYZ."));
}

// A fetch while the Prices tab is in front leaves the panel to be filled when the
// Financials tab is shown, in time for its first frame.
TEST_F(CompanyPanelTest, IsFilledWhenItsTabIsShown) {
    show();
    serve(make_daily_prices(30));
    market->on_info = [](const std::string&) {
        return std::map<std::string, std::string>{{"longName", "Apple Inc."}, {"currency", "USD"}};
    };
    market->profile.sector = "Technology";
    fetch(QStringLiteral("AAPL"));
    auto* title = app->fin_company.get()->findChild<QLabel*>(QStringLiteral("company_title_lbl"));
    EXPECT_EQ(title->text(), QString());
    app->notebook->setCurrentWidget(app->fin_tab);
    EXPECT_EQ(title->text(), QStringLiteral("Apple Inc. (AAPL)"));
    EXPECT_EQ(panel()->figure_lines(), QStringList{"Sector\tTechnology"});
}

// A summary of 100 kB with markup and control characters: plain text, its controls
// written out, its first sentences until More, then as much as a summary can be;
// reached by Tab and selectable.
TEST_F(CompanyPanelTest, AHugeSummaryIsPlainTextFoldedUntilMore) {
    std::string summary = "Makes <b>widgets</b> &amp; <a href=\"x\">more</a>.\x1b[2J Sells them. ";
    while (summary.size() < 100'000) summary += "More words and more\x07 words. ";
    financials::CompanyCard card;
    card.title = QStringLiteral("Widget Co (WDGT)");
    market::CompanyProfile profile;
    profile.summary = summary;
    app->_show_company(financials::company_card(card.title, {}, profile, {}, 0));
    show_active();
    app->notebook->setCurrentWidget(app->fin_tab);

    QLabel* label = panel()->summary_label();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_TRUE(label->textInteractionFlags() & Qt::TextSelectableByKeyboard);
    EXPECT_TRUE(label->focusPolicy() & Qt::TabFocus);
    EXPECT_LE(label->text().size(), 330);
    EXPECT_TRUE(label->text().startsWith(
        QStringLiteral("Makes <b>widgets</b> &amp; <a href=\"x\">more</a>.\\x1b[2J Sells them.")));
    QPushButton* more = panel()->more_button();
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(more->text(), QStringLiteral("More"));
    more->click();
    EXPECT_GT(label->text().size(), 3000);
    EXPECT_LE(label->text().size(), 4002);
    EXPECT_TRUE(label->text().endsWith(QStringLiteral(" …")));
    EXPECT_FALSE(label->text().contains(QChar(0x1b)) || label->text().contains(QChar(0x07)));
    EXPECT_EQ(more->text(), QStringLiteral("Less"));
    more->click();
    EXPECT_LE(label->text().size(), 330);

    // Tab goes from the summary to its More.
    label->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(label->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), more);
}

// A web address opens in the browser; anything else the service calls a website is
// shown, never opened.
TEST_F(CompanyPanelTest, OnlyAWebAddressOpens) {
    UrlRecorder recorder;
    for (const char* scheme : {"https", "http", "javascript", "file"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &recorder, "open");
    // A fund's summary first: the summary's row is made before the website's.
    show_active();
    app->notebook->setCurrentWidget(app->fin_tab);
    market::CompanyProfile profile;
    profile.summary = "A fund.";
    app->_show_company(financials::company_card(QStringLiteral("F (F)"), {}, profile, {}, 0));
    profile.website = "https://www.apple.com";
    app->_show_company(financials::company_card(QStringLiteral("A (A)"), {}, profile, {}, 0));
    ASSERT_NE(panel()->website_button(), nullptr);
    // Tab goes down the panel: from the website to the summary under it.
    panel()->website_button()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);

    EXPECT_EQ(QApplication::focusWidget(), panel()->summary_label());
    EXPECT_EQ(accessible_name(panel()->website_button()),
              QStringLiteral("Website https://www.apple.com"));
    panel()->website_button()->click();
    EXPECT_EQ(recorder.opened, QList<QUrl>{QUrl(QStringLiteral("https://www.apple.com"))});

    profile.website = "javascript:alert(1)";
    app->_show_company(financials::company_card(QStringLiteral("B (B)"), {}, profile, {}, 0));
    EXPECT_EQ(panel()->website_button(), nullptr);
    EXPECT_EQ(panel()->figure_lines(),
              (QStringList{"Website\tjavascript:alert(1)", "Business summary\tA fund."}));
    for (const char* scheme : {"https", "http", "javascript", "file"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    EXPECT_EQ(recorder.opened.size(), 1);
}

#include "company_panel_test.moc"
