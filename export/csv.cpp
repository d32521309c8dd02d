#include "export/csv.h"

#include <QSaveFile>
#include <charconv>
#include <chrono>
#include <cmath>
#include <date/tz.h>

namespace csv_export {

namespace {

const QString kEol = QStringLiteral("\r\n");

QString to_qstring(const char* first, const char* last) {
    return QString::fromLatin1(first, static_cast<qsizetype>(last - first));
}

// Whole number without exponent or decimals; volumes are counts.
QString whole_text(double x) {
    if (std::isnan(x)) return {};
    if (std::isinf(x)) return real_text(x);
    char buf[400];
    const auto [end, ec] =
        std::to_chars(buf, buf + sizeof buf, std::nearbyint(x) + 0.0, std::chars_format::fixed, 0);
    if (ec != std::errc()) return real_text(x);
    return to_qstring(buf, end);
}

QString column_value(const std::optional<std::vector<double>>& column, std::size_t i) {
    // A column shorter than the dates reads as missing values, not as a fault.
    if (!column || i >= column->size()) return {};
    return real_text((*column)[i]);
}

void append_row(QString& out, const QStringList& fields) {
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0) out += QLatin1Char(',');
        out += quote_field(fields[i]);
    }
    out += kEol;
}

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

QString quote_field(const QString& field) {
    const bool needs_quotes = field.contains(QLatin1Char(',')) ||
                              field.contains(QLatin1Char('"')) ||
                              field.contains(QLatin1Char('\n')) || field.contains(QLatin1Char('\r'));
    if (!needs_quotes) return field;
    QString quoted = field;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString real_text(double x) {
    if (std::isnan(x)) return {};
    if (std::isinf(x)) return x > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    char buf[400];
    // Plain decimals for the magnitudes prices and statements have (so 383285000000
    // is not written 3.83285e+11); shortest round-trip exponent form beyond them.
    const double mag = std::fabs(x);
    const bool fixed = mag == 0.0 || (mag >= 1e-7 && mag < 1e21);
    const auto [end, ec] = fixed ? std::to_chars(buf, buf + sizeof buf, x + 0.0, std::chars_format::fixed)
                                 : std::to_chars(buf, buf + sizeof buf, x);
    if (ec != std::errc()) return QString::number(x, 'g', 17);
    return to_qstring(buf, end);
}

QString iso_timestamp(std::int64_t epoch_seconds, const std::string& time_zone) {
    using namespace std::chrono;
    const sys_seconds instant{seconds{epoch_seconds}};
    seconds offset{0};
    bool zoned = false;
    if (!time_zone.empty()) {
        // An unknown zone name still leaves a correct instant, written in UTC.
        try {
            offset = date::locate_zone(time_zone)->get_info(instant).offset;
            zoned = true;
        } catch (const std::exception&) {
        }
    }
    const auto local = instant + offset;
    const auto day = floor<days>(local);
    const year_month_day ymd{day};
    const hh_mm_ss tod{local - day};
    QString out = QString::asprintf("%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(ymd.year()),
                                    static_cast<unsigned>(ymd.month()),
                                    static_cast<unsigned>(ymd.day()),
                                    static_cast<int>(tod.hours().count()),
                                    static_cast<int>(tod.minutes().count()),
                                    static_cast<int>(tod.seconds().count()));
    if (!zoned) return out + QLatin1Char('Z');
    const auto total = offset.count();
    const auto abs_minutes = (total < 0 ? -total : total) / 60;
    out += QString::asprintf("%c%02d:%02d", total < 0 ? '-' : '+', static_cast<int>(abs_minutes / 60),
                             static_cast<int>(abs_minutes % 60));
    return out;
}

QByteArray price_csv(const market::PriceTable& table) {
    struct Column {
        const char* name;
        const std::optional<std::vector<double>>* values;
        bool whole;
    };
    const Column all[] = {{"open", &table.open, false},  {"high", &table.high, false},
                          {"low", &table.low, false},    {"close", &table.close, false},
                          {"volume", &table.volume, true}};
    std::vector<const Column*> present;
    QStringList header{QStringLiteral("date")};
    for (const Column& c : all) {
        if (!c.values->has_value()) continue;
        present.push_back(&c);
        header << QString::fromLatin1(c.name);
    }

    QString out;
    append_row(out, header);
    for (std::size_t i = 0; i < table.size(); ++i) {
        QStringList row{iso_timestamp(table.date[i], table.time_zone)};
        for (const Column* c : present) {
            if (!c->whole) {
                row << column_value(*c->values, i);
            } else {
                const auto& v = *c->values;
                row << (v && i < v->size() ? whole_text((*v)[i]) : QString());
            }
        }
        append_row(out, row);
    }
    return out.toUtf8();
}

QByteArray financials_csv(const std::vector<FinancialRecord>& records) {
    QString out;
    append_row(out, {QStringLiteral("metric"), QStringLiteral("value"), QStringLiteral("as_of")});
    for (const auto& rec : records) {
        const QString value = std::holds_alternative<double>(rec.value)
                                  ? real_text(std::get<double>(rec.value))
                                  : std::get<QString>(rec.value);
        append_row(out, {rec.metric, value, rec.as_of});
    }
    return out.toUtf8();
}

QString price_file_name(const QString& ticker, const QString& period, const QString& interval) {
    const QString t = ticker.isEmpty() ? QStringLiteral("DATA") : ticker;
    return file_name_safe(QStringLiteral("%1_%2_%3.csv").arg(t, period, interval));
}

QString financials_file_name(const QString& fetched_ticker, const QString& ticker_field,
                             const QString& report, const QString& freq, const QString& year,
                             const QString& quarter) {
    QString ticker = fetched_ticker;
    if (ticker.isEmpty()) ticker = ticker_field.trimmed().toUpper();
    if (ticker.isEmpty()) ticker = QStringLiteral("DATA");
    QString report_part = report;
    report_part.remove(QLatin1Char(' '));
    const QString year_part = year.isEmpty() ? QStringLiteral("all") : year;
    const QString quarter_part =
        freq == QLatin1String("Quarterly") ? quarter.toLower() : QStringLiteral("na");
    return file_name_safe(QStringLiteral("%1_%2_%3_%4_%5.csv")
                              .arg(ticker, report_part, freq.toLower(), year_part, quarter_part));
}

QString write_file_atomically(const QString& path, const QByteArray& data) {
    const auto failure = [&path](const QString& reason) {
        return QStringLiteral("Could not write %1: %2").arg(path, reason);
    };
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
    return {};
}

}  // namespace csv_export
