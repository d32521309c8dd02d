// SPDX-License-Identifier: GPL-3.0-or-later
#include "market/url.h"

#include "ascii.h"
#include "url_parts.h"

namespace market {

// Letters, digits and "-._~" pass through unchanged, and every other byte becomes %XX in
// upper-case hex. "^GSPC" becomes "%5EGSPC". "A B" becomes "A+B" with plus_for_space and "A%20B"
// without it. Three bytes per input byte is the most the output can need.
std::string percent_encode(std::string_view text, bool plus_for_space) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (unsigned char c : text) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                                c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else if (c == ' ' && plus_for_space) {
            out += '+';
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string path_segment(std::string_view text) {
    // Dots are unreserved, so percent_encode would leave "." and ".." as they are, and a path
    // would read them as steps to the same or the parent directory. Every dot is encoded instead,
    // so ".." becomes "%2E%2E".
    if (text == "." || text == "..") {
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i) out += "%2E";
        return out;
    }
    return percent_encode(text, false);
}

UrlParts parse_url(std::string_view url) {
    UrlParts parts;
    parts.path = "/";
    const auto scheme_end = url.find("://");
    if (scheme_end == std::string_view::npos) return parts;
    parts.https = ascii_lower(url.substr(0, scheme_end)) == "https";
    const std::string_view rest = url.substr(scheme_end + 3);
    const auto path_start = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, path_start);
    // Credentials in a URL are never ours; keep only what follows them.
    if (const auto at = authority.rfind('@'); at != std::string_view::npos)
        authority = authority.substr(at + 1);
    // The authority runs up to the first "/", "?" or "#", and anything up to its last "@" is
    // dropped.
    parts.authority = ascii_lower(authority);
    const std::string_view lowered = parts.authority;
    // A bracketed IPv6 host keeps its brackets. Without a closing bracket, find gives npos, npos+1
    // wraps to 0, and the host comes out empty. Otherwise everything after the last ":" is cut, so
    // "host:8443" gives "host", and with no colon the whole authority is the host.
    if (!lowered.empty() && lowered.front() == '[')
        parts.host = lowered.substr(0, lowered.find(']') + 1);
    else
        parts.host = lowered.substr(0, lowered.rfind(':'));
    std::string_view path = path_start == std::string_view::npos ? "" : rest.substr(path_start);
    path = path.substr(0, path.find_first_of("?#"));
    if (!path.empty() && path.front() == '/') parts.path = path;
    return parts;
}

}  // namespace market
