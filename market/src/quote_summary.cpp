// SPDX-License-Identifier: GPL-3.0-or-later
// Reading of the quote summary endpoint (/v10/finance/quoteSummary), module "price",
// and the exchange's time zone from module "quoteType".

#include <fmt/format.h>

#include <cmath>

#include "json_util.h"
#include "market/readers.h"
#include "quote_fields.h"

namespace market {

std::map<std::string, std::string> read_quote_summary_price(std::string_view body,
                                                            std::string_view what, Quote* quote) {
    using simdjson::SUCCESS;
    constexpr std::string_view kEndpoint = "/v10/finance/quoteSummary";
    const json::Document parsed = json::parse(body, what);
    json::throw_if_service_error(parsed.root());

    simdjson::dom::object price;
    if (parsed.root()["quoteSummary"]["result"].at(0)["price"].get_object().get(price) != SUCCESS)
        json::throw_unknown_shape(what, kEndpoint);
    std::map<std::string, std::string> info;
    for (auto field : price) {
        std::string_view value;
        if (field.value.get_string().get(value) == SUCCESS) {
            if (!value.empty()) info.emplace(std::string(field.key), std::string(value));
        } else if (field.key == "regularMarketPrice") {
            const double number = json::number(field.value);
            if (!std::isnan(number)) info.emplace("regularMarketPrice", fmt::format("{}", number));
        }
    }
    // Every listing's price module names it and its currency at least.
    if (info.empty()) json::throw_unknown_shape(what, kEndpoint);
    if (quote) {
        read_quote_fields(price, *quote);
        // Unlike the quote endpoint's, the module's percent is a fraction: -0.0011 for -0.11 %.
        const auto fraction = quote_number(price["regularMarketChangePercent"]);
        if (fraction && std::isfinite(*fraction * 100)) quote->change_percent = *fraction * 100;
    }
    // Some listings carry only the short name.
    if (!info.count("longName") && info.count("shortName")) info["longName"] = info["shortName"];
    // The exchange's clock, where the quoteType module came too.
    std::string_view zone;
    if (parsed.root()["quoteSummary"]["result"]
                .at(0)["quoteType"]["timeZoneFullName"]
                .get_string()
                .get(zone) == SUCCESS &&
        !zone.empty()) {
        info.emplace("exchangeTimezoneName", std::string(zone));
        if (quote) quote->clock = ExchangeClock(zone);
    }
    return info;
}

}  // namespace market
