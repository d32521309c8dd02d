// SPDX-License-Identifier: GPL-3.0-or-later
// The CSV files: quoting, raw values, time stamps, suggested names and the
// all-or-nothing write.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <charconv>
#include <cmath>
#include <limits>

#include "export/csv.h"
#include "file_size_limit.h"
#include "support/csv_reader.h"
#include "support/fake_market.h"

namespace {

// The non-finite values the writer must print as text; negative infinity is expected as -inf.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Writes bytes without the code under test, to set up a file the atomic write must keep. Returns
// true only if the open succeeds and every byte is written.
bool write_file(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// ---- whole files ----

TEST(FinancialsCsv, RecordOrderAndUnformattedValues) {
    // A plain number, a fraction, a metric with a comma, a text value with quotes, negative
    // infinity and an older period. The expected bytes show input order kept, a header first and
    // CRLF record ends.
    const std::vector<FinancialRecord> records = {
        {"Total Revenue", 383285000000.0, "2023-09-30"},
        {"Basic EPS", 6.165, "2023-09-30"},
        {"EPS, diluted", 6.13, "2023-09-30"},
        {"Note", std::string("restated \"Q4\""), "2023-09-30"},
        {"Ratio", -kInf, "2023-09-30"},
        {"Amortization", 0.5, "2022-09-30"},
    };
    // Values are written without grouping or exponent: 383285000000.0 comes out as 383285000000,
    // and 6.165 stays 6.165. A field with a comma is quoted, and quotes inside a field are
    // doubled.
    const QByteArray expected =
        "metric,value,as_of\r\n"
        "Total Revenue,383285000000,2023-09-30\r\n"
        "Basic EPS,6.165,2023-09-30\r\n"
        "\"EPS, diluted\",6.13,2023-09-30\r\n"
        "Note,\"restated \"\"Q4\"\"\",2023-09-30\r\n"
        "Ratio,-inf,2023-09-30\r\n"
        "Amortization,0.5,2022-09-30\r\n";
    EXPECT_EQ(csv_export::financials_csv(records), expected);
}

// ---- suggested names ----

TEST(SuggestedNames, PriceHistory) {
    EXPECT_EQ(csv_export::price_file_name("AAPL", "1y", "5d"), QStringLiteral("AAPL_1y_5d.csv"));
    // An empty ticker falls back to DATA.
    EXPECT_EQ(csv_export::price_file_name("", "6mo", "1d"), QStringLiteral("DATA_6mo_1d.csv"));
    // A ticker never turns the suggestion into a path.
    EXPECT_EQ(csv_export::price_file_name("BRK/B", "1y", "1d"), QStringLiteral("BRK_B_1y_1d.csv"));
}

TEST(SuggestedNames, Financials) {
    using financials::Quarter;
    using market::Frequency;
    using market::StatementKind;
    // Each case gives the fetched ticker, the Ticker field text, report, frequency, Year text and
    // Quarter, with the expected name. The field is trimmed and upper-cased, an empty Year becomes
    // all, and a blank field falls back to DATA.
    const struct {
        const char* fetched;
        const char* field;
        StatementKind report;
        Frequency freq;
        const char* year;
        Quarter quarter;
        const char* name;
    } cases[] = {
        {"", " xyz ", StatementKind::CashFlow, Frequency::Quarterly, "2024", Quarter::Q2,
         "XYZ_CashFlow_quarterly_2024_q2.csv"},
        {"", "xyz", StatementKind::Income, Frequency::Annual, "", Quarter::All,
         "XYZ_IncomeStatement_annual_all_na.csv"},
        // Annual: the quarter, whatever the list shows, is "na".
        {"", "xyz", StatementKind::Balance, Frequency::Annual, "2023", Quarter::Q3,
         "XYZ_BalanceSheet_annual_2023_na.csv"},
        {"", "xyz", StatementKind::Balance, Frequency::Quarterly, "", Quarter::All,
         "XYZ_BalanceSheet_quarterly_all_all.csv"},
        // The fetched ticker comes before the Ticker field.
        {"AAPL", "msft", StatementKind::Income, Frequency::Annual, "2024", Quarter::All,
         "AAPL_IncomeStatement_annual_2024_na.csv"},
        {"", "   ", StatementKind::Income, Frequency::Annual, "2024", Quarter::All,
         "DATA_IncomeStatement_annual_2024_na.csv"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(csv_export::financials_file_name(c.fetched, c.field, c.report, c.freq, c.year,
                                                   c.quarter)
                      .toStdString(),
                  c.name);
}

// ---- writing ----

class AtomicWrite : public ::testing::Test {
protected:
    // Each test gets a fresh folder. entries() lists hidden files too, so a temporary file left
    // beside the target would show up.
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }
    QStringList entries() const {
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};

TEST_F(AtomicWrite, CreatesAndReplaces) {
    const QString target = path("out.csv");
    EXPECT_TRUE(csv_export::write_file_atomically(target, "a,b\r\n").ok());
    EXPECT_EQ(read_file(target.toStdString()), "a,b\r\n");
    EXPECT_TRUE(csv_export::write_file_atomically(target, "c\r\n").ok());
    EXPECT_EQ(read_file(target.toStdString()), "c\r\n");
    // After two writes to the same target, the folder holds only that one file.
    EXPECT_EQ(entries(), QStringList{"out.csv"});
}

TEST_F(AtomicWrite, MissingFolderFailsWithPathInMessage) {
    const QString target = path("no/such/folder/out.csv");
    const auto written = csv_export::write_file_atomically(target, "x");
    ASSERT_FALSE(written.ok());
    // The error text must name the full target path.
    EXPECT_TRUE(written.error().contains(target)) << written.error().toStdString();
    EXPECT_FALSE(QFile::exists(target));
}

TEST_F(AtomicWrite, FailedWriteLeavesExistingFileWhole) {
    const QString target = path("prices.csv");
    ASSERT_TRUE(write_file(target, "old contents\r\n"));
    // 500 daily rows give a CSV far larger than the 64-byte limit below, so the write must fail
    // partway.
    const QByteArray big = csv_export::price_csv(make_daily_prices(500));
    bool written = true;
    {
        // Scoped to this block, so the earlier size limit and signal handling are back before the
        // checks run.
        FileSizeLimit disk_full(64);
        written = csv_export::write_file_atomically(target, big).ok();
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(read_file(target.toStdString()), "old contents\r\n");
    EXPECT_EQ(entries(), QStringList{"prices.csv"});  // no temporary file left behind
}

TEST_F(AtomicWrite, FinancialsRoundTrip) {
    // Values chosen to test quoting and number text: a comma with quotes, an accented metric with
    // a line break in it, a repeating fraction and a tiny magnitude.
    const std::vector<FinancialRecord> records = {
        {"Total Revenue", 383285000000.0, "2024-09-30"},
        {"EPS, \"diluted\"", 6.08, "2024-09-30"},
        {"Résultat net\nconsolidé", -1.0 / 3.0, "2024-09-30"},
        {"Tiny", 1e-12, "2023-09-30"},
        {"Comment", std::string("n/a, see \"notes\""), "2023-09-30"},
    };
    const QString target = path("fin.csv");
    ASSERT_TRUE(
        csv_export::write_file_atomically(target, csv_export::financials_csv(records)).ok());

    // Read back with the reader that does not depend on the writer. A quoting fault would show as
    // a wrong field count or wrong text.
    const CsvRows rows = read_csv_file(target.toStdString());
    ASSERT_EQ(rows.size(), records.size() + 1);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"metric", "value", "as_of"}));
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto& row = rows[i + 1];
        ASSERT_EQ(row.size(), 3u) << i;
        EXPECT_EQ(row[0], records[i].metric);
        if (const double* d = std::get_if<double>(&records[i].value)) {
            // Doubles must come back exactly: -1.0/3.0 and 1e-12 pass only if the writer prints
            // enough digits.
            EXPECT_EQ(parse_double(row[1]), *d) << i;
        } else {
            EXPECT_EQ(row[1], std::get<std::string>(records[i].value));
        }
        EXPECT_EQ(row[2], records[i].as_of);
    }
}

}  // namespace
