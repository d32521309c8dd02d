// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The stateless pieces of the Prices tab: number and time-stamp text, the nearest
// bar under the pointer and where the hover label goes. No widgets, so the tests
// reach them directly.

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "market/exchange_clock.h"
#include "market/types.h"
#include "prices/measure.h"

namespace prices {

// "1,234.50": two decimals, thousands grouped with ","; empty for a missing value.
QString format_price(double value);

// "2,500,000": the whole part, grouped with ","; empty for a missing value.
QString format_volume(double value);

// A tick of the price axis `step` apart from its neighbours, grouped like the prices:
// "12,500" for steps of 500, "1,234.5" for steps of 0.5; empty for a missing value.
QString axis_number(double value, double step);

// A tick of the percent axis while comparing, `step` apart from its neighbours:
// "+12.5 %", "-5 %", "0 %".
QString axis_percent(double value, double step);

// "Last Close: 1,234.50 USD", or without the currency when none is known. A missing
// close reads "n/a", since the service sometimes ends a series on an empty bar.
QString last_close_text(double last_close, const QString& currency);

// Whether any bar has a local hour or minute other than zero (seconds do not count).
// One answer for the whole series: the table and the read-out show every bar alike.
bool series_has_time(const std::vector<std::int64_t>& utc_seconds,
                     const market::ExchangeClock& clock);

// "%Y-%m-%d %H:%M" with a time of day, "%Y-%m-%d" without.
QString format_bar_time(std::int64_t utc_seconds, const market::ExchangeClock& clock,
                        bool with_time);

// What the read-out says of one bar.
struct BarReading {
    QString when;  // its date, as format_bar_time writes it
    double close = market::kMissing;
    // In candle and bar styles: open, high, low and volume too.
    bool ohlc = false;
    double open = market::kMissing, high = market::kMissing, low = market::kMissing;
    double volume = market::kMissing;
    std::vector<std::pair<QString, double>> changes;  // while comparing: each symbol's percent
    std::optional<Measure> from_mark;                 // the move from the mark to this bar
    bool with_time = false;                           // the series has a time of day
    QString events;                                   // "split 4:1", "2 dividends"
};

// The hover read-out: "2024-03-01  |  1,234.50", or "... |  n/a" without a close;
// in candle and bar styles "2024-10-09  |  open 227.78  high 229.75  low 227.17  close
// 229.54  volume 33,591,100" (a missing value "n/a"). After further bars the changes
// ("AAPL +3.2 %  ^GSPC -0.4 %", "n/a" for a series without a value), the move from
// the mark ("from the mark +12.34 (+5.6 %) · 21 bars · 30 days") and the events.
QString read_out_text(const BarReading& r);
QString read_out_text(const QString& when, double close, const QString& events = QString());

// The read-out as a screen reader says it: "2024-10-09, close 229.54", "..., no
// close"; "2024-10-09, open 227.78, high 229.75, low 227.17, close 229.54, volume
// 33,591,100"; then "AAPL up 3.2 percent", "^GSPC no value", "from the mark up 12.34,
// 5.6 percent, over 21 bars, 30 days" and the events, each after a comma.
QString spoken_read_out(const BarReading& r);
QString spoken_read_out(const QString& when, double close, const QString& events = QString());

// The longest read-outs of `pattern` (its when, style and volume) a series whose
// prices lie between `low` and `high` can show, every digit written as `digit`: with
// the widest digit of a font, no read-out of the series is wider than the widest of
// these (the dates of one series are all alike). Changes, marks and events are not
// counted: the window measures those as they come.
QStringList widest_read_outs(const BarReading& pattern, double low, double high, QChar digit);

// Where the hover label may lie in a chart area of `area` pixels whose plot (the axes'
// frame) is `plot`: inside the plot and at least 16 px inside the area's edges. A plot
// not laid out yet (empty) leaves the area's 16 px margins alone.
QRect hover_label_bounds(QSize area, QRect plot);

// Top-left corner of the hover label: 14 px right of and below the pointer, held
// inside `bounds`; where the label does not fit, the left and top bounds win.
QPoint hover_label_pos(QRect bounds, QSize label, QPointF pointer);

// The visible span of one chart axis.
struct AxisSpan {
    double lower = 0;
    double upper = 0;
    friend bool operator==(const AxisSpan&, const AxisSpan&) = default;
};

// The time axis over bars from `first` to `last` (ascending): 2 % of the span as air
// on either side. A single instant has no span: it gets a day and a quarter on either
// side, or an hour and a quarter when the series has a time of day, so that the ticks
// show the dates (or hours) around it.
AxisSpan time_span(double first, double last, bool with_time);

// The price axis over closes from `low` to `high`: 5 % of the span as air on either
// side. Closes that never move get 5 % of their level on either side (1 at zero), so
// that a flat line sits in the middle of an axis that still has a height.
AxisSpan price_span(double low, double high);

inline constexpr int kHoverMargin = 16;
inline constexpr int kHoverOffset = 14;

}  // namespace prices
