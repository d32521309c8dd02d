// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/csv.h"

#include <QSaveFile>
#include <string>

#include "market/csv.h"

namespace csv_export {

namespace {

// Characters that cannot stand in a file name on at least one common system; a
// ticker is user input and must not turn the suggestion into a path.
QString file_name_safe(QString part) {
    for (QChar& ch : part) {
        if (ch.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(ch))
            ch = QLatin1Char('_');
    }
    return part;
}

}  // namespace

QByteArray price_csv(const market::PriceTable& table) {
    return QByteArray::fromStdString(market::csv::price_history(table));
}

QByteArray financials_csv(const std::vector<FinancialRecord>& records) {
    std::string out;
    market::csv::append_record(out, {"metric", "value", "as_of"});
    for (const auto& rec : records) {
        const double* number = std::get_if<double>(&rec.value);
        market::csv::append_record(
            out, {rec.metric,
                  number ? market::csv::real_text(*number) : std::get<std::string>(rec.value),
                  rec.as_of});
    }
    return QByteArray::fromStdString(out);
}

QString price_file_name(const QString& ticker, const QString& period, const QString& interval) {
    const QString t = ticker.isEmpty() ? QStringLiteral("DATA") : ticker;
    return file_name_safe(QStringLiteral("%1_%2_%3.csv").arg(t, period, interval));
}

QString financials_file_name(const QString& fetched_ticker, const QString& ticker_field,
                             market::StatementKind report, market::Frequency freq,
                             const QString& year, financials::Quarter quarter) {
    QString ticker = fetched_ticker;
    if (ticker.isEmpty()) ticker = ticker_field.trimmed().toUpper();
    if (ticker.isEmpty()) ticker = QStringLiteral("DATA");
    const QString report_part = financials::report_text(report).remove(QLatin1Char(' '));
    const QString year_part = year.isEmpty() ? QStringLiteral("all") : year;
    const QString quarter_part = freq == market::Frequency::Quarterly
                                     ? financials::quarter_text(quarter).toLower()
                                     : QStringLiteral("na");
    return file_name_safe(QStringLiteral("%1_%2_%3_%4_%5.csv")
                              .arg(ticker, report_part, financials::frequency_text(freq).toLower(),
                                   year_part, quarter_part));
}

Result<Done> write_file_atomically(const QString& path, const QByteArray& data) {
    const auto failure = [&path](const QString& reason) { return write_failure(path, reason); };
    // QSaveFile writes a temporary file beside the target and renames it over the
    // target only in commit(); on any failure the old file stays. Unbuffered, so
    // that a short write (full disk) is seen here: with Qt's write buffer, a short
    // final flush inside commit() can go unreported and a truncated file replace
    // the old one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return failure(file.errorString());
    qint64 done = 0;
    while (done < data.size()) {
        const qint64 n = file.write(data.constData() + done, data.size() - done);
        if (n <= 0) {
            // The write after a short one carries the system's reason.
            const QString reason = file.errorString();
            file.cancelWriting();
            return failure(reason);
        }
        done += n;
    }
    if (!file.commit()) return failure(file.errorString());
    return Done{};
}

Failure write_failure(const QString& path, const QString& reason) {
    return {QStringLiteral("Could not write %1: %2").arg(path, reason)};
}

}  // namespace csv_export
