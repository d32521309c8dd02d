/*
 * Parses CSV text into rows of fields in one pass over its characters, using two flags: quoted,
 * and whether the current field has begun. Together they decide whether a quote opens a field,
 * stands for a doubled quote, or is rejected. read_csv_file decodes a file as UTF-8 and hands it
 * to the parser. read_bytes returns the raw contents, or an empty array when the file cannot be
 * opened.
 */
#pragma once
// A small RFC 4180 reader for the tests: quoted fields with doubled quotes and
// embedded line breaks, CRLF or LF record ends. Independent of the writer under test.

#include <QFile>
#include <QString>
#include <stdexcept>
#include <vector>

using CsvRows = std::vector<std::vector<QString>>;

// Line breaks inside quotes stay in the field; outside quotes they end the record. For example,
// a,"b""c" followed by CRLF gives one row with the fields a and b"c.
inline CsvRows read_csv_text(const QString& text) {
    CsvRows rows;
    std::vector<QString> row;
    QString field;
    bool quoted = false;
    bool field_started = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // Inside quotes, a doubled quote adds one quote and skips its partner. A single
                // quote ends the quoting, and any later characters before a comma still join the
                // same field.
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                    field += QLatin1Char('"');
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        // A quote opens quoting only as a field's first character. field_started stays true, so an
        // empty quoted field at the end of the text still makes a row.
        if (c == QLatin1Char('"') && !field_started) {
            quoted = true;
            field_started = true;
        } else if (c == QLatin1Char(',')) {
            row.push_back(field);
            field.clear();
            field_started = false;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // CRLF counts as one record end, and a lone CR or LF also ends one. So two LFs in a
            // row give two rows, each with one empty field.
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
            row.push_back(field);
            rows.push_back(row);
            row.clear();
            field.clear();
            field_started = false;
        } else if (c == QLatin1Char('"')) {
            throw std::runtime_error("quote inside an unquoted field");
        } else {
            field += c;
            field_started = true;
        }
    }
    if (quoted) throw std::runtime_error("unterminated quoted field");
    // Keeps a last row that has no line end after it. An empty text gives zero rows.
    if (field_started || !row.empty()) {
        row.push_back(field);
        rows.push_back(row);
    }
    return rows;
}

inline CsvRows read_csv_file(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot open " + path.toStdString());
    return read_csv_text(QString::fromUtf8(f.readAll()));
}

inline QByteArray read_bytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}
