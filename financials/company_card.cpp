// SPDX-License-Identifier: GPL-3.0-or-later
#include "financials/company_card.h"

#include "market/quote.h"
#include "market/text.h"

namespace financials {

// as_of is set only when the quote carries a market time, given on the exchange's clock. A
// non-empty `no_profile` becomes the note with its control characters escaped. Without it, an
// empty section list gets the fixed note. Otherwise the note stays empty.
CompanyCard company_card(const QString& title, const market::Quote& quote,
                         const market::CompanyProfile& profile, const std::string& no_profile,
                         std::int64_t now) {
    CompanyCard card;
    card.title = title;
    if (quote.market_time)
        card.as_of =
            QStringLiteral("As of %1")
                .arg(QString::fromStdString(market::exchange_time(quote, *quote.market_time)));
    card.sections = market::profile_sections(profile, quote, now);
    if (!no_profile.empty())
        card.note = QString::fromStdString(market::escape_controls(no_profile));
    else if (card.sections.empty())
        card.note =
            QStringLiteral("Yahoo Finance sent no figures of this company beyond its quote.");
    return card;
}

}  // namespace financials
