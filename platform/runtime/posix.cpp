// The POSIX side of the record file, its journal and the file-system helpers.
#include "platform/runtime/file_system.h"
#include "platform/runtime/journal.h"
#include "platform/runtime/record_file.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace belvora::runtime {

bool RecordFile::osOpen(bool create, bool truncate, bool exclusive, int& error)
{
    int flags = O_RDWR | O_CLOEXEC;
    if (create)
        flags |= O_CREAT;
    if (truncate)
        flags |= O_TRUNC;
    if (exclusive)
        flags |= O_EXCL;
    const std::string path = toUtf8(name_);
    int fd = -1;
    do {
        fd = ::open(path.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error = errno;
        return false;
    }
    handle_ = fd;
    return true;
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
    return true;
}

bool RecordFile::osTruncate(std::int64_t bytes, int& error)
{
    if (::ftruncate(static_cast<int>(handle_), static_cast<off_t>(bytes)) != 0) {
        error = errno;
        return false;
    }
    return true;
}

// The journal is never followed through a symbolic link, and never waits
// on a pipe that has its name.
bool Journal::osWrite(const unsigned char* bytes, std::size_t size)
{
    int fd = -1;
    do {
        fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return ::close(fd) == 0 && done == size;
}

// A journal is read even when the folder would not let it be removed
// afterwards: every later write of its file rewrites it first, so it keeps
// holding that file's last write, and finishing that again changes nothing.
bool Journal::osRead(std::size_t& done)
{
    done = 0;
    int fd = -1;
    do {
        fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    struct stat st { };
    bool read = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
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

void Journal::osRemove()
{
    ::unlink(path_.c_str());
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
