// SPDX-License-Identifier: GPL-3.0-or-later
#include "prices/price_events.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace prices {

namespace {

using Kind = market::PriceEvent::Kind;

// Whole numbers without decimals, others with what they have (at most six digits).
QString number_text(double x) { return QString::number(x, 'g', 6); }

// The more telling of two shapes: a split changes every price, a capital gain is rarer
// than a dividend.
Kind notable(Kind a, Kind b) {
    // Ranks are Split 2, CapitalGain 1, Dividend 0, and a tie keeps `a`: notable(Dividend,
    // CapitalGain) compares 0 with 1 and gives CapitalGain, while notable(Split, Split) gives the
    // first.
    const auto rank = [](Kind k) { return k == Kind::Split ? 2 : k == Kind::CapitalGain ? 1 : 0; };
    return rank(a) >= rank(b) ? a : b;
}

// "2 dividends, 1 capital gain": events [first, last) counted by kind.
QString counted(const std::vector<market::PriceEvent>& events, std::size_t first,
                std::size_t last) {
    // Counts each kind over the half-open range; an empty range adds no part and gives an empty
    // string.
    std::size_t splits = 0, dividends = 0, gains = 0;
    for (std::size_t i = first; i < last; ++i) {
        switch (events[i].kind) {
            case Kind::Split:
                ++splits;
                break;
            case Kind::Dividend:
                ++dividends;
                break;
            case Kind::CapitalGain:
                ++gains;
                break;
        }
    }
    QStringList parts;
    // Kinds with a zero count are left out, and the parts always come in the order split,
    // dividend, capital gain, whatever order the events had: two dividends and a split read "1
    // split, 2 dividends".
    const auto count = [&parts](std::size_t n, const char* one, const char* many) {
        if (n > 0) parts << QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
    };
    count(splits, "split", "splits");
    count(dividends, "dividend", "dividends");
    count(gains, "capital gain", "capital gains");
    return parts.join(QStringLiteral(", "));
}

// "split 4:1", "dividend 0.24": an event's figure without its kind.
QString figure_of(const market::PriceEvent& event) {
    // A split shows its ratio and any other kind its amount; with six significant digits,
    // numerator 4 and denominator 1 give "4:1", and an amount of 0.2400 gives "0.24".
    return event.kind == Kind::Split ? QStringLiteral("%1:%2").arg(number_text(event.numerator),
                                                                   number_text(event.denominator))
                                     : number_text(event.amount);
}

// Used only when a kind has two or more figures; CapitalGain, and any value outside the three
// cases, reaches the final return.
QString plural(Kind kind) {
    switch (kind) {
        case Kind::Split:
            return QStringLiteral("splits");
        case Kind::Dividend:
            return QStringLiteral("dividends");
        case Kind::CapitalGain:
            break;
    }
    return QStringLiteral("capital gains");
}

// The most a bar's read-out names one by one; more are counted, which keeps the
// label short enough to read.
constexpr std::size_t kNamedEvents = 3;

// One bar's events [first, last): those of a kind together, in the order the kinds
// came ("dividends 0.18 and 0.21, capital gain 1.5"); past kNamedEvents counted.
QString bar_events_text(const std::vector<market::PriceEvent>& events, std::size_t first,
                        std::size_t last) {
    // More than kNamedEvents events are only counted: four dividends give "4 dividends", while
    // three or fewer are named with their figures.
    if (last - first > kNamedEvents) return counted(events, first, last);
    QStringList parts;
    // `told`, indexed from `first`, marks events already gathered under an earlier event of their
    // kind, so each is named once and kinds appear in the order of their first event.
    std::vector<bool> told(last - first, false);
    for (std::size_t i = first; i < last; ++i) {
        if (told[i - first]) continue;
        QStringList figures;
        // Gathers every later event of the same kind: dividend 0.18, capital gain 1.5, dividend
        // 0.21 yield the figures 0.18 and 0.21 for the first dividend, and the second dividend is
        // then skipped.
        for (std::size_t j = i; j < last; ++j)
            if (events[j].kind == events[i].kind) {
                figures << figure_of(events[j]);
                told[j - first] = true;
            }
        // A lone event keeps its singular wording through event_text, as in "capital gain 1.5".
        if (figures.size() == 1) {
            parts << event_text(events[i]);
            continue;
        }
        // The last figure is split off so that the others join with commas: three figures read
        // "dividends 0.18, 0.2 and 0.21".
        const QString last_one = figures.takeLast();
        parts << QStringLiteral("%1 %2 and %3")
                     .arg(plural(events[i].kind), figures.join(QStringLiteral(", ")), last_one);
    }
    return parts.join(QStringLiteral(", "));
}

// Binary search, so `by_bar` must be sorted by ascending bar, as events_by_bar builds it; it gives
// nullptr when the bar has no entry.
const BarEvents* find_bar(const std::vector<BarEvents>& by_bar, std::size_t bar) {
    const auto it = std::lower_bound(by_bar.begin(), by_bar.end(), bar,
                                     [](const BarEvents& e, std::size_t b) { return e.bar < b; });
    return it != by_bar.end() && it->bar == bar ? &*it : nullptr;
}

}  // namespace

