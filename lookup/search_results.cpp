// SPDX-License-Identifier: GPL-3.0-or-later
#include "lookup/search_results.h"

#include <QList>

#include <algorithm>

#include "app/theme.h"

namespace lookup {

// Builds "name (symbol) " and adds "- exchange" only when an exchange is given; otherwise the row
// ends in ") ".
QString suggestion_row_text(const market::SearchResult& hit) {
    QString row = QString::fromStdString(hit.name) + QStringLiteral(" (") +
                  QString::fromStdString(hit.symbol) + QStringLiteral(") ");
    if (!hit.exchDisp.empty()) row += QStringLiteral("- ") + QString::fromStdString(hit.exchDisp);
    return row;
}

// Returns the trimmed text, or an empty string when it has fewer than kMinQueryChars code points.
QString search_query(const QString& field_text) {
    const QString q = field_text.trimmed();
    // Characters, not UTF-16 units: a symbol outside the BMP is one character.
    if (q.toUcs4().size() < kMinQueryChars) return QString();
    return q;
}

// Rows at kRowHeight plus 4 px, capped at kMaxPopupHeight.
int popup_height(int hits) { return std::min(kMaxPopupHeight, kRowHeight * hits + 4); }

int wrap_row(int current, int rows, int step) {
    if (rows <= 0) return -1;
    // Wraps both ways: with 5 rows, step -1 from row 0 gives ((−1 % 5) + 5) % 5 = 4. With no rows
    // the result is -1.
    return ((current + step) % rows + rows) % rows;
}

// Both edges are inclusive, so the point top_left + size counts as covered.
bool covers(QPoint top_left, QSize size, QPoint p) {
    return top_left.x() <= p.x() && p.x() <= top_left.x() + size.width() && top_left.y() <= p.y() &&
           p.y() <= top_left.y() + size.height();
}

PickTexts pick_texts(const market::SearchResult& hit) {
    const QString sym = QString::fromStdString(hit.symbol);
    // A hit without a name uses its symbol as the name, so the third text reads "sym (sym)".
    const QString name = hit.name.empty() ? sym : QString::fromStdString(hit.name);
    return {sym, name, QStringLiteral("%1 (%2)").arg(name, sym)};
}

}  // namespace lookup
