// STUB: to be replaced by the lookup work.
#include "app/finance_app.h"
void FinanceApp::_install_company_bindings() {}
void FinanceApp::_on_company_type(QKeyEvent*) {}
void FinanceApp::_show_suggestions_popup() {}
void FinanceApp::_hide_suggestions() {}
bool FinanceApp::_entry_down_to_suggest(QKeyEvent*) { return false; }
bool FinanceApp::_entry_accept_first(QKeyEvent*) { return false; }
bool FinanceApp::_listbox_updown(QKeyEvent*) { return true; }
void FinanceApp::_maybe_close_suggest(const QPoint&) {}
void FinanceApp::_on_suggestion_pick() {}
bool FinanceApp::_suggest_visible() const { return false; }
