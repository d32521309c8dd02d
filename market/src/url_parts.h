// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one reading of an absolute URL inside the client: which host a transfer goes
// to, whose cookies it carries, where a redirect leads.

#include "internal.h"

#include <string>
#include <string_view>

namespace market {

struct UrlParts {
    bool https = false;
    std::string authority;  // host and port, lower case, without credentials
    std::string host;       // lower case, without port; an IPv6 address in its brackets
    std::string path;       // "/" at least, without query and fragment
};

// The parts of `url`; all empty (and the path "/") when it names no scheme.
UrlParts parse_url(std::string_view url);

// Host (and port) part of an absolute URL, lower-cased; empty when there is none.
inline std::string url_authority(std::string_view url) { return parse_url(url).authority; }

}  // namespace market
