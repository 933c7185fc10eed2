// SPDX-License-Identifier: GPL-3.0-or-later
// The driver's process on POSIX: posix_spawn with its standard output on a
// pipe, poll and read, SIGKILL and waitpid.

#include "tests/kill/child_process.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs a child program with its standard output on a pipe and reports how it ended. The
// constructor makes the pipe and spawns the child, read() collects its output under a deadline,
// and wait() reaps it and turns its status into words. The process id and the read end are the
// shared state; an id of -1 means there is no child left for the destructor to end. The last
// function is the child's half, writing to the pipe's other end.
extern char** environ;

namespace belvora::kill {

struct ChildProcess::State {
    pid_t pid = -1;
    int output = -1;
};

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments)
    : state_(std::make_unique<State>())
{
    int ends[2];
    // Both ends close on exec; only the copy that dup2 puts on standard output survives in the
    // child.
    if (::pipe2(ends, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe2: " + std::string(std::strerror(errno)));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    // The pointers lead into the caller's strings, which outlive the spawn call; nothing is
    // copied.
    std::vector<char*> argv { const_cast<char*>(program.c_str()) };
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const int error = posix_spawn(&state_->pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    // The parent's own write end must be closed as well, or read() would never see the end of the
    // pipe.
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    state_->output = ends[0];
    // The destructor doesn't run for a constructor that throws, so the read end is closed here by
    // hand.
    if (error != 0) {
        state_->pid = -1;
        ::close(state_->output);
        throw std::runtime_error("posix_spawn " + program + ": " + std::strerror(error));
    }
}

ChildProcess::~ChildProcess()
{
    if (state_->pid > 0) {
        ::kill(state_->pid, SIGKILL);
        int status = 0;
        ::waitpid(state_->pid, &status, 0);
    }
    ::close(state_->output);
}

ChildProcess::Read ChildProcess::read(std::string& into, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p { state_->output, POLLIN, 0 };
        // Clamped at zero because poll takes a negative limit as no limit. A timeout of 0 still
        // gets one look at the pipe.
        const int ready = ::poll(&p, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
        if (ready < 0 && errno != EINTR)
            throw std::runtime_error("poll: " + std::string(std::strerror(errno)));
        if (ready <= 0) {
            if (left.count() <= 0)
                return Read::TimedOut;
            continue;
        }
        char chunk[4096];
        const ssize_t n = ::read(state_->output, chunk, sizeof chunk);
        // An interrupted read passes all three checks and goes round again with the time that is
        // left.
        if (n < 0 && errno != EINTR)
            throw std::runtime_error("read: " + std::string(std::strerror(errno)));
        if (n == 0)
            return Read::End;
        if (n > 0) {
            into.append(chunk, static_cast<std::size_t>(n));
            return Read::Some;
        }
    }
}

void ChildProcess::kill()
{
    ::kill(state_->pid, SIGKILL);
}

std::string ChildProcess::wait()
{
    int status = 0;
    while (::waitpid(state_->pid, &status, 0) < 0 && errno == EINTR) { }
    // Once reaped, the number may be given to another process, so the destructor must not signal
    // it.
    state_->pid = -1;
    if (WIFSIGNALED(status))
        return WTERMSIG(status) == SIGKILL ? "killed" : "signal " + std::to_string(WTERMSIG(status));
    return "exit " + std::to_string(WEXITSTATUS(status));
}

void writeToParent(const std::string& bytes)
{
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        // A write may take only part of the bytes; the loop goes on from where it stopped.
        const ssize_t n = ::write(STDOUT_FILENO, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            std::_Exit(4);
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

} // namespace belvora::kill
