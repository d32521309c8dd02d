// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

// Message texts carry outside text (company names, paths, the service's own error
// descriptions), so they are always shown as plain text, never as markup; so are the
// details, which a message box never reads as markup.
std::unique_ptr<QMessageBox> make_message_box(QWidget* parent, QMessageBox::Icon icon,
                                              const QString& title, const QString& text,
                                              const QString& details) {
    // One Ok button; the box comes back unshown, owned by the caller through the pointer, which
    // decides whether to exec it.
    auto box = std::make_unique<QMessageBox>(icon, title, text, QMessageBox::Ok, parent);
    box->setTextFormat(Qt::PlainText);
    if (!details.isEmpty()) box->setDetailedText(details);
    return box;
}

namespace {

// Blocks in exec() until the box is closed; the temporary pointer then deletes the box.
void show_box(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
              const QString& details = {}) {
    make_message_box(parent, icon, title, text, details)->exec();
}

// The real boxes: each message kind picks its icon, and only an error carries details.
class ModalDialogs final : public Dialogs {
public:
    void warning(QWidget* parent, const QString& title, const QString& text) override {
        show_box(parent, QMessageBox::Warning, title, text);
    }
    void information(QWidget* parent, const QString& title, const QString& text) override {
        show_box(parent, QMessageBox::Information, title, text);
    }
    void error(QWidget* parent, const QString& title, const QString& text,
               const QString& details) override {
        show_box(parent, QMessageBox::Critical, title, text, details);
    }
    // AnyFile lets the user type a name that does not exist yet; the dialog adds the default
    // suffix when the typed name has none.
    QString save_file(QWidget* parent, const SaveRequest& request) override {
        QFileDialog dialog(parent, request.title);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(request.default_suffix);
        dialog.setNameFilter(request.filter);
        dialog.selectFile(request.suggested_name);
        // Cancel, or an accept with nothing selected, both give an empty text, which the caller
        // reads as cancelled.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
        return dialog.selectedFiles().constFirst();
    }
};

}  // namespace

std::unique_ptr<Dialogs> make_modal_dialogs() { return std::make_unique<ModalDialogs>(); }
