// SPDX-License-Identifier: GPL-3.0-or-later
#include "market/search_hits.h"

#include <algorithm>
#include <stdexcept>
#include <type_traits>
#include <variant>

namespace market {
namespace {

// A field of one entry: its text, or empty. A table fills its gaps with NaN or null
// rather than leaving the column out, so anything that is not a text reads as missing
// instead of failing the whole answer.
std::string text_of(const Value* v) {
    if (!v) return {};
    if (const std::string* s = v->as_string()) return *s;
    return {};
}

SearchResult hit_of(const Mapping& m) {
    return search_hit(
        [&m](std::string_view key) {
            const auto it = m.find(std::string(key));
            return it == m.end() ? std::string() : text_of(&it->second);
        },
        kClientNameKey);
}

// A column the table lacks, or a row shorter than the header, is a missing value.
SearchResult hit_of(const Table& t, const std::vector<Value>& cells) {
    return search_hit(
        [&](std::string_view key) {
            const auto it = std::find(t.columns.begin(), t.columns.end(), key);
            const auto i = static_cast<std::size_t>(it - t.columns.begin());
            return i < cells.size() ? text_of(&cells[i]) : std::string();
        },
        kClientNameKey);
}

struct Malformed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// "Present and non-empty" the way dynamic answers mean it: null, false, zero and
// empty texts, lists or mappings all count as nothing there.
bool is_blank(const Value& v) {
    return std::visit(
        [](const auto& x) -> bool {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return true;
            else if constexpr (std::is_same_v<T, bool>)
                return !x;
            else if constexpr (std::is_same_v<T, double>)
                return x == 0.0;
            else if constexpr (std::is_same_v<T, Table>)
                return x.rows.empty();
            else
                return x.empty();
        },
        v.v);
}

// The list under "quotes", else under "items"; every element must be a mapping.
void collect_from_mapping(const Mapping& m, std::vector<SearchResult>& out) {
    const List* entries = nullptr;
    for (const char* key : {"quotes", "items"}) {
        const auto it = m.find(key);
        if (it == m.end() || is_blank(it->second)) continue;
        entries = it->second.as_list();
        if (!entries) throw Malformed(std::string(key) + " is not a list");
        break;
    }
    if (!entries) return;
    for (const Value& e : *entries) {
        const Mapping* em = e.as_mapping();
        if (!em) throw Malformed("an entry is not a mapping");
        out.push_back(hit_of(*em));
    }
}

}  // namespace

SearchResult search_hit(const EntryField& field, std::string_view last_name_key) {
    SearchResult hit;
    hit.symbol = field("symbol");
    for (std::string_view key :
         {std::string_view("longname"), std::string_view("shortname"), last_name_key}) {
        hit.name = field(key);
        if (!hit.name.empty()) break;
    }
    hit.exchDisp = field("exchDisp");
    if (hit.exchDisp.empty()) hit.exchDisp = field("exchange");
    return hit;
}

void drop_symbolless(std::vector<SearchResult>& hits) {
    std::erase_if(hits, [](const SearchResult& h) { return h.symbol.empty(); });
}

std::vector<SearchResult> search_hits(const Value* answer) {
    if (!answer) return {};
    std::vector<SearchResult> hits;
    try {
        if (const Table* t = answer->as_table()) {
            for (const auto& cells : t->rows) hits.push_back(hit_of(*t, cells));
        } else if (const Mapping* m = answer->as_mapping()) {
            collect_from_mapping(*m, hits);
        } else if (const List* l = answer->as_list()) {
            // A bare list may carry stray values between its hits; only those are skipped.
            for (const Value& e : *l)
                if (const Mapping* em = e.as_mapping()) hits.push_back(hit_of(*em));
        }
    } catch (const Malformed&) {
        return {};
    }
    drop_symbolless(hits);
    return hits;
}

}  // namespace market
