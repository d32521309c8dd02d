// SPDX-License-Identifier: GPL-3.0-or-later
// quorvane-cli as a user runs it, against the loopback fake service: the trust it takes
// from --ca-file, and the system's without it.

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli_fixture.h"

using namespace cli_tests;

namespace {

// ---- trust ----

// The CA file replaces the system's trust: with another CA's file the fake's
// certificate is refused; with the CA that signed it, it is taken.
TEST_F(Cli, CaFileIsTheTrustUsed) {
    const market::YahooSettings s = fake.settings();
    const ProcessRun refused = run_process(
        QUORVANE_CLI, {"--ca-file", FakeYahoo::wrong_ca_file(), "--connect-to", s.connect_to[0],
                       "--timeout", "5", "history", "AAPL", "6mo", "1d"});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_TRUE(contains(refused.err, "secure connection")) << refused.err;
    EXPECT_EQ(cli({"history", "AAPL", "6mo", "1d"}).exit_code, 0);
}

// The system's trust, the one the program would use without a CA file, is the test's
// store mounted over /etc/ssl/certs in a mount namespace of the program's own; it
// trusts the fake's CA. A CA file naming another CA must then be the only trust.
class CliTrust : public Cli {
protected:
    ProcessRun with_system_store(const std::vector<std::string>& args) {
        std::vector<std::string> all{"--user",
                                     "--map-root-user",
                                     "--mount",
                                     "/bin/sh",
                                     "-c",
                                     "mount --bind \"$0\" /etc/ssl/certs && exec \"$@\"",
                                     FakeYahoo::trust_store_dir(),
                                     QUORVANE_CLI,
                                     "--connect-to",
                                     fake.settings().connect_to[0],
                                     "--timeout",
                                     "5"};
        all.insert(all.end(), args.begin(), args.end());
        return run_process("/usr/bin/unshare", all);
    }
};

TEST_F(CliTrust, CaFileIsTheOnlyTrustForEveryCommand) {
    const ProcessRun trusted = with_system_store({"history", "AAPL", "6mo", "1d"});
    if (trusted.exit_code != 0 && !contains(trusted.err, "quorvane-cli"))
        GTEST_SKIP() << "no user and mount namespaces to stand a store in for the system's: "
                     << trusted.err;
    ASSERT_EQ(trusted.exit_code, 0)
        << "the store is the program's trust without a CA file: " << trusted.err;

    fake.clear_requests();
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"history", "AAPL", "6mo", "1d"},
          {"info", "AAPL"},
          {"search", "apple"},
          {"statement", "AAPL", "income", "annual"},
          {"doctor"}}) {
        SCOPED_TRACE(command[0]);
        std::vector<std::string> args{"--ca-file", FakeYahoo::wrong_ca_file()};
        args.insert(args.end(), command.begin(), command.end());
        const ProcessRun r = with_system_store(args);
        EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
        const std::string& said = command[0] == "doctor" ? r.out : r.err;
        EXPECT_TRUE(contains(
            said, command[0] == "doctor" ? "first failing step: TLS" : "secure connection"))
            << said;
    }
    EXPECT_TRUE(fake.requests().empty()) << "sent over a connection the CA file does not trust";
}

// A CA file that cannot serve is a mistake on the command line, found before anything
// is sent.
struct CaFileCase {
    const char* name;
    const char* content;  // nullptr: no file at all; "/": a directory
    const char* says;
    bool unnamed = false;  // an empty FILE instead
};
void PrintTo(const CaFileCase& c, std::ostream* os) { *os << c.name; }

const CaFileCase kBadCaFiles[] = {
    {"missing", nullptr, "does not exist"},
    {"no_name", nullptr, "names no file", true},
    {"directory", "/", "is a directory"},
    {"empty", "", "is empty"},
    {"not_pem", "these are no certificates\n", "holds no PEM certificate"},
    {"other_pem_only", "-----BEGIN MESSAGE-----\nAAAA\n-----END MESSAGE-----\n",
     "holds no PEM certificate"},
    {"broken_pem", "-----BEGIN CERTIFICATE-----\nnot base64 at all!\n-----END CERTIFICATE-----\n",
     "is not a readable PEM file"},
};

class CliCaFiles : public Cli, public ::testing::WithParamInterface<CaFileCase> {};

TEST_P(CliCaFiles, AreRefusedUpFrontNamingTheFile) {
    const CaFileCase& c = GetParam();
    const std::filesystem::path dir =
        std::filesystem::path(::testing::TempDir()) / ("quorvane-ca-" + std::string(c.name));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::filesystem::path file = dir / "trust.pem";
    if (c.unnamed)
        file.clear();
    else if (c.content && std::string(c.content) == "/")
        file = dir;
    else if (c.content)
        std::ofstream(file) << c.content;

    const ProcessRun r =
        run_process(QUORVANE_CLI, {"--ca-file", file.string(), "--connect-to",
                                   fake.settings().connect_to[0], "history", "AAPL", "6mo", "1d"});
    EXPECT_EQ(r.exit_code, 2) << r.err;
    EXPECT_TRUE(contains(r.err, "--ca-file \"" + file.string() + "\" " + c.says)) << r.err;
    EXPECT_TRUE(fake.requests().empty());
    std::filesystem::remove_all(dir);
}
INSTANTIATE_TEST_SUITE_P(Cases, CliCaFiles, ::testing::ValuesIn(kBadCaFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// A CA file that is a pipe gives its bytes once: they are read once and are the trust.
// A FIFO no one writes to is waited for no longer than the command's time.
TEST_F(Cli, CaFileThatIsAPipeIsReadOnceWithinTheTimeLimit) {
    const market::YahooSettings s = fake.settings();
    const std::vector<std::string> history{"--connect-to", s.connect_to[0], "--timeout", "5",
                                           "history",      "AAPL",          "6mo",       "1d"};
    const struct {
        const char* name;
        const char* shell;  // runs the program ($0) with the CA file ($1) and the rest
    } pipes[] = {
        {"process_substitution", "f=$1; shift; exec \"$0\" --ca-file <(cat \"$f\") \"$@\""},
        {"standard_input", "f=$1; shift; cat \"$f\" | \"$0\" --ca-file /dev/stdin \"$@\""},
    };
    for (const auto& p : pipes) {
        SCOPED_TRACE(p.name);
        std::vector<std::string> args{"-c", p.shell, QUORVANE_CLI, FakeYahoo::ca_file()};
        args.insert(args.end(), history.begin(), history.end());
        const ProcessRun r = run_process("/bin/bash", args);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(lines_of(r.out).size(), 11u) << r.out;
    }

    fake.clear_requests();
    const std::filesystem::path fifo =
        std::filesystem::path(::testing::TempDir()) / "quorvane-ca-fifo";
    std::filesystem::remove(fifo);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    const ProcessRun r = run_process(QUORVANE_CLI,
                                     {"--ca-file", fifo.string(), "--timeout", "1", "--connect-to",
                                      s.connect_to[0], "history", "AAPL", "6mo", "1d"},
                                     std::chrono::seconds(10));
    std::filesystem::remove(fifo);
    EXPECT_FALSE(r.timed_out);
    EXPECT_LT(r.took, std::chrono::milliseconds(4000));
    EXPECT_EQ(r.exit_code, 2) << r.err;
    EXPECT_TRUE(contains(
        r.err, "--ca-file \"" + fifo.string() + "\" was not read to its end within --timeout"))
        << r.err;
    EXPECT_TRUE(fake.requests().empty());
}

}  // namespace
