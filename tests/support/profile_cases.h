// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Company details answers in the service's shapes (tests/fixtures/market/), each with
// the figures it must give: the window's company panel shows them, the command line's
// `profile` prints them, in this order, as "name\ttext".

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

struct ProfileCase {
    const char* name;     // of the test
    const char* fixture;  // under tests/fixtures/
    const char* symbol;
    std::vector<std::string> lines;  // the figures; none where the answer has none
};

inline void PrintTo(const ProfileCase& c, std::ostream* os) { *os << c.name; }

// Any time after the last date the answers name, before 2099: the AAPL answer's
// earnings are the last ones, the broken answer's the next.
inline constexpr std::int64_t kProfileNow = 1766000000;  // 2025-12-17

inline const std::vector<ProfileCase>& profile_cases() {
    static const std::vector<ProfileCase> cases{
        {"Equity",
         "market/quote_summary_aapl_profile.json",
         "AAPL",
         {"Sector\tTechnology",
          "Industry\tConsumer Electronics",
          "Country\tUnited States",
          "Employees\t150,000",
          "Website\thttps://www.apple.com",
          "Business summary\tApple Inc. designs, manufactures, and markets smartphones, personal "
          "computers, tablets, wearables, and accessories worldwide. The company offers iPhone, "
          "Mac, iPad, and wearables, home, and accessories. It also provides AppleCare support "
          "and cloud services.",
          "Market cap\t3.69T USD",
          "Trailing P/E\t38.9",
          "Forward P/E\t29.5",
          "Price to sales\t9.3",
          "Price to book\t55.3",
          "EPS (trailing)\t6.31 USD",
          "Beta\t1.20",
          "Dividend rate\t1.00 USD",
          "Dividend yield\t0.4 %",
          "Payout ratio\t15.7 %",
          "Revenue\t396B USD",
          "Profit margin\t24.3 %",
          "Return on equity\t136.5 %",
          "Total cash\t53.8B USD",
          "Total debt\t96.8B USD",
          "Mean target\t252.23 USD",
          "Recommendation\tBuy (2.1 of 5)",
          "Analysts\t40",
          "Last earnings\t2025-04-30 – 2025-05-05 (estimated)",
          "Ex-dividend date\t2025-02-10",
          "Dividend date\t2025-02-13"}},
        {"Fund",
         "market/quote_summary_fund.json",
         "QQQ",
         {"Business summary\tTo maintain the correspondence between the composition and "
          "weights of the securities in the trust and the stocks in the NASDAQ-100 Index, the "
          "adviser adjusts the securities from time to time.",
          "Fund family\tInvesco", "Category\tLarge Growth", "Legal type\tExchange Traded Fund",
          "Expense ratio\t0.20 %", "Net assets\t331B USD", "Yield\t0.6 %", "Trailing P/E\t35.2"}},
        // Zeros where an index or a currency pair has no such figure are none.
        {"Index", "market/quote_summary_index.json", "^GSPC", {}},
        {"CurrencyPair", "market/quote_summary_currency.json", "EURUSD=X", {}},
        // Markup shown as text, control characters written out, a website that is no
        // web address kept as text; numbers as text, NaN, infinity, a negative P/E,
        // {"raw": 0, "fmt": null}, dates as text and a module of another shape: none.
        {"Broken",
         "market/quote_summary_broken.json",
         "BRKN",
         {"Sector\t<b>Tech</b>", "Industry\tSoft\\x1b[31mware\\nServices",
          "Website\tjavascript:alert(1)",
          "Business summary\t<a href='x'>Click</a>\\x07 here\\r\\nfor more.", "Beta\t0.85",
          "Total cash\t1.5B EUR", "Next earnings\t2099-05-04", "Ex-dividend date\t2024-11-08",
          "Dividend date\t2024-11-19"}},
    };
    return cases;
}
