// SPDX-License-Identifier: GPL-3.0-or-later
// libcurl for the window program, loaded when the client library first calls it rather
// than when the program starts. libcurl brings some thirty libraries (TLS, Kerberos,
// LDAP, SSH, IDN, ...) whose loading and relocation would otherwise come before the
// window's first frame. This file defines the libcurl functions that the client library
// calls; each passes its call on to the real one, looked up in libcurl on first use.
// Linked with --as-needed, the window program then names no libcurl among the
// libraries it loads at start (a test checks that).
#include "app/libcurl_on_demand.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdarg>
#include <stdexcept>
#include <string>

namespace {

constexpr const char* kLibcurl = "libcurl.so.4";

struct Library {
    void* handle = nullptr;
    std::string error;  // why it could not be loaded
};

const Library& libcurl() {
    static const Library lib = [] {
        Library l;
        l.handle = dlopen(kLibcurl, RTLD_NOW | RTLD_LOCAL);
        if (!l.handle) l.error = dlerror();
        return l;
    }();
    return lib;
}

// The real function `name` of type F, or null when libcurl (or the function) is missing.
template <class F>
F* real(const char* name) {
    const Library& lib = libcurl();
    return lib.handle ? reinterpret_cast<F*>(dlsym(lib.handle, name)) : nullptr;
}

// An option's value read as libcurl reads it: its type follows from the option's
// number (CURLOPTTYPE_*), for the easy and the multi interface alike. Function
// pointers travel as object pointers, as they do on every platform libcurl runs on.
template <class Handle, class Option, class Code>
Code pass_option(Code (*fn)(Handle*, Option, ...), Handle* h, Option option, va_list args) {
    if (option < CURLOPTTYPE_OBJECTPOINT) return fn(h, option, va_arg(args, long));
    if (option >= CURLOPTTYPE_OFF_T && option < CURLOPTTYPE_BLOB)
        return fn(h, option, va_arg(args, curl_off_t));
    return fn(h, option, va_arg(args, void*));
}

}  // namespace

void load_libcurl() {
    const Library& lib = libcurl();
    if (!lib.handle)
        throw std::runtime_error("The HTTPS library " + std::string(kLibcurl) +
                                 " could not be loaded: " + lib.error);
}

// Each function as libcurl declares it; without libcurl it fails as libcurl's own would
// when it cannot start. (Names in parentheses: the header's macros of the same names
// stay out of the way.)
#define QUORVANE_FORWARD(result, name, params, args, failed) \
    extern "C" result(name) params {                         \
        static auto* const fn = real<decltype(name)>(#name); \
        return fn ? fn args : failed;                        \
    }

QUORVANE_FORWARD(CURLcode, curl_global_init, (long flags), (flags), CURLE_FAILED_INIT)
QUORVANE_FORWARD(CURL*, curl_easy_init, (), (), nullptr)
QUORVANE_FORWARD(void, curl_easy_cleanup, (CURL * h), (h), void())
QUORVANE_FORWARD(void, curl_easy_reset, (CURL * h), (h), void())
QUORVANE_FORWARD(const char*, curl_easy_strerror, (CURLcode code), (code), "libcurl is not loaded")
QUORVANE_FORWARD(CURLM*, curl_multi_init, (), (), nullptr)
QUORVANE_FORWARD(CURLMcode, curl_multi_cleanup, (CURLM * m), (m), CURLM_INTERNAL_ERROR)
QUORVANE_FORWARD(CURLMcode, curl_multi_add_handle, (CURLM * m, CURL* h), (m, h),
                 CURLM_INTERNAL_ERROR)
QUORVANE_FORWARD(CURLMcode, curl_multi_remove_handle, (CURLM * m, CURL* h), (m, h),
                 CURLM_INTERNAL_ERROR)
QUORVANE_FORWARD(CURLMcode, curl_multi_perform, (CURLM * m, int* running), (m, running),
                 CURLM_INTERNAL_ERROR)
QUORVANE_FORWARD(CURLMcode, curl_multi_poll,
                 (CURLM * m, struct curl_waitfd extra[], unsigned int n, int timeout_ms,
                  int* ready),
                 (m, extra, n, timeout_ms, ready), CURLM_INTERNAL_ERROR)
QUORVANE_FORWARD(CURLMsg*, curl_multi_info_read, (CURLM * m, int* left), (m, left), nullptr)
QUORVANE_FORWARD(CURLMcode, curl_multi_wakeup, (CURLM * m), (m), CURLM_INTERNAL_ERROR)
QUORVANE_FORWARD(CURLSH*, curl_share_init, (), (), nullptr)
QUORVANE_FORWARD(CURLSHcode, curl_share_cleanup, (CURLSH * sh), (sh), CURLSHE_NOT_BUILT_IN)
QUORVANE_FORWARD(curl_slist*, curl_slist_append, (curl_slist * list, const char* line),
                 (list, line), nullptr)
QUORVANE_FORWARD(void, curl_slist_free_all, (curl_slist * list), (list), void())

#undef QUORVANE_FORWARD

extern "C" CURLcode(curl_easy_setopt)(CURL* h, CURLoption option, ...) {
    static auto* const fn = real<decltype(curl_easy_setopt)>("curl_easy_setopt");
    if (!fn) return CURLE_FAILED_INIT;
    va_list args;
    va_start(args, option);
    const CURLcode code = pass_option(fn, h, option, args);
    va_end(args);
    return code;
}

extern "C" CURLMcode(curl_multi_setopt)(CURLM* m, CURLMoption option, ...) {
    static auto* const fn = real<decltype(curl_multi_setopt)>("curl_multi_setopt");
    if (!fn) return CURLM_INTERNAL_ERROR;
    va_list args;
    va_start(args, option);
    const CURLMcode code = pass_option(fn, m, option, args);
    va_end(args);
    return code;
}

extern "C" CURLSHcode(curl_share_setopt)(CURLSH* sh, CURLSHoption option, ...) {
    static auto* const fn = real<decltype(curl_share_setopt)>("curl_share_setopt");
    if (!fn) return CURLSHE_NOT_BUILT_IN;
    va_list args;
    va_start(args, option);
    // What is shared or no longer shared is a curl_lock_data; the rest are pointers.
    const CURLSHcode code = option == CURLSHOPT_SHARE || option == CURLSHOPT_UNSHARE
                                ? fn(sh, option, va_arg(args, int))
                                : fn(sh, option, va_arg(args, void*));
    va_end(args);
    return code;
}

extern "C" CURLcode(curl_easy_getinfo)(CURL* h, CURLINFO info, ...) {
    static auto* const fn = real<decltype(curl_easy_getinfo)>("curl_easy_getinfo");
    if (!fn) return CURLE_FAILED_INIT;
    va_list args;
    va_start(args, info);
    const CURLcode code = fn(h, info, va_arg(args, void*));  // always where to put the answer
    va_end(args);
    return code;
}
