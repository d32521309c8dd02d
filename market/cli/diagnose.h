// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// `quorvane-cli doctor`: each step of reaching the service, run one by one against a
// client, with what each saw.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "market/yahoo_client.h"

struct DiagnosticStep {
    std::string name;  // "DNS", "TLS", "cookie", ...
    bool ok = false;
    std::string detail;  // what was seen, or why it failed
};

// Runs each step against the service in order and reports all of them; later steps
// still run after an earlier one failed so that the report is complete.
std::vector<DiagnosticStep> diagnose(market::YahooClient& client, const std::string& symbol);

// Writes, through `write`, each step of the check and then the first failing one that
// explains the trouble; 1 when a step failed, else 0: the doctor command's output and
// status.
int print_diagnosis(market::YahooClient& client, const std::string& symbol,
                    const std::function<void(std::string_view)>& write);
