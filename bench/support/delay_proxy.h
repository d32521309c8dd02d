// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A TCP proxy on 127.0.0.1 that delays every byte by a fixed time in each direction,
// in front of a loopback server: a long link, for counting round trips instead of
// loopback milliseconds. Counts the connections it accepts (one TLS handshake each).

#include <atomic>
#include <chrono>
#include <memory>

class DelayProxy {
public:
    DelayProxy(int upstream_port, std::chrono::milliseconds one_way);
    ~DelayProxy();
    DelayProxy(const DelayProxy&) = delete;
    DelayProxy& operator=(const DelayProxy&) = delete;

    int port() const;
    int connections() const;
    std::chrono::milliseconds round_trip() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};
