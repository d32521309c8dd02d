// SPDX-License-Identifier: GPL-3.0-or-later
#include "busy.h"

#include <date/date.h>

#include <algorithm>
#include <charconv>
#include <sstream>
#include <string>

#include "market/text.h"

namespace market {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

milliseconds clamped(milliseconds wait) {
    return std::clamp<milliseconds>(wait, milliseconds(0), kLongestBusyWait);
}

// A whole number of seconds, sign and all; one too large to count is as large as any.
std::optional<milliseconds> seconds_of(std::string_view text) {
    const std::size_t digits = text.find_first_not_of("+-") == 1 ? 1 : 0;
    if (text.size() <= digits ||
        text.find_first_not_of("0123456789", digits) != std::string_view::npos)
        return std::nullopt;
    if (text.front() == '+') text.remove_prefix(1);
    long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc::result_out_of_range)
        return text.front() == '-' ? milliseconds(0) : kLongestBusyWait;
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return clamped(seconds(std::clamp<long long>(value, -1, kLongestBusyWait.count() + 1)));
}

// "Sun, 06 Nov 1994 08:49:37 GMT", the form HTTP writes its dates in.
std::optional<std::chrono::system_clock::time_point> date_of(std::string_view text) {
    std::istringstream in{std::string(text)};
    date::sys_seconds when;
    in >> date::parse("%a, %d %b %Y %H:%M:%S GMT", when);
    if (in.fail() || in.peek() != std::char_traits<char>::eof()) return std::nullopt;
    return when;
}

}  // namespace

bool busy_answer(long status, std::string_view body) {
    // Only a short body: the words may well stand in a long answer of data.
    constexpr std::size_t kShort = 256;
    return status == 429 ||
           (body.size() < kShort && body.find("Too Many Requests") != std::string_view::npos);
}

milliseconds busy_wait(std::optional<std::string_view> retry_after,
                       std::chrono::system_clock::time_point now) {
    if (!retry_after) return kBusyWait;
    const std::string_view text = trim(*retry_after);
    if (const auto wait = seconds_of(text)) return *wait;
    if (const auto when = date_of(text))
        return clamped(std::chrono::duration_cast<milliseconds>(*when - now));
    return kBusyWait;
}

MarketError busy_past_deadline(milliseconds wait, std::string_view deadline_name) {
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(wait).count();
    const std::string under = deadline_name.empty() ? "" : " under " + std::string(deadline_name);
    return MarketError(ErrorKind::RateLimited,
                       "Yahoo Finance is too busy, and the wait before asking again (" +
                           std::to_string(seconds) + " s) is longer than the time left" + under +
                           "; try again later",
                       429);
}

}  // namespace market
