// The POSIX side of the record file, its journal and the file-system helpers.
#include "platform/runtime/file_system.h"
#include "platform/runtime/journal.h"
#include "platform/runtime/os_trace.h"
#include "platform/runtime/record_file.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace belvora::runtime {

namespace {

int openRetrying(const char* path, int flags)
{
    int fd = -1;
    do {
        fd = ::open(path, flags, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// The folder that holds the file of this name.
std::string folderOf(std::string_view path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return ".";
    return std::string(path.substr(0, slash == 0 ? 1 : slash));
}

bool flushFile(int fd, std::string_view path, int& error)
{
    if (OsTrace::skipsFileFlushes())
        return true;
    int result = 0;
    do {
        result = ::fdatasync(fd);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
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
    int result = 0;
    do {
        result = ::fsync(fd);
    } while (result != 0 && errno == EINTR);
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
bool RecordFile::osOpen(bool create, bool truncate, bool exclusive, bool& created, int& error)
{
    int flags = O_RDWR | O_CLOEXEC;
    if (truncate)
        flags |= O_TRUNC;
    const std::string path = toUtf8(name_);
    int fd = exclusive ? -1 : openRetrying(path.c_str(), flags);
    created = false;
    if (fd < 0 && (exclusive || (create && errno == ENOENT))) {
        fd = openRetrying(path.c_str(), flags | O_CREAT | (exclusive ? O_EXCL : 0));
        created = true;
    }
    if (fd < 0) {
        error = errno;
        return false;
    }
    handle_ = fd;
    if (OsTrace::listening())
        OsTrace::note({ .kind = OsCallKind::Open, .path = path, .create = created, .truncate = truncate });
    return true;
}

bool RecordFile::osFlush(int& error)
{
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
    done = 0;
    auto* bytes = static_cast<char*>(buffer);
    while (done < size) {
        const ssize_t n = ::pread(static_cast<int>(handle_), bytes + done, size - done,
            static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool RecordFile::osWriteAt(std::int64_t offset, const void* buffer, std::size_t size, std::size_t& done, int& error)
{
    done = 0;
    const auto* bytes = static_cast<const char*>(buffer);
    while (done < size) {
        const ssize_t n = ::pwrite(static_cast<int>(handle_), bytes + done, size - done,
            static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    if (done > 0 && OsTrace::listening()) {
        OsTrace::note({ .kind = OsCallKind::Write,
            .path = toUtf8(name_),
            .offset = offset,
            .bytes = std::string_view(bytes, done) });
    }
    return true;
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

// The journal is never followed through a symbolic link, and never waits
// on a pipe that has its name.
Journal::Stored Journal::osWrite(const unsigned char* bytes, std::size_t size, int& error)
{
    const int fd = openRetrying(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return Stored::No;
    if (OsTrace::listening())
        OsTrace::note({ .kind = OsCallKind::Open, .path = path_, .create = true, .truncate = true });
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        if (OsTrace::listening()) {
            OsTrace::note({ .kind = OsCallKind::Write,
                .path = path_,
                .offset = static_cast<std::int64_t>(done),
                .bytes = std::string_view(reinterpret_cast<const char*>(bytes) + done, static_cast<std::size_t>(n)) });
        }
        done += static_cast<std::size_t>(n);
    }
    Stored stored = done == size ? Stored::Yes : Stored::No;
    if (stored == Stored::Yes && !flushFile(fd, path_, error))
        stored = Stored::FlushFailed;
    if (::close(fd) != 0 && stored == Stored::Yes)
        stored = Stored::No;
    return stored;
}

// Only a journal this program could rewrite and remove afterwards is read:
// one that is read-only to it, or in a folder it may not change, could
// outlive a later write of its file and bring an older record back.
bool Journal::osRead(std::size_t& done)
{
    done = 0;
    const int fd = openRetrying(path_.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st { };
    bool read = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)
        && ::faccessat(AT_FDCWD, folderOf(path_).c_str(), W_OK | X_OK, AT_EACCESS) == 0;
    if (read)
        allocate();
    unsigned char* bytes = buffer_.get();
    const std::size_t capacity = size() + 1;
    while (read && done < capacity) {
        const ssize_t n = ::read(fd, bytes + done, capacity - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            read = false;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return read;
}

bool Journal::osRemove()
{
    if (::unlink(path_.c_str()) != 0)
        return false;
    if (OsTrace::listening())
        OsTrace::note({ .kind = OsCallKind::Remove, .path = path_ });
    return true;
}

bool Journal::osFlushFolder(int& error)
{
    return flushFolderOf(path_, error);
}

bool fileExists(const std::u16string& name)
{
    struct stat st { };
    return ::stat(toUtf8(name).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool directoryExists(const std::u16string& name)
{
    struct stat st { };
    return ::stat(toUtf8(name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool createDirectory(const std::u16string& name)
{
    return ::mkdir(toUtf8(name).c_str(), 0777) == 0;
}

bool setCurrentDirectory(const std::u16string& name)
{
    return ::chdir(toUtf8(name).c_str()) == 0;
}

std::u16string executableFolder()
{
    std::string buffer(PATH_MAX, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size())
        return u"./";
    buffer.resize(static_cast<std::size_t>(n));
    const auto slash = buffer.rfind('/');
    return fromUtf8(buffer.substr(0, slash + 1));
}

} // namespace belvora::runtime
