// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows side of the record file and its journal, and the executable's
// folder: hand-written, for the system's own error numbers (GetLastError
// codes) and flushes. Files are opened for reading and writing and shared
// for reading and writing. Also the user's regional settings for dates and
// times.
#include "platform/runtime/date_time.h"
#include "platform/runtime/file_system.h"
#include "platform/runtime/io_status.h"
#include "platform/runtime/journal.h"
#include "platform/runtime/os_trace.h"
#include "platform/runtime/record_file.h"
#include "platform/runtime/step_faults.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace belvora::runtime {

namespace {

const wchar_t* wide(const std::u16string& text)
{
    static_assert(sizeof(wchar_t) == sizeof(char16_t));
    return reinterpret_cast<const wchar_t*>(text.c_str());
}

HANDLE toHandle(std::intptr_t handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

OVERLAPPED at(std::int64_t offset)
{
    OVERLAPPED overlapped {};
    overlapped.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu);
    overlapped.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    return overlapped;
}

// Moves `size` bytes through `call(done, n)`, one ReadFile or WriteFile of
// the bytes from `done` on, again after a part, until all are moved or a
// call moves nothing (the end of the file, which a read at an offset may
// also report as ERROR_HANDLE_EOF). False, with the system's number, when a
// call fails.
template <class Call> bool transfer(Call call, std::size_t size, std::size_t& done, int& error)
{
    done = 0;
    while (done < size) {
        DWORD n = 0;
        if (!call(done, n)) {
            const DWORD code = ::GetLastError();
            if (code == ERROR_HANDLE_EOF)
                break;
            error = static_cast<int>(code);
            return false;
        }
        if (n == 0)
            break;
        done += n;
    }
    return true;
}

// A file held for a moment by another program (a virus scanner, an indexer,
// a sync client) fails a call with one of these. The call is made again in
// growing steps, 25 ms more each time, ten times: 1.375 s in all, as SQLite
// does on Windows. A hold that outlasts them fails with its own number.
constexpr int holdRetries = 10;
constexpr DWORD holdStepMs = 25;

bool isHold(DWORD code)
{
    return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION || code == ERROR_ACCESS_DENIED;
}

// Makes `call` (true on success, the reason in GetLastError otherwise)
// again while it fails for a hold and `lasting` does not tell that the
// failure is there to stay. The last failure's number stays in
// GetLastError.
template <class Call, class Lasting> bool rideOutHolds(Call call, Lasting lasting)
{
    for (int retry = 1;; ++retry) {
        if (call())
            return true;
        const DWORD code = ::GetLastError();
        if (!isHold(code) || retry > holdRetries || lasting(code)) {
            ::SetLastError(code);
            return false;
        }
        ::Sleep(holdStepMs * static_cast<DWORD>(retry));
    }
}

template <class Call> bool rideOutHolds(Call call)
{
    return rideOutHolds(call, [](DWORD) { return false; });
}

} // namespace

namespace {

// Whether the file open under `h` is reached by its name alone: neither a
// reparse point (a symbolic link, a junction; opened as itself with
// FILE_FLAG_OPEN_REPARSE_POINT, never followed) nor a file with a second
// hard link. Otherwise `error` says which.
bool isPlainFile(HANDLE h, int& error)
{
    BY_HANDLE_FILE_INFORMATION information {};
    if (!::GetFileInformationByHandle(h, &information)) {
        error = static_cast<int>(::GetLastError());
        return false;
    }
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        error = ERROR_CANT_ACCESS_FILE;
        return false;
    }
    if (information.nNumberOfLinks > 1) {
        error = ERROR_TOO_MANY_LINKS;
        return false;
    }
    return true;
}

} // namespace

