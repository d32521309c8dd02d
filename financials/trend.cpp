// SPDX-License-Identifier: GPL-3.0-or-later
#include "financials/trend.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <tuple>

#include "app/number_text.h"
#include "market/number_text.h"
#include "market/short_number.h"

namespace financials {

namespace {

constexpr std::int64_t kDay = 86400;

bool ends_with(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

bool has_word(std::string_view s, std::string_view word) {
    for (std::size_t at = s.find(word); at != std::string_view::npos; at = s.find(word, at + 1)) {
        const bool starts = at == 0 || s[at - 1] == ' ';
        const bool ends = at + word.size() == s.size() || s[at + word.size()] == ' ';
        if (starts && ends) return true;
    }
    return false;
}

// Trailing zeros of a fixed-point text go, and the point with them: "391.0" -> "391".
QString trimmed_fixed(double x, int decimals) {
    QString s = QString::number(x, 'f', std::max(0, decimals));
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0'))) s.chop(1);
        if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    }
    if (s == QLatin1String("-0")) s = QStringLiteral("0");
    return s;
}

// Decimals that leave `significant` digits of |x| (at least none).
int decimals_for(double x, int significant) {
    const double a = std::abs(x);
    if (a == 0.0) return 0;
    return std::max(0, significant - 1 - static_cast<int>(std::floor(std::log10(a))));
}

// Past a million trillion a number is told with an exponent ("1.8e+308").
constexpr double kExponentFrom = 1e18;

// A number scaled to trillions or less: `significant` digits; past a thousand grouped
// whole.
QString scaled_digits(double scaled, int significant) {
    if (std::abs(scaled) >= 1000) return fmt_num(scaled);
    return trimmed_fixed(scaled, decimals_for(scaled, significant));
}

struct Scale {
    double unit;
    const char* suffix;
    const char* word;  // none: spoken, the digits say it
};
constexpr std::array<Scale, 4> kScales = {
    {{1e12, "T", "trillion"}, {1e9, "B", "billion"}, {1e6, "M", "million"}, {1e3, "K", nullptr}}};

// |pct| as "6.1 %", thousands grouped; empty where it rounds to zero.
QString percent_digits(double pct, int decimals) {
    const QString digits = QString::number(std::abs(pct), 'f', decimals);
    if (digits.toDouble() == 0.0) return {};
    return group_thousands(digits.toStdString()) + QStringLiteral(" %");
}

// A per-share figure with its cents, and the decimals the service sent past them (up
// to four): 0.04, 13.00, 1.2345. Rounded as every figure is (market::fixed_text).
QString per_share_text(double x) {
    const auto text = [x](int decimals) { return market::fixed_text(x, decimals); };
    int decimals = 2;
    for (; decimals < 4; ++decimals) {
        std::string digits = text(decimals);
        digits.erase(std::remove(digits.begin(), digits.end(), ','), digits.end());
        if (std::strtod(digits.c_str(), nullptr) == x) break;
    }
    return QString::fromStdString(text(decimals));
}

bool same_currency(const TrendBar& a, const TrendBar& b) {
    return a.currency.isEmpty() || b.currency.isEmpty() || a.currency == b.currency;
}

// How `earlier` is named in a change of `bar`: a quarter of the same year by its
// quarter alone ("Q2"), anything else by its label.
QString against(const Trend& trend, std::size_t bar, std::size_t earlier) {
    const TrendBar& a = trend.bars[earlier];
    const TrendBar& b = trend.bars[bar];
    const QString year = QString::number(b.end.year) + QLatin1Char(' ');
    if (trend.quarterly && a.end.year == b.end.year && a.label.startsWith(year))
        return a.label.mid(year.size());
    return a.label;
}

// How figures below zero are told: income's as a loss, cash flows' as an outflow,
// others by where they lie; two of them by the change of their size.
struct BelowZero {
    QString across;           // "a loss": what a figure across zero turns into or from
    QString larger, smaller;  // of two below zero: "larger loss", "smaller loss"
};
BelowZero below_zero(const Trend& trend) {
    switch (trend.kind) {
        case market::StatementKind::Income:
            return {QStringLiteral("a loss"), QStringLiteral("larger loss"),
                    QStringLiteral("smaller loss")};
        case market::StatementKind::CashFlow:
            return {QStringLiteral("an outflow"), QStringLiteral("larger outflow"),
                    QStringLiteral("smaller outflow")};
        case market::StatementKind::Balance:
            break;
    }
    return {QStringLiteral("below zero"), QStringLiteral("further below zero"),
            QStringLiteral("nearer zero")};
}

// From `a` to `b`, neither zero nor of another sign than the other: "+6.1 %" (for the
// whole period "up 6 %", whole past ten percent), or for two below zero "62.9 % larger
// outflow". Empty where it rounds to no change.
QString change_words(const Trend& trend, double a, double b, bool whole_period) {
    const double pct = (std::abs(b) - std::abs(a)) / std::abs(a) * 100.0;
    const QString digits = percent_digits(pct, whole_period && std::abs(pct) >= 10 ? 0 : 1);
    if (digits.isEmpty()) return {};
    if (a < 0) {
        const BelowZero words = below_zero(trend);
        return digits + QLatin1Char(' ') + (pct > 0 ? words.larger : words.smaller);
    }
    if (whole_period) return (pct > 0 ? QStringLiteral("up ") : QStringLiteral("down ")) + digits;
    return (pct < 0 ? QLatin1Char('-') : QLatin1Char('+')) + digits;
}

QString plural(std::size_t n, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

}  // namespace

MetricUnit metric_unit(std::string_view metric) {
    // Share counts: "Basic Average Shares", "Ordinary Shares Number", "Share Issued".
    if (ends_with(metric, " Shares") || ends_with(metric, " Shares Number") ||
        metric == "Share Issued")
        return MetricUnit::Shares;
    // Earnings per share under every name the statements use, continuing and
    // discontinued operations included ("Basic Continuous Operations").
    if (has_word(metric, "EPS") || has_word(metric, "Per Share")) return MetricUnit::PerShare;
    for (std::string_view part : {"Continuous Operations", "Discontinuous Operations",
                                  "Extraordinary", "Accounting Change"})
        for (std::string_view first : {"Basic ", "Diluted "})
            if (metric.size() == first.size() + part.size() &&
                metric.substr(0, first.size()) == first && metric.substr(first.size()) == part)
                return MetricUnit::PerShare;
    return MetricUnit::Money;
}

Trend metric_trend(const market::StatementTable& table, std::size_t row, market::StatementKind kind,
                   market::Frequency frequency) {
    Trend trend;
    if (row >= table.rows.size()) return trend;
    trend.metric = table.rows[row];
    trend.unit = metric_unit(table.rows[row]);
    trend.quarterly = frequency == market::Frequency::Quarterly;
    trend.kind = kind;

    std::vector<DatedColumn> columns = dated_columns(table.columns);
    const auto day_of = [](const PeriodDate& d) { return std::tuple(d.year, d.month, d.day); };
    std::stable_sort(columns.begin(), columns.end(),
                     [&](const DatedColumn& a, const DatedColumn& b) {
                         return day_of(a.date) < day_of(b.date);
                     });

    const std::vector<market::Cell>* cells = row < table.cells.size() ? &table.cells[row] : nullptr;
    const std::vector<std::string>* codes =
        row < table.currencies.size() ? &table.currencies[row] : nullptr;
    for (std::size_t i = 0; i < columns.size();) {
        TrendBar bar;
        bar.end = columns[i].date;
        // Columns of one date (a label written twice, or with and without a time) are
        // one period; the first that holds a number gives its value.
        for (; i < columns.size() && day_of(columns[i].date) == day_of(bar.end); ++i) {
            const std::size_t c = columns[i].index;
            if (bar.value || !cells || c >= cells->size()) continue;
            const auto value = cell_value((*cells)[c]);
            const double* number = value ? std::get_if<double>(&*value) : nullptr;
            if (!number || !std::isfinite(*number)) continue;
            bar.value = *number;
            if (trend.unit != MetricUnit::Shares && codes && c < codes->size())
                bar.currency = QString::fromStdString((*codes)[c]);
        }
        bar.spoken_label =
            trend.quarterly
                ? QStringLiteral("%1 Q%2").arg(bar.end.year).arg(calendar_quarter(bar.end.month))
                : QString::number(bar.end.year);
        bar.label = trend.quarterly ? bar.spoken_label : QStringLiteral("FY%1").arg(bar.end.year);
        trend.bars.push_back(std::move(bar));
    }

    // Two period ends in one year (a moved year end) or one quarter: dates tell them apart.
    QHash<QString, int> uses;
    for (const TrendBar& bar : trend.bars) ++uses[bar.label];
    for (TrendBar& bar : trend.bars)
        if (uses.value(bar.label) > 1)
            bar.label = bar.spoken_label = QString::fromStdString(bar.end.iso_date());

    for (const TrendBar& bar : trend.bars)
        if (!bar.currency.isEmpty() && !trend.currencies.contains(bar.currency))
            trend.currencies << bar.currency;
    trend.currencies.sort();
    return trend;
}

std::optional<std::size_t> row_of(const market::StatementTable& table, const std::string& metric) {
    const auto it = std::find(table.rows.begin(), table.rows.end(), metric);
    if (it == table.rows.end()) return std::nullopt;
    return static_cast<std::size_t>(it - table.rows.begin());
}

std::optional<std::size_t> bar_of(const Trend& trend, const std::string& iso_date) {
    for (std::size_t i = 0; i < trend.bars.size(); ++i)
        if (trend.bars[i].end.iso_date() == iso_date) return i;
    return std::nullopt;
}

std::optional<std::size_t> period_before(const Trend& trend, std::size_t bar) {
    if (bar == 0 || bar >= trend.bars.size()) return std::nullopt;
    return bar - 1;
}

std::optional<std::size_t> year_before(const Trend& trend, std::size_t bar) {
    if (!trend.quarterly || bar >= trend.bars.size()) return std::nullopt;
    // Quarters of 13 weeks end 364 or 371 days apart, calendar quarters 365 or 366.
    const std::int64_t end = trend.bars[bar].end.instant;
    for (std::size_t i = bar; i-- > 0;) {
        const std::int64_t days = (end - trend.bars[i].end.instant) / kDay;
        if (days >= 355 && days <= 375) return i;
        if (days > 375) break;
    }
    return std::nullopt;
}

std::optional<QString> change_text(const Trend& trend, std::size_t bar, std::size_t earlier) {
    if (bar >= trend.bars.size() || earlier >= trend.bars.size()) return std::nullopt;
    const TrendBar& a = trend.bars[earlier];
    const TrendBar& b = trend.bars[bar];
    if (!a.value || !b.value || *a.value == 0.0 || !same_currency(a, b)) return std::nullopt;
    const QString name = against(trend, bar, earlier);
    const QString below = below_zero(trend).across;
    // A percentage across zero says nothing a reader can use; words do.
    if (*a.value < 0 && *b.value > 0) return QStringLiteral("from %1 in %2").arg(below, name);
    if (*a.value > 0 && *b.value < 0) return QStringLiteral("to %1 from %2").arg(below, name);
    const QString words = change_words(trend, *a.value, *b.value, false);
    return QStringLiteral("%1 on %2").arg(words.isEmpty() ? QStringLiteral("0.0 %") : words, name);
}

QString read_out(const Trend& trend, std::size_t bar) {
    if (bar >= trend.bars.size()) return {};
    const TrendBar& b = trend.bars[bar];
    if (!b.value) return b.label + QStringLiteral(": no value");
    QStringList parts;
    // Per-share figures are small: whole units would read 0.04 as 0.
    QString value =
        trend.unit == MetricUnit::PerShare ? per_share_text(*b.value) : fmt_num(*b.value);
    if (trend.currencies.size() > 1 && !b.currency.isEmpty())
        value += QLatin1Char(' ') + b.currency;
    parts << b.label + QStringLiteral(": ") + value;
    const auto before = period_before(trend, bar);
    const auto year_ago = year_before(trend, bar);
    if (before)
        if (auto change = change_text(trend, bar, *before)) parts << *change;
    if (year_ago && year_ago != before)
        if (auto change = change_text(trend, bar, *year_ago)) parts << *change;
    return parts.join(QStringLiteral(" · "));
}

QString unit_text(const Trend& trend) {
    if (trend.unit == MetricUnit::Shares) return QStringLiteral("number of shares");
    if (trend.currencies.isEmpty()) return {};
    const QString currencies = trend.currencies.join(QStringLiteral(" and "));
    return trend.unit == MetricUnit::PerShare ? currencies + QStringLiteral(" per share")
                                              : currencies;
}

QString spoken_summary(const Trend& trend) {
    const QString unit = unit_text(trend);
    QString head = QString::fromStdString(trend.metric);
    if (trend.unit == MetricUnit::Shares)
        head += QStringLiteral(", ") + unit;
    else if (!unit.isEmpty())
        head += QStringLiteral(" in ") + unit;
    head +=
        QStringLiteral(", ") + (trend.quarterly ? plural(trend.bars.size(), "quarter", "quarters")
                                                : plural(trend.bars.size(), "year", "years"));

    QStringList items;
    std::optional<std::size_t> first, last;
    for (std::size_t i = 0; i < trend.bars.size(); ++i) {
        const TrendBar& b = trend.bars[i];
        if (!b.value) {
            items << b.spoken_label + QStringLiteral(" no value");
            continue;
        }
        QString item = b.spoken_label + QLatin1Char(' ') + spoken_number(*b.value);
        if (trend.currencies.size() > 1 && !b.currency.isEmpty())
            item += QLatin1Char(' ') + b.currency;
        items << item;
        if (!first) first = i;
        last = i;
    }
    QString text = head + QStringLiteral(": ") + items.join(QStringLiteral(", "));

    if (first && last && *first != *last) {
        const TrendBar& a = trend.bars[*first];
        const TrendBar& b = trend.bars[*last];
        const QString below = below_zero(trend).across;
        QString overall;
        if (!same_currency(a, b) || *a.value == 0.0)
            ;  // nothing to compare
        else if (*a.value < 0 && *b.value > 0)
            overall = QStringLiteral("from %1").arg(below);
        else if (*a.value > 0 && *b.value < 0)
            overall = QStringLiteral("to %1").arg(below);
        else {
            overall = change_words(trend, *a.value, *b.value, true);
            if (overall.isEmpty()) overall = QStringLiteral("unchanged");
        }
        if (!overall.isEmpty())
            text += QStringLiteral("; ") + overall + QStringLiteral(" over the period");
    }
    return text;
}

QString statement_caption(const market::StatementTable& table) {
    // Values per currency, money and per-share figures apart.
    std::map<QString, int> money, per_share;
    for (std::size_t r = 0; r < table.rows.size() && r < table.currencies.size(); ++r) {
        const MetricUnit unit = metric_unit(table.rows[r]);
        if (unit == MetricUnit::Shares) continue;
        auto& counts = unit == MetricUnit::PerShare ? per_share : money;
        for (std::size_t c = 0; c < table.currencies[r].size(); ++c) {
            if (table.currencies[r][c].empty() || r >= table.cells.size() ||
                c >= table.cells[r].size())
                continue;
            const auto value = cell_value(table.cells[r][c]);
            if (value && std::holds_alternative<double>(*value))
                ++counts[QString::fromStdString(table.currencies[r][c])];
        }
    }
    const auto& counted = money.empty() ? per_share : money;
    if (counted.empty()) return {};
    // The currency of most values is the statement's; ties go to the first by code.
    const QString main =
        std::max_element(counted.begin(), counted.end(), [](const auto& a, const auto& b) {
            return a.second < b.second;
        })->first;
    const auto others = [&main](const std::map<QString, int>& counts) {
        QStringList out;
        for (const auto& [code, n] : counts)
            if (code != main) out << code;
        return out.join(QStringLiteral(" and "));
    };
    QString text = QStringLiteral("Values in ") + main;
    if (const QString per = others(per_share); !per.isEmpty())
        text += QStringLiteral("; per-share figures in ") + per;
    if (const QString rest = others(money); !rest.isEmpty())
        text += QStringLiteral("; some figures in ") + rest;
    return text;
}

QString spoken_number(double x) {
    if (!std::isfinite(x)) return {};
    const double a = std::abs(x);
    if (a >= kExponentFrom) return QString::number(x, 'g', 2);
    for (const Scale& s : kScales) {
        if (a < s.unit || !s.word) continue;
        const double scaled = x / s.unit;
        return scaled_digits(scaled, 4) + QLatin1Char(' ') + QLatin1String(s.word);
    }
    if (a >= 1000) return fmt_num(x);
    return trimmed_fixed(x, std::min(3, decimals_for(x, 3)));
}

ValueAxis value_axis(const Trend& trend) {
    double low = 0.0, high = 0.0;
    for (const TrendBar& b : trend.bars) {
        if (!b.value) continue;
        low = std::min(low, *b.value);
        high = std::max(high, *b.value);
    }
    if (low == high) high = 1.0;  // nothing but zeros (or no values): an axis still
    // A quarter of the span, rounded up to 1, 2, 2.5 or 5 times a power of ten; halved
    // first so that the span of the two extremes cannot overflow.
    const double quarter = (high / 2 - low / 2) / 2;
    const double power = std::pow(10.0, std::floor(std::log10(quarter)));
    double step = 10 * power;
    for (double m : {1.0, 2.0, 2.5, 5.0})
        if (quarter <= m * power) {
            step = m * power;
            break;
        }
    // Past the largest double the round steps stop at it.
    constexpr double kMax = std::numeric_limits<double>::max();
    ValueAxis axis;
    axis.low = std::max(std::floor(low / step) * step, -kMax);
    axis.high = std::min(std::ceil(high / step) * step, kMax);
    const long steps = std::lround(axis.high / step - axis.low / step);
    for (long i = 0; i <= steps; ++i) {
        const double t = i == steps ? axis.high : std::min(axis.low + double(i) * step, axis.high);
        const double tick = std::abs(t) < step / 2 ? 0.0 : t;
        axis.ticks.push_back(tick);
        axis.labels << QString::fromStdString(market::short_number(tick));
    }
    return axis;
}

}  // namespace financials
