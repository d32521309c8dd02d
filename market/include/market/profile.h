// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The company at a glance beyond its quote: what it does, what it is valued at, what
// comes next; for a fund, what it is and what it costs. Read from the modules that ride
// in the company details' one request, and told alike by the window's company panel
// and the command line's `profile`: each figure the service sent, with its name, and
// nothing for one it did not.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "market/types.h"

namespace market {

// Every field the service may leave out is optional or empty; a number held is finite.
// Texts are as sent (control characters and all): whoever shows one escapes it.
struct CompanyProfile {
    // assetProfile
    std::string sector, industry, country;
    std::string website;  // as sent, whatever its scheme
    std::string summary;  // longBusinessSummary
    std::optional<double> employees;

    // summaryDetail, with defaultKeyStatistics where the first lacks a figure
    std::string currency;  // of prices and per-share figures
    std::optional<double> market_cap, trailing_pe, forward_pe, price_to_sales, price_to_book;
    std::optional<double> trailing_eps, beta;
    std::optional<double> dividend_rate, dividend_yield, payout_ratio;  // ratios as fractions

    // financialData: the statements' figures are in their own currency, which may not be
    // the listing's (a listing in USD of a company reporting in CNY)
    std::string financial_currency;
    std::optional<double> revenue, profit_margin, return_on_equity, total_cash, total_debt;
    std::optional<double> target_mean_price;    // in `currency`
    std::string recommendation;                 // recommendationKey: "buy", "strong_buy", ...
    std::optional<double> recommendation_mean;  // 1 strong buy ... 5 sell
    std::optional<double> analysts;             // numberOfAnalystOpinions

    // calendarEvents. Dates are instants (seconds since the Unix epoch); the service
    // writes a day as its UTC midnight, and a time of day where it knows one.
    std::vector<std::int64_t> earnings_dates;  // the next report: its day, or a range's two ends
    bool earnings_date_estimated = false;      // isEarningsDateEstimate
    std::vector<std::int64_t> earnings_calls;  // earningsCallDate: the call held or set
    std::optional<std::int64_t> ex_dividend_date, dividend_date;

    // fundProfile, with defaultKeyStatistics and summaryDetail where it lacks a figure
    std::string fund_family, fund_category, legal_type;
    std::optional<double> expense_ratio;  // a fraction: 0.002 for 0.20 %
    std::optional<double> net_assets;     // totalAssets, in `currency`
    std::optional<double> fund_yield;     // a fraction

    friend bool operator==(const CompanyProfile&, const CompanyProfile&) = default;
};

// The dates of earnings reports before `now`, oldest first, each day once: the
// calendar's calls and its report date (one date, not a range) where they have passed.
// The service tells of the last call and the next report only, so there are few; none
// where it tells of neither. For marks on a chart of the past.
std::vector<std::int64_t> past_earnings(const CompanyProfile& profile, std::int64_t now);

// One figure, as the panel labels it and the command line prints it.
struct ProfileFigure {
    std::string_view key;   // "trailing_pe": the command line's JSON key
    std::string_view name;  // "Trailing P/E"
    std::string text;       // "38.9": shown after the name, control characters written out
    // The value for a program: a number as the service sent it (ratios as fractions),
    // text as sent (a date in ISO 8601, a range of dates as "2025-04-30/2025-05-05"),
    // or a yes or no.
    std::variant<double, std::string, bool> value;
};

struct ProfileSection {
    std::string_view title;  // "Profile", "Valuation and dividends", ...
    std::vector<ProfileFigure> figures;
};

// The figures of `profile` in the panel's order, by section: Profile, Fund, Valuation
// and dividends, Financial highlights, Next events. A figure the service did not send
// is left out, and so is a section without figures; so are counts, sizes and price
// multiples of zero or below (a P/E of a loss says nothing) and a dividend of zero.
// `quote` names the currency where the profile does not, and the exchange's clock, on
// whose calendar dates are told. The website is among the Profile's figures as sent
// (key "website"), the business summary last (key "summary", whole). The earnings date
// is the next one, or the last where all the service names are before `now`.
std::vector<ProfileSection> profile_sections(const CompanyProfile& profile, const Quote& quote,
                                             std::int64_t now);

// The start of a business summary, on one line of single spaces: its whole sentences
// up to about `max_chars` characters, or, where the first is longer, its words up to
// there; then " …". The whole text where it is that short.
std::string summary_start(std::string_view summary, std::size_t max_chars = 320);

// Whether `url` is a web address a browser may be sent to: http or https, with a host.
bool opens_in_browser(std::string_view url);

// Why a fetch has no profile, from the failure of its company details: "Yahoo Finance
// has no profile for AAPL" for the service's 404, else what failed.
std::string no_profile_text(const std::string& symbol, int http_status, const std::string& failure);

}  // namespace market
