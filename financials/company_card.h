// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the Financials tab's company panel shows of one fetch: a plain value, made by
// the fetch's worker and handed to the window whole.

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "market/profile.h"
#include "market/types.h"

namespace financials {

struct CompanyCard {
    QString title;  // "Apple Inc. (AAPL)", as the tab's selection label; empty before a fetch
    QString as_of;  // "As of 2025-02-21 16:00 EST", on the exchange's clock; empty when unknown
    std::vector<market::ProfileSection> sections;
    QString note;  // instead of figures: why there are none

    bool empty() const { return title.isEmpty(); }
};

// The card of a fetch of `title`: its profile's figures as of `now`, or, where the
// details failed (`no_profile`) or sent none, a note that says so.
CompanyCard company_card(const QString& title, const market::Quote& quote,
                         const market::CompanyProfile& profile, const std::string& no_profile,
                         std::int64_t now);

}  // namespace financials
