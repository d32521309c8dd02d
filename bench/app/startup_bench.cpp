// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up: time from process start to the first paint of the main window, for
// Quorvane and for a bare Qt window with one label (the floor), and their ratio.
// Also reports the peak resident memory of each at that moment.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

// Passed to posix_spawn so each probe inherits this process's environment, including
// QT_QPA_PLATFORM set in main.
extern char** environ;

namespace {

struct Run {
    double seconds;
    long maxrss_kb;
};

// Starts the probe with its standard output on a pipe and times until the first newline-terminated
// line arrives, which must read "painted maxrss_kb=N".
Run run_probe(const char* path) {
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    char* argv[] = {const_cast<char*>(path), nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, path, &fa, nullptr, argv, environ) != 0)
        throw std::runtime_error(std::string("cannot start ") + path);
    // The parent closes its write end, so a probe that exits without a line ends the read loop
    // with end of file instead of blocking it.
    close(out[1]);
    char buf[256] = {};
    std::string line;
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) {
        line.append(buf, std::size_t(n));
        if (line.find('\n') != std::string::npos) break;
    }
    // Timing stops here, before waitpid, so the probe's exit is not counted.
    const auto painted = std::chrono::steady_clock::now();
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&fa);
    long rss = 0;
    // A probe that wrote nothing, or some other line, makes run_probe throw.
    if (std::sscanf(line.c_str(), "painted maxrss_kb=%ld", &rss) != 1)
        throw std::runtime_error(std::string(path) + " did not report a paint");
    return {std::chrono::duration<double>(painted - start).count(), rss};
}

void startup(benchmark::State& state, const char* probe) {
    long rss = 0;
    for (auto _ : state) {
        const Run r = run_probe(probe);
        // Manual time: only spawn-to-paint counts; peak memory is kept from the last run alone.
        state.SetIterationTime(r.seconds);
        rss = r.maxrss_kb;
    }
    state.counters["peak_rss_MB"] = double(rss) / 1024.0;
}

// Both in one run, alternating, so that machine noise hits them alike.
void startup_ratio(benchmark::State& state) {
    double quorvane = 0, bare = 0;
    for (auto _ : state) {
        const Run b = run_probe(QUORVANE_BARE_PROBE);
        const Run q = run_probe(QUORVANE_APP_PROBE);
        bare += b.seconds;
        quorvane += q.seconds;
        // The iteration time is the app's alone; the bare window's time is summed for the ratio.
        state.SetIterationTime(q.seconds);
    }
    state.counters["quorvane_ms"] = 1000 * quorvane / double(state.iterations());
    state.counters["bare_ms"] = 1000 * bare / double(state.iterations());
    // A ratio of sums: for instance 3.0 s of app runs over 1.0 s of bare runs gives 3.
    state.counters["ratio"] = quorvane / bare;
}

}  // namespace

BENCHMARK_CAPTURE(startup, bare_window, QUORVANE_BARE_PROBE)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(startup, quorvane, QUORVANE_APP_PROBE)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(startup_ratio)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Offscreen lets the probes paint without a display; the last argument 0 keeps a value the
    // user already set.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
