// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A quote at a glance: the change on the day, the market's state on the exchange's
// clock, the delay, the day's and the year's ranges, volume and market value. The
// window's line under the company name and the command line's `info` say the same
// with these rules; parts the service did not send are left out.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "market/types.h"

namespace market {

// `into` takes every field it lacks from `other`: the company details are read
// first, and the chart's meta data fill in what they did not give.
void take_missing(Quote& into, const Quote& other);

// The market's state at `at` (seconds since the Unix epoch): "Pre-market", "Market
// open", "After hours", "Market closed", or "Trades around the clock" for crypto and
// currencies that the service says trade the whole day; a word of the service's that
// this program does not know as sent, in lower case, after "Market" ("Market halted");
// empty when nothing tells.
//
// The trading day decides where the quote has one: its sessions, and the same hours
// of the exchange's clock on the weekdays of the week after it (holidays are not
// known there; later, nothing tells). Without one, the service's word at the time of
// the answer does.
std::string market_state(const Quote& quote, std::int64_t at);

// The first instant after `at` at which market_state says something else; none when
// the quote tells of no such instant.
std::optional<std::int64_t> next_state_change(const Quote& quote, std::int64_t at);

// One part of the line.
struct QuotePart {
    std::string_view name;  // what it is, for the command line: "change", "market", ...
    std::string text;       // as shown: "▲ +3.21 (+1.18 %) today"
    std::string spoken;  // as read out: "up 3.21 US dollars, 1.18 percent, since yesterday's close"
    int direction = 0;   // of the change: 1 up, -1 down; 0 unchanged, or another part
    // How much of `text` is the line's own label ("Day ", "Vol "): the command line,
    // which names each part, leaves it out.
    std::size_t label = 0;
    // How much of `text` is the move itself ("▲ +3.21 (+1.18 %)"): the window colours
    // that alone, not the time the figures are from.
    std::size_t move = 0;
    std::string_view value() const { return std::string_view(text).substr(label); }
};

// The parts the quote has at `now`, in the line's order: change, market, delay, day
// range, 52-week range, volume, market cap.
std::vector<QuotePart> quote_parts(const Quote& quote, std::int64_t now);

// "▲ +3.21 (+1.18 %) today · Market closed · Delayed 15 min · Day 273.14 – 275.77 · ...";
// empty without parts.
std::string quote_line(const std::vector<QuotePart>& parts);

// The parts as read out, in one sentence: "Up 3.21 US dollars, ...; market closed; ...".
std::string quote_speech(const std::vector<QuotePart>& parts);

// "2025-10-29 16:00 EDT": the instant `t` on the quote's exchange clock, with its date.
std::string exchange_time(const Quote& quote, std::int64_t t);

// The first instant after `now` at which the quote's parts read otherwise: the state
// changes, the latest price grows older than its delay, or the exchange's day ends.
std::optional<std::int64_t> next_line_change(const Quote& quote, std::int64_t now);

}  // namespace market
