// SPDX-License-Identifier: GPL-3.0-or-later
// The POSIX side of the record file and its journal, and the executable's
// folder: hand-written, for the system's own error numbers and flushes. Also
// the locale's date and time formats.
#include "platform/runtime/date_time.h"
#include "platform/runtime/file_system.h"
#include "platform/runtime/io_status.h"
#include "platform/runtime/journal.h"
#include "platform/runtime/os_trace.h"
#include "platform/runtime/record_file.h"
#include "platform/runtime/step_faults.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace belvora::runtime {

namespace {

// Runs a system call again for as long as a signal interrupts it.
template <class Call> auto retrying(Call call)
{
    auto result = call();
    while (result < 0 && errno == EINTR)
        result = call();
    return result;
}

int openRetrying(const char* path, int flags)
{
    return retrying([&] { return ::open(path, flags, 0666); });
}

// The folder that holds the file of this name.
std::string folderOf(std::string_view path)
{
    std::string folder = std::filesystem::path(path).parent_path().native();
    return folder.empty() ? "." : folder;
}

// Moves `size` bytes through `call(done)`, one pread, pwrite, read or write of
// the bytes from `done` on, again after a signal or a part, until all are
// moved or the call moves nothing (the end of the file). False, with the
// system's number, when a call fails.
template <class Call> bool transfer(Call call, std::size_t size, std::size_t& done, int& error)
{
    done = 0;
    while (done < size) {
        const ssize_t n = call(done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = errno;
            return false;
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool flushFile(int fd, std::string_view path, int& error)
{
    if (OsTrace::skipsFileFlushes())
        return true;
    if (retrying([&] { return ::fdatasync(fd); }) != 0) {
        error = errno;
        return false;
    }
    if (OsTrace::listening())
        OsTrace::note({ .kind = OsCallKind::FlushFile, .path = path });
    return true;
}

// Flushes the folder that holds the file of this name, so that a file
// created or removed in it stays so after a power loss.
bool flushFolderOf(std::string_view path, int& error)
{
    if (OsTrace::skipsFolderFlushes())
        return true;
    const std::string folder = folderOf(path);
    const int fd = openRetrying(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return false;
    }
    const int result = retrying([&] { return ::fsync(fd); });
    // EINVAL: a file system that has no folder to flush.
    const int failure = result != 0 && errno != EINVAL ? errno : 0;
    ::close(fd);
    if (failure != 0) {
        error = failure;
        return false;
    }
    if (OsTrace::listening())
        OsTrace::note({ .kind = OsCallKind::FlushFolder, .path = folder });
    return true;
}

} // namespace

// A file that may be created is first opened as it is, so that the caller
// learns whether it is new; one that appears in between is opened by the
// second call all the same.
// A name that is a link is not the program's to use: a symbolic link is
// refused by the open itself (ELOOP), and a file with a second hard link
// somewhere is closed again unchanged (EMLINK), so that nothing is ever
// written, cut or flushed through a name that leads to another file.
bool RecordFile::osOpen(bool exclusive, bool& created, int& error)
{
    constexpr int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW;
    const std::string path = toUtf8(name_);
    int fd = exclusive ? -1 : openRetrying(path.c_str(), flags);
    created = false;
    if (fd < 0 && (exclusive || errno == ENOENT)) {
        fd = openRetrying(path.c_str(), flags | O_CREAT | (exclusive ? O_EXCL : 0));
        created = true;
    }
    if (fd < 0) {
        error = errno;
        return false;
    }
    struct stat st { };
    if (::fstat(fd, &st) != 0 || st.st_nlink > 1) {
        error = st.st_nlink > 1 ? EMLINK : errno;
        ::close(fd);
        return false;
    }
    handle_ = fd;
    if (OsTrace::listening())
        OsTrace::note({ .kind = OsCallKind::Open, .path = path, .create = created });
    return true;
}

bool RecordFile::osFlush(int& error)
{
    if (const int fault = StepFaults::onFlush()) {
        error = fault;
        return false;
    }
    return flushFile(static_cast<int>(handle_), OsTrace::listening() ? toUtf8(name_) : std::string(), error);
}

bool RecordFile::osFlushFolder(int& error)
{
    return flushFolderOf(toUtf8(name_), error);
}

bool RecordFile::isAlreadyExists(int error)
{
    return error == EEXIST;
}

// flock's lock belongs to the open file, so that two record files of one
// process exclude each other as two processes do. It binds only those who
// take it: reads go on as ever.
bool RecordFile::osLock(bool& busy, int& error)
{
    if (retrying([&] { return ::flock(static_cast<int>(handle_), LOCK_EX | LOCK_NB); }) == 0)
        return true;
    error = errno;
    busy = errno == EWOULDBLOCK;
    return false;
}

void RecordFile::osUnlock()
{
    ::flock(static_cast<int>(handle_), LOCK_UN);
}

bool RecordFile::osClose(int& error)
{
    if (::close(static_cast<int>(handle_)) != 0) {
        error = errno;
        return false;
    }
    return true;
}

bool RecordFile::osSize(std::int64_t& bytes, int& error)
{
    struct stat st { };
    if (::fstat(static_cast<int>(handle_), &st) != 0) {
        error = errno;
        return false;
    }
    bytes = static_cast<std::int64_t>(st.st_size);
    return true;
}

bool RecordFile::osReadAt(std::int64_t offset, void* buffer, std::size_t size, std::size_t& done, int& error)
{
    auto* bytes = static_cast<char*>(buffer);
    return transfer(
        [&](std::size_t from) {
            return ::pread(static_cast<int>(handle_), bytes + from, size - from,
                static_cast<off_t>(offset + static_cast<std::int64_t>(from)));
        },
        size, done, error);
}

bool RecordFile::osWriteAt(std::int64_t offset, const void* buffer, std::size_t size, std::size_t& done, int& error)
{
    const auto* bytes = static_cast<const char*>(buffer);
    const bool wrote = transfer(
        [&](std::size_t from) {
            return ::pwrite(static_cast<int>(handle_), bytes + from, size - from,
                static_cast<off_t>(offset + static_cast<std::int64_t>(from)));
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
    if (::ftruncate(static_cast<int>(handle_), static_cast<off_t>(bytes)) != 0) {
        error = errno;
        return false;
    }
    if (OsTrace::listening())
        OsTrace::note({ .kind = OsCallKind::Truncate, .path = toUtf8(name_), .offset = bytes });
    return true;
}

// The journal is never followed through a symbolic link and never waits on
// a pipe that has its name. Its lock is flock's, which belongs to the open
// file, so that two record files of one process exclude each other as two
// processes do. A journal found, by an open or by a writer, is taken only
// when this program could rewrite and remove it afterwards. A regular file
// under the name that cannot be taken (it cannot be opened, it has a second
// hard link, it is read-only to us or its folder allows no removal) may be
// an older journal that would outlive a later write and bring an older
// record back: it is Kept, with its number, and the step fails.
namespace {

// What is under a journal's name that `open` failed on with `failure`.
Journal::Claim whyNotOpened(const std::string& path, bool create, int failure, int& error)
{
    struct stat named { };
    if (::lstat(path.c_str(), &named) == 0) {
        if (!S_ISREG(named.st_mode))
            return Journal::Claim::Refused;
        error = failure;
        return Journal::Claim::Kept;
    }
    if (errno == ENOENT)
        return create ? Journal::Claim::Refused : Journal::Claim::Absent;
    // Not even its name can be looked at: it may hide a journal.
    error = failure;
    return Journal::Claim::Kept;
}

} // namespace

Journal::Claim Journal::osClaim(int slot, bool create, int& error)
{
    const std::string& path = paths_[static_cast<std::size_t>(slot)];
    constexpr int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    // A journal removed by its writer between our open and our lock is
    // gone from the folder: opened again, a few times at most.
    for (int attempt = 0; attempt < 3; ++attempt) {
        bool created = false;
        int fd = create ? openRetrying(path.c_str(), flags | O_CREAT | O_EXCL) : -1;
        if (fd >= 0)
            created = true;
        else if (!create || errno == EEXIST)
            fd = openRetrying(path.c_str(), flags);
        if (fd < 0) {
            const int failure = errno;
            if (failure == ENOENT && create)
                continue;
            if (failure == ENOENT)
                return Claim::Absent;
            return whyNotOpened(path, create, failure, error);
        }
        struct stat held { };
        struct stat named { };
        const bool locked = retrying([&] { return ::flock(fd, LOCK_EX | LOCK_NB); }) == 0;
        const int lockFailure = errno;
        if (!locked && lockFailure == EWOULDBLOCK) {
            error = lockFailure;
            ::close(fd);
            return Claim::Held;
        }
        const bool same = ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev
            && held.st_ino == named.st_ino;
        if (!same) {
            // Replaced or removed in between: looked at again.
            ::close(fd);
            continue;
        }
        if (!S_ISREG(held.st_mode)) {
            ::close(fd);
            return Claim::Refused;
        }
        int failure = 0;
        if (!locked)
            failure = lockFailure;
        // A file with another name elsewhere is that file too.
        else if (held.st_nlink > 1)
            failure = EMLINK;
        else if (!created && ::faccessat(AT_FDCWD, folderOf(path).c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
            // One that is not a whole journal's length (emptied when its
            // removal failed) can never be finished: passed over.
            if (held.st_size != static_cast<off_t>(size())) {
                ::close(fd);
                return Claim::Refused;
            }
            failure = errno;
        }
        if (failure == 0) {
            held_ = fd;
            if (created && OsTrace::listening())
                OsTrace::note({ .kind = OsCallKind::Open, .path = path, .create = true });
            return created ? Claim::Made : Claim::Taken;
        }
        // An empty file this claim made and could not lock is no journal.
        if (created)
            ::unlink(path.c_str());
        ::close(fd);
        if (created)
            return Claim::Refused;
        error = failure;
        return Claim::Kept;
    }
    return Claim::Refused;
}

void Journal::osRelease()
{
    ::close(static_cast<int>(held_));
}

Journal::Stored Journal::osWrite(const unsigned char* bytes, std::size_t size, int& error)
{
    const int fd = static_cast<int>(held_);
    const std::string& path = paths_[static_cast<std::size_t>(heldSlot_)];
    struct stat st { };
    if (::fstat(fd, &st) != 0)
        return Stored::No;
    if (st.st_size > 0) {
        if (::ftruncate(fd, 0) != 0)
            return Stored::No;
        if (OsTrace::listening())
            OsTrace::note({ .kind = OsCallKind::Truncate, .path = path, .offset = 0 });
    }
    std::size_t done = 0;
    int ignored = 0;
    transfer([&](std::size_t from) { return ::pwrite(fd, bytes + from, size - from, static_cast<off_t>(from)); }, size,
        done, ignored);
    if (done > 0 && OsTrace::listening()) {
        OsTrace::note({ .kind = OsCallKind::Write,
            .path = path,
            .bytes = std::string_view(reinterpret_cast<const char*>(bytes), done) });
    }
    if (done != size)
        return Stored::No;
    return flushFile(fd, path, error) ? Stored::Yes : Stored::FlushFailed;
}

bool Journal::osRead(std::size_t& done, int& error)
{
    const int fd = static_cast<int>(held_);
    allocate();
    unsigned char* bytes = buffer_.get();
    return transfer(
        [&](std::size_t from) { return ::pread(fd, bytes + from, size() + 1 - from, static_cast<off_t>(from)); },
        size() + 1, done, error);
}

// Removed while it is still locked, so that no other copy takes it between
// the removal and the release.
bool Journal::osRemove(int& error)
{
    const std::string& path = paths_[static_cast<std::size_t>(heldSlot_)];
    const int fd = static_cast<int>(held_);
    const bool removed = ::unlink(path.c_str()) == 0;
    if (removed && OsTrace::listening())
        OsTrace::note({ .kind = OsCallKind::Remove, .path = path });
    if (!removed) {
        error = errno;
        // A journal that stays must not hold its record: a later save over
        // it, made without a journal, would be undone by the next open. An
        // empty one is dropped there without touching the file.
        if (::ftruncate(fd, 0) == 0) {
            if (OsTrace::listening())
                OsTrace::note({ .kind = OsCallKind::Truncate, .path = path, .offset = 0 });
            int ignored = 0;
            flushFile(fd, path, ignored);
        }
    }
    ::close(fd);
    return removed;
}

bool Journal::osFlushFolder(int& error)
{
    return flushFolderOf(paths_[0], error);
}

int IoStatus::outOfMemory()
{
    return ENOMEM;
}

std::u16string executableFolder()
{
    std::error_code error;
    const std::string path = std::filesystem::read_symlink("/proc/self/exe", error).native();
    if (error || path.empty())
        return u"./";
    return fromUtf8(path.substr(0, path.rfind('/') + 1));
}

// The date and time formats stay the defaults here: the C library's locale
// has no pictures of this kind, and Linux makes no announcement of new
// regional settings to a running program (its locale is the environment it
// started with), so nothing would ever reload them either.
DateTimeFormats localeFormats()
{
    return {};
}

} // namespace belvora::runtime
