// SPDX-License-Identifier: GPL-3.0-or-later
// Files, folders and the UTF-8 conversions for the system's names.
#include "platform/runtime/file_system.h"
#include "platform/runtime/io_status.h"
#include "platform/runtime/record_file.h"
#include "tests/runtime/temp_folder.h"

#include <gtest/gtest.h>

#include <string>

namespace rt = belvora::runtime;
using belvora_test::writeBytes;

namespace {

// Runs the file and folder calls on real files in a temporary folder, and the UTF-8 and UTF-16
// conversions on plain strings. The fixture's TempFolder is also the current directory, so the
// relative names in these tests resolve inside it. Several results are checked a second time
// through std::filesystem, which shows what is on disk independently of the calls under test. The
// conversion tests touch no files and need no fixture.
class FileSystemTest : public ::testing::Test {
protected:
    belvora_test::TempFolder folder_;
};

TEST_F(FileSystemTest, FileAndDirectoryExistence)
{
    writeBytes("file.txt", "x");
    writeBytes("empty.txt", "");
    std::filesystem::create_directory("dir");

    struct Case {
        std::u16string name;
        bool file;
        bool directory;
    };
    // An empty file exists like any other, and a folder is never reported as a file. A missing
    // name, or one below a missing folder, is false for both calls.
    const Case cases[] = {
        { u"file.txt", true, false },
        { u"empty.txt", true, false },
        { u"dir", false, true },
        { u"missing", false, false },
        { u"dir/missing", false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(rt::toUtf8(c.name));
        EXPECT_EQ(rt::fileExists(c.name), c.file);
        EXPECT_EQ(rt::directoryExists(c.name), c.directory);
    }
    // Absolute names work as well as relative ones.
    const std::u16string absolute = (folder_.path() / "file.txt").u16string();
    EXPECT_TRUE(rt::fileExists(absolute));
}

TEST_F(FileSystemTest, NonAsciiNamesAreUtf8OnDisk)
{
    // The name mixes letters that take two bytes in UTF-8 with a character that needs a surrogate
    // pair in UTF-16, so both kinds of conversion are used.
    const std::u16string name = u"Klijent čćđšž \U0001F600.dat";
    rt::RecordFile file(4);
    file.bind(name);
    file.createNew();
    file.close();
    // The status collects failures until it is read, so this one check covers creating and
    // closing.
    EXPECT_EQ(rt::IoStatus::checkpoint(), 0);
    // The standard library converts the name by itself here, so the check fails if the record file
    // stored it under other bytes.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(name)));
    EXPECT_TRUE(rt::fileExists(name));
}

TEST_F(FileSystemTest, ANameWithALoneSurrogateNamesOneFileForEveryCall)
{
    // Windows keeps the units as they are, POSIX gets U+FFFD in their place;
    // either way the record file and the file and folder calls agree, and
    // none of them throws.
    const std::u16string file = { u'a', char16_t(0xD800), u'.', u'd', u'a', u't' };
    const std::u16string folder = { char16_t(0xDC00), u'd' };
    rt::RecordFile records(4);
    records.bind(file);
    // The result is kept because the Windows branch has to decide about skipping before anything
    // is expected of it.
    const rt::RecordFile::CreateResult created = records.createNew();
#ifdef _WIN32
    // NTFS takes any units; Wine refuses such a name.
    if (created == rt::RecordFile::CreateResult::Failed)
        GTEST_SKIP() << "this file system takes no name with a lone surrogate (error " << rt::IoStatus::peek() << ")";
#endif
    EXPECT_EQ(created, rt::RecordFile::CreateResult::Created);
    records.close();
    EXPECT_EQ(rt::IoStatus::checkpoint(), 0);
    EXPECT_TRUE(rt::fileExists(file));
    EXPECT_FALSE(rt::directoryExists(file));

    EXPECT_TRUE(rt::createDirectory(folder));
    EXPECT_TRUE(rt::directoryExists(folder));
    EXPECT_FALSE(rt::fileExists(folder));
    // Fatal on failure, since the check below means something only from inside the new folder. The
    // file lies one level up, so its relative name must no longer be found.
    ASSERT_TRUE(rt::setCurrentDirectory(folder));
    EXPECT_FALSE(rt::fileExists(file));
}

TEST_F(FileSystemTest, CreateDirectoryMakesOneLevel)
{
    EXPECT_TRUE(rt::createDirectory(u"one"));
    EXPECT_TRUE(std::filesystem::is_directory("one"));
    // The same kind of nested name works here because "one" already exists.
    EXPECT_TRUE(rt::createDirectory(u"one/two"));
    EXPECT_TRUE(std::filesystem::is_directory("one/two"));

    // With the parent missing the call fails and must not create the parent on the way.
    EXPECT_FALSE(rt::createDirectory(u"missing/child"));
    EXPECT_FALSE(std::filesystem::exists("missing"));

    // A file in the way makes the call fail, both for its own name and for a name below it, and
    // the file has to survive.
    writeBytes("blocker", "data");
    EXPECT_FALSE(rt::createDirectory(u"blocker"));
    EXPECT_FALSE(rt::createDirectory(u"blocker/child"));
    EXPECT_TRUE(std::filesystem::is_regular_file("blocker"));
}

TEST_F(FileSystemTest, SetCurrentDirectoryChangesWhereRelativeNamesResolve)
{
    std::filesystem::create_directory("sub");
    writeBytes("sub/inside.txt", "x");
    // Taken before the change, so that the later success can only come from the new current
    // directory.
    EXPECT_FALSE(rt::fileExists(u"inside.txt"));

    ASSERT_TRUE(rt::setCurrentDirectory(u"sub"));
    // Compares what the paths lead to and not their spelling, which may differ when a link is
    // involved.
    EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::current_path(), folder_.path() / "sub"));
    EXPECT_TRUE(rt::fileExists(u"inside.txt"));