QString event_text(const market::PriceEvent& event) {
    switch (event.kind) {
        case Kind::Split:
            return QStringLiteral("split ") + figure_of(event);
        case Kind::Dividend:
            return QStringLiteral("dividend ") + figure_of(event);
        case Kind::CapitalGain:
            return QStringLiteral("capital gain ") + figure_of(event);
    }
    return {};
}

std::vector<BarEvents> events_by_bar(const std::vector<double>& xs,
                                     const std::vector<market::PriceEvent>& events) {
    std::vector<BarEvents> out;
    if (xs.empty()) return out;
    // The newest bar's period is taken to be as long as the last gap between bars, or 86400
    // seconds when there is only one bar; with bars at 1000 and 1060 the step is 60, so an event
    // at 1119 still belongs to the newest bar and one at 1120 does not.
    const double last_step = xs.size() > 1 ? xs.back() - xs[xs.size() - 2] : 86400.0;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const double at = double(events[i].date);
        // upper_bound finds the first bar strictly after the date, so the bar before it is the
        // last one at or before it: with bars {0, 100, 200}, an event at 100 goes to bar 1.
        const auto after = std::upper_bound(xs.begin(), xs.end(), at);
        // An event dated before the first bar has no bar and is skipped.
        if (after == xs.begin()) continue;
        const std::size_t bar = std::size_t(after - xs.begin()) - 1;
        // Only the newest bar is bounded by last_step; every earlier bar reaches up to the next
        // one.
        if (bar + 1 == xs.size() && at >= xs.back() + last_step) continue;
        // In date order, a bar's events follow one another.
        if (!out.empty() && out.back().bar == bar)
            out.back().last = i + 1;
        else
            out.push_back(BarEvents{bar, QString(), i, i + 1});
    }
    // The text is built only after grouping, once each bar's range is complete.
    for (BarEvents& e : out) e.text = bar_events_text(events, e.first, e.last);
    return out;
}

QString events_of_bar(const std::vector<BarEvents>& by_bar, std::size_t bar) {
    const BarEvents* own = find_bar(by_bar, bar);
    // A bar without events reads as an empty string.
    return own ? own->text : QString();
}

std::vector<EventMark> event_marks(const std::vector<market::PriceEvent>& events,
                                   const std::vector<double>& places, double apart) {
    std::vector<EventMark> marks;
    // Stops at the shorter of the two lists.
    for (std::size_t i = 0; i < events.size() && i < places.size(); ++i) {
        const double at = places[i];
        // The distance is measured from the mark's first event, not from the previous one, so a
        // mark never grows past `apart`: with apart 10 and places 0, 6 and 12, 6 joins the first
        // mark and 12 starts a new one.
        if (!marks.empty() && at - marks.back().at < apart) {
            marks.back().kind = notable(marks.back().kind, events[i].kind);
            marks.back().last = i + 1;
        } else {
            marks.push_back(EventMark{at, events[i].kind, i, i + 1});
        }
    }
    return marks;
}

std::optional<std::size_t> bar_of_mark_at(const std::vector<BarEvents>& by_bar,
                                          const std::vector<EventMark>& marks, double x,
                                          double apart) {
    const EventMark* nearest = nullptr;
    // Candidates are the marks whose place lies within half a width of `x`; lower_bound needs
    // marks in ascending `at` order, which event_marks produces from ascending places.
    auto m = std::lower_bound(marks.begin(), marks.end(), x - apart / 2,
                              [](const EventMark& mark, double at) { return mark.at < at; });
    for (; m != marks.end() && m->at <= x + apart / 2; ++m)
        if (!nearest || std::abs(m->at - x) < std::abs(nearest->at - x)) nearest = &*m;
    if (!nearest) return std::nullopt;
    // Finds the first bar group whose range ends after the mark's first event; this needs the
    // groups' ranges ascending and non-overlapping over the same event list, as events_by_bar
    // builds them.
    const auto own = std::upper_bound(by_bar.begin(), by_bar.end(), nearest->first,
                                      [](std::size_t i, const BarEvents& e) { return i < e.last; });
    // If that group starts at or after the mark's end, none of the mark's events has a bar. For
    // example, a mark over events [2,4) with groups [0,1) on bar 0 and [3,5) on bar 7 finds [3,5),
    // and since 3 < 4 it gives bar 7.
    if (own == by_bar.end() || own->first >= nearest->last) return std::nullopt;
    return own->bar;
}

}  // namespace prices
