// STUB: to be replaced by the lookup work.
#include "app/finance_app.h"
void FinanceApp::_do_company_search(const QString&) {}
std::vector<market::SearchResult> FinanceApp::_normalize_search_results(const market::Value*) { return {}; }
std::vector<market::SearchResult> FinanceApp::_search_yahoo_api(const QString&, int) { return {}; }
