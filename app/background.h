#pragma once
// The one way to run background work: a detached thread per request that ends by
// posting exactly one closure to the UI thread with zero delay. Nothing waits for
// the thread; a closure that arrives after its window has gone is dropped.

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <atomic>
#include <thread>
#include <type_traits>
#include <utility>

namespace background {

// Number of background requests that have not yet posted their closure. main()
// reads it to decide whether the process can run its exit-time clean-up.
inline std::atomic<int>& in_flight() {
    static std::atomic<int> count{0};
    return count;
}

// A QObject on the UI thread that outlives every window: closures are posted to
// it rather than to the window, so a window being destroyed concurrently is never
// dereferenced from a background thread. Created on first use, on the UI thread.
QObject* ui_dispatcher();

// Runs `work()` on a new detached thread; then `done(result)` runs on the UI thread,
// but only while `context` still exists.
template <class Work, class Done>
void run(QObject* context, Work work, Done done) {
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    QPointer<QObject> guard(context);
    QObject* target = ui_dispatcher();
    in_flight().fetch_add(1);
    std::thread([guard = std::move(guard), target, work = std::move(work),
                 done = std::move(done)]() mutable {
        auto result = work();
        QMetaObject::invokeMethod(
            target,
            [guard, done = std::move(done), result = std::move(result)]() mutable {
                if (guard) done(std::move(result));
            },
            Qt::QueuedConnection);
        in_flight().fetch_sub(1);
    }).detach();
}

}  // namespace background
