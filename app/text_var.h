// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An observable text bound to one widget: handlers read and write the field's
// text by value without caring which kind of widget shows it.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QString>

class TextVar {
public:
    TextVar() = default;
    static TextVar bind(QLineEdit* w) { return TextVar(w); }
    static TextVar bind(QComboBox* w) { return TextVar(w); }
    static TextVar bind(QLabel* w) { return TextVar(w); }

    QString get() const {
        if (auto* e = qobject_cast<QLineEdit*>(widget_)) return e->text();
        if (auto* c = qobject_cast<QComboBox*>(widget_)) {
            if (c->currentIndex() < 0 && !c->isEditable()) return c->placeholderText();
            return c->currentText();
        }
        if (auto* l = qobject_cast<QLabel*>(widget_)) return l->text();
        return {};
    }
    // Setting from the program fires no user-choice signal (QComboBox::activated,
    // QLineEdit::textEdited): only the user's own choices start work.
    void set(const QString& text) const {
        if (auto* e = qobject_cast<QLineEdit*>(widget_)) {
            e->setText(text);
        } else if (auto* c = qobject_cast<QComboBox*>(widget_)) {
            const int i = c->findText(text, Qt::MatchExactly);
            if (i >= 0) {
                c->setCurrentIndex(i);
            } else if (c->isEditable()) {
                c->setEditText(text);
            } else {
                // A read-only list can still show a text it does not offer (a year kept
                // after the list was emptied); the placeholder shows while no row is current.
                c->setCurrentIndex(-1);
                c->setPlaceholderText(text);
            }
        } else if (auto* l = qobject_cast<QLabel*>(widget_)) {
            l->setText(text);
        }
    }
    QWidget* widget() const { return widget_; }

private:
    explicit TextVar(QWidget* w) : widget_(w) {}
    QPointer<QWidget> widget_;
};
