// Reading of the search endpoint (/v1/finance/search).

#include "market/json_util.h"
#include "market/readers.h"
#include "market/search_hits.h"
#include "market/text.h"

namespace market {
namespace {

using simdjson::SUCCESS;
using simdjson::dom::array;
using simdjson::dom::element;
using simdjson::dom::object;


}  // namespace

// Reads a search answer into a mapping whose only key is "quotes", a list of string fields per
// hit. A service error, a non-object answer or a missing quotes array throws instead of giving an
// empty list.
Value read_search(std::string_view body) {
    const element doc = json::parse(body, "the company search");
    json::throw_if_service_error(doc);
    if (!doc.is_object())
        throw MarketError(ErrorKind::BadBody, "Yahoo Finance sent a search answer in an unknown shape");

    // An answer without its list of quotes is no answer, not an empty one.
    array items;
    if (doc["quotes"].get_array().get(items) != SUCCESS)
        throw MarketError(ErrorKind::BadBody,
                          "Yahoo Finance sent a company search answer without quotes "
                          "(/v1/finance/search)");
    List quotes;
    {
        for (auto item : items) {
            object quote;
            // Items that are not objects are skipped; they do not fail the whole answer.
            if (item.get_object().get(quote) != SUCCESS) continue;
            Mapping entry;
            // Short names come padded with blanks now and then.
            for (const char* key : {"symbol", "longname", "shortname", "exchDisp", "exchange", "quoteType"}) {
                std::string_view value;
                // Fields that are not strings, or are blank once trimmed, stay out of the entry: a
                // shortname of "  ACME  " is kept as "ACME", and one of "   " not at all.
                if (quote[key].get_string().get(value) == SUCCESS) {
                    const std::string_view clean = trim(value);
                    if (!clean.empty()) entry.emplace(key, std::string(clean));
                }
            }
            // Only entries with a non-empty symbol are kept.
            if (entry.count("symbol")) quotes.emplace_back(std::move(entry));
        }
    }
    Mapping answer;
    answer.emplace("quotes", std::move(quotes));
    return answer;
}

// Never throws: an unparsable body or any other failure gives an empty list, as does a count of
// zero or less.
std::vector<SearchResult> read_direct_search(std::string_view body, int count) noexcept {
    try {
        if (count <= 0) return {};
        const element doc = json::parse(body, "the company search");
        object top;
        if (doc.get_object().get(top) != SUCCESS) return {};
        element quotes_element;
        // Unlike read_search, a missing or non-array quotes member is simply no hits, not an
        // error.
        if (top["quotes"].get(quotes_element) != SUCCESS) return {};  // no quotes: no hits
        array quotes;
        if (quotes_element.get_array().get(quotes) != SUCCESS) return {};

        std::vector<SearchResult> hits;
        int taken = 0;
        for (auto item : quotes) {
            // taken is compared before it grows: with count 2, the third item ends the loop.
            if (taken++ == count) break;
            object quote;
            // One non-object item throws away every hit collected so far.
            if (item.get_object().get(quote) != SUCCESS) return {};
            SearchResult hit = search_hit(
                [&](std::string_view key) { return std::string(json::text(quote, key)); },
                kEndpointNameKey);
            // The cut to `count` comes first; symbol-less quotes are dropped after it.
            if (!hit.symbol.empty()) hits.push_back(std::move(hit));
        }
        return hits;
    } catch (...) {
        return {};
    }
}

// Gives the service's own error text, or empty when there is none or the body is not JSON.
std::string service_error_description(std::string_view body) {
    try {
        return json::error_description(json::parse(body, "an answer"));
    } catch (...) {
        return {};
    }
}

}  // namespace market
