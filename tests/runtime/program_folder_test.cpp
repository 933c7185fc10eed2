// SPDX-License-Identifier: GPL-3.0-or-later
// The program folder's check: which folders Windows clears by itself, under
// the temporary folder or in the archive view's unpacking, by any of their
// names; and that other systems answer no.
#include "platform/runtime/program_folder.h"
#include "tests/runtime/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

namespace rt = belvora::runtime;
namespace fs = std::filesystem;

namespace {

#ifdef _WIN32

std::u16string shortForm(const fs::path& folder)
{
    std::wstring buffer(32768, L'\0');
    const DWORD n = ::GetShortPathNameW(folder.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    EXPECT_GT(n, 0u) << "no short name for " << folder.string();
    buffer.resize(n);
    return fs::path(buffer).u16string();
}

// The user's profile folder, and the folder that holds it.
std::u16string profile()
{
    std::wstring buffer(32768, L'\0');
    buffer.resize(::GetEnvironmentVariableW(L"USERPROFILE", buffer.data(), static_cast<DWORD>(buffer.size())));
    EXPECT_FALSE(buffer.empty()) << "no USERPROFILE";
    return fs::path(buffer).u16string();
}

std::u16string profileParent()
{
    return fs::path(profile()).parent_path().u16string();
}

std::u16string upperCase(std::u16string text)
{
    for (char16_t& c : text)
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
    return text;
}

// A stand-in for the system's temporary folder with a long name (so that it
// has an 8.3 alias), a sibling whose name starts with it, and a folder
// elsewhere, all under one fresh folder.
class ThrowawayFolderTest : public ::testing::Test {
protected:
    ThrowawayFolderTest()
    {
        for (const char* name : { "Privremeni podaci\\Belvora", "Privremeni podaci\\Temp1_Belvora.zip\\Belvora",
                 "Privremeni podaci2\\Belvora", "Drugo\\Belvora",
                 "Drugo\\Temp1_Belvora-1.0.0-windows-x64.zip\\Belvora-1.0.0-windows-x64", "Drugo\\tEMP27_a.ZIP",
                 "Drugo\\Temp_Belvora.zip", "Drugo\\Temp1_.zip", "Drugo\\Temp1_Belvora.zip.stara",
                 "Drugo\\MojTemp1_Belvora.zip", "Drugo\\Temp1-Belvora.zip", "Drugo\\Temp1_Belvora.zi" })
            fs::create_directories(root() / name);
    }

    fs::path root() const { return folder_.path(); }
    std::u16string at(const char* name) const { return (root() / name).u16string(); }
    std::u16string temporary() const { return at("Privremeni podaci"); }

    belvora_test::TempFolder folder_;
};

TEST_F(ThrowawayFolderTest, UnderTheTemporaryFolderByAnyOfItsNames)
{
    const std::u16string belvora = at("Privremeni podaci\\Belvora");
    const std::u16string shortBelvora = shortForm(root() / "Privremeni podaci\\Belvora");
    ASSERT_NE(shortBelvora, belvora) << "the folder has an 8.3 alias";
    const std::u16string shortTemporary = shortForm(root() / "Privremeni podaci");
    struct Case {
        const char* what;
        std::u16string folder;
        std::u16string temporary;
        bool throwaway;
    };
    const Case cases[] = {
        { "a folder in it", belvora, temporary(), true },
        { "with a trailing separator", belvora + u"\\", temporary() + u"\\", true },
        { "the temporary folder itself", temporary(), temporary() + u"\\", true },
        { "the folder by its 8.3 alias", shortBelvora, temporary(), true },
        { "the temporary folder by its 8.3 alias", belvora, shortTemporary, true },
        { "in other letter case", upperCase(belvora), temporary(), true },
        { "with '/' and '..'", at("Drugo/../Privremeni podaci/Belvora/"), temporary(), true },
        { "a sibling whose name begins with it", at("Privremeni podaci2\\Belvora"), temporary(), false },
        { "a folder elsewhere", at("Drugo\\Belvora"), temporary(), false },
        { "out of it by '..'", at("Privremeni podaci\\..\\Drugo\\Belvora"), temporary(), false },
        { "its parent", root().u16string(), temporary(), false },
        { "no temporary folder", belvora, u"", false },
        // Where TMP and TEMP are unset or point too wide, the temporary
        // folder is the drive's root, the user's profile folder or Windows'
        // own, and says nothing of what gets cleared.
        { "a temporary folder that is the drive's root", belvora, root().root_path().u16string(), false },
        { "a temporary folder that holds the user's profile", belvora, profileParent(), false },
        { "a temporary folder that is the user's profile", profile() + u"\\Desktop\\Belvora", profile(), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(rt::isThrowawayFolder(c.folder, c.temporary), c.throwaway);
    }
}

TEST_F(ThrowawayFolderTest, TheArchiveViewsFolderWhereverItLies)
{
    struct Case {
        const char* folder;
        bool throwaway;
    };
    const Case cases[] = {
        { "Drugo\\Temp1_Belvora-1.0.0-windows-x64.zip\\Belvora-1.0.0-windows-x64", true },
        { "Drugo\\Temp1_Belvora-1.0.0-windows-x64.zip", true },
        { "Drugo\\tEMP27_a.ZIP", true },
        { "Drugo\\Temp_Belvora.zip", false },
        { "Drugo\\Temp1_.zip", false },
        { "Drugo\\Temp1_Belvora.zip.stara", false },
        { "Drugo\\MojTemp1_Belvora.zip", false },
        { "Drugo\\Temp1-Belvora.zip", false },
        { "Drugo\\Temp1_Belvora.zi", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(rt::isThrowawayFolder(at(c.folder), temporary()), c.throwaway);
    }
}

TEST_F(ThrowawayFolderTest, TheSystemsTemporaryFolderIsTheOneChecked)
{
    // The fresh folder lies in the system's temporary folder; the test
    // program's own folder, in the build, does not.
    EXPECT_TRUE(rt::isThrowawayFolder(at("Drugo\\Belvora")));
    std::wstring exe(32768, L'\0');
    exe.resize(::GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size())));
    EXPECT_FALSE(rt::isThrowawayFolder(fs::path(exe).parent_path().u16string()));
}

#else

TEST(ThrowawayFolder, OtherSystemsHaveNoneToCheck)
{
    // What would be one on Windows is a folder like any other here.
    belvora_test::TempFolder folder;
    const fs::path view = folder.path() / "Temp1_Belvora.zip" / "Belvora";
    fs::create_directories(view);
    EXPECT_FALSE(rt::isThrowawayFolder(view.u16string()));
    EXPECT_FALSE(rt::isThrowawayFolder(view.u16string(), folder.path().u16string()));
}

#endif

} // namespace
