// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// QCustomPlot's header still spells Qt's keywords (signals, slots, foreach), which
// this project switches off with QT_NO_KEYWORDS; they are lent to it for the include.

#ifdef QT_NO_KEYWORDS
#define signals Q_SIGNALS
#define slots Q_SLOTS
#define foreach Q_FOREACH
#include <qcustomplot.h>
#undef signals
#undef slots
#undef foreach
#else
#include <qcustomplot.h>
#endif
