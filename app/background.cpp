// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/background.h"

#include <QMetaObject>
#include <deque>
#include <mutex>

namespace background {
namespace {

// Lives on the UI thread and outlives every window: closures are handed over
// through a queue of its own, so a window being destroyed concurrently is never
// touched from a background thread, and the hand-over is a plain mutex that
// thread checkers can see. The wake-up is a queued call by name, so that every
// object travelling with it is made inside Qt.
class Dispatcher final : public QObject {
    Q_OBJECT

public:
    void post(std::function<void()> closure) {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(closure));
        }
        QMetaObject::invokeMethod(this, "run_next", Qt::QueuedConnection);
    }

    Q_INVOKABLE void run_next() {
        std::function<void()> closure;
        {
            std::lock_guard lock(mutex_);
            if (queue_.empty()) return;
            closure = std::move(queue_.front());
            queue_.pop_front();
        }
        closure();
    }

private:
    std::mutex mutex_;
    std::deque<std::function<void()>> queue_;
};

Dispatcher* dispatcher() {
    // Deliberately never deleted: background threads may post until the process
    // ends, after any window (and even the application object) is gone.
    static Dispatcher* d = [] {
        Q_ASSERT(QCoreApplication::instance());
        auto* o = new Dispatcher;
        o->moveToThread(QCoreApplication::instance()->thread());
        return o;
    }();
    return d;
}

}  // namespace

std::atomic<int>& in_flight() {
    static std::atomic<int> count{0};
    return count;
}

void post_to_ui(std::function<void()> closure) { dispatcher()->post(std::move(closure)); }

void detail::prepare() { dispatcher(); }

}  // namespace background

#include "background.moc"
