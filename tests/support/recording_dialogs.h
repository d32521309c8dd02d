// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A Dialogs that records every box and answers the save dialog from a queue, so
// window tests run without a person.

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "app/dialogs.h"

struct DialogLog {
    struct Box {
        QString kind;  // "warning", "information" or "error"
        QString title;
        QString text;
        QString details;  // of an error box
    };
    std::vector<Box> boxes;
    std::vector<SaveRequest> save_requests;
    QStringList save_answers;  // taken front first; empty text = cancelled
    QString save_answer;       // the answer once the queue is empty; empty = cancelled
};

class RecordingDialogs final : public Dialogs {
public:
    explicit RecordingDialogs(std::shared_ptr<DialogLog> log) : log_(std::move(log)) {}
    void warning(QWidget*, const QString& t, const QString& x) override { add("warning", t, x); }
    void information(QWidget*, const QString& t, const QString& x) override {
        add("information", t, x);
    }
    void error(QWidget*, const QString& t, const QString& x, const QString& d) override {
        add("error", t, x, d);
    }
    QString save_file(QWidget*, const SaveRequest& r) override {
        log_->save_requests.push_back(r);
        return log_->save_answers.isEmpty() ? log_->save_answer : log_->save_answers.takeFirst();
    }

private:
    void add(const char* kind, const QString& t, const QString& x, const QString& d = {}) {
        log_->boxes.push_back({QString::fromLatin1(kind), t, x, d});
    }
    std::shared_ptr<DialogLog> log_;
};
