// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Lets a subsystem listen to another object's events with a plain function, so each
// subsystem keeps its own handlers instead of sharing one eventFilter override.

#include <QEvent>
#include <QObject>
#include <functional>

class EventHook final : public QObject {
public:
    using Handler = std::function<bool(QObject*, QEvent*)>;  // true: event stops here

    // The hook is a child of `target`'s owner `parent` and lives as long as it.
    static EventHook* install(QObject* target, QObject* parent, Handler handler) {
        auto* hook = new EventHook(parent, std::move(handler));
        target->installEventFilter(hook);
        return hook;
    }

    // Removes every hook under `root`, for an owner whose destruction would otherwise
    // still route events to handlers that use its members.
    static void remove_all(QObject* root) {
        for (QObject* child : root->findChildren<QObject*>())
            if (dynamic_cast<EventHook*>(child)) delete child;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override { return handler_(watched, event); }

private:
    EventHook(QObject* parent, Handler handler) : QObject(parent), handler_(std::move(handler)) {}
    Handler handler_;
};
