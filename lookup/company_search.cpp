// SPDX-License-Identifier: GPL-3.0-or-later
// Company search: the client's own search first, the service's search endpoint
// when that fails or finds nothing usable. Failures are silent: no hits.

#include <QApplication>
#include <QThread>

#include "app/background.h"
#include "app/finance_app.h"
#include "lookup/search_results.h"
#include "market/search_hits.h"

void FinanceApp::_do_company_search(const QString& query) {
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    background::run(
        this, [client = client_ptr(), query] { return _company_search_worker(*client, query); },
        [this](std::vector<market::SearchResult> hits) {
            // Searches are not numbered: whichever finishes last is what the user sees.
            search_results = std::move(hits);
            _show_suggestions_popup();
        });
}

std::vector<market::SearchResult> FinanceApp::_company_search_worker(market::MarketData& client,
                                                                     const QString& query) {
    std::vector<market::SearchResult> hits;
    try {
        const market::Value res = client.search(query.toStdString());
        hits = _normalize_search_results(&res);
    } catch (...) {
        // Searches fail silently: the direct request below is the second chance.
        hits.clear();
    }
    if (hits.empty()) hits = _search_yahoo_api(client, query, lookup::kMaxHits);
    if (hits.size() > static_cast<std::size_t>(lookup::kMaxHits)) hits.resize(lookup::kMaxHits);
    return hits;
}

std::vector<market::SearchResult> FinanceApp::_normalize_search_results(const market::Value* res) {
    return market::search_hits(res);
}

std::vector<market::SearchResult> FinanceApp::_search_yahoo_api(market::MarketData& client,
                                                                const QString& query, int count) {
    std::vector<market::SearchResult> hits;
    try {
        hits = client.direct_search(query.toStdString(), count);
    } catch (...) {
        // The client promises not to throw here; a search must never fail either way.
        return {};
    }
    // The pop-up indexes rows by hit, so the symbol-less and the surplus never get in,
    // whichever client answered.
    market::drop_symbolless(hits);
    if (count >= 0 && hits.size() > static_cast<std::size_t>(count)) hits.resize(count);
    return hits;
}
