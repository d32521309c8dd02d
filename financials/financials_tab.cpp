// STUB: to be replaced by the financials work.
#include "app/finance_app.h"
#include <QPushButton>
#include <QLabel>
#include <QVBoxLayout>
void FinanceApp::_build_financials_tab(QWidget* parent) {
    auto* l = new QVBoxLayout(parent);
    sel_company_lbl = new QLabel(QStringLiteral("—"), parent);
    load_fin_btn = new QPushButton(QStringLiteral("Load Financials"), parent);
    save_fin_btn = new QPushButton(QStringLiteral("Save CSV"), parent);
    l->addWidget(sel_company_lbl); l->addWidget(load_fin_btn); l->addWidget(save_fin_btn);
    save_fin_btn->setEnabled(false);
}
void FinanceApp::_refresh_year_quarter_options() {}
std::vector<int> FinanceApp::_period_options_worker(market::MarketData&, const QString&, const QString&) { return {}; }
void FinanceApp::_set_year_options(const std::vector<int>&) {}
void FinanceApp::_refresh_quarter_options() {}
