// SPDX-License-Identifier: GPL-3.0-or-later
// The driver's process on Windows: CreateProcessW with its standard output on
// an anonymous pipe, PeekNamedPipe and ReadFile, TerminateProcess and
// WaitForSingleObject.

#include "tests/kill/child_process.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace belvora::kill {
namespace {

// The exit code a killed child gets, the status a POSIX shell shows for a
// process ended by SIGKILL; the driver never exits with it by itself.
constexpr DWORD KilledExitCode = 137;

// Reads the thread's last error, so it has to be called before another system call can replace it.
std::runtime_error failure(const std::string& what)
{
    return std::runtime_error(what + ": error " + std::to_string(::GetLastError()));
}

std::wstring widened(const std::string& text)
{
    // MultiByteToWideChar treats a length of zero as an error, so an empty text never gets that
    // far.
    if (text.empty())
        return {};
    // The first call only measures and the second fills. With the length passed in, no terminating
    // NUL is counted.
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

// One argument as the C runtime's command-line parser reads it back.
std::wstring quoted(const std::wstring& argument)
{
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    // Backslashes are counted and held back, as their meaning depends on what follows. Before an
    // ordinary character they go out unchanged; before a quote they are doubled and one more is
    // added for the quote itself, so one backslash and a quote become three backslashes and a
    // quote.
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(2 * backslashes, L'\\');
    return out + L"\"";
}

// A name with a slash, backslash or colon is used as given; a bare one gets the folder of the
// running executable, so driver.exe beside C:\t\test.exe becomes C:\t\driver.exe.
std::wstring resolved(const std::string& program)
{
    std::wstring path = widened(program);
    if (path.find_first_of(L"\\/:") != std::wstring::npos)
        return path;
    std::wstring own(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, own.data(), static_cast<DWORD>(own.size()));
        if (n == 0)
            throw failure("GetModuleFileNameW");
        // A result equal to the buffer's size means the path was cut, so the buffer doubles, from
        // 260 to 520 and on, until it fits.
        if (n < own.size()) {
            own.resize(n);
            break;
        }
        own.resize(own.size() * 2);
    }
    return own.substr(0, own.find_last_of(L"\\/") + 1) + path;
}

} // namespace

struct ChildProcess::State {
    // Null once wait() has closed it, which tells the destructor that no process is left to end.
    HANDLE process = nullptr;
    HANDLE output = nullptr;
};

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments)
    : state_(std::make_unique<State>())
{
    // Only the child's end of the pipe is inherited, as its standard output.
    SECURITY_ATTRIBUTES inheritable { sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE };
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!::CreatePipe(&readEnd, &writeEnd, &inheritable, 0))
        throw failure("CreatePipe");
    ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    // The test's standard error, inheritable, for what the driver reports
    // when it gives up.
    HANDLE error = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), ::GetStdHandle(STD_ERROR_HANDLE), ::GetCurrentProcess(), &error, 0,
            TRUE, DUPLICATE_SAME_ACCESS))
        error = nullptr;

    const std::wstring path = resolved(program);
    // The path goes in again as the first argument, where a program expects its own name.
    // CreateProcessW may write into this buffer, so it is passed as mutable data.
    std::wstring line = quoted(path);
    for (const std::string& argument : arguments)
        line += L" " + quoted(widened(argument));
    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    // Without this flag the three handles below would be ignored.
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = writeEnd;
    startup.hStdError = error;
    PROCESS_INFORMATION started {};
    const BOOL ok = ::CreateProcessW(
        path.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &startup, &started);
    // Saved at once, since closing the handles below could change it. The write end is closed
    // whether or not the start worked: while the parent held it, the pipe would never read as
    // ended.
    const DWORD why = ::GetLastError();
    ::CloseHandle(writeEnd);
    if (error != nullptr)
        ::CloseHandle(error);
    if (!ok) {
        ::CloseHandle(readEnd);
        throw std::runtime_error("CreateProcessW " + program + ": error " + std::to_string(why));
    }
    ::CloseHandle(started.hThread);
    state_->process = started.hProcess;
    state_->output = readEnd;
}

ChildProcess::~ChildProcess()
{
    if (state_->process != nullptr) {
        ::TerminateProcess(state_->process, KilledExitCode);
        ::WaitForSingleObject(state_->process, INFINITE);
        ::CloseHandle(state_->process);
    }
    ::CloseHandle(state_->output);
}

// An anonymous pipe has no waiting read with a time limit: it is peeked at
// every millisecond until something is there.
ChildProcess::Read ChildProcess::read(std::string& into, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        DWORD available = 0;
        // The broken pipe is reported only when the child's end is closed and nothing is left
        // inside, so the last output is read before End.
        if (!::PeekNamedPipe(state_->output, nullptr, 0, nullptr, &available, nullptr)) {
            if (::GetLastError() == ERROR_BROKEN_PIPE)
                return Read::End;
            throw failure("PeekNamedPipe");
        }
        if (available > 0) {
            char chunk[4096];
            DWORD n = 0;
            // Asks for no more than the peek found, so the read cannot block past the deadline.
            if (!::ReadFile(state_->output, chunk, std::min<DWORD>(available, sizeof chunk), &n, nullptr)) {
                if (::GetLastError() == ERROR_BROKEN_PIPE)
                    return Read::End;
                throw failure("ReadFile");
            }
            into.append(chunk, n);
            return Read::Some;
        }
        // Checked after the peek, so even a timeout of 0 takes what is already there.
        if (std::chrono::steady_clock::now() >= deadline)
            return Read::TimedOut;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Termination is only requested here; the process is certain to be gone after wait(), which knows
// this end by the exit code.
void ChildProcess::kill()
{
    ::TerminateProcess(state_->process, KilledExitCode);
}

std::string ChildProcess::wait()
{
    ::WaitForSingleObject(state_->process, INFINITE);
    DWORD code = 0;
    // The code must be fetched while the handle is still open.
    const BOOL known = ::GetExitCodeProcess(state_->process, &code);
    ::CloseHandle(state_->process);
    state_->process = nullptr;
    if (!known)
        return "unknown end, error " + std::to_string(::GetLastError());
    if (code == KilledExitCode)
        return "killed";
    // An unhandled exception leaves its status as the exit code: an access violation reads
    // "exception 0xC0000005".
    if (code >= 0xC0000000) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%08lX", static_cast<unsigned long>(code));
        return "exception 0x" + std::string(hex);
    }
    return "exit " + std::to_string(code);
}

void writeToParent(const std::string& bytes)
{
    const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        DWORD n = 0;
        // Goes to the system handle directly, so no buffer of the C runtime can hold the line back
        // when the process is killed.
        if (!::WriteFile(out, p, static_cast<DWORD>(left), &n, nullptr))
            std::_Exit(4);
        p += n;
        left -= n;
    }
}

} // namespace belvora::kill
