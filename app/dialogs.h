// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Message boxes and the save dialog behind one seam, so that tests run without a
// person: the window asks `Dialogs`, the program shows real modal boxes, and tests
// record the calls and answer them.

#include <QMessageBox>
#include <QString>
#include <memory>

class QWidget;

struct SaveRequest {
    QString title;           // dialog title
    QString suggested_name;  // initial file name, no directory
    QString default_suffix;  // without the dot, e.g. "csv"
    QString filter;          // one file type, e.g. "CSV files (*.csv)"
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual void warning(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void information(QWidget* parent, const QString& title, const QString& text) = 0;
    // `details`, when not empty, sits behind the box's "Show Details..." button.
    virtual void error(QWidget* parent, const QString& title, const QString& text,
                       const QString& details) = 0;
    // The chosen path as the dialog returned it, or an empty text when cancelled.
    virtual QString save_file(QWidget* parent, const SaveRequest& request) = 0;
};

std::unique_ptr<Dialogs> make_modal_dialogs();

// The message box the program shows, not yet shown: `text` as plain text, `details`
// (when not empty) behind its "Show Details..." button.
std::unique_ptr<QMessageBox> make_message_box(QWidget* parent, QMessageBox::Icon icon,
                                              const QString& title, const QString& text,
                                              const QString& details = {});
