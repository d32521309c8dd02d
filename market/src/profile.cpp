// SPDX-License-Identifier: GPL-3.0-or-later
#include "market/profile.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "market/exchange_clock.h"
#include "market/number_text.h"
#include "market/short_number.h"
#include "market/text.h"

namespace market {
namespace {

constexpr std::int64_t kDay = 86400;

bool ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A currency code to name after an amount; nothing for text that is no code.
std::string unit(const std::string& code) {
    if (code.size() != 3 || !std::all_of(code.begin(), code.end(), ascii_letter)) return {};
    return " " + code;
}

// The day of `t` on the exchange's calendar. The service writes a day as its UTC
// midnight (ex-dividend and dividend dates): that is the day it means, whatever the
// exchange's zone. An instant with a time of day is read on the exchange's clock.
std::string day_text(std::int64_t t, const ExchangeClock& clock) {
    const LocalTime d = t % kDay == 0 ? ExchangeClock().local_time(t) : clock.local_time(t);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", d.year, d.month, d.day);
    return buf;
}

// A short text of outside words: one line, control characters written out.
std::string shown(std::string_view text) { return clip(escape_controls(text), 120); }

// "Strong buy" for "strong_buy"; an unknown word as sent, its underscores as spaces.
std::string recommendation_text(std::string_view key) {
    std::string out = shown(key);
    std::replace(out.begin(), out.end(), '_', ' ');
    if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 0x20);
    return out;
}

class Builder {
public:
    explicit Builder(std::vector<ProfileSection>& out) : out_(out) {}

    void section(std::string_view title) { out_.push_back({title, {}}); }

    void text(std::string_view key, std::string_view name, const std::string& value) {
        if (!value.empty()) add(key, name, shown(value), value);
    }
    // A number the service sent, shown as `shown`.
    void number(std::string_view key, std::string_view name, std::optional<double> v,
                std::string text) {
        if (v) add(key, name, std::move(text), *v);
    }
    void amount(std::string_view key, std::string_view name, std::optional<double> v,
                const std::string& currency) {
        if (v) add(key, name, short_number(*v) + unit(currency), *v);
    }
    void price(std::string_view key, std::string_view name, std::optional<double> v,
               const std::string& currency) {
        if (v) add(key, name, fixed_text(*v, 2) + unit(currency), *v);
    }
    void ratio(std::string_view key, std::string_view name, std::optional<double> v,
               int decimals = 1) {
        if (v) add(key, name, fixed_text(*v, decimals), *v);
    }
    void percent(std::string_view key, std::string_view name, std::optional<double> fraction,
                 int decimals = 1) {
        if (fraction && std::isfinite(*fraction * 100))
            add(key, name, fixed_text(*fraction * 100, decimals) + " %", *fraction);
    }
    void day(std::string_view key, std::string_view name, std::optional<std::int64_t> t,
             const ExchangeClock& clock) {
        if (t) {
            std::string d = day_text(*t, clock);
            add(key, name, d, d);
        }
    }
    void add(std::string_view key, std::string_view name, std::string text,
             std::variant<double, std::string, bool> value) {
        out_.back().figures.push_back({key, name, std::move(text), std::move(value)});
    }

private:
    std::vector<ProfileSection>& out_;
};

// Only values above zero: a count, size or price multiple of zero or below is none
// the service meant (a P/E of a loss says nothing).
std::optional<double> above_zero(std::optional<double> v) { return v && *v > 0 ? v : std::nullopt; }
std::optional<double> at_least_zero(std::optional<double> v) {
    return v && *v >= 0 ? v : std::nullopt;
}

void earnings(Builder& b, const CompanyProfile& p, const ExchangeClock& clock, std::int64_t now) {
    if (p.earnings_dates.empty()) return;
    const std::string first = day_text(p.earnings_dates.front(), clock);
    const std::string last = day_text(p.earnings_dates.back(), clock);
    std::string text = first, value = first;
    if (last != first) {
        text += " – " + last;
        value += "/" + last;  // an ISO 8601 interval of days
    }
    if (p.earnings_date_estimated) text += " (estimated)";
    const bool past = p.earnings_dates.back() < now;
    b.add(past ? "last_earnings" : "next_earnings", past ? "Last earnings" : "Next earnings",
          std::move(text), std::move(value));
}

}  // namespace

std::vector<std::int64_t> past_earnings(const CompanyProfile& profile, std::int64_t now) {
    std::vector<std::int64_t> out;
    for (std::int64_t t : profile.earnings_calls)
        if (t < now) out.push_back(t);
    // Two report dates are the range the next report is expected in, no report's day.
    if (profile.earnings_dates.size() == 1 && profile.earnings_dates.front() < now)
        out.push_back(profile.earnings_dates.front());
    std::sort(out.begin(), out.end());
    // A call and its report on the same day are one date: the earlier instant stands.
    out.erase(std::unique(out.begin(), out.end(),
                          [](std::int64_t a, std::int64_t b) { return b - a < kDay; }),
              out.end());
    return out;
}