// A name that is a link is not the program's to use: it is opened as
// itself, and closed again unchanged (OPEN_ALWAYS never empties a file).
bool RecordFile::osOpen(bool exclusive, bool& created, int& error)
{
    const DWORD disposition = exclusive ? CREATE_NEW : OPEN_ALWAYS;
    HANDLE h = INVALID_HANDLE_VALUE;
    // A directory or a read-only file under the name denies access for
    // good, and is not waited for.
    const auto lasting = [&](DWORD code) {
        const DWORD attributes = ::GetFileAttributesW(wide(name_));
        return code == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES
            && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0;
    };
    rideOutHolds(
        [&] {
            h = ::CreateFileW(wide(name_), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
            return h != INVALID_HANDLE_VALUE;
        },
        lasting);
    if (h == INVALID_HANDLE_VALUE) {
        error = static_cast<int>(::GetLastError());
        return false;
    }
    // OPEN_ALWAYS tells an existing file by this code.
    created = exclusive || ::GetLastError() != ERROR_ALREADY_EXISTS;
    if (!isPlainFile(h, error)) {
        ::CloseHandle(h);
        return false;
    }
    handle_ = reinterpret_cast<std::intptr_t>(h);
    if (OsTrace::listening())
        OsTrace::note({ .kind = OsCallKind::Open, .path = toUtf8(name_), .create = created });
    return true;
}

bool RecordFile::isAlreadyExists(int error)
{
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
}

namespace {

// The lock is of one byte far past any record, so that it never stands in
// the way of a read or a write: Windows enforces byte-range locks on them.
OVERLAPPED lockedByte()
{
    return at(std::int64_t { 0x7FFFFFFF } << 32);
}

} // namespace

bool RecordFile::osLock(bool& busy, int& error)
{
    OVERLAPPED overlapped = lockedByte();
    if (::LockFileEx(toHandle(handle_), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &overlapped))
        return true;
    const DWORD code = ::GetLastError();
    error = static_cast<int>(code);
    busy = code == ERROR_LOCK_VIOLATION;
    return false;
}

void RecordFile::osUnlock()
{
    OVERLAPPED overlapped = lockedByte();
    ::UnlockFileEx(toHandle(handle_), 0, 1, 0, &overlapped);
}

bool RecordFile::osClose(int& error)
{
    if (!::CloseHandle(toHandle(handle_))) {
        error = static_cast<int>(::GetLastError());
        return false;
    }
    return true;
}

bool RecordFile::osSize(std::int64_t& bytes, int& error)
{
    LARGE_INTEGER size {};
    if (!::GetFileSizeEx(toHandle(handle_), &size)) {
        error = static_cast<int>(::GetLastError());
        return false;
    }
    bytes = size.QuadPart;
    return true;
}

bool RecordFile::osReadAt(std::int64_t offset, void* buffer, std::size_t size, std::size_t& done, int& error)
{
    auto* bytes = static_cast<char*>(buffer);
    return transfer(
        [&](std::size_t from, DWORD& n) {
            return rideOutHolds([&] {
                OVERLAPPED overlapped = at(offset + static_cast<std::int64_t>(from));
                return ::ReadFile(toHandle(handle_), bytes + from, static_cast<DWORD>(size - from), &n, &overlapped)
                    != 0;
            });
        },
        size, done, error);
}

bool RecordFile::osWriteAt(std::int64_t offset, const void* buffer, std::size_t size, std::size_t& done, int& error)
{
    const auto* bytes = static_cast<const char*>(buffer);
    const bool wrote = transfer(
        [&](std::size_t from, DWORD& n) {
            return rideOutHolds([&] {
                OVERLAPPED overlapped = at(offset + static_cast<std::int64_t>(from));
                return ::WriteFile(toHandle(handle_), bytes + from, static_cast<DWORD>(size - from), &n, &overlapped)
                    != 0;
            });
        },
        size, done, error);
    // Bytes stored before a call failed reached the file all the same.
    if (done > 0 && OsTrace::listening()) {
        OsTrace::note({ .kind = OsCallKind::Write,
            .path = toUtf8(name_),
            .offset = offset,
            .bytes = std::string_view(bytes, done) });
    }
    return wrote;
}

bool RecordFile::osTruncate(std::int64_t bytes, int& error)
{
    LARGE_INTEGER end {};
    end.QuadPart = bytes;
    if (!::SetFilePointerEx(toHandle(handle_), end, nullptr, FILE_BEGIN)
        || !rideOutHolds([&] { return ::SetEndOfFile(toHandle(handle_)) != 0; })) {
        error = static_cast<int>(::GetLastError());
        return false;
    }
    if (OsTrace::listening())
        OsTrace::note({ .kind = OsCallKind::Truncate, .path = toUtf8(name_), .offset = bytes });
    return true;
}

namespace {

bool flushFile(HANDLE h, const std::u16string& path, int& error)
{
    if (OsTrace::skipsFileFlushes())
        return true;
    if (!::FlushFileBuffers(h)) {
        error = static_cast<int>(::GetLastError());
        return false;
    }
    if (OsTrace::listening())
        OsTrace::note({ .kind = OsCallKind::FlushFile, .path = toUtf8(path) });
    return true;
}

} // namespace

bool RecordFile::osFlush(int& error)
{
    if (const int fault = StepFaults::onFlush()) {
        error = fault;
        return false;
    }
    return flushFile(toHandle(handle_), name_, error);
}

// NTFS keeps a created or removed name in its own log; there is no folder
// to flush.
bool RecordFile::osFlushFolder(int&)
{
    return true;
}

bool Journal::osFlushFolder(int&)
{
    return true;
}

// A journal is held without any sharing from its claim to its removal, so
// that another copy of the program can neither read, write nor delete it
// meanwhile; it is removed through the handle that holds it. A name that
// another program holds fails the open with a hold's number (a sharing
// violation, or access denied while a deletion is pending); the caller
// waits for it. A directory or a reparse point under the name, or anything
// that is not a file on a disk, is never a journal. A file under the name
// that cannot be taken (read-only, a second hard link, an open that fails
// for any other reason) may be an older journal that would outlive a later
// write and bring an older record back: it is Kept, with its number, and the
// step fails. Without FILE_FLAG_BACKUP_SEMANTICS a directory does not open.
Journal::Claim Journal::osClaim(int slot, bool create, int& error)
{
    const std::u16string& path = paths_[static_cast<std::size_t>(slot)];
    const HANDLE h = ::CreateFileW(wide(path), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
        create ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD code = ::GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
            return Claim::Absent;
        const DWORD attributes = ::GetFileAttributesW(wide(path));
        const DWORD why = ::GetLastError();
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            // Nothing there that could be made: no journal can be.
            if (why == ERROR_FILE_NOT_FOUND || why == ERROR_PATH_NOT_FOUND)
                return create ? Claim::Refused : Claim::Absent;
            // A name that cannot even be looked at may hide a journal; a
            // hold is waited for.
            error = static_cast<int>(code);
            return isHold(code) ? Claim::Held : Claim::Kept;
        }
        if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
            return Claim::Refused;
        error = static_cast<int>(code);
        // A read-only file denies access for good: not waited for.
        if (code == ERROR_ACCESS_DENIED && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
            return Claim::Kept;
        return isHold(code) ? Claim::Held : Claim::Kept;
    }
    const bool created = create && ::GetLastError() != ERROR_ALREADY_EXISTS;
    BY_HANDLE_FILE_INFORMATION information {};
    int failure = 0;
    if (::GetFileType(h) != FILE_TYPE_DISK) {
        ::CloseHandle(h);
        return Claim::Refused;
    }
    if (!::GetFileInformationByHandle(h, &information))
        failure = static_cast<int>(::GetLastError());
    else if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        ::CloseHandle(h);
        return Claim::Refused;
    } else if (information.nNumberOfLinks > 1)
        failure = ERROR_TOO_MANY_LINKS;
    else if ((information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0)
        failure = ERROR_ACCESS_DENIED;
    if (failure != 0) {
        ::CloseHandle(h);
        error = failure;
        return Claim::Kept;
    }
    held_ = reinterpret_cast<std::intptr_t>(h);
    if (created && OsTrace::listening())
        OsTrace::note({ .kind = OsCallKind::Open, .path = toUtf8(path), .create = true });
    return created ? Claim::Made : Claim::Taken;
}

void Journal::osRelease()
{
    ::CloseHandle(toHandle(held_));
}

Journal::Stored Journal::osWrite(const unsigned char* bytes, std::size_t size, int& error)
{
    const HANDLE h = toHandle(held_);
    const std::u16string& path = paths_[static_cast<std::size_t>(heldSlot_)];
    LARGE_INTEGER length {};
    if (!::GetFileSizeEx(h, &length))
        return Stored::No;
    if (length.QuadPart > 0) {
        LARGE_INTEGER start {};
        if (!::SetFilePointerEx(h, start, nullptr, FILE_BEGIN) || !::SetEndOfFile(h))
            return Stored::No;
        if (OsTrace::listening())
            OsTrace::note({ .kind = OsCallKind::Truncate, .path = toUtf8(path), .offset = 0 });
    }
    std::size_t done = 0;
    int ignored = 0;
    transfer(
        [&](std::size_t from, DWORD& n) {
            OVERLAPPED overlapped = at(static_cast<std::int64_t>(from));
            return ::WriteFile(h, bytes + from, static_cast<DWORD>(size - from), &n, &overlapped);
        },
        size, done, ignored);
    if (done > 0 && OsTrace::listening()) {
        OsTrace::note({ .kind = OsCallKind::Write,
            .path = toUtf8(path),
            .bytes = std::string_view(reinterpret_cast<const char*>(bytes), done) });
    }
    if (done != size)
        return Stored::No;
    return flushFile(h, path, error) ? Stored::Yes : Stored::FlushFailed;
}

bool Journal::osRead(std::size_t& done, int& error)
{
    allocate();
    unsigned char* bytes = buffer_.get();
    const std::size_t capacity = size() + 1;
    return transfer(
        [&](std::size_t from, DWORD& n) {
            OVERLAPPED overlapped = at(static_cast<std::int64_t>(from));
            return ::ReadFile(toHandle(held_), bytes + from, static_cast<DWORD>(capacity - from), &n, &overlapped);
        },
        capacity, done, error);
}

bool Journal::osRemove(int& error)
{
    FILE_DISPOSITION_INFO disposition {};
    disposition.DeleteFile = TRUE;
    const bool removed = rideOutHolds([&] {
        return ::SetFileInformationByHandle(toHandle(held_), FileDispositionInfo, &disposition, sizeof disposition)
            != 0;
    });
    const HANDLE h = toHandle(held_);
    const std::u16string& path = paths_[static_cast<std::size_t>(heldSlot_)];
    if (!removed) {
        error = static_cast<int>(::GetLastError());
        // A journal that stays must not hold its record: a later save over
        // it, made without a journal, would be undone by the next open. An
        // empty one is dropped there without touching the file.
        LARGE_INTEGER start {};
        if (::SetFilePointerEx(h, start, nullptr, FILE_BEGIN) && ::SetEndOfFile(h)) {
            if (OsTrace::listening())
                OsTrace::note({ .kind = OsCallKind::Truncate, .path = toUtf8(path), .offset = 0 });
            int ignored = 0;
            flushFile(h, path, ignored);
        }
    }
    ::CloseHandle(h);
    if (removed && OsTrace::listening())
        OsTrace::note({ .kind = OsCallKind::Remove, .path = toUtf8(path) });
    return removed;
}

int IoStatus::outOfMemory()
{
    return ERROR_NOT_ENOUGH_MEMORY;
}

std::u16string executableFolder()
{
    std::u16string path(32768, u'\0');
    const DWORD n =
        ::GetModuleFileNameW(nullptr, reinterpret_cast<wchar_t*>(path.data()), static_cast<DWORD>(path.size()));
    if (n == 0 || n >= path.size())
        return u".\\";
    path.resize(n);
    const auto slash = path.find_last_of(u"\\/");
    return path.substr(0, slash + 1);
}

namespace {

// One value of the user's regional settings; false when the system has none.
bool localeValue(LCTYPE type, std::u16string& value)
{
    const int size = ::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type, nullptr, 0);
    if (size <= 0)
        return false;
    std::wstring buffer(static_cast<std::size_t>(size), L'\0');
    const int written = ::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type, buffer.data(), size);
    if (written <= 0)
        return false;
    // The count includes the terminating NUL.
    value.assign(buffer.begin(), buffer.begin() + (written - 1));
    return true;
}

