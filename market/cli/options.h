// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command line of quorvane-cli, read and checked before anything is sent: every
// mistake in it ends the command with the usage and status 2, and none reaches the
// service.

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "market/market_data.h"
#include "market/yahoo_settings.h"

// A mistake on the command line: exit status 2, with the usage.
struct Usage : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Text shown back to the user: what they typed, or what the service sent.
std::string shown(std::string_view text);

using Args = std::vector<std::string>;

struct Options {
    market::YahooSettings settings;
    std::chrono::milliseconds timeout = std::chrono::seconds(30);
    market::Hours hours = market::Hours::Regular;  // of a history's intraday bars
    std::optional<std::string> ca_file;            // as given; read once the command is known
    bool json = false;                             // profile: one JSON object
    Args command;
    bool help = false;
    bool version = false;
};

// The options and the command with its operands, each option's value checked as it is
// read; a CA file is read by read_ca_file, once the command is known to be right.
Options parse_options(int argc, char** argv);

// The PEM text of a CA file, read once (a pipe or a FIFO gives its bytes only once) and
// no later than `deadline`; refuses one that cannot serve as the only trust, read as
// the TLS library will read it.
std::string read_ca_file(const std::string& path, std::chrono::steady_clock::time_point deadline);
