#include "app/dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace {

class ModalDialogs final : public Dialogs {
public:
    void warning(QWidget* parent, const QString& title, const QString& text) override {
        QMessageBox::warning(parent, title, text);
    }
    void information(QWidget* parent, const QString& title, const QString& text) override {
        QMessageBox::information(parent, title, text);
    }
    void error(QWidget* parent, const QString& title, const QString& text) override {
        QMessageBox::critical(parent, title, text);
    }
    QString save_file(QWidget* parent, const SaveRequest& request) override {
        QFileDialog dialog(parent, request.title);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(request.default_suffix);
        dialog.setNameFilter(request.filter);
        dialog.selectFile(request.suggested_name);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
        return dialog.selectedFiles().constFirst();
    }
};

}  // namespace

std::unique_ptr<Dialogs> make_modal_dialogs() { return std::make_unique<ModalDialogs>(); }
