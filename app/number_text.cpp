// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/number_text.h"

#include "market/number_text.h"

QString group_thousands(std::string_view number) {
    // Grouping is done by the market library; QString reads its result as UTF-8.
    return QString::fromStdString(market::group_thousands(number));
}
