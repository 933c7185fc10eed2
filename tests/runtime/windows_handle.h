// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Windows only: a file handle of "another program", opened with the Windows
// API directly and with a sharing mode of the test's choosing, and the
// positioned reads and writes the tests make through it.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace belvora_test {

class OtherHandle {
public:
    OtherHandle(const std::filesystem::path& name, DWORD share, DWORD access = GENERIC_READ | GENERIC_WRITE,
        DWORD disposition = OPEN_EXISTING)
        : handle_(::CreateFileW(name.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr))
        , error_(handle_ == INVALID_HANDLE_VALUE ? ::GetLastError() : 0)
    {
    }
    ~OtherHandle() { close(); }
    OtherHandle(const OtherHandle&) = delete;
    OtherHandle& operator=(const OtherHandle&) = delete;

    [[nodiscard]] bool isOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
    // GetLastError of the failed open, 0 when it succeeded.
    [[nodiscard]] DWORD error() const { return error_; }

    void close()
    {
        if (isOpen())
            ::CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }

    // Reads up to `size` bytes at `offset`; fewer at the end of the file.
    std::string readAt(long long offset, std::size_t size) const
    {
        std::string bytes(size, '\0');
        OVERLAPPED at = place(offset);
        DWORD done = 0;
        if (!::ReadFile(handle_, bytes.data(), static_cast<DWORD>(size), &done, &at)) {
            EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_HANDLE_EOF)) << "reading at " << offset;
            done = 0;
        }
        bytes.resize(done);
        return bytes;
    }

    void writeAt(long long offset, const std::string& bytes) const
    {
        OVERLAPPED at = place(offset);
        DWORD done = 0;
        ASSERT_TRUE(::WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &done, &at))
            << "writing at " << offset << ", error " << ::GetLastError();
        ASSERT_EQ(done, bytes.size());
    }

    [[nodiscard]] long long size() const
    {
        LARGE_INTEGER size {};
        EXPECT_TRUE(::GetFileSizeEx(handle_, &size));
        return size.QuadPart;
    }

    [[nodiscard]] HANDLE get() const { return handle_; }

private:
    static OVERLAPPED place(long long offset)
    {
        OVERLAPPED at {};
        at.Offset = static_cast<DWORD>(static_cast<unsigned long long>(offset) & 0xFFFFFFFFu);
        at.OffsetHigh = static_cast<DWORD>(static_cast<unsigned long long>(offset) >> 32);
        return at;
    }

    HANDLE handle_;
    DWORD error_;
};

} // namespace belvora_test
