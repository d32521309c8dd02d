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
    QColor table_row{0x11, 0x16, 0x1c};
    QColor table_alt{0x0e, 0x14, 0x1a};
    // The chart's frame while it has the keyboard. Near white: no series is drawn in
    // it (series take `accent`, reds, muted greys and the palette's hues), so a
    // focused empty chart never looks like data.
    QColor focus{0xf8, 0xfa, 0xfc};
};
inline const Palette COLORS;
