// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

ProcessRun run_process(const std::string& program, const std::vector<std::string>& args,
                       std::chrono::milliseconds limit) {
    using clock = std::chrono::steady_clock;
    // O_CLOEXEC keeps the read ends out of the executed program; dup2 clears the flag on its
    // copies, so the child's standard output and error stay open across execv.
    int out_pipe[2], err_pipe[2];
    if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0)
        throw std::runtime_error("run_process: no pipe");
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    const auto start = clock::now();
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("run_process: fork failed");
    if (pid == 0) {
        // A shell starts programs with the default action for a closed pipe, whatever
        // the test runner does with it.
        signal(SIGPIPE, SIG_DFL);
        dup2(out_pipe[1], STDOUT_FILENO);
        dup2(err_pipe[1], STDERR_FILENO);
        const int null_in = open("/dev/null", O_RDONLY);
        if (null_in >= 0) dup2(null_in, STDIN_FILENO);
        execv(program.c_str(), argv.data());
        // Reached only when execv fails: 127 is the shell's status for a command it cannot run,
        // and _exit skips exit handlers and stdio buffers inherited through fork.
        _exit(127);
    }
    // The parent must drop its write ends, or read never sees end of file and every run lasts
    // until the limit.
    close(out_pipe[1]);
    close(err_pipe[1]);

    ProcessRun run;
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&run.out, &run.err};
    int open_fds = 2;
    while (open_fds > 0) {
        // Measured from start, so the limit bounds the whole run: with a limit of 30000 ms and
        // 29990 ms gone, poll waits at most 10 ms.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(start + limit - clock::now());
        if (left.count() <= 0) {
            run.timed_out = true;
            kill(pid, SIGKILL);
            break;
        }
        // A poll that times out or fails goes back to the deadline check.
        if (poll(fds, 2, static_cast<int>(left.count())) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[65536];
            const ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, static_cast<std::size_t>(n));
            } else {
                // A read of 0 (end of file after POLLHUP) or an error retires that pipe; poll
                // ignores a negative fd from then on.
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_fds;
            }
        }
    }
    for (auto& f : fds)
        if (f.fd >= 0) close(f.fd);
    int status = 0;
    waitpid(pid, &status, 0);
    run.took = std::chrono::duration_cast<std::chrono::milliseconds>(clock::now() - start);
    // exit_code stays -1 after a time-out or a death by signal.
    if (!run.timed_out && WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
    return run;
}
