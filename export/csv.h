// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The two CSV files the window saves, their suggested names, and the write itself.
// The text of both comes from the client library's CSV writer (market/csv.h), the
// same one the command line prints with.

#include <QByteArray>
#include <QString>
#include <vector>

#include "app/result.h"
#include "financials/financial_record.h"
#include "financials/statement_select.h"
#include "market/types.h"

namespace csv_export {

// Columns date, open, high, low, close, volume (those the table has), all bars.
QByteArray price_csv(const market::PriceTable& table);

// Columns metric, value, as_of, records in the order given.
QByteArray financials_csv(const std::vector<FinancialRecord>& records);

// "{ticker}_{period}_{interval}.csv", ticker "DATA" when none is known.
QString price_file_name(const QString& ticker, const QString& period, const QString& interval);

// "{ticker}_{report}_{freq}_{year}_{quarter}.csv": the fetched ticker, else the
// Ticker field (trimmed, upper case), else "DATA"; the report's text without spaces;
// the frequency's text in lower case; the Year text or "all"; the quarter's text in
// lower case for quarterly data, else "na".
QString financials_file_name(const QString& fetched_ticker, const QString& ticker_field,
                             market::StatementKind report, market::Frequency freq,
                             const QString& year, financials::Quarter quarter);

// Replaces `path` with `data` in one step: either the whole new file is in place
// or the old one (if any) is untouched. A failure's message is write_failure's.
Result<Done> write_file_atomically(const QString& path, const QByteArray& data);

// A save to `path` that failed for `reason`: "Could not write {path}: {reason}".
Failure write_failure(const QString& path, const QString& reason);

}  // namespace csv_export