std::vector<ProfileSection> profile_sections(const CompanyProfile& p, const Quote& quote,
                                             std::int64_t now) {
    std::vector<ProfileSection> out;
    Builder b(out);
    const std::string& currency = p.currency.empty() ? quote.currency : p.currency;
    const std::string& reported = p.financial_currency.empty() ? currency : p.financial_currency;

    b.section("Profile");
    b.text("sector", "Sector", p.sector);
    b.text("industry", "Industry", p.industry);
    b.text("country", "Country", p.country);
    if (const auto n = above_zero(p.employees))
        b.number("employees", "Employees", n, fixed_text(*n, 0));
    b.text("website", "Website", p.website);
    if (!p.summary.empty())
        b.add("summary", "Business summary", escape_controls(p.summary), p.summary);

    b.section("Fund");
    b.text("fund_family", "Fund family", p.fund_family);
    b.text("category", "Category", p.fund_category);
    b.text("legal_type", "Legal type", p.legal_type);
    b.percent("expense_ratio", "Expense ratio", at_least_zero(p.expense_ratio), 2);
    b.amount("net_assets", "Net assets", above_zero(p.net_assets), currency);
    b.percent("yield", "Yield", above_zero(p.fund_yield));

    b.section("Valuation and dividends");
    b.amount("market_cap", "Market cap", above_zero(p.market_cap), currency);
    b.ratio("trailing_pe", "Trailing P/E", above_zero(p.trailing_pe));
    b.ratio("forward_pe", "Forward P/E", above_zero(p.forward_pe));
    b.ratio("price_to_sales", "Price to sales", above_zero(p.price_to_sales));
    b.ratio("price_to_book", "Price to book", above_zero(p.price_to_book));
    b.price("trailing_eps", "EPS (trailing)", p.trailing_eps, currency);
    b.ratio("beta", "Beta", p.beta, 2);
    // No dividend is no figure: a rate or yield of zero says only that.
    b.price("dividend_rate", "Dividend rate", above_zero(p.dividend_rate), currency);
    b.percent("dividend_yield", "Dividend yield", above_zero(p.dividend_yield));
    b.percent("payout_ratio", "Payout ratio", above_zero(p.payout_ratio));

    b.section("Financial highlights");
    b.amount("revenue", "Revenue", at_least_zero(p.revenue), reported);
    b.percent("profit_margin", "Profit margin", p.profit_margin);
    b.percent("return_on_equity", "Return on equity", p.return_on_equity);
    b.amount("total_cash", "Total cash", at_least_zero(p.total_cash), reported);
    b.amount("total_debt", "Total debt", at_least_zero(p.total_debt), reported);
    b.price("target_mean_price", "Mean target", above_zero(p.target_mean_price), currency);
    if (!p.recommendation.empty() && p.recommendation != "none") {
        std::string text = recommendation_text(p.recommendation);
        if (const auto mean = p.recommendation_mean; mean && *mean >= 1 && *mean <= 5)
            text += " (" + fixed_text(*mean, 1) + " of 5)";
        b.add("recommendation", "Recommendation", std::move(text), p.recommendation);
    }
    if (const auto n = above_zero(p.analysts))
        b.number("analysts", "Analysts", n, fixed_text(*n, 0));

    b.section("Next events");
    earnings(b, p, quote.clock, now);
    b.day("ex_dividend_date", "Ex-dividend date", p.ex_dividend_date, quote.clock);
    b.day("dividend_date", "Dividend date", p.dividend_date, quote.clock);

    out.erase(std::remove_if(out.begin(), out.end(),
                             [](const ProfileSection& s) { return s.figures.empty(); }),
              out.end());
    return out;
}

std::string summary_start(std::string_view summary, std::size_t max_chars) {
    // One line of single spaces.
    std::string flat;
    for (char c : trim(summary)) {
        const bool blank = c == ' ' || (static_cast<unsigned char>(c) < 0x20);
        if (!blank)
            flat += c;
        else if (!flat.empty() && flat.back() != ' ')
            flat += ' ';
    }
    const auto chars = [](std::string_view s) {
        return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char c) {
            return (static_cast<unsigned char>(c) & 0xc0) != 0x80;
        }));
    };
    if (chars(flat) <= max_chars) return flat;
    // Whole sentences while they fit; the first one at least, when it is not too long.
    std::size_t end = 0;
    for (std::size_t i = flat.find(". "); i != std::string::npos; i = flat.find(". ", i + 1)) {
        if (chars(std::string_view(flat).substr(0, i + 1)) > max_chars) break;
        end = i + 1;
    }
    if (end > 0) return flat.substr(0, end) + " …";
    // Else cut at a word.
    std::string cut = clip(flat, max_chars);
    cut.erase(cut.size() - std::string_view("…").size());
    if (const auto space = cut.rfind(' '); space != std::string::npos && space > 0)
        cut.erase(space);
    return cut + " …";
}

bool opens_in_browser(std::string_view url) {
    std::string_view rest;
    const auto scheme = [&](std::string_view s) {
        if (url.size() < s.size()) return false;
        for (std::size_t i = 0; i < s.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != s[i]) return false;
        rest = url.substr(s.size());
        return true;
    };
    if (!scheme("https://") && !scheme("http://")) return false;
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f || c == '\\') return false;
    const std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
    return !host.empty() && host.find('@') == std::string_view::npos;
}

std::string no_profile_text(const std::string& symbol, int http_status,
                            const std::string& failure) {
    if (http_status == 404) return "Yahoo Finance has no profile for " + shown(symbol) + ".";
    return "The profile of " + shown(symbol) + " could not be fetched: " + failure;
}

}  // namespace market
