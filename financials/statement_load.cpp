// STUB: to be replaced by the financials work.
#include "app/finance_app.h"
void FinanceApp::on_load_financials() {}
FinancialsLoadResult FinanceApp::_load_financials_worker(market::MarketData&, const QString&, const QString&, const QString&, const QString&, const QString&) { return {}; }
void FinanceApp::_update_financials_ui(std::vector<FinancialRecord>, std::vector<FinancialRecord>) {}
