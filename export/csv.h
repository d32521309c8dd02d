#pragma once
// The two CSV files the window saves, their suggested names, and the write itself.
// The text of both comes from the client library's CSV writer (market/csv.h), the
// same one the command line prints with.

#include <QByteArray>
#include <QString>
#include <vector>

#include "financials/financial_record.h"
#include "market/types.h"

namespace csv_export {

// Columns date, open, high, low, close, volume (those the table has), all bars.
QByteArray price_csv(const market::PriceTable& table);

// Columns metric, value, as_of, records in the order given.
QByteArray financials_csv(const std::vector<FinancialRecord>& records);

// "{ticker}_{period}_{interval}.csv", ticker "DATA" when none is known.
QString price_file_name(const QString& ticker, const QString& period, const QString& interval);

// "{ticker}_{report}_{freq}_{year}_{quarter}.csv": the fetched ticker, else the
// Ticker field (trimmed, upper case), else "DATA"; the report without spaces; the
// frequency in lower case; the year or "all"; the quarter in lower case for
// quarterly data, else "na".
QString financials_file_name(const QString& fetched_ticker, const QString& ticker_field,
                             const QString& report, const QString& freq, const QString& year,
                             const QString& quarter);

// Replaces `path` with `data` in one step: either the whole new file is in place
// or the old one (if any) is untouched. Returns an empty text on success, else
// a message naming the path and the reason.
QString write_file_atomically(const QString& path, const QByteArray& data);

}  // namespace csv_export
