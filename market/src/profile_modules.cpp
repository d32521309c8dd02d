// SPDX-License-Identifier: GPL-3.0-or-later
// Reading of the company details' modules beside the price (/v10/finance/quoteSummary):
// assetProfile, summaryDetail, defaultKeyStatistics, financialData, calendarEvents and
// fundProfile, into a CompanyProfile. The profile is a bonus of an answer read for the
// price: nothing here fails, a figure of another shape is one the service did not send.

#include <date/date.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "json_util.h"
#include "market/profile.h"
#include "market/readers.h"

namespace market {
namespace {

using Member = simdjson::simdjson_result<element>;

// Instants the service could mean: 1970 to the year 3000.
constexpr double kLatest = 32'503'680'000;

// A number written plain (formatted=false) or as {"raw": ..., "fmt": ...}; none for
// text ("Infinity"), null, NaN, or the {"raw": 0, "fmt": null} the service writes for a
// figure it does not have.
std::optional<double> number(element e) {
    if (e.is_object()) {
        element fmt;
        if (e["fmt"].get(fmt) == SUCCESS && fmt.is_null()) return std::nullopt;
        if (e["raw"].get(e) != SUCCESS) return std::nullopt;
    }
    const double v = json::number(e);
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<double> number(Member m) {
    element e;
    if (m.get(e) != SUCCESS) return std::nullopt;
    return number(e);
}

std::string text(Member m) {
    std::string_view v;
    if (m.get_string().get(v) != SUCCESS) return {};
    return std::string(trim(v));
}

// "2025-02-10", alone or before a time of day, as that day's UTC midnight.
std::optional<std::int64_t> iso_day(std::string_view s) {
    int y = 0;
    unsigned mo = 0, d = 0;
    if (s.size() < 10 || s[4] != '-' || s[7] != '-' ||
        (s.size() > 10 && s[10] != 'T' && s[10] != ' '))
        return std::nullopt;
    const auto part = [&](std::size_t at, std::size_t len, auto& into) {
        const char* end = s.data() + at + len;
        const auto [stop, ec] = std::from_chars(s.data() + at, end, into);
        return ec == std::errc() && stop == end;
    };
    if (!part(0, 4, y) || !part(5, 2, mo) || !part(8, 2, d)) return std::nullopt;
    const date::year_month_day day{date::year{y}, date::month{mo}, date::day{d}};
    if (!day.ok() || y < 1970) return std::nullopt;
    return date::sys_days{day}.time_since_epoch().count() * std::int64_t{86400};
}

// A date as seconds since the Unix epoch, as a number, {"raw": ...}, a text of digits
// or an ISO day.
std::optional<std::int64_t> instant(element e) {
    std::string_view s;
    if (e.get_string().get(s) == SUCCESS) {
        s = trim(s);
        std::int64_t seconds = 0;
        const auto [stop, ec] = std::from_chars(s.data(), s.data() + s.size(), seconds);
        if (!s.empty() && ec == std::errc() && stop == s.data() + s.size() && seconds >= 0 &&
            seconds <= kLatest)
            return seconds;
        return iso_day(s);
    }
    const auto v = number(e);
    if (!v || *v != std::floor(*v) || *v < 0 || *v > kLatest) return std::nullopt;
    return static_cast<std::int64_t>(*v);
}

std::optional<std::int64_t> instant(Member m) {
    element e;
    if (m.get(e) != SUCCESS) return std::nullopt;
    return instant(e);
}

// A list of dates, or one date where a list belongs; in time order, each once.
std::vector<std::int64_t> instants(Member m) {
    std::vector<std::int64_t> out;
    array list;
    if (m.get_array().get(list) == SUCCESS) {
        for (element e : list)
            if (auto t = instant(e)) out.push_back(*t);
    } else if (auto t = instant(m)) {
        out.push_back(*t);
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// Where two modules name the same figure, the first one read keeps it.
void take(std::optional<double>& into, Member m) {
    if (!into) into = number(m);
}
void take(std::optional<std::int64_t>& into, Member m) {
    if (!into) into = instant(m);
}
void take(std::string& into, Member m) {
    if (into.empty()) into = text(m);
}

void read_asset_profile(Member m, CompanyProfile& p) {
    take(p.sector, m["sector"]);
    take(p.industry, m["industry"]);
    take(p.country, m["country"]);
    take(p.website, m["website"]);
    take(p.summary, m["longBusinessSummary"]);
    take(p.summary, m["description"]);  // what a cryptocurrency's profile holds instead
    take(p.employees, m["fullTimeEmployees"]);
}

void read_summary_detail(Member m, CompanyProfile& p) {
    take(p.currency, m["currency"]);
    take(p.market_cap, m["marketCap"]);
    take(p.trailing_pe, m["trailingPE"]);
    take(p.forward_pe, m["forwardPE"]);
    take(p.price_to_sales, m["priceToSalesTrailing12Months"]);
    take(p.beta, m["beta"]);
    take(p.dividend_rate, m["dividendRate"]);
    take(p.dividend_yield, m["dividendYield"]);
    take(p.payout_ratio, m["payoutRatio"]);
    take(p.ex_dividend_date, m["exDividendDate"]);
    take(p.net_assets, m["totalAssets"]);
    take(p.fund_yield, m["yield"]);
}

void read_key_statistics(Member m, CompanyProfile& p) {
    take(p.price_to_book, m["priceToBook"]);
    take(p.trailing_eps, m["trailingEps"]);
    take(p.forward_pe, m["forwardPE"]);
    take(p.beta, m["beta"]);
    take(p.profit_margin, m["profitMargins"]);
    take(p.fund_family, m["fundFamily"]);
    take(p.fund_category, m["category"]);
    take(p.legal_type, m["legalType"]);
    take(p.net_assets, m["totalAssets"]);
    take(p.fund_yield, m["yield"]);
}

void read_financial_data(Member m, CompanyProfile& p) {
    take(p.financial_currency, m["financialCurrency"]);
    take(p.revenue, m["totalRevenue"]);
    take(p.profit_margin, m["profitMargins"]);
    take(p.return_on_equity, m["returnOnEquity"]);
    take(p.total_cash, m["totalCash"]);
    take(p.total_debt, m["totalDebt"]);
    take(p.target_mean_price, m["targetMeanPrice"]);
    take(p.recommendation, m["recommendationKey"]);
    take(p.recommendation_mean, m["recommendationMean"]);
    take(p.analysts, m["numberOfAnalystOpinions"]);
}

void read_calendar(Member m, CompanyProfile& p) {
    p.earnings_dates = instants(m["earnings"]["earningsDate"]);
    p.earnings_calls = instants(m["earnings"]["earningsCallDate"]);
    bool estimated = false;
    if (m["earnings"]["isEarningsDateEstimate"].get_bool().get(estimated) == SUCCESS)
        p.earnings_date_estimated = estimated;
    take(p.ex_dividend_date, m["exDividendDate"]);
    take(p.dividend_date, m["dividendDate"]);
}

void read_fund_profile(Member m, CompanyProfile& p) {
    take(p.fund_family, m["family"]);
    take(p.fund_category, m["categoryName"]);
    take(p.legal_type, m["legalType"]);
    take(p.expense_ratio, m["feesExpensesInvestment"]["annualReportExpenseRatio"]);
    take(p.expense_ratio, m["feesExpensesInvestment"]["netExpRatio"]);
}

}  // namespace

CompanyProfile read_company_profile(std::string_view body) noexcept {
    CompanyProfile p;
    try {
        const json::Document parsed = json::parse(body, "the company profile");
        const Member result = parsed.root()["quoteSummary"]["result"].at(0);
        // fundProfile first: a fund's own words for what it is beat the statistics'.
        read_fund_profile(result["fundProfile"], p);
        read_asset_profile(result["assetProfile"], p);
        read_summary_detail(result["summaryDetail"], p);
        read_financial_data(result["financialData"], p);
        read_key_statistics(result["defaultKeyStatistics"], p);
        read_calendar(result["calendarEvents"], p);
        // The price module names the listing's currency where summaryDetail did not.
        take(p.currency, result["price"]["currency"]);
    } catch (...) {
        // No answer at all (or no memory for one): no figures.
        return CompanyProfile{};
    }
    return p;
}

}  // namespace market
