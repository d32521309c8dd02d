// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// libcurl's C handles, each with a move-only owner, and its failures told in words.
// Only the transport includes this.

#include "internal.h"

#include <curl/curl.h>

#include <cstddef>
#include <mutex>
#include <string>
#include <utility>

#include "market/errors.h"

namespace market {

// A move-only owner of each C handle.
class CurlEasy {
public:
    CurlEasy();
    // No handle yet.
    explicit CurlEasy(std::nullptr_t) : h_(nullptr) {}
    ~CurlEasy();
    CurlEasy(CurlEasy&& other) noexcept : h_(std::exchange(other.h_, nullptr)) {}
    CurlEasy& operator=(CurlEasy&& other) noexcept {
        if (this != &other) {
            if (h_) curl_easy_cleanup(h_);
            h_ = std::exchange(other.h_, nullptr);
        }
        return *this;
    }
    CurlEasy(const CurlEasy&) = delete;
    CurlEasy& operator=(const CurlEasy&) = delete;
    CURL* get() const { return h_; }

private:
    CURL* h_;
};

class CurlSlist {
public:
    CurlSlist() = default;
    ~CurlSlist() { curl_slist_free_all(l_); }
    CurlSlist(CurlSlist&& other) noexcept : l_(std::exchange(other.l_, nullptr)) {}
    CurlSlist& operator=(CurlSlist&& other) = delete;
    CurlSlist(const CurlSlist&) = delete;
    CurlSlist& operator=(const CurlSlist&) = delete;
    void append(const std::string& line);
    curl_slist* get() const { return l_; }

private:
    curl_slist* l_ = nullptr;
};

// A CURLSH with its lock callbacks: DNS answers and TLS sessions, so that a new
// connection to a known host resumes its TLS session. Not movable: libcurl keeps a
// pointer to it.
class CurlShare {
public:
    CurlShare();
    ~CurlShare();
    CurlShare(const CurlShare&) = delete;
    CurlShare& operator=(const CurlShare&) = delete;
    CURLSH* get() const { return h_; }

private:
    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self);
    static void unlock(CURL*, curl_lock_data data, void* self);
    CURLSH* h_;
    std::mutex locks_[CURL_LOCK_DATA_LAST];
};

// libcurl had no memory for a handle: the client cannot start.
MarketError cannot_start();

// A failed transfer as one plain sentence and what to do; libcurl's own words (its
// error buffer, else the code's text) go to the details.
MarketError transport_error(CURLcode code, const char* detail, const std::string& what,
                            const std::string& url);

}  // namespace market
