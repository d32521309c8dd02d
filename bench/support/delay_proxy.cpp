// SPDX-License-Identifier: GPL-3.0-or-later
#include "delay_proxy.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int listen_on_loopback(int& port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) throw std::runtime_error("delay proxy: no socket");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || listen(fd, 64) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        throw std::runtime_error("delay proxy: cannot listen");
    port = ntohs(addr.sin_port);
    return fd;
}

int connect_to_loopback(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        if (fd >= 0) close(fd);
        return -1;
    }
    return fd;
}

// Turns off Nagle's algorithm so that small writes leave at once and the kernel adds no wait of
// its own on top of the fixed delay; the result of setsockopt is not checked.
void no_delay(int fd) {
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// One direction of one connection: bytes read from `from` are written to `to` once
// they have been on the way for the delay.
class Pipe {
public:
    // Both threads start here and share the queue through `this`, so a Pipe must stay where it was
    // constructed.
    Pipe(int from, int to, std::chrono::milliseconds delay) : from_(from), to_(to), delay_(delay) {
        reader_ = std::thread([this] { read_loop(); });
        writer_ = std::thread([this] { write_loop(); });
    }
    // Joining blocks until the reader sees end of stream or an error and the writer has drained
    // the queue; DelayProxy's destructor shuts the sockets down first so that these reads return.
    ~Pipe() {
        reader_.join();
        writer_.join();
    }

private:
    // The read runs outside the lock so that the writer can keep sending. Each read becomes one
    // chunk, due at its arrival time plus the delay. A return of 0 (peer closed) or an error marks
    // the pipe closed and wakes the writer.
    void read_loop() {
        char buf[16384];
        for (;;) {
            const ssize_t n = read(from_, buf, sizeof buf);
            std::lock_guard lock(mutex_);
            if (n <= 0) {
                closed_ = true;
                changed_.notify_all();
                return;
            }
            // The delay is fixed and the clock is steady, so due times rise from front to back:
            // with 50 ms, bytes read at t=100 ms leave at t=150 ms, after every chunk queued
            // before them.
            chunks_.push_back({Clock::now() + delay_, std::string(buf, std::size_t(n))});
            changed_.notify_all();
        }
    }
    void write_loop() {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return closed_ || !chunks_.empty(); });
            // The wait ends only on data or on close, so an empty queue here means closed and
            // drained; everything read before the close is still sent.
            if (chunks_.empty()) break;  // closed and drained
            const auto due = chunks_.front().first;
            // The lock is released for the sleep so that the reader can keep queueing. Only this
            // thread pops, so the front is still the same chunk after re-locking.
            lock.unlock();
            std::this_thread::sleep_until(due);
            lock.lock();
            const std::string data = std::move(chunks_.front().second);
            chunks_.pop_front();
            lock.unlock();
            // Loops over partial writes. On a write error the rest of this chunk is dropped, and
            // the loop goes on to the next chunk.
            for (std::size_t sent = 0; sent < data.size();) {
                const ssize_t n = write(to_, data.data() + sent, data.size() - sent);
                if (n <= 0) break;
                sent += std::size_t(n);
            }
            lock.lock();
        }
        // The half-close passes end of stream on, after the delayed data, to the other side.
        shutdown(to_, SHUT_WR);
    }

    int from_, to_;
    std::chrono::milliseconds delay_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::pair<Clock::time_point, std::string>> chunks_;
    bool closed_ = false;
    std::thread reader_, writer_;
};

// `up` carries client to server and `down` carries server to client. The two sockets are closed
// only after both pipes are gone.
struct Link {
    int client, server;
    std::unique_ptr<Pipe> up, down;
};

}  // namespace

struct DelayProxy::Impl {
    int upstream = 0;
    std::chrono::milliseconds delay{0};
    int listen_fd = -1;
    int port = 0;
    // Counted before the upstream connect, so a connection whose upstream connect fails still
    // counts.
    std::atomic<int> accepted{0};
    std::atomic<bool> stopping{false};
    std::mutex mutex;
    std::vector<std::unique_ptr<Link>> links;
    std::thread acceptor;

    void accept_loop() {
        for (;;) {
            const int client = accept(listen_fd, nullptr, nullptr);
            // accept fails once the destructor shuts the listening socket down; a connection that
            // arrives while stopping is closed unserved.
            if (client < 0 || stopping) {
                if (client >= 0) close(client);
                return;
            }
            ++accepted;
            const int server = connect_to_loopback(upstream);
            if (server < 0) {
                close(client);
                continue;
            }
            no_delay(client);
            no_delay(server);
            auto link = std::make_unique<Link>();
            link->client = client;
            link->server = server;
            link->up = std::make_unique<Pipe>(client, server, delay);
            link->down = std::make_unique<Pipe>(server, client, delay);
            // The mutex guards `links` against the destructor, which reads it after the acceptor
            // has stopped.
            std::lock_guard lock(mutex);
            links.push_back(std::move(link));
        }
    }
};

// The listening socket is bound before the acceptor starts, so port() is valid as soon as the
// constructor returns.
DelayProxy::DelayProxy(int upstream_port, std::chrono::milliseconds one_way)
    : impl_(std::make_unique<Impl>()) {
    impl_->upstream = upstream_port;
    impl_->delay = one_way;
    impl_->listen_fd = listen_on_loopback(impl_->port);
    // The raw Impl pointer stays valid because the destructor joins this thread before impl_ is
    // freed.
    impl_->acceptor = std::thread([impl = impl_.get()] { impl->accept_loop(); });
}

// The order matters. Stopping and shutting down the listener ends accept_loop, and the join
// ensures no further link is added. Shutting down every socket makes every pipe's read return.
// Resetting the pipes joins their threads before the descriptors are closed, so no thread ever
// uses a closed descriptor number.
DelayProxy::~DelayProxy() {
    impl_->stopping = true;
    shutdown(impl_->listen_fd, SHUT_RDWR);
    close(impl_->listen_fd);
    impl_->acceptor.join();
    std::lock_guard lock(impl_->mutex);
    for (auto& link : impl_->links) {
        // Every socket is woken before any pipe is joined, because each pipe's reader blocks on
        // its own socket.
        shutdown(link->client, SHUT_RDWR);
        shutdown(link->server, SHUT_RDWR);
    }
    for (auto& link : impl_->links) {
        link->up.reset();
        link->down.reset();
        close(link->client);
        close(link->server);
    }
}

int DelayProxy::port() const { return impl_->port; }
int DelayProxy::connections() const { return impl_->accepted.load(); }
// Twice the one-way delay: 50 ms each way gives 100 ms.
std::chrono::milliseconds DelayProxy::round_trip() const { return 2 * impl_->delay; }
