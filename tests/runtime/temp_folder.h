// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A fresh temporary current folder per test, and whole-file reads and writes.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>

// Helpers shared by the runtime and data tests: a private current directory
// and whole-file byte access that does not go through the code under test.

namespace belvora_test {

// A new empty folder under the system's temporary folder. It is the current
// directory while the object lives; afterwards the previous current directory
// comes back and the folder is removed with everything in it.
class TempFolder {
public:
    TempFolder()
        : previous_(std::filesystem::current_path())
    {
        std::string stem = "belvora";
        if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info())
            stem += std::string("-") + info->test_suite_name() + "-" + info->name();
        std::replace_if(
            stem.begin(), stem.end(), [](char c) { return c == '/' || c == '\\' || c == ':'; }, '_');
        std::random_device random;
        do {
            path_ = std::filesystem::temp_directory_path() / (stem + "-" + std::to_string(random()));
        } while (!std::filesystem::create_directory(path_));
        std::filesystem::current_path(path_);
    }

    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
        std::filesystem::remove_all(path_, ignored);
    }

    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};

inline std::string readBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

inline void writeBytes(const std::filesystem::path& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << file;
}

// Every path under `root`, relative to it, directories included.
inline std::set<std::string> listing(const std::filesystem::path& root)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        names.insert(std::filesystem::relative(entry.path(), root).generic_string());
    return names;
}

} // namespace belvora_test
