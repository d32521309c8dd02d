// STUB: to be replaced by the prices work.
#include "app/finance_app.h"
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QLabel>
#include <QVBoxLayout>
void FinanceApp::_build_prices_tab(QWidget* parent) {
    auto* l = new QVBoxLayout(parent);
    fetch_btn = new QPushButton(QStringLiteral("Fetch"), parent);
    save_btn = new QPushButton(QStringLiteral("Save CSV"), parent);
    clear_btn = new QPushButton(QStringLiteral("Clear"), parent);
    ticker_entry = new QLineEdit(parent);
    ticker_var = TextVar::bind(ticker_entry);
    l->addWidget(ticker_entry); l->addWidget(fetch_btn); l->addWidget(save_btn); l->addWidget(clear_btn);
    save_btn->setEnabled(false); clear_btn->setEnabled(false);
}
void FinanceApp::on_fetch_prices() {}
void FinanceApp::on_clear_prices() {}
PriceFetchResult FinanceApp::_fetch_prices_worker(market::MarketData&, const QString&, const QString&, const QString&, const QString&) { return {}; }
void FinanceApp::_update_prices_ui(const QString&, const QString&, const QString&, double, market::PriceTable) {}
