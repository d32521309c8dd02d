// SPDX-License-Identifier: GPL-3.0-or-later
// Reading of the search endpoint (/v1/finance/search).

#include "json_util.h"
#include "market/readers.h"
#include "market/search_hits.h"
#include "market/text.h"

namespace market {
namespace {

constexpr std::string_view kEndpoint = "/v1/finance/search";

}  // namespace

Value read_search(std::string_view body) {
    constexpr std::string_view kWhat = "the company search";
    const json::Document parsed = json::parse(body, kWhat);
    const element doc = parsed.root();
    json::throw_if_service_error(doc);
    // An answer without its list of quotes is no answer, not an empty one.
    array items;
    if (doc["quotes"].get_array().get(items) != SUCCESS)
        json::throw_unknown_shape(kWhat, kEndpoint);
    // Stray values between the entries are passed over, but a list of nothing but
    // such values is not the search's answer.
    List quotes;
    std::size_t others = 0;  // entries that say they are not Yahoo Finance's
    for (auto item : items) {
        object quote;
        if (item.get_object().get(quote) != SUCCESS) continue;
        bool yahoo = true;
        if (quote["isYahooFinance"].get_bool().get(yahoo) == SUCCESS && !yahoo) {
            ++others;
            continue;
        }
        Mapping entry;
        // Short names come padded with blanks now and then.
        for (const char* key :
             {"symbol", "longname", "shortname", "exchDisp", "exchange", "quoteType"}) {
            std::string_view value;
            if (quote[key].get_string().get(value) == SUCCESS) {
                const std::string_view clean = trim(value);
                if (!clean.empty()) entry.emplace(key, std::string(clean));
            }
        }
        if (entry.count("symbol")) quotes.emplace_back(std::move(entry));
    }
    if (items.size() > 0 && quotes.empty() && others == 0)
        json::throw_unknown_shape(kWhat, kEndpoint);
    Mapping answer;
    answer.emplace("quotes", std::move(quotes));
    return answer;
}

std::vector<SearchResult> read_direct_search(std::string_view body, int count) noexcept {
    try {
        if (count <= 0) return {};
        const json::Document parsed = json::parse(body, "the company search");
        object top;
        if (parsed.root().get_object().get(top) != SUCCESS) return {};
        element quotes_element;
        if (top["quotes"].get(quotes_element) != SUCCESS) return {};  // no quotes: no hits
        array quotes;
        if (quotes_element.get_array().get(quotes) != SUCCESS) return {};

        std::vector<SearchResult> hits;
        int taken = 0;
        for (auto item : quotes) {
            if (taken++ == count) break;
            object quote;
            if (item.get_object().get(quote) != SUCCESS) return {};
            hits.push_back(search_hit(
                [&](std::string_view key) { return std::string(json::text(quote, key)); },
                kEndpointNameKey));
        }
        // The cut to `count` comes first; symbol-less quotes are dropped after it.
        drop_symbolless(hits);
        return hits;
    } catch (...) {
        return {};
    }
}

std::string service_error_description(std::string_view body) {
    try {
        return json::error_description(json::parse(body, "an answer").root());
    } catch (...) {
        return {};
    }
}

}  // namespace market
