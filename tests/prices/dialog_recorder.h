#pragma once
// Records every message box the window asks for, so tests can read what the user
// would have been told. No save dialog is ever expected from the Prices tab's fetch
// and Clear; one arriving is answered "cancelled" and recorded.

#include <QString>
#include <memory>
#include <vector>

#include "app/dialogs.h"

namespace prices_test {

struct Box {
    QString kind;  // "warning", "information", "error" or "save"
    QString title;
    QString text;
};

class DialogRecorder final : public Dialogs {
public:
    explicit DialogRecorder(std::shared_ptr<std::vector<Box>> boxes) : boxes_(std::move(boxes)) {}
    void warning(QWidget*, const QString& title, const QString& text) override {
        boxes_->push_back({QStringLiteral("warning"), title, text});
    }
    void information(QWidget*, const QString& title, const QString& text) override {
        boxes_->push_back({QStringLiteral("information"), title, text});
    }
    void error(QWidget*, const QString& title, const QString& text) override {
        boxes_->push_back({QStringLiteral("error"), title, text});
    }
    QString save_file(QWidget*, const SaveRequest& request) override {
        boxes_->push_back({QStringLiteral("save"), request.title, request.suggested_name});
        return {};
    }

private:
    std::shared_ptr<std::vector<Box>> boxes_;
};

}  // namespace prices_test
