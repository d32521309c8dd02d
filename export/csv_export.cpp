// STUB: to be replaced by the export work.
#include "app/finance_app.h"
void FinanceApp::on_save_prices_csv() {}
void FinanceApp::on_save_financials_csv() {}
