// SPDX-License-Identifier: GPL-3.0-or-later
// Windows only: the locale's date and time formats read from the user's
// regional settings, and read again after they change.
//
// The settings live in the registry under HKCU\Control Panel\International.
// Wine reads each value once per process and keeps it, later seeing only
// changes made through SetLocaleInfoW; so the values are written here before
// anything in the process reads the locale (ctest runs each test in a
// process of its own), and changes later on go through SetLocaleInfoW, as
// the system's own settings dialog makes them.
#include "platform/runtime/date_time.h"
#include "platform/runtime/file_system.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace rt = belvora::runtime;

namespace {

const wchar_t* const internationalKey = L"Control Panel\\International";

// The user's regional settings, written for a test and put back as they
// were when it ends, whatever way it ends: every value of the key, since
// the system derives some values from others when one is set.
class InternationalSettings {
public:
    InternationalSettings()
    {
        EXPECT_EQ(::RegOpenKeyExW(HKEY_CURRENT_USER, internationalKey, 0, KEY_READ | KEY_WRITE, &key_), ERROR_SUCCESS);
        for (DWORD i = 0;; ++i) {
            Value value;
            value.name.resize(16384);
            auto nameLength = static_cast<DWORD>(value.name.size());
            DWORD bytes = 0;
            if (::RegEnumValueW(key_, i, value.name.data(), &nameLength, nullptr, nullptr, nullptr, &bytes)
                != ERROR_SUCCESS)
                break;
            value.name.resize(nameLength);
            value.data.resize(bytes);
            if (::RegQueryValueExW(key_, value.name.c_str(), nullptr, &value.type, value.data.data(), &bytes)
                != ERROR_SUCCESS)
                break;
            value.data.resize(bytes);
            saved_.push_back(std::move(value));
        }
        EXPECT_FALSE(saved_.empty());
    }

    ~InternationalSettings()
    {
        if (key_ == nullptr)
            return;
        // Values made since go, the others get their old contents.
        std::vector<std::wstring> now;
        for (DWORD i = 0;; ++i) {
            std::wstring name(16384, L'\0');
            auto nameLength = static_cast<DWORD>(name.size());
            if (::RegEnumValueW(key_, i, name.data(), &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            name.resize(nameLength);
            now.push_back(name);
        }
        for (const std::wstring& name : now) {
            const bool old = std::any_of(saved_.begin(), saved_.end(), [&](const Value& v) { return v.name == name; });
            if (!old)
                ::RegDeleteValueW(key_, name.c_str());
        }
        for (const Value& v : saved_)
            ::RegSetValueExW(key_, v.name.c_str(), 0, v.type, v.data.data(), static_cast<DWORD>(v.data.size()));
        ::RegCloseKey(key_);
    }

    InternationalSettings(const InternationalSettings&) = delete;
    InternationalSettings& operator=(const InternationalSettings&) = delete;

    void set(const std::wstring& name, const std::wstring& value)
    {
        ASSERT_EQ(::RegSetValueExW(key_, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                      static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
    }

    // Several values at once, in the order given.
    void set(std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> values)
    {
        for (const auto& [name, value] : values)
            set(name, value);
    }

private:
    struct Value {
        std::wstring name;
        DWORD type = REG_NONE;
        std::vector<BYTE> data;
    };

    HKEY key_ = nullptr;
    std::vector<Value> saved_;
};

class RegionalSettings : public ::testing::Test {
protected:
    void TearDown() override { rt::setFormats({}); }

    InternationalSettings settings_;
};

const rt::LocalDateTime afternoon { 2010, 3, 5, 14, 7, 9, 0 };

TEST_F(RegionalSettings, TheLocalesFormatsAreTheUsersSettings)
{
    settings_.set({ { L"sDate", L"-" }, { L"sShortDate", L"d-M-yyyy" }, { L"sTime", L"." },
        { L"sTimeFormat", L"h.mm.ss tt" }, { L"s1159", L"vorm." }, { L"s2359", L"nachm." } });
    ASSERT_FALSE(HasFatalFailure());

    const rt::DateTimeFormats locale = rt::localeFormats();
    EXPECT_EQ(locale.dateSeparator, u'-');
    EXPECT_EQ(rt::toUtf8(locale.shortDate), "d/M/yyyy");
    EXPECT_EQ(locale.timeSeparator, u'.');
    EXPECT_EQ(rt::toUtf8(locale.longTime), "h:mm:ss tt");
    EXPECT_EQ(rt::toUtf8(locale.amDesignator), "vorm.");
    EXPECT_EQ(rt::toUtf8(locale.pmDesignator), "nachm.");
    // They are also what the process starts with.
    EXPECT_TRUE(rt::formats() == locale);
    EXPECT_EQ(rt::toUtf8(rt::formatGeneralDateTime(afternoon)), "5-3-2010 2.07.09 nachm.");
}

TEST_F(RegionalSettings, AReloadPicksUpChangedSettings)
{
    settings_.set({ { L"sDate", L"/" }, { L"sShortDate", L"M/d/yyyy" }, { L"sTime", L":" },
        { L"sTimeFormat", L"h:mm:ss tt" }, { L"s1159", L"AM" }, { L"s2359", L"PM" } });
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(rt::toUtf8(rt::formats().shortDate), "M/d/yyyy");

    // Separators first: a picture set after its separator stays as given.
    ASSERT_TRUE(::SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDATE, L"-"));
    ASSERT_TRUE(::SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, L"yyyy-MM-dd"));
    ASSERT_TRUE(::SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STIME, L"."));
    ASSERT_TRUE(::SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STIMEFORMAT, L"HH.mm.ss"));
    EXPECT_EQ(rt::toUtf8(rt::formatGeneralDateTime(afternoon)), "3/5/2010 2:07:09 PM") << "not read again yet";

    rt::reloadLocaleFormats();
    EXPECT_EQ(rt::formats().dateSeparator, u'-');
    EXPECT_EQ(rt::toUtf8(rt::formats().shortDate), "yyyy/MM/dd");
    EXPECT_EQ(rt::formats().timeSeparator, u'.');
    EXPECT_EQ(rt::toUtf8(rt::formats().longTime), "HH:mm:ss");
    EXPECT_EQ(rt::toUtf8(rt::formatGeneralDateTime(afternoon)), "2010-03-05 14.07.09");
}

} // namespace
