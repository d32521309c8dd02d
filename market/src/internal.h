// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every header of this folder includes this one first. They are the client library's
// inside (libcurl, simdjson, the session's parts): the library itself includes them,
// and so may a target that links quorvane::market_internals and thereby says that it
// reaches behind the library's interface. Anything else uses include/market/.

#ifndef QUORVANE_MARKET_INTERNALS
#error "a private header of the client library: include the headers of market/include/market/"
#endif
