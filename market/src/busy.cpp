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

// `text` read whole in `format`.
std::optional<date::sys_seconds> parsed(std::string_view text, const char* format) {
    std::istringstream in{std::string(text)};
    date::sys_seconds when;
    in >> date::parse(format, when);
    if (in.fail() || in.peek() != std::char_traits<char>::eof()) return std::nullopt;
    return when;
}

// A two-digit year, read as this century's, taken back a century when that would be
// more than 50 years ahead of `now`, as HTTP asks of its recipients.
std::optional<date::sys_seconds> in_its_century(date::sys_seconds when,
                                                std::chrono::system_clock::time_point now) {
    const auto day = date::floor<date::days>(when);
    const date::year_month_day read{day};
    const int this_year = int(date::year_month_day{date::floor<date::days>(now)}.year());
    int year = this_year / 100 * 100 + (int(read.year()) % 100 + 100) % 100;
    if (year > this_year + 50) year -= 100;
    const date::year_month_day dated = date::year{year} / read.month() / read.day();
    if (!dated.ok()) return std::nullopt;  // 29 February of a year without one
    return date::sys_days{dated} + (when - day);
}

// An HTTP date in any of the three forms a recipient must accept: "Sun, 06 Nov 1994
// 08:49:37 GMT", the one HTTP writes now, and the obsolete "Sunday, 06-Nov-94 08:49:37
// GMT" (RFC 850) and "Sun Nov  6 08:49:37 1994" (asctime), all on UTC's clock.
std::optional<std::chrono::system_clock::time_point> date_of(
    std::string_view text, std::chrono::system_clock::time_point now) {
    if (const auto when = parsed(text, "%a, %d %b %Y %H:%M:%S GMT")) return *when;
    if (const auto when = parsed(text, "%A, %d-%b-%y %H:%M:%S GMT"))
        return in_its_century(*when, now);
    if (const auto when = parsed(text, "%a %b %e %H:%M:%S %Y")) return *when;
    return std::nullopt;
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
    if (const auto when = date_of(text, now))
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
