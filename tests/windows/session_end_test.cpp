// SPDX-License-Identifier: GPL-3.0-or-later
// Log-off and shut-down on Windows: the system's WM_QUERYENDSESSION, sent to
// the real main window under the windows platform, runs the exit guard; its
// answer is the window's reply, and a refused end of session leaves the
// window open with the clients file as it was.
#include "tests/app/app_fixture.h"

#include <QGuiApplication>

#include <windows.h>

namespace belvora::test {
namespace {

const QString Pitanje = QStringLiteral("Nisu upisane sve izmene.  Ipak izlaz?");

class SessionEnd : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        ASSERT_EQ(QGuiApplication::platformName(), "windows");
    }

    // Asks the window, as Windows asks every top-level window at log-off,
    // whether the session may end; true when it may. Then tells it the
    // session goes on, as Windows does when any program refused, so that
    // the next question is a new one.
    static bool querySessionEnd(TBelvoraF& window)
    {
        const auto hwnd = reinterpret_cast<HWND>(window.winId());
        const LRESULT mayEnd = SendMessageW(hwnd, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
        SendMessageW(hwnd, WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);
        return mayEnd != 0;
    }
};

TEST_F(SessionEnd, WithNothingModifiedTheSessionEndsWithoutAQuestion)
{
    folder.writeClients({ client("Ana"), client("Bora") });
    MainWindowParts w = start();

    EXPECT_TRUE(querySessionEnd(w.window));

    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_TRUE(w.BazaOtvorena);
}

TEST_F(SessionEnd, AnUnsavedClientIsShownAndNoRefusesTheLogOff)
{
    folder.writeClients({ client("Ana"), client("Bora"), client("Ceca") });
    MainWindowParts w = start();
    clickEntry(w.ListaImena, 1);
    QTest::keyClicks(w.EdAdresa, "Novi Sad");
    clickEntry(w.ListaImena, 2);
    const QByteArray stored = folder.readFile("Klijenti.kln");

    boxes.expectConfirm(Pitanje, Answer::No);
    EXPECT_FALSE(querySessionEnd(w.window));

    EXPECT_TRUE(w.window.isVisible());
    EXPECT_TRUE(w.BazaOtvorena);
    EXPECT_EQ(w.TekuciKlijent, 1);
    EXPECT_EQ(w.EdAdresa->text(), "Novi Sad");
    EXPECT_EQ(folder.readFile("Klijenti.kln"), stored);

    // Asked again, leaving anyway lets the session end; the unsaved change
    // is not written.
    boxes.expectConfirm(Pitanje, Answer::Yes);
    EXPECT_TRUE(querySessionEnd(w.window));
    EXPECT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(folder.readFile("Klijenti.kln"), stored);
}

} // namespace
} // namespace belvora::test
