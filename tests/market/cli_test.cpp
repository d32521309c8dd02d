// quorvane-cli as a user runs it, against the loopback fake service.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include "tests/support/fake_yahoo.h"

namespace {

struct CliRun {
    int exit_code;
    QString out;
    QString err;
};

class Cli : public ::testing::Test {
protected:
    void SetUp() override { install_aapl_scenario(fake); }

    CliRun cli(const QStringList& command) {
        const market::YahooSettings s = fake.settings();
        QStringList args{"--ca-file", QString::fromStdString(s.ca_file), "--timeout", "5"};
        for (const std::string& c : s.connect_to) args << "--connect-to" << QString::fromStdString(c);
        QProcess p;
        p.start(QStringLiteral(QUORVANE_CLI), args + command);
        EXPECT_TRUE(p.waitForFinished(30000));
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

    FakeYahoo fake;
};

TEST_F(Cli, HistoryPrintsOneCsvLinePerBar) {
    const CliRun r = cli({"history", "AAPL", "6mo", "1d"});
    ASSERT_EQ(r.exit_code, 0) << r.err.toStdString();
    const QStringList lines = r.out.trimmed().split('\n');
    ASSERT_GT(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith("date,open,high,low,close,volume")) << lines[0].toStdString();
    for (const QString& line : lines.mid(1)) EXPECT_EQ(line.count(','), 5) << line.toStdString();
}

TEST_F(Cli, InfoSearchAndStatementAnswer) {
    const CliRun info = cli({"info", "AAPL"});
    ASSERT_EQ(info.exit_code, 0) << info.err.toStdString();
    EXPECT_TRUE(info.out.contains("Apple Inc.")) << info.out.toStdString();
    EXPECT_TRUE(info.out.contains("USD")) << info.out.toStdString();

    const CliRun search = cli({"search", "apple"});
    ASSERT_EQ(search.exit_code, 0) << search.err.toStdString();
    EXPECT_TRUE(search.out.contains("AAPL")) << search.out.toStdString();

    const CliRun statement = cli({"statement", "AAPL", "income", "annual"});
    ASSERT_EQ(statement.exit_code, 0) << statement.err.toStdString();
    EXPECT_TRUE(statement.out.contains("Total Revenue")) << statement.out.toStdString();
}

TEST_F(Cli, FailuresExitNonZeroWithTheReason) {
    fake.serve("/v8/finance/chart/AAPL", FakeResponse::text("Edge: Too Many Requests", 429));
    const CliRun limited = cli({"history", "AAPL", "6mo", "1d"});
    EXPECT_NE(limited.exit_code, 0);
    EXPECT_TRUE(limited.err.contains("429")) << limited.err.toStdString();

    const CliRun usage = cli({"statement", "AAPL", "income"});
    EXPECT_NE(usage.exit_code, 0);
    EXPECT_FALSE(usage.err.isEmpty());
}

}  // namespace
