// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A service too busy to answer: how it says so, and how long to wait before asking it
// once more.

#include "internal.h"

#include <chrono>
#include <optional>
#include <string_view>

#include "market/errors.h"

namespace market {

// The longest wait for a busy service: a person is waiting for the answer.
inline constexpr std::chrono::seconds kLongestBusyWait{10};
// The wait when the service does not say how long.
inline constexpr std::chrono::seconds kBusyWait{2};

// Whether an answer says the service is too busy: 429, or the short text its edge
// sends instead of an answer ("Edge: Too Many Requests"), whatever the status.
bool busy_answer(long status, std::string_view body);

// How long to wait before asking once more, from the answer's Retry-After: a number of
// seconds, or an HTTP date read against `now`; kBusyWait without one, or with one that
// is neither. Never below zero nor above kLongestBusyWait.
std::chrono::milliseconds busy_wait(std::optional<std::string_view> retry_after,
                                    std::chrono::system_clock::time_point now);

// The failure of a request whose wait for a busy service would pass the caller's
// deadline, named `deadline_name` where the user sets it ("--timeout").
MarketError busy_past_deadline(std::chrono::milliseconds wait, std::string_view deadline_name);

}  // namespace market
