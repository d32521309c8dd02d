#include "tests/support/fake_market.h"

#include <date/tz.h>

#include <stdexcept>

namespace {
const char* kind_name(market::StatementKind k) {
    switch (k) {
        case market::StatementKind::Income: return "income";
        case market::StatementKind::Balance: return "balance";
        case market::StatementKind::CashFlow: return "cashflow";
    }
    return "?";
}
[[noreturn]] void unscripted(const char* op) {
    throw std::runtime_error(std::string(op) + " not scripted");
}
}  // namespace

void FakeMarket::record(std::string call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
}

std::vector<std::string> FakeMarket::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

int FakeMarket::count(const std::string& op) const {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const auto& c : calls_)
        if (c == op || c.rfind(op + " ", 0) == 0) ++n;
    return n;
}

market::Value FakeMarket::search(const std::string& query) {
    record("search " + query);
    if (!on_search) unscripted("search");
    return on_search(query);
}

std::vector<market::SearchResult> FakeMarket::direct_search(const std::string& query, int count) {
    record("direct_search " + query + " " + std::to_string(count));
    if (!on_direct_search) return {};
    return on_direct_search(query, count);
}

market::PriceTable FakeMarket::history(const std::string& symbol, const std::string& period,
                                       const std::string& interval) {
    record("history " + symbol + " " + period + " " + interval);
    if (!on_history) unscripted("history");
    return on_history(symbol, period, interval);
}

std::map<std::string, std::string> FakeMarket::info(const std::string& symbol) {
    record("info " + symbol);
    if (!on_info) unscripted("info");
    return on_info(symbol);
}

market::StatementTable FakeMarket::statement(const std::string& symbol, market::StatementKind kind,
                                             market::Frequency frequency) {
    record("statement " + symbol + " " + kind_name(kind) + " " +
           (frequency == market::Frequency::Annual ? "annual" : "quarterly"));
    if (!on_statement) unscripted("statement");
    return on_statement(symbol, kind, frequency);
}

market::PriceTable make_daily_prices(int n, const std::string& tz) {
    market::PriceTable t;
    t.time_zone = tz;
    t.open.emplace();
    t.high.emplace();
    t.low.emplace();
    t.close.emplace();
    t.volume.emplace();
    // Consecutive calendar days from 2024-01-02, each stamped at the exchange's own
    // midnight, as the client stamps daily bars (daylight saving time included).
    const date::time_zone* zone = date::locate_zone(tz);
    const date::local_days first = date::local_days{date::year{2024} / 1 / 2};
    for (int i = 0; i < n; ++i) {
        const auto midnight = zone->to_sys(first + date::days{i});
        t.date.push_back(std::chrono::duration_cast<std::chrono::seconds>(midnight.time_since_epoch()).count());
        const double c = 100.0 + i;
        t.open->push_back(c - 0.5);
        t.high->push_back(c + 1.0);
        t.low->push_back(c - 1.0);
        t.close->push_back(c);
        t.volume->push_back(1000.0 * (i + 1));
    }
    return t;
}
