// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The kill test's hold on the driver: a child process started with its
// standard output in a pipe the test reads, ended the hard way at a moment
// of the test's choosing, and waited for. One implementation per system:
// posix_spawn, SIGKILL and waitpid (child_process_posix.cpp); CreateProcessW,
// TerminateProcess and WaitForSingleObject (child_process_windows.cpp).
// Everything else in the test is the same on both.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace belvora::kill {

class ChildProcess {
public:
    // Starts `program` with `arguments`. Its standard error and environment
    // are the test's own, its standard input is none. On Windows a program
    // named without a folder is the one beside the running executable: under
    // Wine the build machine's path of it may name nothing. Throws
    // std::runtime_error when the program cannot be started.
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments);
    // Kills the child if it still runs, and waits for it.
    ~ChildProcess();

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    enum class Read { Some, End, TimedOut };
    // Appends to `into` what the child has written to its standard output,
    // waiting up to `timeout` for the first byte. End once the child's end of
    // the pipe is closed and everything has been read.
    Read read(std::string& into, std::chrono::milliseconds timeout);

    // Ends the child at once: no handler of its own runs and nothing it holds
    // in its own buffers is written. What it handed the system stays.
    void kill();

    // Waits for the child to end and says how it did: "killed" for kill(),
    // otherwise "exit <code>", "signal <number>" or "exception 0x<code>".
    std::string wait();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The child's side of the pipe: writes `bytes` to standard output straight
// through the system, past every buffer of the process, so that what was
// said before a kill is in the pipe. A short line goes in one write, whole.
// Ends the process with exit code 4 when the write fails.
void writeToParent(const std::string& bytes);

} // namespace belvora::kill
