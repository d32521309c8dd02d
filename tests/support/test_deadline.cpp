// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/test_deadline.h"

#include <cstdio>
#include <cstdlib>

// watcher_ is the last member, so every field watch() reads is set before the thread starts.
TestDeadline::TestDeadline(std::chrono::milliseconds limit)
    : limit_(limit), watcher_([this] { watch(); }) {}

// stopping_ is set under the lock so the watcher, in either wait, sees it on waking and leaves its
// loop before join.
TestDeadline::~TestDeadline() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    watcher_.join();
}

void TestDeadline::OnTestStart(const testing::TestInfo& test) {
    {
        std::lock_guard lock(mutex_);
        running_ = std::string(test.test_suite_name()) + "." + test.name();
        ++started_;
        due_ = std::chrono::steady_clock::now() + limit_;
    }
    changed_.notify_all();
}

void TestDeadline::OnTestEnd(const testing::TestInfo&) {
    {
        std::lock_guard lock(mutex_);
        running_.clear();
    }
    changed_.notify_all();
}

// 30 s, or 120 s under AddressSanitizer or ThreadSanitizer; GCC signals these with __SANITIZE_*
// macros, Clang with __has_feature.
std::chrono::milliseconds TestDeadline::client_tests() {
    std::chrono::milliseconds limit = std::chrono::seconds(30);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    limit *= 4;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    limit *= 4;
#endif
#endif
    return limit;
}

void TestDeadline::watch() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (running_.empty()) {
            changed_.wait(lock);
            continue;
        }
        // Copies taken under the lock, since both waits release it while OnTestStart may overwrite
        // the fields.
        const unsigned long run = started_;
        const auto due = due_;
        const std::string test = running_;
        // False only when due passes with the same run still under way.
        if (changed_.wait_until(lock, due,
                                [&] { return stopping_ || running_.empty() || started_ != run; }))
            continue;  // ended, or the next test began, in time
        std::fprintf(stderr,
                     "%s ran past its deadline of %lld ms: it waits for something that does "
                     "not come (a retry without end?)\n",
                     test.c_str(), static_cast<long long>(limit_.count()));
        std::fflush(stderr);
        // _Exit runs no destructors or exit handlers, which a stuck test could block.
        std::_Exit(1);
    }
}
