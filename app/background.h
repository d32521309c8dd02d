// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one way to run background work: a detached thread per request that ends by
// posting exactly one closure to the UI thread with zero delay. Nothing waits for
// the thread; a closure that arrives after its window has gone is dropped.

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

namespace background {

// Number of background requests that have not yet posted their closure. main()
// reads it to decide whether the process can run its exit-time clean-up.
std::atomic<int>& in_flight();

// Queues `closure` for the UI thread and wakes its event loop; callable from any
// thread. The closure runs in the order posted, each as its own event.
void post_to_ui(std::function<void()> closure);

namespace detail {
// Makes sure the UI-side receiver exists; called on the UI thread.
void prepare();
}  // namespace detail

// Runs `work()` on a new detached thread; then `done(result)` runs on the UI thread,
// but only while `context` still exists.
template <class Work, class Done>
void run(QObject* context, Work work, Done done) {
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    detail::prepare();
    QPointer<QObject> guard(context);
    in_flight().fetch_add(1);
    std::thread([guard = std::move(guard), work = std::move(work),
                 done = std::move(done)]() mutable {
        {
            // Everything the request holds (the client among it) is released in this
            // block, before the count drops: once it reads zero, main() may run the
            // exit-time clean-up, and no destructor of ours may still be running.
            auto request = std::move(work);
            // shared_ptr keeps the closure copyable for std::function whatever the result type.
            auto result = std::make_shared<decltype(request())>(request());
            post_to_ui([guard = std::move(guard), done = std::move(done), result]() mutable {
                if (guard) done(std::move(*result));
            });
        }
        in_flight().fetch_sub(1);
    }).detach();
}

}  // namespace background
