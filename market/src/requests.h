// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the client's requests share: the headers of the service's API, the reading of
// an answer's status, the time left for the caller's work.

#include "internal.h"

#include <string>

#include "http.h"
#include "market/errors.h"
#include "market/yahoo_settings.h"

namespace market {

// A GET of the service's API, with the headers a browser's script sends; asked once
// more after a wait when the service answers that it is too busy.
HttpRequest api_request(const YahooSettings& settings, std::string url);

// "404 Not Found"; "HTTP 418" for a status without a phrase here.
std::string status_phrase(long status);

// What a 429 answer means to the user, whichever request got it; `asked_again`: the
// answer came after the one wait and second ask.
MarketError rate_limited(bool asked_again = false);

// Turns a non-2xx answer, or one saying the service is too busy, into the error a
// person can act on: the service's own description when the body carries one, else the
// status.
void expect_ok(const HttpResponse& r, const std::string& what);

// Whether the time allowed for the whole of the caller's work has run out, or so
// nearly that no further request could be answered in it.
bool out_of_time(const YahooSettings& settings);

// Throws the caller's mistake of asking for no symbol at all.
void require_symbol(const std::string& symbol);

}  // namespace market
