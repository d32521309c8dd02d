// Placeholder until the real client lands.
#include <stdexcept>

#include "market/market_data.h"

namespace market {
namespace {
// Every request throws std::runtime_error except direct_search, which answers with no results, so
// callers meet the failure at the call itself.
class Unavailable final : public MarketData {
public:
    Value search(const std::string&) override { throw std::runtime_error("not available"); }
    // No results rather than an error, whatever the query and the limit.
    std::vector<SearchResult> direct_search(const std::string&, int) override { return {}; }
    PriceTable history(const std::string&, const std::string&, const std::string&) override {
        throw std::runtime_error("not available");
    }
    std::map<std::string, std::string> info(const std::string&) override {
        throw std::runtime_error("not available");
    }
    StatementTable statement(const std::string&, StatementKind, Frequency) override {
        throw std::runtime_error("not available");
    }
};
}  // namespace
// Each call returns a new instance, shared by whoever holds the pointer.
std::shared_ptr<MarketData> make_default_client() { return std::make_shared<Unavailable>(); }
}  // namespace market
