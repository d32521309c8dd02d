// SPDX-License-Identifier: GPL-3.0-or-later
// Peak memory of `quorvane-cli history` for a long minute-bar history, as a user runs
// it: the command line as a child process, the loopback fake sending a 50 MB chart
// answer gzip-compressed, the child's peak resident set from the kernel. Goal: a
// peak under three times the answer's size. A one-line history gives the program's
// own floor beside it.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/fake_yahoo.h"

namespace {

// Minute bars in the shape the service sends: ten-digit stamps and the long decimals
// of its floats.
std::string minute_chart(std::size_t target_bytes) {
    std::string ts, open, high, low, close, volume;
    long long t = 1700000000;
    for (std::size_t i = 0; ts.size() + open.size() * 4 + volume.size() < target_bytes; ++i) {
        const double c = 100.0 + double(i % 977) * 0.0137;
        const auto add = [](std::string& s, const std::string& v) {
            if (!s.empty()) s += ',';
            s += v;
        };
        char buf[32];
        add(ts, std::to_string(t));
        for (auto [column, value] :
             {std::pair{&open, c - 0.01}, {&high, c + 0.02}, {&low, c - 0.03}, {&close, c}}) {
            std::snprintf(buf, sizeof buf, "%.17g", value);
            add(*column, buf);
        }
        add(volume, std::to_string(10000 + i % 5000));
        t += 60;
    }
    return R"({"chart":{"result":[{"meta":{"currency":"USD","symbol":"BIG","exchangeTimezoneName":"America/New_York","dataGranularity":"1m"},"timestamp":[)" +
           ts + R"(],"indicators":{"quote":[{"open":[)" + open + R"(],"high":[)" + high +
           R"(],"low":[)" + low + R"(],"close":[)" + close + R"(],"volume":[)" + volume +
           R"(]}]}}],"error":null}})";
}

std::string gzipped(const std::string& text) {
    z_stream z{};
    if (deflateInit2(&z, 1, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    std::string out(deflateBound(&z, uLong(text.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = uInt(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int status = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    if (status != Z_STREAM_END) throw std::runtime_error("deflate");
    return out;
}

struct ChildRun {
    int status = -1;
    long peak_kb = 0;
};

// Runs a program with standard output thrown away and waits for it. A child's peak
// counts the memory it was forked from, so this runs in a small process of its own
// (this program started again with --measure), never in the one that holds the
// answer being served.
ChildRun run_and_wait(char** argv) {
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) {
        const int null_fd = open("/dev/null", O_WRONLY);
        dup2(null_fd, STDOUT_FILENO);
        execv(argv[0], argv);
        _exit(127);
    }
    ChildRun run;
    rusage usage{};
    if (wait4(pid, &run.status, 0, &usage) != pid) throw std::runtime_error("wait4");
    run.peak_kb = usage.ru_maxrss;
    return run;
}

// The command line against the fake; its exit status and peak resident set.
ChildRun run_cli(const FakeYahoo& fake, const std::vector<std::string>& command) {
    const market::YahooSettings s = fake.settings();
    std::vector<std::string> args{"/proc/self/exe", "--measure", QUORVANE_CLI, "--timeout", "600",
                                  "--ca-file",      s.ca_file};
    for (const std::string& c : s.connect_to) args.insert(args.end(), {"--connect-to", c});
    args.insert(args.end(), command.begin(), command.end());
    std::string line;
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe");
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) {
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        dup2(out[1], STDOUT_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    char buf[256];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) line.append(buf, std::size_t(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ChildRun run;
    if (std::sscanf(line.c_str(), "%d %ld", &run.status, &run.peak_kb) != 2) run.status = -1;
    return run;
}

void HistoryOf50MBPeakMemory(benchmark::State& state) {
    const std::string body = minute_chart(50u << 20);
    FakeYahoo fake;
    install_aapl_scenario(fake);
    FakeResponse answer = FakeResponse::json(gzipped(body));
    answer.content_type = "application/octet-stream";  // sent as it is, not compressed again
    answer.with_header("Content-Encoding", "gzip");
    fake.serve("/v8/finance/chart/BIG", answer);

    ChildRun small, big;
    for (auto _ : state) {
        small = run_cli(fake, {"history", "AAPL", "6mo", "1d"});
        big = run_cli(fake, {"history", "BIG", "1d", "1m"});
    }
    if (small.status != 0 || big.status != 0) {  // a wait status: 0 is a clean exit 0
        state.SkipWithError("quorvane-cli failed");
        return;
    }
    const double mb = 1024.0;
    state.counters["body_MB"] = double(body.size()) / (1 << 20);
    state.counters["peak_MB"] = double(big.peak_kb) / mb;
    state.counters["floor_MB"] = double(small.peak_kb) / mb;
    state.counters["peak_per_body"] = double(big.peak_kb) * 1024 / double(body.size());
}
BENCHMARK(HistoryOf50MBPeakMemory)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2 && std::string(argv[1]) == "--measure") {
        const ChildRun run = run_and_wait(argv + 2);
        std::printf("%d %ld\n", run.status, run.peak_kb);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
