// SPDX-License-Identifier: GPL-3.0-or-later
// The quote line: its text from the client library's rules, redrawn by a timer at
// the next instant it reads otherwise (a market opening, the figures growing old, a
// new day), with no request.

#include "prices/quote_line.h"

#include <QApplication>
#include <QLabel>
#include <QThread>
#include <QTimer>
#include <algorithm>

#include "app/constants.h"
#include "app/finance_app.h"

namespace prices {

QColor change_colour(int direction) {
    return direction > 0 ? COLORS.accent : direction < 0 ? COLORS.down : COLORS.muted;
}

QString quote_markup(const std::vector<market::QuotePart>& parts) {
    QString html;
    for (const market::QuotePart& part : parts) {
        if (!html.isEmpty()) html += QStringLiteral(" · ");
        const std::size_t move = part.direction == 0 ? 0 : std::min(part.move, part.text.size());
        const auto escaped = [&](std::size_t from, std::size_t n) {
            return QString::fromStdString(part.text.substr(from, n)).toHtmlEscaped();
        };
        if (move > 0)
            html += QStringLiteral("<span style=\"color:%1\">%2</span>")
                        .arg(change_colour(part.direction).name(), escaped(0, move));
        html += escaped(move, std::string::npos);
    }
    return html;
}

}  // namespace prices

namespace {
// QTimer counts in int milliseconds; a boundary further off is reached in steps.
constexpr std::int64_t kLongestWait = 24 * 3600;
}  // namespace

void FinanceApp::_show_quote() {
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    const std::int64_t now = quote_now();
    const auto parts = market::quote_parts(price_quote, now);
    const QString speech = QString::fromStdString(market::quote_speech(parts));
    quote_lbl->setText(prices::quote_markup(parts));
    quote_lbl->setToolTip(speech);
    quote_lbl->setAccessibleDescription(speech);
    quote_lbl->setVisible(!parts.empty());
    _quote_timer->stop();
    if (const auto next = market::next_line_change(price_quote, now))
        _quote_timer->start(int(std::min(*next - now, kLongestWait) * 1000));
}
