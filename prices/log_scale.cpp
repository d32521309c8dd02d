// SPDX-License-Identifier: GPL-3.0-or-later
#include "prices/log_scale.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/number_text.h"

namespace prices {

namespace {

struct Tick {
    double at;
    int decimals;  // of its label
};

// m × 10^e, rounded once: 3 × 10^-1 is 0.3, not 0.30000000000000004.
double scaled(double m, int e) { return e >= 0 ? m * std::pow(10.0, e) : m / std::pow(10.0, -e); }

// One way of placing ticks, and whether its ticks stand far enough apart.
class Candidate {
public:
    Candidate(double lower, double upper, int most, double room)
        : lower_(lower), upper_(upper), most_(most), room_(room) {}

    // Adds a tick if it lies within the span; false once there are too many.
    bool add(double at, int decimals) {
        if (at < lower_ || at > upper_) return true;
        if (int(ticks_.size()) == most_) return false;
        ticks_.push_back({at, decimals});
        return true;
    }
    // Sorted, and no two ticks closer on the log scale than the room of a label.
    bool fits() {
        std::sort(ticks_.begin(), ticks_.end(),
                  [](const Tick& a, const Tick& b) { return a.at < b.at; });
        for (std::size_t i = 1; i < ticks_.size(); ++i)
            if (std::log10(ticks_[i].at / ticks_[i - 1].at) < room_ * (1 - 1e-9)) return false;
        return true;
    }
    std::vector<Tick>& ticks() { return ticks_; }
    void clear() { ticks_.clear(); }

private:
    double lower_, upper_;
    int most_;
    double room_;
    std::vector<Tick> ticks_;
};

}  // namespace

LogTicks log_ticks(double lower, double upper, int most) {
    if (!(lower > 0) || !(upper > lower) || !std::isfinite(upper)) return {};
    most = std::max(most, 1);
    const double room = std::log10(upper / lower) / most;
    const int first_decade = static_cast<int>(std::floor(std::log10(lower))) - 1;
    const int last_decade = static_cast<int>(std::floor(std::log10(upper))) + 1;

    Candidate candidate(lower, upper, most, room);
    std::vector<Tick> best;
    // Of the candidates whose ticks fit, the one with the most; on a tie the one tried
    // first, which is the rounder.
    const auto consider = [&](bool complete) {
        if (complete && candidate.fits() && candidate.ticks().size() > best.size())
            best = candidate.ticks();
        candidate.clear();
    };
    // Powers of ten, every `stride` decades.
    for (int stride : {100, 50, 20, 10, 5, 3, 2, 1}) {
        bool complete = true;
        for (int e = first_decade; complete && e <= last_decade; ++e)
            if (e % stride == 0) complete = candidate.add(scaled(1, e), std::max(0, -e));
        consider(complete);
    }
    // Leading digits within each decade.
    const auto add_digits = [&](Candidate& to, const std::vector<int>& digits) {
        bool complete = true;
        for (int e = first_decade; complete && e <= last_decade; ++e)
            for (int m : digits)
                if (complete) complete = to.add(scaled(m, e), std::max(0, -e));
        return complete;
    };
    for (const std::vector<int>& digits :
         {std::vector<int>{1, 2, 5}, std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}})
        consider(add_digits(candidate, digits));
    // Multiples of a step of 1, 2 or 5 × 10^e, down to the finest with few enough
    // ticks; none so fine that the multiples outgrow the digits of a double.
    const int finest = static_cast<int>(std::floor(std::log10((upper - lower) / most)));
    for (int e = last_decade; e >= finest; --e) {
        for (int m : {5, 2, 1}) {
            const double step = scaled(m, e);
            if (upper / step > 1e15) continue;
            const auto from = static_cast<long long>(std::floor(lower / step));
            const auto to = static_cast<long long>(std::ceil(upper / step));
            if (to - from > most + 2) continue;
            bool complete = true;
            for (long long k = from; complete && k <= to; ++k)
                complete = candidate.add(scaled(double(k * m), e), std::max(0, -e));
            consider(complete);
        }
    }

    // Over fewer than three decades their powers label too little of the span: 1, 2 and
    // 5 times them where there is room, their uneven steps (2 to 5 is wider than 1 to 2)
    // passing at half the room, still well apart.
    if (std::log10(upper / lower) < 3) {
        Candidate looser(lower, upper, 2 * most, room / 2);
        if (add_digits(looser, {1, 2, 5}) && looser.fits() && looser.ticks().size() > best.size())
            best = looser.ticks();
    }

    LogTicks out;
    for (const Tick& t : best) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.*f", t.decimals, t.at);
        out.at.push_back(t.at);
        out.labels << group_thousands(buf);
    }
    return out;
}

AxisSpan log_price_span(double low, double high) {
    if (!(high > low)) return {0.95 * low, 1.05 * low};
    const double l = std::log10(low), h = std::log10(high);
    const double air = 0.05 * (h - l);
    return {std::pow(10.0, l - air), std::pow(10.0, h + air)};
}

bool bar_left_out_of_log(const market::PriceTable& table, std::size_t i) {
    for (const auto* column : {&table.open, &table.high, &table.low, &table.close})
        if (*column && (**column)[i] <= 0) return true;
    return false;
}

std::size_t log_closes(const market::PriceTable& table, std::vector<double>& closes) {
    std::size_t left_out = 0;
    closes.resize(table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        const bool out = bar_left_out_of_log(table, i);
        left_out += out;
        closes[i] = out || !table.close ? market::kMissing : (*table.close)[i];
    }
    return left_out;
}

QString left_out_of_log_text(std::size_t bars) {
    if (bars == 0) return {};
    if (bars == 1) return QStringLiteral("1 bar at or below zero is left out of the log scale");
    return QStringLiteral("%1 bars at or below zero are left out of the log scale")
        .arg(format_volume(double(bars)));
}

}  // namespace prices
