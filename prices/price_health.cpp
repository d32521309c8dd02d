// SPDX-License-Identifier: GPL-3.0-or-later
#include "prices/price_health.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <optional>
#include <set>

#include "prices/price_events.h"
#include "prices/price_format.h"

namespace prices {

namespace {

using Kind = HealthFinding::Kind;

// Seconds in a day; used to turn the age of the newest bar into whole days.
constexpr std::int64_t kDay = 86400;
// A unit switch moves a price by a factor of 100, give or take a day's move; no
// market moves that far between two bars (a real 30 % day is a factor of 1.3).
const double kUnitSwitchTolerance = std::log(1.5);
// A split moves an unadjusted series by its ratio, give or take a day's move.
const double kSplitTolerance = std::log(1.25);
// Splits closer to 1:1 than this cannot be told from a day's move.
const double kSmallestTellableSplit = std::log(1.5) - 1e-9;
// Caps how many dates a details line lists before it counts the rest.
constexpr std::size_t kDatesShown = 6;

// The index of the last bar before `i` with a usable close, or none.
std::optional<std::size_t> previous_close(const std::vector<double>& closes, std::size_t i) {
    // Walks back from `i - 1`, skipping NaN, zero and negative closes; with `i` at 0 or no usable
    // close before it, the result is none.
    while (i > 0) {
        --i;
        if (std::isfinite(closes[i]) && closes[i] > 0) return i;
    }
    return std::nullopt;
}

// Splits whose ratio shows as a jump across their date; the bars where they show.
void unapplied_splits(const HealthInput& in, std::vector<HealthFinding>& out,
                      std::set<std::size_t>& explained) {
    // Dereferences the close column and the events without checking; check_health calls this only
    // with a close column, and only after it has set a list of events.
    const auto& dates = in.table->date;
    const auto& closes = *in.table->close;
    for (const market::PriceEvent& e : *in.events) {
        if (e.kind != market::PriceEvent::Kind::Split) continue;
        const double ratio = e.numerator / e.denominator;
        // !(ratio > 0) also rejects NaN. Ratios within a factor of 1.5 of 1 either way are
        // skipped: 4:1 has a log of about 1.386 and is kept, while 5:4 has a log of about 0.223,
        // below log 1.5 ≈ 0.405, and is skipped.
        if (!(ratio > 0) || std::abs(std::log(ratio)) < kSmallestTellableSplit) continue;
        // The first bar on or after the split with a close, and the last one before it.
        std::size_t at =
            std::size_t(std::lower_bound(dates.begin(), dates.end(), e.date) - dates.begin());
        while (at < dates.size() && !(std::isfinite(closes[at]) && closes[at] > 0)) ++at;
        // A split with no usable close on or after its date, or none before it, cannot be judged
        // and is skipped.
        if (at == dates.size()) continue;
        const auto before = previous_close(closes, at);
        if (!before) continue;
        // The jump is the old close over the new one. A 4:1 split with closes of 400 then 100
        // gives a jump of 4, which matches the ratio and is reported. Closes of 400 then 380
        // differ by far more than log 1.25 from log 4, so the split is taken as already applied.
        const double jump = closes[*before] / closes[at];
        if (std::abs(std::log(jump) - std::log(ratio)) >= kSplitTolerance) continue;
        HealthFinding f{Kind::UnappliedSplit, {dates[at]}, ratio, 0};
        f.numerator = e.numerator;
        f.denominator = e.denominator;
        out.push_back(std::move(f));
        // The bar is recorded so that unit_switches does not also report, say, a 100:1 split as a
        // unit switch.
        explained.insert(at);
    }
}

void unit_switches(const HealthInput& in, const std::set<std::size_t>& explained,
                   std::vector<HealthFinding>& out) {
    const auto& closes = *in.table->close;
    // A single finding gathers every date with a jump of about 100.
    HealthFinding f{Kind::UnitSwitch, {}, 100, 0};
    for (std::size_t i = 1; i < closes.size(); ++i) {
        // A bar must itself have a usable close; unusable bars in between are bridged by comparing
        // with the previous usable close.
        if (!(std::isfinite(closes[i]) && closes[i] > 0) || explained.count(i)) continue;
        const auto before = previous_close(closes, i);
        if (!before) continue;
        // The absolute log covers both directions. With a tolerance of log 1.5, a move from 150 to
        // 1.5 counts, and so does any factor between about 66.7 and 150.
        const double jump = std::abs(std::log(closes[i] / closes[*before]));
        if (std::abs(jump - std::log(100.0)) < kUnitSwitchTolerance)
            f.dates.push_back(in.table->date[i]);
    }
    if (!f.dates.empty()) out.push_back(std::move(f));
}

void non_positive(const HealthInput& in, std::vector<HealthFinding>& out) {
    const market::PriceTable& t = *in.table;
    HealthFinding f{Kind::NonPositive, {}, 0, 0};
    for (std::size_t i = 0; i < t.size(); ++i) {
        bool bad = false;
        // Checks each price column that is present and long enough to hold the bar; a bar is
        // listed once however many of its columns fail, and NaN is never flagged.
        for (const auto* column : {&t.open, &t.high, &t.low, &t.close})
            if (*column && i < (*column)->size() && (**column)[i] <= 0)
                bad = true;  // NaN compares false
        if (bad) f.dates.push_back(t.date[i]);
    }
    if (!f.dates.empty()) out.push_back(std::move(f));
}

QString dates_text(const std::vector<std::int64_t>& dates, const market::ExchangeClock& clock,
                   bool with_time) {
    QStringList shown;
    // Eight dates read as the first six, then " and 2 more".
    for (std::size_t i = 0; i < std::min(dates.size(), kDatesShown); ++i)
        shown << format_bar_time(dates[i], clock, with_time);
    QString text = shown.join(QStringLiteral(", "));
    if (dates.size() > kDatesShown)
        text += QStringLiteral(" and %1 more").arg(dates.size() - kDatesShown);
    return text;
}

QString on_dates(std::size_t n) {
    return n == 1 ? QStringLiteral("on 1 date") : QStringLiteral("on %1 dates").arg(n);
}

QString split_text(const HealthFinding& f) {
    // Builds a split event only to reuse event_text, so the notes name the split as the read-out
    // does, e.g. "split 4:1".
    market::PriceEvent split;
    split.kind = market::PriceEvent::Kind::Split;
    split.numerator = f.numerator;
    split.denominator = f.denominator;
    return event_text(split);
}

// Integer division truncates, so a bar 7.9 days old counts as 7.
std::int64_t days_old(std::int64_t bar, std::int64_t now) { return (now - bar) / kDay; }

}  // namespace

std::vector<HealthFinding> check_health(const HealthInput& in) {
    std::vector<HealthFinding> out;
    // A missing or empty table gives no findings; this also keeps date.back() below valid.
    if (!in.table || in.table->empty()) return out;
    const std::vector<market::PriceEvent> none;
    HealthInput input = in;
    // Missing events are replaced with a local empty list, so the helpers can dereference the
    // events unconditionally.
    if (!input.events) input.events = &none;
    std::set<std::size_t> explained;
    if (input.table->close) {
        std::vector<HealthFinding> splits;
        // Splits are checked first so that `explained` is filled before unit_switches runs, but
        // their findings are appended after the unit switch. The order is unit switch, splits,
        // non-positive, dropped, stale.
        unapplied_splits(input, splits, explained);
        unit_switches(input, explained, out);
        out.insert(out.end(), splits.begin(), splits.end());
    }
    non_positive(input, out);
    if (input.dropped && !input.dropped->empty())
        out.push_back({Kind::Dropped, *input.dropped, 0, input.dropped->size()});
    const std::int64_t newest = input.table->date.back();
    // A finding is made only when recent bars are expected; a newest bar 8 days before `now` gives
    // a count of 8, and one 7 days old gives nothing.
    if (input.recent_bars && days_old(newest, input.now) > 7)
        out.push_back({Kind::Stale, {newest}, 0, std::size_t(days_old(newest, input.now))});
    return out;
}

QString health_line(const std::vector<HealthFinding>& findings) {
    QStringList parts;
    for (const HealthFinding& f : findings) {
        switch (f.kind) {
            case Kind::UnitSwitch:
                parts
                    << QStringLiteral("closes jump ×100 or ÷100 %1").arg(on_dates(f.dates.size()));
                break;
            case Kind::UnappliedSplit:
                parts << QStringLiteral("%1 looks unapplied").arg(split_text(f));
                break;
            case Kind::NonPositive:
                parts << QStringLiteral("prices of zero or below %1").arg(on_dates(f.dates.size()));
                break;
            case Kind::Dropped:
                parts << (f.count == 1
                              ? QStringLiteral("1 bar without values left out")
                              : QStringLiteral("%1 bars without values left out").arg(f.count));
                break;
            case Kind::Stale:
                parts << QStringLiteral("newest bar %1 days old").arg(f.count);
                break;
        }
    }
    // No findings give an empty string; otherwise one clause per finding, joined with "; ".
    return parts.isEmpty() ? QString()
                           : QStringLiteral("Data notes: ") + parts.join(QStringLiteral("; "));
}

QString health_details(const std::vector<HealthFinding>& findings,
                       const market::ExchangeClock& clock, bool with_time) {
    QStringList lines;
    for (const HealthFinding& f : findings) {
        // The dates come from the finding itself; for a stale finding that is only the newest bar.
        const QString dates = dates_text(f.dates, clock, with_time);
        switch (f.kind) {
            case Kind::UnitSwitch:
                lines << QStringLiteral(
                             "Closes jump about ×100 or ÷100 from one bar to the next, as when "
                             "prices switch between units such as pence and pounds: %1.")
                             .arg(dates);
                break;
            case Kind::UnappliedSplit:
                lines
                    << QStringLiteral(
                           "The %1 of %2 looks unapplied: the closes jump by its ratio across it.")
                           .arg(split_text(f), dates);
                break;
            case Kind::NonPositive:
                lines << QStringLiteral("Prices of zero or below: %1.").arg(dates);
                break;
            case Kind::Dropped:
                lines << (f.count == 1
                              ? QStringLiteral(
                                    "1 bar came without any values and was left out: %1.")
                                    .arg(dates)
                              : QStringLiteral(
                                    "%1 bars came without any values and were left out: %2.")
                                    .arg(f.count)
                                    .arg(dates));
                break;
            case Kind::Stale:
                lines << QStringLiteral("The newest bar, %1, is %2 days old.")
                             .arg(dates)
                             .arg(f.count);
                break;
        }
    }
    // One line per finding, in the order of `findings`.
    return lines.join(QLatin1Char('\n'));
}

}  // namespace prices
