// SPDX-License-Identifier: GPL-3.0-or-later
// Windows only: the system's announcements of new regional settings reach
// the running window, which from then on stamps visits in the locale's
// formats. Elsewhere no system makes such announcements.
#include "tests/app/app_fixture.h"

#ifdef _WIN32

#include "platform/runtime/file_system.h"

#include <QAbstractEventDispatcher>
#include <QGuiApplication>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace belvora::test {
namespace {

const runtime::LocalDateTime afternoon { 2010, 3, 5, 14, 7, 9, 0 };

class RegionalSettings : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        runtime::setClock([] { return afternoon; });
    }

    // The formats FormCreate set, which the locale's are to replace.
    static bool programFormats()
    {
        return runtime::formats().shortDate == u"dd.MM.yyyy" && runtime::formats().longTime == u"HH:mm";
    }

    // Sends `message` to the window as the system does: straight to its
    // window procedure on the `windows` platform. Other platforms (the
    // offscreen one of the tests) give the window no HWND; there the message
    // goes through the event dispatcher's native filters, the first step of
    // Qt's window procedure.
    void announce(UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (QGuiApplication::platformName() == QLatin1String("windows")) {
            ::SendMessageW(reinterpret_cast<HWND>(window->winId()), message, wParam, lParam);
            return;
        }
        MSG msg {};
        msg.message = message;
        msg.wParam = wParam;
        msg.lParam = lParam;
        qintptr result = 0;
        QAbstractEventDispatcher::instance()->filterNativeEvent("windows_generic_MSG", &msg, &result);
    }

    // The label a new visit gets now.
    QString newVisitLabel(MainWindowParts& w)
    {
        w.PageControl1->setActivePage(1);
        QString label;
        EXPECT_TRUE(withDialog([&] { QTest::mouseClick(w.NovaPosetaB, Qt::LeftButton); },
            [&](VisitEditorParts& d) {
                label = d.EdVremePosete->text();
                QTest::mouseClick(d.OtkaziB, Qt::LeftButton);
            }));
        return label;
    }
};

TEST_F(RegionalSettings, AnAnnouncedChangeOfTheRegionalSettingsBringsTheLocalesFormatsBack)
{
    folder.writeClients({ client("Ana Anić", "p1.kln") });
    MainWindowParts w = start();
    ASSERT_TRUE(programFormats());
    ASSERT_NE(runtime::toUtf8(runtime::localeFormats().longTime), "HH:mm")
        << "the locale's time would not show the change";

    // Other settings change nothing.
    static const wchar_t environment[] = L"Environment";
    announce(WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(environment));
    announce(WM_SETTINGCHANGE, SPI_SETWORKAREA, 0);
    EXPECT_TRUE(programFormats());
    EXPECT_EQ(newVisitLabel(w), "05.03.2010 14:07");

    static const wchar_t intl[] = L"intl";
    announce(WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(intl));
    EXPECT_TRUE(runtime::formats() == runtime::localeFormats());
    EXPECT_EQ(newVisitLabel(w), QString::fromStdU16String(runtime::formatGeneralDateTime(afternoon)));
}

// Explorer announces a new taskbar to every program after it restarts: a
// message posted to the thread and read by Qt's event loop.
TEST_F(RegionalSettings, ANewTaskbarBringsTheLocalesFormatsBack)
{
    start();
    ASSERT_TRUE(programFormats());
    ASSERT_NE(runtime::toUtf8(runtime::localeFormats().longTime), "HH:mm")
        << "the locale's time would not show the change";
    const UINT taskbarCreated = ::RegisterWindowMessageW(L"TaskbarCreated");
    ASSERT_NE(taskbarCreated, 0u);
    ASSERT_TRUE(::PostThreadMessageW(::GetCurrentThreadId(), taskbarCreated, 0, 0));
    QApplication::processEvents();
    EXPECT_TRUE(runtime::formats() == runtime::localeFormats());
}

} // namespace
} // namespace belvora::test

#endif
