// SPDX-License-Identifier: GPL-3.0-or-later
// The options of quorvane-cli. Hosts and routes are checked here, before the client
// is made, so that a typing mistake is told as one instead of as a network failure;
// the CA file is read with OpenSSL, the way libcurl's TLS will read it.

#include "options.h"

#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <utility>

#include "market/text.h"

std::string shown(std::string_view text) { return market::clip(market::escape_controls(text)); }

namespace {

// A plain decimal number of seconds, from a millisecond to an hour: the transfers
// count in milliseconds, and a shorter limit would be one they do not keep.
std::chrono::milliseconds parse_timeout(const std::string& text) {
    double seconds = 0;
    const char* end = text.data() + text.size();
    const auto [stop, ec] = std::from_chars(text.data(), end, seconds, std::chars_format::fixed);
    if (text.empty() || ec != std::errc() || stop != end || !(seconds >= 0.001) || seconds > 3600)
        throw Usage("--timeout takes a number of seconds at least 0.001 and at most 3600, not \"" +
                    shown(text) + "\"");
    return std::chrono::milliseconds(std::llround(seconds * 1000));
}

bool valid_port(std::string_view port, bool may_be_empty) {
    if (port.empty()) return may_be_empty;
    int value = 0;
    const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    return ec == std::errc() && end == port.data() + port.size() && value >= 1 && value <= 65535;
}

bool valid_host(std::string_view host) {
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        for (char c : host.substr(1, host.size() - 2))
            if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return false;
        return true;
    }
    // A DNS name: at most 253 characters, in labels of at most 63.
    if (host.empty() || host.size() > 253) return false;
    std::size_t label = 0;
    for (char c : host) {
        if (c == '.') {
            label = 0;
        } else if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') {
            return false;
        } else if (++label > 63) {
            return false;
        }
    }
    return true;
}

// The next of the four parts of a route, an [IPv6] address kept whole.
std::string_view route_part(std::string_view& rest) {
    std::size_t end = 0;
    if (!rest.empty() && rest.front() == '[')
        end = rest.find(']') == std::string_view::npos ? rest.size() : rest.find(']') + 1;
    end = rest.find(':', end);
    const std::string_view part = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return part;
}

// HOST:PORT:CONNECT-TO-HOST:CONNECT-TO-PORT; the first host and port may be empty
// (any), the second host and port may not.
std::string parse_route(const std::string& text) {
    std::string_view rest = text;
    const std::string_view host = route_part(rest), port = route_part(rest);
    const std::string_view to_host = route_part(rest), to_port = rest;
    const bool ok = std::count(text.begin(), text.end(), ':') >= 3 &&
                    (host.empty() || valid_host(host)) && valid_port(port, true) &&
                    valid_host(to_host) && valid_port(to_port, false);
    if (!ok)
        throw Usage("--connect-to takes HOST:PORT:CONNECT-TO-HOST:CONNECT-TO-PORT, not \"" +
                    shown(text) + "\"");
    return text;
}

// https://HOST[:PORT], a trailing "/" allowed and dropped.
std::string parse_host_url(const std::string& option, std::string text) {
    if (!text.empty() && text.back() == '/') text.pop_back();
    constexpr std::string_view kScheme = "https://";
    bool ok = text.rfind(kScheme, 0) == 0;
    if (ok) {
        const std::string_view authority = std::string_view(text).substr(kScheme.size());
        const auto colon = authority.rfind(':');
        const bool has_port = colon != std::string_view::npos && authority.back() != ']' &&
                              authority.find(']', colon) == std::string_view::npos;
        ok = has_port ? valid_host(authority.substr(0, colon)) &&
                            valid_port(authority.substr(colon + 1), false)
                      : valid_host(authority);
    }
    if (!ok) throw Usage(option + " takes https://HOST[:PORT], not \"" + shown(text) + "\"");
    return text;
}

// The most a CA file may hold: the system's whole bundle is a few hundred kilobytes.
constexpr std::size_t kLargestCaFile = 16 << 20;

// What keeps a CA file from serving as the only trust.
struct CaProblem {
    std::string what;
};

