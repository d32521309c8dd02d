// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Building blocks of the tabs' rows of controls, so that both tabs lay out, size and
// caption their controls one way.

#include <QStringList>
#include <Qt>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMargins;

class QTreeWidget;
class QPushButton;
class QString;
class QWidget;

// A frame whose children stand side by side, `margins` inside it, with no gaps of
// their own.
struct RowFrame {
    QWidget* frame;
    QHBoxLayout* row;
};
RowFrame row_frame(QWidget* parent, const QString& object_name, const QMargins& margins);

// A table of the theme with these column headings, named for tests and screen readers.
QTreeWidget* make_table(QWidget* parent, const QString& name, const QString& label,
                        const QStringList& headings);

// A row of controls, 12 px inside its frame. Each control has its own padding on the
// left and the right; the gap between two neighbours is the right padding of the one
// plus the left padding of the other.
class ControlRow {
public:
    ControlRow(QWidget* parent, const QString& object_name);

    QWidget* widget() const { return widget_; }

    // A caption ("Company:"); it names the control that follows it for the keyboard
    // and for screen readers.
    QLabel* caption(const QString& text, int left = 0, int right = 0);
    void add(QWidget* control, int left, int right, Qt::Alignment align = {});
    // Ends the row; whatever width is left stays empty at its right end.
    void finish();

private:
    QWidget* widget_;
    QHBoxLayout* layout_;
    QLabel* pending_caption_ = nullptr;
    int pending_gap_ = 0;
};

// The controls of the rows, named for tests and screen readers (`label`), and as wide
// as `chars` digits where they hold text. A read-only list offers values but takes
// no typing.
QLineEdit* make_entry(QWidget* parent, const QString& name, const QString& label, int chars);
QComboBox* make_read_only_list(QWidget* parent, const QString& name, const QString& label,
                               int chars);
QPushButton* make_button(QWidget* parent, const QString& text, const QString& name);

// A label for text from outside (names from the service, tickers): plain text, never
// markup.
QLabel* plain_label(const QString& text, QWidget* parent);

// Widths in characters of the control's own font, as wide as that many digits, plus
// whatever frame, padding and arrow its style draws around the text.
void set_width_in_chars(QLineEdit* field, int chars);
void set_width_in_chars(QComboBox* list, int chars);
