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
#include "tests/export/csv_reader.h"
#include "tests/export/file_size_limit.h"
#include "tests/support/fake_market.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

bool write_file(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

double parse_double(const QString& text) {
    if (text.isEmpty()) return kNaN;
    const std::string s = text.toStdString();
    double v = 0;
    const auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    EXPECT_EQ(res.ptr, s.data() + s.size()) << "not a number: " << s;
    return v;
}

// ---- fields ----

TEST(QuoteField, QuotesOnlyWhatRfc4180Needs) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"Total Revenue", "Total Revenue"},
        {"", ""},
        {" padded ", " padded "},
        {"EPS, diluted", "\"EPS, diluted\""},
        {"the \"core\" margin", "\"the \"\"core\"\" margin\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\rhere", "\"cr\rhere\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(csv_export::quote_field(QString::fromUtf8(c.in)).toStdString(), c.out) << c.in;
}

TEST(RealText, ShortestRoundTripWithoutNeedlessExponent) {
    const struct {
        double in;
        const char* out;
    } cases[] = {
        {0.1, "0.1"},
        {100.0, "100"},
        {187.25, "187.25"},
        {383285000000.0, "383285000000"},
        {-96995000000.0, "-96995000000"},
        {1.0 / 3.0, "0.3333333333333333"},
        {-0.0, "0"},
        {1e-10, "1e-10"},
        {1.5e22, "1.5e+22"},
        {kNaN, ""},
        {kInf, "inf"},
        {-kInf, "-inf"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(csv_export::real_text(c.in).toStdString(), c.out) << c.in;
        if (std::isfinite(c.in)) {
            EXPECT_EQ(parse_double(csv_export::real_text(c.in)), c.in) << "round trip " << c.in;
        }
    }
}

TEST(IsoTimestamp, OffsetOfTheBarsZoneAtThatInstant) {
    const struct {
        std::int64_t epoch;
        const char* zone;
        const char* out;
    } cases[] = {
        {1709269200, "America/New_York", "2024-03-01T00:00:00-05:00"},   // winter
        {1719806400, "America/New_York", "2024-07-01T00:00:00-04:00"},   // summer time
        {1709303400, "America/New_York", "2024-03-01T09:30:00-05:00"},   // intraday
        {1709251200, "Asia/Kolkata", "2024-03-01T05:30:00+05:30"},       // half-hour offset
        {1709251200, "Europe/London", "2024-03-01T00:00:00+00:00"},      // zone at UTC
        {1709251200, "", "2024-03-01T00:00:00Z"},                        // no zone given
        {1709251200, "Not/A_Zone", "2024-03-01T00:00:00Z"},              // unknown zone: UTC
        {-86400, "", "1969-12-31T00:00:00Z"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(csv_export::iso_timestamp(c.epoch, c.zone).toStdString(), c.out)
            << c.epoch << " " << c.zone;
}

// ---- whole files ----

TEST(PriceCsv, EveryBarWithMissingValuesLeftEmpty) {
    auto table = make_daily_prices(150);
    (*table.close)[120] = kNaN;
    (*table.volume)[120] = kNaN;
    (*table.open)[0] = 99.125;

    const QByteArray bytes = csv_export::price_csv(table);
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    const CsvRows rows = read_csv_text(QString::fromUtf8(bytes));
    ASSERT_EQ(rows.size(), 151u);
    EXPECT_EQ(rows[0], (std::vector<QString>{"date", "open", "high", "low", "close", "volume"}));
    EXPECT_EQ(rows[1], (std::vector<QString>{"2024-01-02T00:00:00-05:00", "99.125", "101", "99",
                                             "100", "1000"}));
    // Bar 120 falls in New York summer time: its midnight carries the summer offset.
    EXPECT_EQ(rows[121], (std::vector<QString>{"2024-05-01T00:00:00-04:00", "219.5", "221",
                                               "219", "", ""}));
    EXPECT_EQ(rows[150][5], QStringLiteral("150000"));
}

TEST(PriceCsv, OnlyTheColumnsTheTableHas) {
    market::PriceTable table;
    table.date = {1709251200, 1709337600};
    table.close = std::vector<double>{187.5};  // shorter than the dates
    const CsvRows rows = read_csv_text(QString::fromUtf8(csv_export::price_csv(table)));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (std::vector<QString>{"date", "close"}));
    EXPECT_EQ(rows[1], (std::vector<QString>{"2024-03-01T00:00:00Z", "187.5"}));
    EXPECT_EQ(rows[2], (std::vector<QString>{"2024-03-02T00:00:00Z", ""}));
}

TEST(PriceCsv, VolumeIsWholeNumber) {
    market::PriceTable table;
    table.date = {1709251200};
    table.volume = std::vector<double>{123456789012.0};
    const CsvRows rows = read_csv_text(QString::fromUtf8(csv_export::price_csv(table)));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][1], QStringLiteral("123456789012"));
}

TEST(FinancialsCsv, RecordOrderAndUnformattedValues) {
    const std::vector<FinancialRecord> records = {
        {"Total Revenue", 383285000000.0, "2023-09-30"},
        {"Basic EPS", 6.165, "2023-09-30"},
        {"EPS, diluted", 6.13, "2023-09-30"},
        {"Note", QStringLiteral("restated \"Q4\""), "2023-09-30"},
        {"Ratio", -kInf, "2023-09-30"},
        {"Amortization", 0.5, "2022-09-30"},
    };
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
    EXPECT_EQ(csv_export::price_file_name("", "6mo", "1d"), QStringLiteral("DATA_6mo_1d.csv"));
    // A ticker never turns the suggestion into a path.
    EXPECT_EQ(csv_export::price_file_name("BRK/B", "1y", "1d"), QStringLiteral("BRK_B_1y_1d.csv"));
}

