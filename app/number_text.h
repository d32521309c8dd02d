// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the window writes numbers: thousands grouped with ",", the decimal point ".".

#include <QString>
#include <string_view>

// Inserts "," between groups of three digits of the integer part of a number already
// written in digits ("-1234567.89" gives "-1,234,567.89").
QString group_thousands(std::string_view number);
