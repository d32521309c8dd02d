// SPDX-License-Identifier: GPL-3.0-or-later
// The company profile: reading the details' modules in every shape the service sends,
// and the figures the panel and the command line tell of it.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "market/profile.h"
#include "market/readers.h"
#include "market/text.h"
#include "market/yahoo_client.h"
#include "support/fake_yahoo.h"
#include "support/profile_cases.h"

using namespace market;

namespace {

// Flattens the sections into "name<TAB>text" lines, section by section and then figure by figure,
// in the same shape as the command line's lines, so one case table serves both tests.
std::vector<std::string> lines_of(const std::vector<ProfileSection>& sections) {
    std::vector<std::string> out;
    for (const auto& s : sections)
        for (const auto& f : s.figures) out.push_back(std::string(f.name) + "\t" + f.text);
    return out;
}

// An answer of the details with one module beside the price.
std::string answer_with(const std::string& module, const std::string& json) {
    // Builds a minimal details answer: a price module with a long name and a currency, plus one
    // module whose JSON is inserted raw. That JSON can therefore be null, an array, or any other
    // shape a test needs.
    return R"({"quoteSummary":{"result":[{"price":{"longName":"X","currency":"USD"},")" + module +
           "\":" + json + "}],\"error\":null}}";
}

class ProfileShapes : public testing::TestWithParam<ProfileCase> {};

}  // namespace

