// SPDX-License-Identifier: GPL-3.0-or-later
#include "market/interval.h"

#include <ctime>

namespace market {

std::int64_t Period::start(std::int64_t now) const {
    const std::int64_t days = detail::kPeriodFactss[at_].days;
    // A positive day count looks back that far from now. Otherwise the period starts at 00:00 UTC
    // on January 1 of now's UTC year.
    if (days > 0) return now - days * kSecondsPerDay;
    std::time_t t = static_cast<std::time_t>(now);
    std::tm tm{};
    gmtime_r(&t, &tm);
    tm.tm_mon = 0;
    tm.tm_mday = 1;
    tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
    return static_cast<std::int64_t>(timegm(&tm));
}

}  // namespace market