// The bytes of `path`, read once: a pipe or a FIFO gives them only once, so the TLS
// library is handed these rather than reading the file again. Nothing blocks past
// `deadline`, not even a FIFO that no one writes to.
std::string read_whole(const std::string& path, std::chrono::steady_clock::time_point deadline) {
    std::error_code ec;
    const auto type = std::filesystem::status(path, ec).type();
    if (type == std::filesystem::file_type::not_found) throw CaProblem{"does not exist"};
    if (type == std::filesystem::file_type::directory)
        throw CaProblem{"is a directory, not a file"};
    const auto unreadable = [] {
        return CaProblem{std::string("cannot be read: ") + std::strerror(errno)};
    };
    // Opened without waiting: a FIFO without a writer would hold open() itself.
    struct File {
        int fd;
        ~File() {
            if (fd >= 0) ::close(fd);
        }
    };
    const File file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    if (file.fd < 0) throw unreadable();
    std::string bytes;
    char buffer[1 << 16];
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) throw CaProblem{"was not read to its end within --timeout"};
        pollfd wait{file.fd, POLLIN, 0};
        const int ready = ::poll(&wait, 1, int(std::min<std::int64_t>(left.count(), INT_MAX)));
        if (ready <= 0) continue;  // interrupted, or the time is up: the loop says which
        const ssize_t n = ::read(file.fd, buffer, sizeof buffer);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n < 0) throw unreadable();
        if (n == 0) return bytes;  // the end of the file, or the writer closed the pipe
        bytes.append(buffer, std::size_t(n));
        if (bytes.size() > kLargestCaFile) throw CaProblem{"is larger than 16 MiB"};
    }
}

// Whether `pem` can serve as the only trust, read as the TLS library will read it.
void check_pem(const std::string& pem) {
    if (pem.empty()) throw CaProblem{"is empty"};
    const std::unique_ptr<BIO, decltype(&BIO_free)> in(BIO_new_mem_buf(pem.data(), int(pem.size())),
                                                       BIO_free);
    if (!in) throw CaProblem{"cannot be read"};
    STACK_OF(X509_INFO)* entries = PEM_X509_INFO_read_bio(in.get(), nullptr, nullptr, nullptr);
    ERR_clear_error();
    if (!entries) throw CaProblem{"is not a readable PEM file"};
    int certificates = 0;
    for (int i = 0; i < sk_X509_INFO_num(entries); ++i)
        if (sk_X509_INFO_value(entries, i)->x509) ++certificates;
    sk_X509_INFO_pop_free(entries, X509_INFO_free);
    if (certificates == 0) throw CaProblem{"holds no PEM certificate"};
}

}  // namespace

std::string read_ca_file(const std::string& path, std::chrono::steady_clock::time_point deadline) {
    try {
        // No name at all is no trust of its own: it must not fall back to the system's.
        if (path.empty()) throw CaProblem{"names no file"};
        std::string pem = read_whole(path, deadline);
        check_pem(pem);
        return pem;
    } catch (const CaProblem& problem) {
        throw Usage("--ca-file \"" + shown(path) + "\" " + problem.what);
    }
}

Options parse_options(int argc, char** argv) {
    Options o;
    bool consent_given = false, options_ended = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw Usage(a + " needs a value");
            return argv[++i];
        };
        if (options_ended || a == "-" || a.rfind("-", 0) != 0) {
            o.command.push_back(a);
            continue;
        }
        if (a == "--")
            options_ended = true;
        else if (a == "-h" || a == "--help")
            o.help = true;
        else if (a == "--version")
            o.version = true;
        else if (a == "--extended-hours")
            o.hours = market::Hours::Extended;
        else if (a == "--json")
            o.json = true;
        else if (a == "--timeout")
            o.timeout = parse_timeout(value());
        else if (a == "--api-host")
            o.settings.api_host = o.settings.search_host = parse_host_url(a, value());
        else if (a == "--crumb-host")
            o.settings.crumb_host = parse_host_url(a, value());
        else if (a == "--cookie-host")
            o.settings.cookie_host = parse_host_url(a, value());
        else if (a == "--finance-host")
            o.settings.finance_host = parse_host_url(a, value());
        else if (a == "--consent-host") {
            if (!std::exchange(consent_given, true)) o.settings.consent_hosts.clear();
            o.settings.consent_hosts.push_back(parse_host_url(a, value()));
        } else if (a == "--ca-file")
            o.ca_file = value();
        else if (a == "--connect-to")
            o.settings.connect_to.push_back(parse_route(value()));
        else
            throw Usage("unknown option " + shown(a));
    }
    return o;
}
