// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/controls.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTreeWidget>

#include "app/theme.h"

// Parents the frame to `parent`, which then owns it and its layout; zero spacing leaves every gap
// to the caller, as ControlRow's paddings do.
RowFrame row_frame(QWidget* parent, const QString& object_name, const QMargins& margins) {
    auto* frame = new QWidget(parent);
    frame->setObjectName(object_name);
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(margins);
    row->setSpacing(0);
    return {frame, row};
}

// Styled before it is named; the column count follows the headings, so three headings give three
// columns.
QTreeWidget* make_table(QWidget* parent, const QString& name, const QString& label,
                        const QStringList& headings) {
    auto* table = new QTreeWidget(parent);
    style_table(table);
    table->setObjectName(name);
    table->setAccessibleName(label);
    table->setColumnCount(static_cast<int>(headings.size()));
    table->setHeaderLabels(headings);
    // Rows carry their own colours where they alternate.
    table->setAlternatingRowColors(false);
    return table;
}

ControlRow::ControlRow(QWidget* parent, const QString& object_name) {
    const RowFrame box = row_frame(parent, object_name, QMargins(12, 12, 12, 12));
    widget_ = box.frame;
    layout_ = box.row;
}

// Added like any control, then remembered, so that the next add() makes this caption the buddy of
// that control.
QLabel* ControlRow::caption(const QString& text, int left, int right) {
    auto* label = plain_label(text, widget_);
    add(label, left, right);
    pending_caption_ = label;
    return label;
}

// The gap before `control` is the previous control's right padding plus this left padding: a right
// of 6 then a left of 4 gives 10 px, and 0 plus 0 adds no spacing. The next control always uses up
// a pending caption, but it becomes that caption's buddy only if it can take focus.
void ControlRow::add(QWidget* control, int left, int right, Qt::Alignment align) {
    if (pending_caption_ && pending_caption_ != control) {
        if (control->focusPolicy() != Qt::NoFocus) pending_caption_->setBuddy(control);
        pending_caption_ = nullptr;
    }
    if (pending_gap_ + left > 0) layout_->addSpacing(pending_gap_ + left);
    layout_->addWidget(control, 0, align);
    pending_gap_ = right;
}

// The last control's right padding still counts; the stretch then takes every spare pixel, so the
// controls stay packed at the left.
void ControlRow::finish() {
    if (pending_gap_ > 0) layout_->addSpacing(pending_gap_);
    layout_->addStretch(1);
}

QLineEdit* make_entry(QWidget* parent, const QString& name, const QString& label, int chars) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setAccessibleName(label);
    set_width_in_chars(e, chars);
    return e;
}

QComboBox* make_read_only_list(QWidget* parent, const QString& name, const QString& label,
                               int chars) {
    auto* cb = new QComboBox(parent);
    cb->setObjectName(name);
    cb->setAccessibleName(label);
    cb->setEditable(false);
    set_width_in_chars(cb, chars);
    return cb;
}

QPushButton* make_button(QWidget* parent, const QString& text, const QString& name) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAccessibleName(text);
    // Return in a field never presses a button on its own.
    b->setAutoDefault(false);
    return b;
}

QLabel* plain_label(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

namespace {
// The width of `chars` zeros in the widget's own font: 8 chars with a '0' of 7 px gives 56 px.
int digits_px(const QWidget* w, int chars) {
    return chars * w->fontMetrics().horizontalAdvance(QLatin1Char('0'));
}
}  // namespace

// The fixed width is the style's whole line-edit size for that text: 10 chars of 7 px give 70 + 4
// = 74 px, plus frame and padding.
void set_width_in_chars(QLineEdit* field, int chars) {
    field->ensurePolished();  // measure with the stylesheet's padding in force
    QStyleOptionFrame opt;
    opt.initFrom(field);
    opt.lineWidth = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, field);
    // QLineEdit keeps 2 px of its own on either side of the text.
    const QSize text(digits_px(field, chars) + 4, field->fontMetrics().height());
    field->setFixedWidth(
        field->style()->sizeFromContents(QStyle::CT_LineEdit, &opt, text, field).width());
}

// No 4 px here: the combo box's style adds its own padding and arrow, sized as for a list that
// takes no typing.
void set_width_in_chars(QComboBox* list, int chars) {
    list->ensurePolished();  // measure with the stylesheet's padding and arrow in force
    QStyleOptionComboBox opt;
    opt.initFrom(list);
    opt.editable = false;
    const QSize text(digits_px(list, chars), list->fontMetrics().height());
    list->setFixedWidth(
        list->style()->sizeFromContents(QStyle::CT_ComboBox, &opt, text, list).width());
}
