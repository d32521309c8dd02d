#include "lookup/search_results.h"

#include <QList>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>

namespace lookup {
namespace {

using market::List;
using market::Mapping;
using market::SearchResult;
using market::Table;
using market::Value;

// A field of one entry: its text, or empty. The client fills gaps in a table with
// NaN or null rather than leaving the column out, so anything that is not a text
// reads as missing instead of failing the whole answer.
std::string text_of(const Value* v) {
    if (!v) return {};
    if (const std::string* s = v->as_string()) return *s;
    return {};
}

std::string field(const Mapping& m, const char* key) {
    const auto it = m.find(key);
    return it == m.end() ? std::string() : text_of(&it->second);
}

// A column the table lacks, or a row shorter than the header, is a missing value.
std::string field(const Table& t, const std::vector<Value>& cells, const char* key) {
    const auto it = std::find(t.columns.begin(), t.columns.end(), key);
    const auto i = static_cast<std::size_t>(it - t.columns.begin());
    return i < cells.size() ? text_of(&cells[i]) : std::string();
}

template <class Get>
SearchResult make_hit(Get get) {
    SearchResult hit;
    hit.symbol = get("symbol");
    for (const char* key : {"longname", "shortname", "name"}) {
        hit.name = get(key);
        if (!hit.name.empty()) break;
    }
    hit.exchDisp = get("exchDisp");
    if (hit.exchDisp.empty()) hit.exchDisp = get("exchange");
    return hit;
}

SearchResult hit_of(const Mapping& m) {
    return make_hit([&](const char* key) { return field(m, key); });
}

struct Malformed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// "Present and non-empty" the way the client's dynamic answers mean it: null,
// false, zero and empty texts, lists or mappings all count as nothing there.
bool is_blank(const Value& v) {
    return std::visit(
        [](const auto& x) -> bool {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>) return true;
            else if constexpr (std::is_same_v<T, bool>) return !x;
            else if constexpr (std::is_same_v<T, double>) return x == 0.0;
            else if constexpr (std::is_same_v<T, Table>) return x.rows.empty();
            else return x.empty();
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

std::vector<SearchResult> normalize_search_results(const Value* res) {
    if (!res) return {};
    std::vector<SearchResult> hits;
    try {
        if (const Table* t = res->as_table()) {
            for (const auto& cells : t->rows)
                hits.push_back(make_hit([&](const char* key) { return field(*t, cells, key); }));
        } else if (const Mapping* m = res->as_mapping()) {
            collect_from_mapping(*m, hits);
        } else if (const List* l = res->as_list()) {
            // A bare list may carry stray values between its hits; only those are skipped.
            for (const Value& e : *l)
                if (const Mapping* em = e.as_mapping()) hits.push_back(hit_of(*em));
        }
    } catch (const Malformed&) {
        return {};
    }
    std::erase_if(hits, [](const SearchResult& h) { return h.symbol.empty(); });
    return hits;
}

QString suggestion_row_text(const market::SearchResult& hit) {
    QString row = QString::fromStdString(hit.name) + QStringLiteral(" (") +
                  QString::fromStdString(hit.symbol) + QStringLiteral(") ");
    if (!hit.exchDisp.empty()) row += QStringLiteral("- ") + QString::fromStdString(hit.exchDisp);
    return row;
}

QString search_query(const QString& field_text) {
    const QString q = field_text.trimmed();
    // Characters, not UTF-16 units: a symbol outside the BMP is one character.
    if (q.toUcs4().size() < kMinQueryChars) return QString();
    return q;
}

int popup_height(int hits) { return std::min(kMaxPopupHeight, kRowHeight * hits + 4); }

int wrap_row(int current, int rows, int step) {
    if (rows <= 0) return -1;
    return ((current + step) % rows + rows) % rows;
}

bool covers(QPoint top_left, QSize size, QPoint p) {
    return top_left.x() <= p.x() && p.x() <= top_left.x() + size.width() &&
           top_left.y() <= p.y() && p.y() <= top_left.y() + size.height();
}

PickTexts pick_texts(const market::SearchResult& hit) {
    const QString sym = QString::fromStdString(hit.symbol);
    const QString name = hit.name.empty() ? sym : QString::fromStdString(hit.name);
    return {sym, name, QStringLiteral("%1 (%2)").arg(name, sym)};
}

}  // namespace lookup
