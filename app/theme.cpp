// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHeaderView>
#include <QPalette>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QWidget>

#include "app/constants.h"

namespace {
// Six-digit #rrggbb form for the stylesheet; any alpha in the colour is dropped.
QString hex(const QColor& c) { return c.name(QColor::HexRgb); }

}  // namespace

// Keeps the width the base delegate computes and replaces only the height, so every row is
// kRowHeight tall whatever its font or content; this matches setUniformRowHeights in style_table.
QSize RowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(kRowHeight);
    return size;
}

// Returns the first of the wanted families present, matched without regard to case but returned in
// the spelling listed here; with neither installed, the family of the system's general font.
QString ui_font_family() {
    const QStringList families = QFontDatabase::families();
    for (const char* wanted : {"Segoe UI", "Inter"})
        if (families.contains(QString::fromLatin1(wanted), Qt::CaseInsensitive))
            return QString::fromLatin1(wanted);
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

// Fills the %name placeholders of one template with the hex of the matching COLORS entry, so each
// colour is set once in the palette rather than in every rule.
QString app_stylesheet() {
    const Palette& c = COLORS;
    // One rule per kind of widget: frames and labels, panel frames (property
    // panel=true), buttons, read-only lists, entries, the notebook and its tabs,
    // tables, headings and scroll bars. Dialog buttons carry no icons, whatever the
    // desktop asks: the style's arrows and ticks are out of place on dark boxes.
    QString css = QStringLiteral(R"(
* { color: %text; }
QMainWindow, QWidget { background-color: %bg; }
QWidget[panel="true"] { background-color: %panel; }
QLabel { background-color: %bg; color: %text; }

QPushButton {
    background-color: %panel; color: %text;
    padding: 6px; border: 1px solid %panel; border-radius: 0px;
}
QPushButton:hover { background-color: %accent_dim; border-color: %accent_dim; }
QPushButton:pressed { background-color: %accent_dim; }
QPushButton:disabled { color: %muted; background-color: %panel; border-color: %panel; }
QPushButton:focus { border-color: %border; }

QComboBox {
    background-color: %panel; color: %text;
    selection-background-color: %panel; selection-color: %text;
    border: 1px solid %panel; padding: 2px 4px;
}
QComboBox:disabled { color: %muted; }
QComboBox:focus { border-color: %border; }
QComboBox QAbstractItemView {
    background-color: %panel; color: %text; border: 1px solid %border;
    selection-background-color: %accent_dim; selection-color: %text;
}

QLineEdit {
    background-color: %panel; color: %text; border: 1px solid %panel; padding: 2px 4px;
    selection-background-color: %accent_dim; selection-color: %text;
}
QLineEdit:focus { border-color: %border; }

QTabWidget::pane { background-color: %bg; border: 0px; top: 0px; }
QTabWidget::tab-bar { left: 0px; }
QTabBar { background-color: %bg; }
QTabBar::tab { background-color: %panel; color: %text; padding: 6px 10px; border: 0px; }
QTabBar::tab:selected { background-color: %bg; color: %text; }
QTabBar::tab:hover:!selected { background-color: %panel; }

QTreeView {
    background-color: %table_row; alternate-background-color: %table_alt; color: %text;
    border: 0px; selection-background-color: %accent_dim; selection-color: %text;
}
QHeaderView { background-color: %panel; }
QHeaderView::section {
    background-color: %panel; color: %text; border: 0px; padding: 4px 6px;
}
QHeaderView::section:hover { background-color: %panel; }
QHeaderView::section:disabled { color: %muted; }

QScrollBar:vertical { background-color: %bg; border: 0px; width: 14px; margin: 0px; }
QScrollBar::handle:vertical { background-color: %panel; border: 1px solid %border; min-height: 20px; }
QScrollBar::handle:vertical:disabled { background-color: %bg; border-color: %bg; }
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; border: none; }
QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }

QToolTip { background-color: %panel; color: %text; border: 1px solid %border; }
QMenu::item:disabled { color: %muted; }
QMessageBox, QDialog { background-color: %bg; }
QDialogButtonBox { dialogbuttonbox-buttons-have-icons: 0; }
)");
    // Order matters: replace() matches prefixes, so a name must come before any shorter name it
    // begins with. Were %accent replaced first, %accent_dim would become the accent's hex followed
    // by _dim, which is no colour.
    const std::pair<const char*, QColor> names[] = {
        {"%accent_dim", c.accent_dim}, {"%table_row", c.table_row}, {"%table_alt", c.table_alt},
        {"%accent", c.accent},         {"%border", c.border},       {"%panel", c.panel},
        {"%muted", c.muted},           {"%text", c.text},           {"%bg", c.bg},
    };
    // Each name is replaced everywhere in the text at once, so a name used in several rules needs
    // one entry.
    for (const auto& [name, colour] : names) css.replace(QLatin1String(name), hex(colour));
    return css;
}

