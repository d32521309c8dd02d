#include "prices/price_events.h"

#include <algorithm>

namespace prices {

namespace {

// Whole numbers without decimals, others with what they have (at most six digits).
QString number_text(double x) { return QString::number(x, 'g', 6); }

}  // namespace

QString event_text(const market::PriceEvent& event) {
    switch (event.kind) {
        case market::PriceEvent::Kind::Split:
            return QStringLiteral("split %1:%2").arg(number_text(event.numerator), number_text(event.denominator));
        case market::PriceEvent::Kind::Dividend:
            return QStringLiteral("dividend %1").arg(number_text(event.amount));
        case market::PriceEvent::Kind::CapitalGain:
            return QStringLiteral("capital gain %1").arg(number_text(event.amount));
    }
    return {};
}

std::vector<BarEvents> events_by_bar(const std::vector<double>& xs, const std::vector<market::PriceEvent>& events) {
    std::vector<BarEvents> out;
    if (xs.empty()) return out;
    const double last_step = xs.size() > 1 ? xs.back() - xs[xs.size() - 2] : 86400.0;
    for (const market::PriceEvent& event : events) {
        const double at = double(event.date);
        const auto after = std::upper_bound(xs.begin(), xs.end(), at);
        if (after == xs.begin()) continue;
        const std::size_t bar = std::size_t(after - xs.begin()) - 1;
        if (bar + 1 == xs.size() && at >= xs.back() + last_step) continue;
        auto slot = std::lower_bound(out.begin(), out.end(), bar,
                                     [](const BarEvents& e, std::size_t b) { return e.bar < b; });
        if (slot != out.end() && slot->bar == bar)
            slot->text += QStringLiteral(", ") + event_text(event);
        else
            out.insert(slot, BarEvents{bar, event_text(event)});
    }
    return out;
}

QString events_of_bar(const std::vector<BarEvents>& by_bar, std::size_t bar) {
    const auto it = std::lower_bound(by_bar.begin(), by_bar.end(), bar,
                                     [](const BarEvents& e, std::size_t b) { return e.bar < b; });
    return it != by_bar.end() && it->bar == bar ? it->text : QString();
}

}  // namespace prices
