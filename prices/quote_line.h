// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The quote line under the company name, as the label shows it. No widgets, so the
// tests reach it directly.

#include <QColor>
#include <QString>
#include <vector>

#include "market/quote.h"

namespace prices {

// The colour of a change by its direction: up `accent`, down `down`, unchanged the
// line's own muted colour. The arrow and the sign say it too.
QColor change_colour(int direction);

// The parts as the label's rich text: the move of the change in its colour, the rest
// (the time it is from, the other parts) in the label's; every part escaped, so
// nothing the service sent reads as markup. Read as plain text (as screen readers
// do), it is market::quote_line.
QString quote_markup(const std::vector<market::QuotePart>& parts);

}  // namespace prices
