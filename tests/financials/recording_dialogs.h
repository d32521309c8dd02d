#pragma once
// Dialogs that record every box and answer the save dialog with a scripted path,
// so window tests run without a person.

#include <QString>
#include <vector>

#include "app/dialogs.h"

class RecordingDialogs final : public Dialogs {
public:
    struct Box {
        QString kind;  // "warning", "information" or "error"
        QString title;
        QString text;
    };
    std::vector<Box> boxes;
    std::vector<SaveRequest> save_requests;
    QString save_answer;  // empty: the user cancels

    void warning(QWidget*, const QString& title, const QString& text) override {
        boxes.push_back({QStringLiteral("warning"), title, text});
    }
    void information(QWidget*, const QString& title, const QString& text) override {
        boxes.push_back({QStringLiteral("information"), title, text});
    }
    void error(QWidget*, const QString& title, const QString& text) override {
        boxes.push_back({QStringLiteral("error"), title, text});
    }
    QString save_file(QWidget*, const SaveRequest& request) override {
        save_requests.push_back(request);
        return save_answer;
    }
};
