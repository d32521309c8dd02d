// SPDX-License-Identifier: GPL-3.0-or-later
// The client's search answer in each of its shapes, read into hits by the rules the
// pop-up and the command line share.
#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "market/search_hits.h"
#include "support/sample_search.h"

using market::List;
using market::Mapping;
using market::SearchResult;
using market::Table;
using market::Value;

namespace {

// One answer shape and the hits expected from it. The name is used both for printing and as the
// generated test name, so it must be unique and made only of letters, digits and underscores.
struct NormaliseCase {
    const char* name;
    std::optional<Value> answer;  // nullopt: the client gave no answer at all
    std::vector<SearchResult> expected;
    friend void PrintTo(const NormaliseCase& c, std::ostream* os) { *os << c.name; }
};

// Stands for a missing table cell: the Verizon row's NaN exchange comes out as an empty string.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Together the cases state the rules. "quotes" is used before "items", falling back when it is
// empty or null. One non-mapping entry in the chosen list yields no hits at all, while a bare list
// just skips stray values. Hits whose symbol is empty or not a string are dropped. The name is
// taken from longname, then shortname, then name, with an empty value counting as missing.
// exchDisp is preferred over exchange. Results are not capped at ten.
std::vector<NormaliseCase> normalise_cases() {
    return {
        {"absent", std::nullopt, {}},
        {"mapping_with_quotes",
         Mapping{
             {"quotes", List{quote("AAPL", "Apple Inc.", "NASDAQ"), quote("APLE", "Apple Hosp")}}},
         {{"AAPL", "Apple Inc.", "NASDAQ"}, {"APLE", "Apple Hosp", ""}}},
        {"empty_quotes_fall_back_to_items",
         Mapping{{"quotes", List{}}, {"items", List{quote("MSFT", "Microsoft", "NMS")}}},
         {{"MSFT", "Microsoft", "NMS"}}},
        {"null_quotes_fall_back_to_items",
         Mapping{{"quotes", Value()}, {"items", List{quote("MSFT")}}},
         {{"MSFT", "", ""}}},
        {"mapping_without_quotes_or_items", Mapping{{"news", List{quote("X")}}}, {}},
        {"non_mapping_in_quotes_spoils_all",
         Mapping{{"quotes", List{quote("AAPL", "Apple"), Value("GOOG")}}},
         {}},
        {"non_mapping_in_items_spoils_all",
         Mapping{{"items", List{quote("AAPL", "Apple"), Value(3)}}},
         {}},
        {"quotes_not_a_list", Mapping{{"quotes", Value("AAPL")}}, {}},
        {"list_skips_stray_values",
         List{Value("junk"), quote("AAPL", "Apple"), Value(), Value(7),
              quote("IBM", "IBM Corp", "NYQ")},
         {{"AAPL", "Apple", ""}, {"IBM", "IBM Corp", "NYQ"}}},
        {"table_rows_in_order_missing_column_is_missing",
         Table{{"symbol", "shortname", "exchange"},
               {{"T", "AT&T", "NYQ"}, {"VZ", "Verizon", Value(kNaN)}}},
         {{"T", "AT&T", "NYQ"}, {"VZ", "Verizon", ""}}},
        {"table_row_shorter_than_header",
         Table{{"symbol", "longname", "exchDisp"}, {{"KO"}}},
         {{"KO", "", ""}}},
        {"name_prefers_longname_then_shortname_then_name",
         List{Mapping{{"symbol", "A"}, {"longname", "Long"}, {"shortname", "Short"}, {"name", "N"}},
              Mapping{{"symbol", "B"}, {"longname", ""}, {"shortname", "Short"}, {"name", "N"}},
              Mapping{{"symbol", "C"}, {"name", "Only name"}}},
         {{"A", "Long", ""}, {"B", "Short", ""}, {"C", "Only name", ""}}},
        {"empty_exchDisp_falls_back_to_exchange",
         List{Mapping{{"symbol", "A"}, {"exchDisp", ""}, {"exchange", "NMS"}},
              Mapping{{"symbol", "B"}, {"exchDisp", "NASDAQ"}, {"exchange", "NMS"}},
              Mapping{{"symbol", "C"}, {"exchDisp", ""}}},
         {{"A", "", "NMS"}, {"B", "", "NASDAQ"}, {"C", "", ""}}},
        {"symbol_less_hits_dropped",
         Mapping{{"quotes", List{quote("", "No symbol"), quote("AAPL", "Apple"),
                                 Mapping{{"symbol", ""}, {"longname", "Empty"}},
                                 Mapping{{"symbol", 42}, {"longname", "Numeric"}}}}},
         {{"AAPL", "Apple", ""}}},
        {"more_than_ten_kept_whole", Mapping{{"quotes", quotes(12)}}, hits(12)},
        {"scalar_answer", Value("AAPL"), {}},
        {"null_answer", Value(), {}},
    };
}

class Normalise : public ::testing::TestWithParam<NormaliseCase> {};

TEST_P(Normalise, GivesHitsOfTheShape) {
    const NormaliseCase& c = GetParam();
    // The absent answer is passed as nullptr; a present one is passed by address, with no copy.
    const Value* answer = c.answer ? &*c.answer : nullptr;
    EXPECT_EQ(market::search_hits(answer), c.expected);
}

// The generator returns each case's name, so a failure report names the shape that failed.
INSTANTIATE_TEST_SUITE_P(Shapes, Normalise, ::testing::ValuesIn(normalise_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The name key decides whether quoteType may stand in for a missing name. With kEndpointNameKey,
// ^GSPC gets "INDEX"; with kClientNameKey, its name stays empty. The exchange "SNP" is taken
// either way.
TEST(SearchHit, EndpointQuotesFallBackToTheQuoteType) {
    const Mapping m{{"symbol", "^GSPC"}, {"quoteType", "INDEX"}, {"exchange", "SNP"}};
    // The accessor returns an empty string for an absent key and dereferences as_string, so every
    // value in m must be a string.
    const auto field = [&m](std::string_view key) {
        const auto it = m.find(std::string(key));
        return it == m.end() ? std::string() : *it->second.as_string();
    };
    EXPECT_EQ(market::search_hit(field, market::kEndpointNameKey),
              (SearchResult{"^GSPC", "INDEX", "SNP"}));
    EXPECT_EQ(market::search_hit(field, market::kClientNameKey),
              (SearchResult{"^GSPC", "", "SNP"}));
}

}  // namespace
