// SPDX-License-Identifier: GPL-3.0-or-later
// The company profile from the service's recorded company details (the shared fixture
// folder, when present).

#include <string>
#include <vector>

#include "market/errors.h"
#include "market/profile.h"
#include "market/readers.h"
#include "recordings.h"

using namespace market;
using namespace recordings;

namespace {

struct RecordedProfileCase {
    const char* file;
    // The figures, "name\ttext"; the business summary by its start only.
    std::vector<std::string> lines;
};

void PrintTo(const RecordedProfileCase& c, std::ostream* os) { *os << c.file; }

class RecordedProfiles : public Recordings,
                         public testing::WithParamInterface<RecordedProfileCase> {};

const std::vector<std::string> kAppleProfile{
    "Sector\tTechnology",
    "Industry\tConsumer Electronics",
    "Country\tUnited States",
    "Employees\t150,000",
    "Website\thttps://www.apple.com",
    "Business summary\tApple Inc. designs, manufactures, and markets smartphones"};

}  // namespace

TEST_P(RecordedProfiles, GiveTheFiguresTheyCarry) {
    const std::string body = load(GetParam().file).response.body;
    Quote quote;
    try {
        read_quote_summary_price(body, "the company details", &quote);
    } catch (const MarketError&) {
        // An answer without the price module: its other modules stand alone.
    }
    std::vector<std::string> lines;
    for (const auto& section : profile_sections(read_company_profile(body), quote, 1740400000))
        for (const auto& f : section.figures) {
            std::string line = std::string(f.name) + "\t" + f.text;
            if (f.key == "summary") line = line.substr(0, GetParam().lines.back().size());
            lines.push_back(line);
        }
    EXPECT_EQ(lines, GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Files, RecordedProfiles,
    testing::Values(
        RecordedProfileCase{"quoteSummary_AAPL_assetProfile.env.json", kAppleProfile},
        // A fund's module asked of an equity is left out of the answer: no fund figures.
        RecordedProfileCase{"quoteSummary_AAPL_assetProfile,quoteType,fundProfile.json",
                            kAppleProfile},
        // Numbers written plain (formatted=false), the ex-dividend day as its UTC midnight.
        RecordedProfileCase{
            "quoteSummary_AAPL_summaryDetail.env.json",
            {"Market cap\t3.69T USD", "Trailing P/E\t38.9", "Forward P/E\t29.5",
             "Price to sales\t9.3", "Beta\t1.20", "Dividend rate\t1.00 USD",
             "Dividend yield\t0.4 %", "Payout ratio\t15.7 %", "Ex-dividend date\t2025-02-10"}},
        RecordedProfileCase{"quoteSummary_AAPL_price.env.json", {}},
        // Formatted answers, every number a raw/fmt object; the mean target is in the
        // listing's currency, which no module of this answer names.
        RecordedProfileCase{
            "quoteSummary_MSFT_statement-history-modules_formatted_2021.json",
            {"Revenue\t168B USD", "Profit margin\t36.5 %", "Return on equity\t47.1 %",
             "Total cash\t130B USD", "Total debt\t82.3B USD", "Mean target\t336.28",
             "Recommendation\tBuy (1.7 of 5)", "Analysts\t37"}}),
    [](const auto& info) {
        std::string name = info.param.file;
        name = name.substr(0, name.find(".env"));
        name = name.substr(0, name.find(".json"));
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// No module with data, or no such symbol: a 404 for the whole request. The history
// still comes, named from its own meta data, and the profile says why it is missing.
TEST_F(Recordings, A404ForTheDetailsCostsTheProfileOnly) {
    for (const auto& [symbol, file] :
         {std::pair<std::string, std::string>{"ADH",
                                              "quoteSummary_ADH_assetProfile_404-no-fundamentals"
                                              ".env.json"},
          {"QQQ,", "quoteSummary_QQQ,_unknown-symbol_404.env-old.json"}}) {
        install_aapl_scenario(fake, symbol);
        fake.serve("/v10/finance/quoteSummary/" + symbol, load(file).response);
        const HistoryAndInfo got = client.history_and_info(symbol, "1mo", "1d");
        EXPECT_EQ(got.history.size(), 10u) << file;
        EXPECT_EQ(got.info.at("longName"), "Apple Inc.") << file;
        EXPECT_EQ(got.no_profile, "Yahoo Finance has no profile for " + symbol + ".");
        EXPECT_TRUE(profile_sections(got.profile, got.quote, 0).empty()) << file;
    }
}