void readSeparator(LCTYPE type, char16_t& separator)
{
    std::u16string value;
    if (localeValue(type, value) && !value.empty())
        separator = value.front();
}

template <std::size_t N> void readNames(LCTYPE first, std::array<std::u16string, N>& names)
{
    for (std::size_t i = 0; i < N; ++i)
        localeValue(first + static_cast<LCTYPE>(i), names[i]);
}

} // namespace

DateTimeFormats localeFormats()
{
    DateTimeFormats formats;
    readSeparator(LOCALE_SDATE, formats.dateSeparator);
    readSeparator(LOCALE_STIME, formats.timeSeparator);
    std::u16string picture;
    if (localeValue(LOCALE_SSHORTDATE, picture))
        formats.shortDate = patternFromWindowsPicture(picture, formats.dateSeparator, u'/');
    if (localeValue(LOCALE_STIMEFORMAT, picture))
        formats.longTime = patternFromWindowsPicture(picture, formats.timeSeparator, u':');
    localeValue(LOCALE_S1159, formats.amDesignator);
    localeValue(LOCALE_S2359, formats.pmDesignator);
    // The names in the system's order, Monday and January first.
    readNames(LOCALE_SABBREVDAYNAME1, formats.shortDayNames);
    readNames(LOCALE_SDAYNAME1, formats.longDayNames);
    readNames(LOCALE_SABBREVMONTHNAME1, formats.shortMonthNames);
    readNames(LOCALE_SMONTHNAME1, formats.longMonthNames);
    return formats;
}

} // namespace belvora::runtime