    // Both names are looked up inside "sub": one is missing, the other is a file. A failed change
    // must leave the current directory where it was.
    EXPECT_FALSE(rt::setCurrentDirectory(u"missing"));
    EXPECT_FALSE(rt::setCurrentDirectory(u"inside.txt"));
    EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::current_path(), folder_.path() / "sub"));
}

TEST_F(FileSystemTest, ExecutableFolderNamesTheTestsOwnFolder)
{
    // The current directory is the temporary folder, not the build folder.
    const std::u16string folder = rt::executableFolder();
    // Fatal on failure, because back() on an empty string is undefined.
    ASSERT_FALSE(folder.empty());
    // The folder ends with a separator, so a file name can be appended directly, as the next check
    // does.
    EXPECT_EQ(folder.back(), rt::pathSeparator);
    EXPECT_TRUE(rt::fileExists(folder + rt::fromUtf8(BELVORA_TEST_EXE_NAME)));
#ifdef BELVORA_TEST_EXE_DIR
    EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::path(folder), BELVORA_TEST_EXE_DIR));
#else
    // Cross-built: the build folder is a path of the build machine, not one
    // the test can open. The Windows tests compare with the system's own
    // name for the running executable instead.
#endif
}

TEST(Utf, ConversionsBothWays)
{
    struct Case {
        const char* what;
        std::u16string utf16;
        std::string utf8;
    };
    // The rows go by encoded length, from one byte to four. U+20AC, for example, splits into the
    // bits 0010, 000010 and 101100, which gives E2 82 AC. The last two rows take two UTF-16 units
    // for one character.
    const Case cases[] = {
        { "empty", u"", "" },
        { "ascii", u"p12.kln", "p12.kln" },
        { "two-byte", u"čćđšž", "\xC4\x8D\xC4\x87\xC4\x91\xC5\xA1\xC5\xBE" },
        { "three-byte", u"\u20AC", "\xE2\x82\xAC" },
        { "non-BMP", u"a\U0001F600z", "a\xF0\x9F\x98\x80z" },
        { "last code point", u"\U0010FFFF", "\xF4\x8F\xBF\xBF" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(rt::toUtf8(c.utf16), c.utf8);
        EXPECT_EQ(rt::fromUtf8(c.utf8), c.utf16);
    }
}

TEST(Utf, LoneSurrogatesAndBrokenBytesBecomeReplacementCharacters)
{
    // U+FFFD in UTF-8.
    const std::string replacement = "\xEF\xBF\xBD";
    struct Case {
        const char* what;
        std::u16string utf16;
        std::string utf8;
    };
    // Each stray unit gives one replacement and its neighbours are kept. A pair in the wrong order
    // is two stray units, so it gives two.
    const Case cases[] = {
        { "lone high surrogate", { u'a', char16_t(0xD800), u'b' }, "a" + replacement + "b" },
        { "lone low surrogate", { char16_t(0xDC00), u'z' }, replacement + "z" },
        { "high surrogate at the end", { u'x', char16_t(0xDBFF) }, "x" + replacement },
        { "pair in the wrong order", { char16_t(0xDC00), char16_t(0xD800) }, replacement + replacement },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(rt::toUtf8(c.utf16), c.utf8);
    }

    struct Broken {
        const char* what;
        std::string utf8;
        std::u16string utf16;
    };
    // ED A0 80 would decode to the surrogate U+D800, which UTF-8 does not allow, and each of its
    // three bytes is replaced. E2 82 is a valid beginning that was cut off and gives a single
    // replacement. After a lone C4 the "q" must not be swallowed.
    const Broken broken[] = {
        { "encoded surrogate", "a\xED\xA0\x80", u"a\uFFFD\uFFFD\uFFFD" },
        { "stray continuation byte", "\x80q", u"\uFFFDq" },
        { "cut sequence", "q\xE2\x82", u"q\uFFFD" },
        { "lead byte without continuation", "\xC4q", u"\uFFFDq" },
    };
    for (const Broken& c : broken) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(rt::fromUtf8(c.utf8), c.utf16);
    }
}

} // namespace
