// SPDX-License-Identifier: GPL-3.0-or-later
#include "curl.h"

#include <fmt/format.h>

#include "market/text.h"
#include "url_parts.h"

namespace market {
namespace {

void global_init() {
    static std::once_flag once;
    // curl_global_init must run before other libcurl calls and is not thread-safe, so call_once
    // runs it once, for whichever handle is built first.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

MarketError cannot_start() {
    return MarketError(ErrorKind::Transport, "Could not start the HTTPS client (out of memory)");
}

MarketError transport_error(CURLcode code, const char* detail, const std::string& what,
                            const std::string& url) {
    // The message names only the URL's authority, clipped.
    const std::string host = clip(url_authority(url));
    // libcurl's error buffer is used when it holds text; otherwise the code's own description is
    // used. Control characters are escaped in either case.
    const std::string words =
        clip(escape_controls(detail && *detail ? detail : curl_easy_strerror(code)));
    const auto error = [&](ErrorKind kind, std::string message) {
        return MarketError(kind, std::move(message), 0, code).with_details(words);
    };
    // Each case pairs an ErrorKind the caller can branch on with one sentence naming the host or
    // what was asked for. The codes are grouped by cause, and any code not listed is a plain
    // Transport failure.
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return error(ErrorKind::Dns, fmt::format("Could not find the host {} for {}; check the "
                                                     "internet connection and DNS",
                                                     host, what));
        case CURLE_COULDNT_CONNECT:
            return error(
                ErrorKind::Connect,
                fmt::format("Could not connect to {} for {}; check the internet connection", host,
                            what));
        case CURLE_OPERATION_TIMEDOUT:
            return error(
                ErrorKind::Timeout,
                fmt::format("Yahoo Finance did not answer {} in time ({}); try again later", what,
                            host));
        // Every handshake and certificate failure listed here shares the Tls kind and the same
        // message.
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
            return error(
                ErrorKind::Tls,
                fmt::format("The secure connection to {} for {} failed; the certificate could "
                            "not be verified or TLS broke off",
                            host, what));
        case CURLE_GOT_NOTHING:
            return error(
                ErrorKind::Transport,
                fmt::format("Yahoo Finance closed the connection without answering {}; try "
                            "again.",
                            what));
        case CURLE_SEND_ERROR:
            return error(
                ErrorKind::Transport,
                fmt::format("The connection to Yahoo Finance broke off while asking for {}; "
                            "try again.",
                            what));
        // Truncated bodies, receive errors and HTTP/2 faults are all told as the answer breaking
        // off while it was arriving.
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
            return error(
                ErrorKind::Transport,
                fmt::format("The connection to Yahoo Finance broke off while {} was arriving; "
                            "try again.",
                            what));
        case CURLE_BAD_CONTENT_ENCODING:
            return error(
                ErrorKind::Transport,
                fmt::format("Yahoo Finance sent a damaged answer for {}; try again.", what));
        default:
            return error(
                ErrorKind::Transport,
                fmt::format("The connection to Yahoo Finance failed during {}; try again.", what));
    }
}

// ------------------------------------------------------------------ owners

CurlEasy::CurlEasy() : h_((global_init(), curl_easy_init())) {
    // The comma expression in the initializer makes global_init run before curl_easy_init. A null
    // handle is thrown as cannot_start, so this constructor never leaves the owner empty.
    if (!h_) throw cannot_start();
}

CurlEasy::~CurlEasy() {
    // The check covers owners built from nullptr and owners that have been moved from.
    if (h_) curl_easy_cleanup(h_);
}

void CurlSlist::append(const std::string& line) {
    // On failure curl_slist_append returns null and leaves the list as it was. Because l_ is
    // replaced only on success, the destructor still frees every line appended so far.
    curl_slist* next = curl_slist_append(l_, line.c_str());
    if (!next)
        throw MarketError(ErrorKind::Transport, "Could not build the request (out of memory)");
    l_ = next;
}

CurlShare::CurlShare() : h_((global_init(), curl_share_init())) {
    if (!h_) throw cannot_start();
    // libcurl hands this pointer back to lock and unlock as their last argument, which is why
    // CurlShare must not move.
    curl_share_setopt(h_, CURLSHOPT_USERDATA, this);
    curl_share_setopt(h_, CURLSHOPT_LOCKFUNC, &CurlShare::lock);
    curl_share_setopt(h_, CURLSHOPT_UNLOCKFUNC, &CurlShare::unlock);
    // Only DNS answers and TLS sessions are shared among the handles that use this share.
    curl_share_setopt(h_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(h_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
}

CurlShare::~CurlShare() { curl_share_cleanup(h_); }

void CurlShare::lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
    // There is one mutex for each kind of shared data, so DNS and TLS session use never wait on
    // each other. The access kind is ignored, so shared access also takes its mutex exclusively.
    static_cast<CurlShare*>(self)->locks_[data].lock();
}

void CurlShare::unlock(CURL*, curl_lock_data data, void* self) {
    // This releases the mutex that lock took for the same kind of data.
    static_cast<CurlShare*>(self)->locks_[data].unlock();
}

}  // namespace market
