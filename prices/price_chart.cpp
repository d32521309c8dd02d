// STUB: to be replaced by the prices work.
#include "app/finance_app.h"
void FinanceApp::_build_chart(QWidget*) {}
void FinanceApp::_redraw_chart(const QString&, const market::PriceTable&) {}
void FinanceApp::_reset_chart() {}
void FinanceApp::_prepare_hover_data(const market::PriceTable&) {}
QString FinanceApp::_format_dt(double) const { return {}; }
void FinanceApp::_on_chart_hover(const QPointF&, const QPoint&) {}
void FinanceApp::_hide_hover() {}
void FinanceApp::_reset_hover_visuals() {}
