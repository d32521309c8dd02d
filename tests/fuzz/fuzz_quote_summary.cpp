// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as a quote summary answer.
#include <cstdint>
#include <string_view>

#include "market/errors.h"
#include "market/profile.h"
#include "market/readers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    // Only the price reading may reject the body, and only with a MarketError; any other exception
    // escapes the fuzzer and is reported as a finding.
    try {
        market::read_quote_summary_price(body);
    } catch (const market::MarketError&) {
    }
    // There is no try around the rest: each of these calls must cope with any bytes without
    // throwing.
    market::service_error_description(body);
    const market::CompanyProfile profile = market::read_company_profile(body);
    market::profile_sections(profile, market::Quote{}, 0);
    return 0;
}