TEST_P(ProfileShapes, GiveTheirFiguresInOrder) {
    const std::string body = FakeYahoo::fixture(GetParam().fixture);
    Quote quote;
    // The price module is read into a Quote first because profile_sections needs the quote as well
    // as the profile. The calendar test below shows that the quote's exchange clock sets the days
    // shown.
    read_quote_summary_price(body, "the company details", &quote);
    const CompanyProfile profile = read_company_profile(body);
    // kProfileNow fixes the current time, so the split between past and next earnings does not
    // depend on the day the test runs.
    EXPECT_EQ(lines_of(profile_sections(profile, quote, kProfileNow)), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(Answers, ProfileShapes, testing::ValuesIn(profile_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Profile, ReadsTheCalendarForMarksOfPastEarnings) {
    const CompanyProfile p =
        read_company_profile(FakeYahoo::fixture("market/quote_summary_aapl_profile.json"));
    // Two earnings dates form a range, and the answer marks that range as estimated.
    EXPECT_EQ(p.earnings_dates, (std::vector<std::int64_t>{1746010740, 1746446400}));
    EXPECT_TRUE(p.earnings_date_estimated);
    EXPECT_EQ(p.earnings_calls, std::vector<std::int64_t>{1738274400});
    // A range is where the next report is expected, not a report's day; the call was.
    EXPECT_EQ(past_earnings(p, kProfileNow), std::vector<std::int64_t>{1738274400});
    // A call at exactly "now" is not past yet: only times strictly before now count.
    EXPECT_TRUE(past_earnings(p, 1738274400).empty());

    // A single earnings date is taken as a reported day and counts as a past mark.
    CompanyProfile reported;
    reported.earnings_dates = {1761854400};  // 2025-10-30 20:00 UTC
    reported.earnings_calls = {1761858000, 1738274400};
    // The result is in ascending order although the calls were given in descending order.
    // 1761858000, one hour after the reported date of 1761854400, is not listed separately.
    EXPECT_EQ(past_earnings(reported, kProfileNow),
              (std::vector<std::int64_t>{1738274400, 1761854400}));
}

// Where the service's answer is no answer, or its modules are of another shape, there
// are no figures, and nothing throws.
TEST(Profile, AnswersOfOtherShapesGiveNoFigures) {
    // The bodies cover non-answers (empty text, HTML, an empty object, an error result, an empty
    // result list, a null result) and modules of the wrong type. They also include fields of the
    // wrong type: a "NaN" string as raw and a beta given as a string.
    const std::vector<std::string> bodies{
        "",
        "<html>busy</html>",
        "{}",
        R"({"quoteSummary":{"result":null,"error":{"code":"Not Found","description":"x"}}})",
        R"({"quoteSummary":{"result":[]}})",
        R"({"quoteSummary":{"result":[null]}})",
        answer_with("assetProfile", "null"),
        answer_with("assetProfile", "{}"),
        answer_with("summaryDetail", "[1,2]"),
        answer_with("financialData", "\"x\""),
        answer_with("calendarEvents", R"({"earnings":null,"exDividendDate":true})"),
        answer_with("fundProfile", R"({"feesExpensesInvestment":[]})"),
        answer_with("defaultKeyStatistics", R"({"trailingEps":{"raw":"NaN"},"beta":"1.2"})"),
    };
    for (const std::string& body : bodies) {
        const CompanyProfile p = read_company_profile(body);
        // A default Quote and a time of 0 still give no sections, so no figure comes from the
        // empty profile alone.
        EXPECT_TRUE(profile_sections(p, Quote{}, 0).empty()) << body;
        EXPECT_TRUE(p.earnings_dates.empty() && p.earnings_calls.empty()) << body;
    }
}

TEST(Profile, DatesInEveryFormTheServiceWrites) {
    // Dates are accepted as epoch seconds (as a number or a string), as an ISO day, as an ISO
    // date-time, or as an object with raw. For example, "2025-02-10T14:30:00Z" gives 1739145600,
    // the UTC midnight of that day, so the time of day is dropped. An object with only fmt, a raw
    // of 0, an impossible day, other date text, a negative number, a fractional number, 1e15 and
    // null give no date.
    const std::vector<std::pair<std::string, std::optional<std::int64_t>>> cases{
        {"1739145600", 1739145600},
        {"\"1739145600\"", 1739145600},
        {"\"2025-02-10\"", 1739145600},
        {"\"2025-02-10T14:30:00Z\"", 1739145600},
        {R"({"raw":1739145600,"fmt":"2025-02-10"})", 1739145600},
        {R"({"fmt":"2025-02-10"})", std::nullopt},
        {R"({"raw":0,"fmt":null})", std::nullopt},
        {"\"2025-02-30\"", std::nullopt},
        {"\"10 Feb 2025\"", std::nullopt},
        {"-86400", std::nullopt},
        {"1739145600.5", std::nullopt},
        {"1e15", std::nullopt},
        {"null", std::nullopt},
    };
    // Each form is read through the calendar module's ex-dividend field.
    for (const auto& [json, expected] : cases) {
        const CompanyProfile p = read_company_profile(
            answer_with("calendarEvents", R"({"exDividendDate":)" + json + "}"));
        EXPECT_EQ(p.ex_dividend_date, expected) << json;
    }
}

// A day the service writes as its UTC midnight is that day on any exchange; a time of
// day is read on the exchange's clock.
TEST(Profile, DatesAreToldOnTheExchangesCalendar) {
    CompanyProfile p;
    p.ex_dividend_date = 1739145600;  // 2025-02-10 00:00 UTC
    p.earnings_dates = {1738288800};  // 2025-01-31 02:00 UTC, 21:00 in New York the day before
    Quote quote;
    quote.clock = ExchangeClock("America/New_York");
    // The next earnings line comes before the ex-dividend line.
    EXPECT_EQ(
        lines_of(profile_sections(p, quote, 0)),
        (std::vector<std::string>{"Next earnings\t2025-01-30", "Ex-dividend date\t2025-02-10"}));
    // With a default clock the same earnings time is read in UTC and falls on 2025-01-31; the
    // ex-dividend day does not move, since it is a UTC midnight.
    quote.clock = ExchangeClock();
    EXPECT_EQ(lines_of(profile_sections(p, quote, 0)).front(), "Next earnings\t2025-01-31");
}

TEST(Profile, ValuesForAProgramAreTheNumbersSent) {
    const CompanyProfile p =
        read_company_profile(FakeYahoo::fixture("market/quote_summary_aapl_profile.json"));
    std::map<std::string, std::variant<double, std::string, bool>> values;
    for (const auto& s : profile_sections(p, Quote{}, kProfileNow))
        for (const auto& f : s.figures) values.emplace(std::string(f.key), f.value);
    EXPECT_EQ(values.at("market_cap"), (std::variant<double, std::string, bool>(3688676720640.0)));
    // Values are the numbers as sent: the yield stays 0.0041, not a percentage. Dates are ISO
    // text, and an earnings range is its two days joined by "/".
    EXPECT_EQ(values.at("dividend_yield"), (std::variant<double, std::string, bool>(0.0041)));
    EXPECT_EQ(values.at("recommendation"), (std::variant<double, std::string, bool>("buy")));
    EXPECT_EQ(values.at("last_earnings"),
              (std::variant<double, std::string, bool>("2025-04-30/2025-05-05")));
    EXPECT_EQ(values.at("ex_dividend_date"),
              (std::variant<double, std::string, bool>("2025-02-10")));
    EXPECT_EQ(values.size(), lines_of(profile_sections(p, Quote{}, kProfileNow)).size());
}

// A summary of 100 kB with markup and control characters: kept whole, shown with its
// controls written out, and started with its first sentences.
TEST(Profile, AHugeSummaryIsKeptWholeAndShownEscaped) {
    std::string summary = "Makes <b>widgets</b>.\x1b[2J Sells them. ";
    while (summary.size() < 100'000) summary += "More words\tand more \x07 words. ";
    // Only escape, bell and tab are escaped; everything else, markup included, is copied raw. This
    // gives valid JSON only because the summary holds no quote and no backslash.
    std::string json = "\"";
    for (char c : summary) {
        if (c == '\x1b' || c == '\x07' || c == '\t')
            json += c == '\t' ? "\\t" : c == '\x1b' ? "\\u001b" : "\\u0007";
        else
            json += c;
    }
    json += "\"";
    const CompanyProfile p = read_company_profile(
        answer_with("assetProfile", R"({"longBusinessSummary":)" + json + "}"));
    // The stored summary is trimmed but otherwise whole, with its control characters decoded back
    // to raw bytes.
    EXPECT_EQ(p.summary, std::string(trim(summary)));
    const auto sections = profile_sections(p, Quote{}, 0);
    ASSERT_EQ(sections.size(), 1u);
    // The summary is the last figure of the only section.
    const std::string& shown = sections[0].figures.back().text;
    EXPECT_EQ(shown.find_first_of("\x1b\x07\t"), std::string::npos);
    // The escape byte is shown as the four literal characters \x1b, so the text still reads in
    // order.
    EXPECT_EQ(shown.rfind("Makes <b>widgets</b>.\\x1b[2J Sells them.", 0), 0u);
    const std::string start = summary_start(p.summary);
    // The default start fits in 330 bytes and ends with a space and a three-byte ellipsis, 4 bytes
    // in all. No raw escape byte survives in it.
    EXPECT_LE(start.size(), 330u);
    EXPECT_EQ(start.rfind("Makes <b>widgets</b>.", 0), 0u);
    EXPECT_EQ(start.find('\x1b'), std::string::npos);
    EXPECT_EQ(start.substr(start.size() - 4), " …");
}

TEST(Profile, SummaryStartsWithWholeSentences) {
    const struct {
        const char* summary;
        std::size_t max;
        const char* start;
    } cases[] = {
        {"Short and whole.", 40, "Short and whole."},
        {"  Blanks\n\n and\tlines   made single. ", 40, "Blanks and lines made single."},
        {"One sentence. Two sentences. Three sentences.", 30, "One sentence. Two sentences. …"},
        {"One sentence. Two sentences. Three sentences.", 20, "One sentence. …"},
        {"A first sentence far too long for the room. Then more.", 20, "A first sentence …"},
        {"Ünïcödé wörds cöunt as öne each. Then more.", 33, "Ünïcödé wörds cöunt as öne each. …"},
    };
    // The second case shows whitespace runs collapsed and the ends trimmed. The fifth shows a
    // first sentence too long for max cut at a word. The last shows that max does not count bytes:
    // its 32-character sentence is 39 bytes, more than 33, yet it is kept.
    for (const auto& c : cases) EXPECT_EQ(summary_start(c.summary, c.max), c.start) << c.summary;
}

TEST(Profile, OnlyWebAddressesOpenInABrowser) {
    const struct {
        const char* url;
        bool opens;
    } cases[] = {
        {"https://www.apple.com", true},
        {"http://investor.apple.com/", true},
        {"HTTPS://EXAMPLE.COM/a?b#c", true},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"www.apple.com", false},
        {"https://", false},
        {"https:///path", false},
        {"https://user@evil.example", false},
        {"https://a.example/\nSet-Cookie", false},
        {"https://a b.example", false},
        {"", false},
    };
    // Only http or https with a real host opens, and the scheme's case does not matter. Other
    // schemes, a missing scheme, an empty host, a user part, a newline, a space and empty text are
    // all refused.
    for (const auto& c : cases) EXPECT_EQ(opens_in_browser(c.url), c.opens) << c.url;
}

TEST(Profile, NoProfileSaysWhy) {
    // A 404 means the service has no data for the symbol; a status of 0 means no answer came, and
    // then the reason is appended after a colon.
    EXPECT_EQ(no_profile_text("ADH", 404, "No fundamentals data found"),
              "Yahoo Finance has no profile for ADH.");
    EXPECT_EQ(no_profile_text("AAPL", 0, "Could not reach query1.finance.yahoo.com"),
              "The profile of AAPL could not be fetched: Could not reach "
              "query1.finance.yahoo.com");
}

// ------------------------------------------------------------ through the client

namespace {

const std::string kSummary = "/v10/finance/quoteSummary/AAPL";

// The fake is declared before the client, so it is constructed before the client's initializer
// reads its settings. SetUp installs the scenario's routes before each test.
class ProfileFetch : public testing::Test {
protected:
    void SetUp() override { install_aapl_scenario(fake); }
    FakeYahoo fake;
    YahooClient client{fake.settings()};
};

}  // namespace

// The modules ride in the details request every fetch makes: no request more.
TEST_F(ProfileFetch, RidesInTheOneDetailsRequest) {
    fake.serve(kSummary,
               FakeResponse::json(FakeYahoo::fixture("market/quote_summary_aapl_profile.json")));
    const HistoryAndInfo got = client.history_and_info("AAPL", "1mo", "1d");
    EXPECT_EQ(got.history.size(), 10u);
    EXPECT_EQ(got.info.at("longName"), "Apple Inc.");
    EXPECT_EQ(got.profile.sector, "Technology");
    EXPECT_EQ(got.profile.trailing_pe, 38.91442);
    EXPECT_TRUE(got.no_profile.empty());
    // One fetch makes exactly one details request and one chart request.
    ASSERT_EQ(fake.count(kSummary), 1);
    EXPECT_EQ(fake.count("/v8/finance/chart/AAPL"), 1);
    // The details request names all seven modules the profile reads from.
    EXPECT_TRUE(fake.requests_to(kSummary).front().param_lists(
        "modules", {"price", "assetProfile", "summaryDetail", "defaultKeyStatistics",
                    "financialData", "calendarEvents", "fundProfile"}));

    // company_details makes its own details request, so the count rises to 2, and it reads the
    // same profile.
    const CompanyDetails details = client.company_details("AAPL");
    EXPECT_EQ(details.profile, got.profile);
    EXPECT_EQ(fake.count(kSummary), 2);
}

// A 404 for the whole request (no module has data) or any other failure of the details
// costs the profile only: the history and the name from its meta data still come.
TEST_F(ProfileFetch, FailedDetailsLeaveTheFetchWholeAndSayWhy) {
    fake.serve(
        kSummary,
        FakeResponse::json(
            R"({"quoteSummary":{"result":null,"error":{"code":"Not Found","description":"No fundamentals data found for any of the summaryTypes=price,assetProfile"}}})",
            404));
    // The 404 still leaves the month of daily bars and the long name, which come from the chart.
    const HistoryAndInfo missing = client.history_and_info("AAPL", "1mo", "1d");
    EXPECT_EQ(missing.history.size(), 10u);
    EXPECT_EQ(missing.info.at("longName"), "Apple Inc.");
    // The profile is empty, so it gives no sections.
    EXPECT_TRUE(profile_sections(missing.profile, missing.quote, 0).empty());
    EXPECT_EQ(missing.no_profile, "Yahoo Finance has no profile for AAPL.");
    EXPECT_EQ(client.company_details("AAPL").no_profile, "Yahoo Finance has no profile for AAPL.");

    // The route is replaced with a 503 plain-text answer.
    fake.serve(kSummary, FakeResponse::text("down", 503));
    const HistoryAndInfo down = client.history_and_info("AAPL", "1mo", "1d");
    EXPECT_EQ(down.history.size(), 10u);
    // Only the prefix is compared (rfind at position 0), so whatever detail follows the status may
    // vary.
    EXPECT_EQ(down.no_profile.rfind("The profile of AAPL could not be fetched: Yahoo Finance "
                                    "answered 503 Service Unavailable",
                                    0),
              0u)
        << down.no_profile;
}
