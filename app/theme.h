// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The dark look of the program, built from COLORS.

#include <QString>
#include <QStyledItemDelegate>

class QScrollBar;
class QTreeView;
class QWidget;

// Selects Fusion as the plain flat base (keeping the style in use when Fusion is
// missing), then applies one palette and one stylesheet to the whole application.
void style_ttk(QWidget* root, const QString& base_style = QStringLiteral("Fusion"));

// The stylesheet that style_ttk applies; exposed for tests.
QString app_stylesheet();

// "Segoe UI" where installed, else Inter, else the system's sans-serif family.
QString ui_font_family();

// Rows of tables and lists are 24 px high.
inline constexpr int kRowHeight = 24;

// Gives rows the theme's height. A delegate does it: a stylesheet rule on the items
// would send every cell through the slow stylesheet painter.
class RowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// A flat table of the theme: rows of its height, no tree column, single selection,
// headings that stay in place, the theme's scroll bar.
void style_table(QTreeView* table);

// A scroll bar of the theme: its handle shows only when there is something to scroll.
void style_scroll_bar(QScrollBar* bar);
