// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Price tables written as the exchange's wall-clock times of their bars, for the
// tables of cases of the market chart's rules.

#include <QDateTime>
#include <QTimeZone>
#include <cstdint>
#include <string>
#include <vector>

#include "market/types.h"

namespace chart_test {

// The instant of "2024-03-08 09:30" (or "2024-03-08", midnight) on the wall clock of
// `zone`.
inline std::int64_t instant(const char* zone, const std::string& local) {
    const QString text = QString::fromStdString(local);
    const QDateTime t = text.size() > 10
                            ? QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm"))
                            : QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd"));
    return QDateTime(t.date(), t.time(), QTimeZone(QByteArray(zone))).toSecsSinceEpoch();
}

// Bars at `times` on the clock of `zone`, with `closes` (and no other column).
inline market::PriceTable bars_at(const char* zone, const std::vector<std::string>& times,
                                  std::vector<double> closes = {}) {
    market::PriceTable t;
    t.clock = market::ExchangeClock(zone);
    for (const std::string& local : times) t.date.push_back(instant(zone, local));
    if (closes.empty()) closes.assign(times.size(), 100.0);
    t.close = std::move(closes);
    return t;
}

// Bars every `minutes` from `open` to before `close` on each of `days`, on the clock
// of `zone`: intraday sessions.
inline market::PriceTable sessions(const char* zone, const std::vector<std::string>& days,
                                   const char* open, const char* close, int minutes) {
    std::vector<std::string> times;
    const QTime from = QTime::fromString(QString::fromLatin1(open), QStringLiteral("HH:mm"));
    const QTime to = QTime::fromString(QString::fromLatin1(close), QStringLiteral("HH:mm"));
    for (const std::string& day : days)
        for (QTime t = from; t < to && t >= from; t = t.addSecs(60 * minutes))
            times.push_back(day + " " + t.toString(QStringLiteral("HH:mm")).toStdString());
    return bars_at(zone, times);
}

}  // namespace chart_test
