// SPDX-License-Identifier: GPL-3.0-or-later
// The search threshold, and the worker's fallback to the direct request.
#include <gtest/gtest.h>

#include <stdexcept>

#include "app/finance_app.h"
#include "lookup/search_results.h"
#include "support/fake_market.h"
#include "support/sample_search.h"

using market::List;
using market::Mapping;
using market::SearchResult;
using market::Value;

namespace {

struct QueryCase {
    const char* name;
    QString field;
    QString expected;  // null: too short to search
    friend void PrintTo(const QueryCase& c, std::ostream* os) { *os << c.name; }
};

class SearchQuery : public ::testing::TestWithParam<QueryCase> {};

TEST_P(SearchQuery, TrimsAndCountsCharacters) {
    const QueryCase& c = GetParam();
    const QString q = lookup::search_query(c.field);
    // QString compares null and empty as equal, so nullness is checked on its own: a field that is
    // too short must give a null query, not an empty one.
    EXPECT_EQ(q.isNull(), c.expected.isNull());
    EXPECT_EQ(q, c.expected);
}

// The threshold is three characters after trimming, counted as characters rather than bytes: "été"
// passes with three, while an emoji followed by 'a' is two characters in three UTF-16 units and
// stays too short.
INSTANTIATE_TEST_SUITE_P(Threshold, SearchQuery,
                         ::testing::Values(QueryCase{"two_chars", "ap", QString()},
                                           QueryCase{"two_chars_padded", "  ap \t", QString()},
                                           QueryCase{"three_chars_padded", " app ", "app"},
                                           QueryCase{"inner_blank_counts", "a b", "a b"},
                                           QueryCase{"accented_counts_characters_not_bytes", "été",
                                                     "été"},
                                           // Two characters but three UTF-16 units.
                                           QueryCase{"astral_char_is_one",
                                                     QString::fromUtf8("\xF0\x9F\x98\x80"
                                                                       "a"),
                                                     QString()},
                                           QueryCase{"empty", "", QString()}),
                         [](const auto& info) { return std::string(info.param.name); });

// The worker: client first, the direct request with count 10 when the client fails
// or gives nothing usable, at most ten hits.
struct WorkerCase {
    const char* name;
    std::function<Value()> client;  // throws to fail
    bool expect_direct;
    std::vector<SearchResult> expected;
    friend void PrintTo(const WorkerCase& c, std::ostream* os) { *os << c.name; }
};

std::vector<WorkerCase> worker_cases() {
    // The one hit every fallback case expects; it is the same hit the fake's direct request
    // returns in the test below.
    const std::vector<SearchResult> direct = {{"DIR", "Direct Co", "NYQ"}};
    return {
        {"client_hits_used",
         [] {
             return Value(Mapping{{"quotes", quotes(3)}});
         },
         false, hits(3)},
        {"client_failure_falls_back", []() -> Value { throw std::runtime_error("search failed"); },
         true, direct},
        {"no_usable_client_hit_falls_back",
         [] {
             // Every quote lacks a symbol, so nothing is usable and the worker turns to the direct
             // request.
             return Value(List{quote("", "No symbol"), quote("", "Neither")});
         },
         true, direct},
        {"malformed_quotes_fall_back",
         [] {
             // A single entry that is not a mapping makes the whole answer malformed, so even the
             // good AAPL quote is dropped and the direct request runs.
             return Value(Mapping{{"quotes", List{quote("AAPL"), Value(1)}}});
         },
         true, direct},
        {"unknown_shape_falls_back", [] { return Value(3); }, true, direct},
        {"client_surplus_cut_to_ten",
         [] {
             // Twelve client hits are cut to ten, and no direct request is made.
             return Value(Mapping{{"quotes", quotes(12)}});
         },
         false, hits(10)},
    };
}

class Worker : public ::testing::TestWithParam<WorkerCase> {};

TEST_P(Worker, FallsBackToDirectRequest) {
    const WorkerCase& c = GetParam();
    FakeMarket fake;
    // The client's answer or exception comes from the case; the direct request always gives the
    // single DIR hit.
    fake.on_search = [&](const std::string&) { return c.client(); };
    fake.on_direct_search = [](const std::string&, int) {
        return std::vector<SearchResult>{{"DIR", "Direct Co", "NYQ"}};
    };
    EXPECT_EQ(FinanceApp::_company_search_worker(fake, "apple inc"), c.expected);
    // The fake logs each call as text, and the direct request, carrying its count of 10, always
    // follows the client call, never replaces it.
    std::vector<std::string> calls = {"search apple inc"};
    if (c.expect_direct) calls.push_back("direct_search apple inc 10");
    EXPECT_EQ(fake.calls(), calls);
}

INSTANTIATE_TEST_SUITE_P(Sources, Worker, ::testing::ValuesIn(worker_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DirectSearch, NeverFailsAndKeepsOnlyUsableHits) {
    FakeMarket fake;
    fake.on_search = [](const std::string&) -> Value { throw std::runtime_error("down"); };

    // Even a throwing direct request must not escape: _search_yahoo_api gives an empty list, and
    // so does the worker once its client has also failed.
    fake.on_direct_search = [](const std::string&, int) -> std::vector<SearchResult> {
        throw std::runtime_error("unexpected");
    };
    EXPECT_TRUE(FinanceApp::_search_yahoo_api(fake, "apple", 10).empty());
    EXPECT_TRUE(FinanceApp::_company_search_worker(fake, "apple").empty());

    // Whatever the client hands back, the pop-up never gets a symbol-less row or
    // more rows than asked for.
    fake.on_direct_search = [](const std::string&, int) {
        // Twelve hits with the second made symbol-less: S1 is dropped and the eleven that remain
        // are cut to ten, so the second row is S2.
        auto h = hits(12);
        h[1].symbol.clear();
        return h;
    };
    const auto got = FinanceApp::_search_yahoo_api(fake, "apple", 10);
    ASSERT_EQ(got.size(), 10u);
    for (const auto& h : got) EXPECT_FALSE(h.symbol.empty());
    EXPECT_EQ(got.front().symbol, "S0");
    EXPECT_EQ(got[1].symbol, "S2");
}

}  // namespace
