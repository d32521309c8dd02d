// SPDX-License-Identifier: GPL-3.0-or-later
#include "prices/moving_average.h"

#include <cmath>

#include "market/types.h"

namespace prices {

void moving_average(const std::vector<double>& closes, int window, std::vector<double>& averages) {
    averages.assign(closes.size(), market::kMissing);
    if (window < 1) return;
    const auto present = [](double c) { return std::isfinite(c); };
    // A running sum of the last `window` closes present, from `tail` on; compensated
    // (Neumaier), so that a hundred thousand additions and removals keep the digits of
    // an average summed afresh.
    double sum = 0, compensation = 0;
    const auto add = [&](double x) {
        const double t = sum + x;
        compensation += std::fabs(sum) >= std::fabs(x) ? (sum - t) + x : (x - t) + sum;
        sum = t;
    };
    std::size_t tail = 0;
    int count = 0;
    for (std::size_t i = 0; i < closes.size(); ++i) {
        if (!present(closes[i])) continue;
        add(closes[i]);
        if (++count > window) {
            while (!present(closes[tail])) ++tail;
            add(-closes[tail++]);
            --count;
        }
        if (count == window) averages[i] = (sum + compensation) / window;
    }
}

}  // namespace prices