TEST(SuggestedNames, Financials) {
    const struct {
        const char* fetched;
        const char* field;
        const char* report;
        const char* freq;
        const char* year;
        const char* quarter;
        const char* name;
    } cases[] = {
        {"", " xyz ", "Cash Flow", "Quarterly", "2024", "Q2", "XYZ_CashFlow_quarterly_2024_q2.csv"},
        {"", "xyz", "Income Statement", "Annual", "", "All", "XYZ_IncomeStatement_annual_all_na.csv"},
        // Annual: the quarter, whatever the list shows, is "na".
        {"", "xyz", "Balance Sheet", "Annual", "2023", "Q3", "XYZ_BalanceSheet_annual_2023_na.csv"},
        {"", "xyz", "Balance Sheet", "Quarterly", "", "All", "XYZ_BalanceSheet_quarterly_all_all.csv"},
        // The fetched ticker comes before the Ticker field.
        {"AAPL", "msft", "Income Statement", "Annual", "2024", "All",
         "AAPL_IncomeStatement_annual_2024_na.csv"},
        {"", "   ", "Income Statement", "Annual", "2024", "All",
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
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }
    QStringList entries() const {
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};

TEST_F(AtomicWrite, CreatesAndReplaces) {
    const QString target = path("out.csv");
    EXPECT_EQ(csv_export::write_file_atomically(target, "a,b\r\n"), QString());
    EXPECT_EQ(read_bytes(target), QByteArray("a,b\r\n"));
    EXPECT_EQ(csv_export::write_file_atomically(target, "c\r\n"), QString());
    EXPECT_EQ(read_bytes(target), QByteArray("c\r\n"));
    EXPECT_EQ(entries(), QStringList{"out.csv"});
}

TEST_F(AtomicWrite, MissingFolderFailsWithPathInMessage) {
    const QString target = path("no/such/folder/out.csv");
    const QString error = csv_export::write_file_atomically(target, "x");
    EXPECT_TRUE(error.contains(target)) << error.toStdString();
    EXPECT_FALSE(QFile::exists(target));
}

TEST_F(AtomicWrite, FailedWriteLeavesExistingFileWhole) {
    const QString target = path("prices.csv");
    ASSERT_TRUE(write_file(target, "old contents\r\n"));
    const QByteArray big = csv_export::price_csv(make_daily_prices(500));
    QString error;
    {
        FileSizeLimit disk_full(64);
        error = csv_export::write_file_atomically(target, big);
    }
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(read_bytes(target), QByteArray("old contents\r\n"));
    EXPECT_EQ(entries(), QStringList{"prices.csv"});  // no temporary file left behind
}

TEST_F(AtomicWrite, FinancialsRoundTrip) {
    const std::vector<FinancialRecord> records = {
        {"Total Revenue", 383285000000.0, "2024-09-30"},
        {"EPS, \"diluted\"", 6.08, "2024-09-30"},
        {"Résultat net\nconsolidé", -1.0 / 3.0, "2024-09-30"},
        {"Tiny", 1e-12, "2023-09-30"},
        {"Comment", QStringLiteral("n/a, see \"notes\""), "2023-09-30"},
    };
    const QString target = path("fin.csv");
    ASSERT_EQ(csv_export::write_file_atomically(target, csv_export::financials_csv(records)),
              QString());

    const CsvRows rows = read_csv_file(target);
    ASSERT_EQ(rows.size(), records.size() + 1);
    EXPECT_EQ(rows[0], (std::vector<QString>{"metric", "value", "as_of"}));
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto& row = rows[i + 1];
        ASSERT_EQ(row.size(), 3u) << i;
        EXPECT_EQ(row[0], records[i].metric);
        if (const double* d = std::get_if<double>(&records[i].value)) {
            EXPECT_EQ(parse_double(row[1]), *d) << i;
        } else {
            EXPECT_EQ(row[1], std::get<QString>(records[i].value));
        }
        EXPECT_EQ(row[2], records[i].as_of);
    }
}

TEST_F(AtomicWrite, PriceRoundTripKeepsValuesAndGaps) {
    auto table = make_daily_prices(3);
    (*table.high)[1] = kNaN;
    (*table.close)[2] = 101.123456789012;
    const QString target = path("px.csv");
    ASSERT_EQ(csv_export::write_file_atomically(target, csv_export::price_csv(table)), QString());
    const CsvRows rows = read_csv_file(target);
    ASSERT_EQ(rows.size(), 4u);
    const std::vector<double>* columns[] = {&*table.open, &*table.high, &*table.low,
                                            &*table.close, &*table.volume};
    for (std::size_t bar = 0; bar < 3; ++bar) {
        for (std::size_t c = 0; c < 5; ++c) {
            const double want = (*columns[c])[bar];
            const double got = parse_double(rows[bar + 1][c + 1]);
            if (std::isnan(want)) {
                EXPECT_TRUE(std::isnan(got)) << bar << "," << c;
            } else {
                EXPECT_EQ(got, want) << bar << "," << c;
            }
        }
    }
}

}  // namespace
