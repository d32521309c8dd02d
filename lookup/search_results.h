// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Company lookup logic that needs no window: reading the client's loosely typed
// search answer, the pop-up's row text and geometry, list navigation and what a
// pick writes. FinanceApp's handlers are thin wrappers around these.

#include <QPoint>
#include <QSize>
#include <QString>
#include <vector>

#include "market/types.h"

namespace lookup {

inline constexpr int kMaxHits = 10;       // hits kept from one search
inline constexpr int kMinQueryChars = 3;  // shorter texts never search
inline constexpr int kTypePauseMs = 250;  // pause in typing before a search
inline constexpr int kFocusListMs = 260;  // Down: wait before the list takes the focus
inline constexpr int kMaxPopupHeight = 220;

// "{name} ({sym}) - {exch}"; without an exchange the text ends in ") ".
QString suggestion_row_text(const market::SearchResult& hit);

// The Company field's text trimmed, or a null QString when it has fewer than
// kMinQueryChars characters (code points, so "été" counts 3 and an emoji 1).
QString search_query(const QString& field_text);

// Pop-up height for `hits` rows of the theme's height plus the ring, capped at 220.
int popup_height(int hits);

// Row reached from `current` by `step` (-1 Up, +1 Down) in a list of `rows`,
// wrapping at both ends; -1 when the list is empty.
int wrap_row(int current, int rows, int step);

// Whether `p` lies in the box at `top_left` of `size`, both far edges included:
// a press at exactly left + width still counts as on the field.
bool covers(QPoint top_left, QSize size, QPoint p);

// What a pick writes: the symbol into Ticker, the name (or the symbol when the
// hit has none) into Company, and "{name} ({sym})" into the selection label.
struct PickTexts {
    QString ticker;
    QString company;
    QString label;
};
PickTexts pick_texts(const market::SearchResult& hit);

}  // namespace lookup
