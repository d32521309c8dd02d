// SPDX-License-Identifier: GPL-3.0-or-later
#include "financials/trend_axis.h"

#include <cmath>
#include <span>

namespace financials {

namespace {

constexpr int kLabelGap = 8;  // px between two labels
constexpr std::int64_t kDay = 86400;

// Periods counted from the calendar's start: quarters, or years.
int period_index(const Trend& trend, const TrendBar& bar) {
    return trend.quarterly ? bar.end.year * 4 + calendar_quarter(bar.end.month) - 1 : bar.end.year;
}

// A quarter told short: "2014" for a first quarter, "Q3" for the others; a label that
// is a date (two periods in one quarter) stays as it is.
QString short_label(const TrendBar& bar) {
    if (bar.label != bar.spoken_label || !bar.label.contains(QLatin1Char('Q'))) return bar.label;
    const int quarter = calendar_quarter(bar.end.month);
    return quarter == 1 ? QString::number(bar.end.year) : QStringLiteral("Q%1").arg(quarter);
}

// Whether each label keeps clear of the next, centred under bars `slot` px apart.
// Across a break in time round periods lie closer than elsewhere: there the label
// before the break gives way to the one after it, which tells where time went on.
bool fits(const Trend& trend, QStringList& labels, double slot, const TextWidth& width) {
    std::optional<qsizetype> previous;
    int previous_width = 0;
    for (qsizetype i = 0; i < labels.size(); ++i) {
        if (labels[i].isEmpty()) continue;
        const int w = width(labels[i]);
        if (previous && double(i - *previous) * slot < (previous_width + w) / 2.0 + kLabelGap) {
            bool broken = false;
            for (qsizetype b = *previous + 1; b <= i; ++b)
                broken = broken || break_before(trend, std::size_t(b));
            if (!broken) return false;
            labels[*previous].clear();
        }
        previous = i;
        previous_width = w;
    }
    return true;
}

}  // namespace

QStringList period_labels(const Trend& trend, double slot, const TextWidth& width,
                          std::optional<std::size_t> keep) {
    QStringList full;
    for (const TrendBar& bar : trend.bars) full << bar.label;
    QStringList out = full;
    if (!fits(trend, out, slot, width)) {
        static constexpr int kQuarters[] = {1, 2, 4, 8, 20, 40};
        static constexpr int kYears[] = {2, 5, 10, 20, 50};
        const std::span<const int> steps =
            trend.quarterly ? std::span<const int>(kQuarters) : std::span<const int>(kYears);
        for (int step : steps) {
            out.clear();
            for (const TrendBar& bar : trend.bars) {
                const int index = period_index(trend, bar);
                // On the calendar's round periods: a year a multiple of the step's years.
                const bool shown = ((index % step) + step) % step == 0;
                out << (!shown ? QString() : trend.quarterly ? short_label(bar) : bar.label);
            }
            if (fits(trend, out, slot, width)) break;
        }
    }
    if (keep && *keep < trend.bars.size()) {
        const auto k = qsizetype(*keep);
        out[k] = full[k];
        const int w = width(full[k]);
        for (qsizetype i = 0; i < out.size(); ++i) {
            if (i == k || out[i].isEmpty()) continue;
            if (std::abs(double(i - k)) * slot < (w + width(out[i])) / 2.0 + kLabelGap)
                out[i].clear();
        }
    }
    return out;
}

bool break_before(const Trend& trend, std::size_t i) {
    if (i == 0 || i >= trend.bars.size()) return false;
    const std::int64_t days = (trend.bars[i].end.instant - trend.bars[i - 1].end.instant) / kDay;
    // A quarter is 91 days or so and a year 365: half a period more is one left out.
    return days > (trend.quarterly ? 137 : 548);
}

std::vector<GapRun> gap_runs(const Trend& trend) {
    std::vector<GapRun> runs;
    for (std::size_t i = 0; i < trend.bars.size(); ++i) {
        if (trend.bars[i].value) continue;
        if (!runs.empty() && runs.back().last + 1 == i && !break_before(trend, i))
            runs.back().last = i;
        else
            runs.push_back({i, i});
    }
    return runs;
}

}  // namespace financials