// Order of steps: style, palette, font, stylesheet, then the root widget. The palette is read back
// from the application after the style is set, so the colours below are laid over the new style's
// own palette.
void style_ttk(QWidget* root, const QString& base_style) {
    // Fusion is Qt's plain flat base; when a build lacks it the style in use stays.
    if (QStyle* base = QStyleFactory::create(base_style)) QApplication::setStyle(base);

    const Palette& c = COLORS;
    QPalette pal = QApplication::palette();
    pal.setColor(QPalette::Window, c.bg);
    pal.setColor(QPalette::WindowText, c.text);
    pal.setColor(QPalette::Base, c.panel);
    pal.setColor(QPalette::AlternateBase, c.table_alt);
    pal.setColor(QPalette::Text, c.text);
    pal.setColor(QPalette::Button, c.panel);
    pal.setColor(QPalette::ButtonText, c.text);
    pal.setColor(QPalette::Highlight, c.accent_dim);
    pal.setColor(QPalette::HighlightedText, c.text);
    pal.setColor(QPalette::ToolTipBase, c.panel);
    pal.setColor(QPalette::ToolTipText, c.text);
    pal.setColor(QPalette::PlaceholderText, c.muted);
    // Only the text roles get a disabled colour; other roles keep whatever the Disabled group
    // already held.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        pal.setColor(QPalette::Disabled, role, c.muted);
    QApplication::setPalette(pal);

    // Only the family changes; the point size and other attributes of the application font stay.
    QFont font = QApplication::font();
    font.setFamily(ui_font_family());
    QApplication::setFont(font);

    // Set after the palette: where a rule names a colour it wins, and widgets the rules do not
    // reach still draw with the palette above.
    qApp->setStyleSheet(app_stylesheet());

    // The main window's own background.
    root->setAutoFillBackground(true);
    // Starts from the root's own palette and changes only Window, which autofill paints behind its
    // children.
    QPalette rp = root->palette();
    rp.setColor(QPalette::Window, c.bg);
    root->setPalette(rp);
}

void style_table(QTreeView* table) {
    // The table is the delegate's parent, so the delegate is deleted with it.
    table->setItemDelegate(new RowDelegate(table));
    // Matches RowDelegate's fixed height, so the view can take one row's height for all instead of
    // asking each.
    table->setUniformRowHeights(true);
    // A flat table of rows: no tree column, one row selected at a time, headings in
    // their place.
    table->setRootIsDecorated(false);
    table->setItemsExpandable(false);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->header()->setSectionsMovable(false);
    table->header()->setStretchLastSection(false);
    // Only the vertical bar gets the enable-with-range behaviour; the stylesheet likewise styles
    // only vertical bars.
    style_scroll_bar(table->verticalScrollBar());
}

void style_scroll_bar(QScrollBar* bar) {
    // With nothing to scroll the style would draw a handle as long as the trough;
    // the bar rests disabled instead, and a disabled handle is not drawn.
    const auto follow = [bar](int min, int max) { bar->setEnabled(max > min); };
    // The bar is the context object, so the connection ends when the bar is destroyed.
    QObject::connect(bar, &QScrollBar::rangeChanged, bar, follow);
    // rangeChanged fires only on later changes, so the current range is applied now: a range of 0
    // to 0 disables the bar at once, 0 to 120 enables it.
    follow(bar->minimum(), bar->maximum());
}
