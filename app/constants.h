// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Program-wide constants. COLORS is the single source of every colour: the
// stylesheet, the chart, the pop-up and the logo all read it by name.

#include <QColor>
#include <QString>

#include "market/interval.h"

inline const QString APP_TITLE = QStringLiteral("Quorvane");
inline constexpr market::Period DEFAULT_PERIOD = "6mo";
inline constexpr market::Interval DEFAULT_INTERVAL = "1d";

struct Palette {
    QColor bg{0x0f, 0x13, 0x18};
    QColor panel{0x15, 0x1b, 0x23};
    QColor muted{0x9c, 0xa3, 0xaf};
    QColor text{0xe5, 0xe7, 0xeb};
    QColor border{0x4C, 0x61, 0x7D};
    QColor accent{0x16, 0xa3, 0x4a};
    QColor accent_dim{0x0b, 0x7d, 0x36};
    // A fall: the quote's change as text on `bg` (6.7:1), falling candles, bars and
    // volumes on `panel`; a rise takes `accent` (5.7:1).
    QColor down{0xf8, 0x71, 0x71};
    QColor table_row{0x11, 0x16, 0x1c};
    QColor table_alt{0x0e, 0x14, 0x1a};
    // The chart's frame while it has the keyboard. Near white: no series is drawn in
    // it (series take `accent`, reds, muted greys and the palette's hues), so a
    // focused empty chart never looks like data.
    QColor focus{0xf8, 0xfa, 0xfc};
    // The other symbols laid over the main series, in the order they were added.
    QColor compare_1{0x60, 0xa5, 0xfa};
    QColor compare_2{0xf5, 0x9e, 0x0b};
    QColor compare_3{0xc0, 0x84, 0xfc};
    // The moving averages of 20, 50 and 200 bars, thin lines that stay behind the prices.
    QColor average_1{0x7f, 0xa8, 0x9f};
    QColor average_2{0xb3, 0x9a, 0x6b};
    QColor average_3{0xb3, 0x8a, 0x9a};
};
inline const Palette COLORS;
