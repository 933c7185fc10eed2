// SPDX-License-Identifier: GPL-3.0-or-later
// Log-off and shut-down: the system asks whether the session may end, then
// says whether it ends. The question runs the exit guard; a session that
// ends closes the window without asking again; and while one of the
// window's modal windows is open the end is refused, so that no action
// comes back from its modal window to a client other than its own.
//
// On the windows platform the window gets the system's own messages,
// WM_QUERYENDSESSION and WM_ENDSESSION, at its handle. Elsewhere the request
// comes in as Qt's session manager hands it on, and the end as Qt's windows
// platform carries it out: by quitting the application. Every case runs
// inside the application's event loop, as the program does.
#include "tests/app/app_fixture.h"

#include <QAccessible>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <map>

#ifdef _WIN32
#include <windows.h>
#endif

namespace belvora::test {
namespace {

const QString Pitanje = QStringLiteral("Nisu upisane sve izmene.  Ipak izlaz?");

// The real message boxes, each text noted as it is shown.
class NotedMessageBoxes final : public controls::MessageBoxes {
public:
    controls::QtMessageBoxes real;
    QStringList shown;

    void warning(const QString& text) override
    {
        shown << "W: " + text;
        real.warning(text);
    }
    Answer confirm(const QString& text) override
    {
        shown << "C: " + text;
        return real.confirm(text);
    }
};

// Calls `handle` once for each modal window that comes up, from a repeating
// timer, while it lives.
class EachModal {
public:
    explicit EachModal(std::function<void(QWidget*)> handle)
        : handle_(std::move(handle))
    {
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr || !modal->isVisible() || modal == last_.data())
                return;
            last_ = modal;
            handle_(modal);
        });
        timer_.start(10);
    }

private:
    QTimer timer_;
    std::function<void(QWidget*)> handle_;
    // Null once the window handled last is gone, so that a new one in its
    // place counts as new.
    QPointer<QWidget> last_;
};

class SessionEnd : public AppTest {
protected:
    void start()
    {
        window = std::make_unique<TBelvoraF>(folder.exeFolder(), noted);
        noted.real.setParentWidget(window.get());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // Ana is shown, with two visits; Bora, the client after her, has an
    // unsaved change and visits of his own.
    MainWindowParts startWithBoraUnsaved()
    {
        folder.writeClients({ client("Ana", "p1.kln"), client("Bora", "p2.kln") });
        folder.writeVisits("p1.kln", anasVisits);
        folder.writeVisits("p2.kln", { visit("b1"), visit("b2"), visit("b3") });
        start();
        MainWindowParts w = parts();
        clickEntry(w.ListaImena, 1);
        QTest::keyClicks(w.EdAdresa, "Novi Sad");
        clickEntry(w.ListaImena, 0);
        return w;
    }

    const std::vector<TPoseta> anasVisits { visit("a1", "prva"), visit("a2", "druga") };

    static bool onWindowsPlatform() { return QGuiApplication::platformName() == QLatin1String("windows"); }

    // Asks whether the session may end, as the system asks every top-level
    // window at log-off; true when it may.
    bool querySessionEnd()
    {
#ifdef _WIN32
        if (onWindowsPlatform())
            return SendMessageW(handle(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF) != 0;
#endif
        return parts().SmeKrajSesije();
    }

    // Tells the window that the session ends after all, or that it goes on.
    void endSession(bool ends)
    {
#ifdef _WIN32
        if (onWindowsPlatform()) {
            SendMessageW(handle(), WM_ENDSESSION, ends ? TRUE : FALSE, ENDSESSION_LOGOFF);
            return;
        }
#endif
        if (ends)
            QGuiApplication::quit();
    }

    // Runs `scenario` inside the application's event loop; returns once it
    // is over, whether or not the application quit meanwhile. A modal window
    // that nobody answers fails the test and is closed.
    static void insideEventLoop(const std::function<void()>& scenario)
    {
        QTimer watchdog;
        QObject::connect(&watchdog, &QTimer::timeout, &watchdog, [] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                ADD_FAILURE() << "a modal window was left open";
                modal->close();
            }
        });
        watchdog.start(30000);
        QTimer::singleShot(0, qApp, [&] {
            scenario();
            QCoreApplication::exit(0);
        });
        QApplication::exec();
    }

    // Whether the application has been told to quit: a new event loop then
    // ends at once.
    static bool applicationQuits()
    {
        QEventLoop probe;
        QTimer::singleShot(0, &probe, [&probe] { probe.exit(0); });
        return probe.exec() == -1;
    }

    // Everything in the data folder, byte for byte.
    [[nodiscard]] std::map<QString, QByteArray> files() const
    {
        return folderSnapshot(folder.baza());
    }

    [[nodiscard]] int exitQuestions() const
    {
        return static_cast<int>(noted.shown.count("C: " + Pitanje));
    }

    NotedMessageBoxes noted;

private:
#ifdef _WIN32
    HWND handle() const
    {
        return reinterpret_cast<HWND>(window->winId());
    }
#endif
};

// Answers a message box with one of its buttons.
void answerWith(QMessageBox::StandardButton button, QWidget* modal)
{
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    box->button(button)->click();
}

TEST_F(SessionEnd, WithNothingModifiedTheSessionEndsWithoutAQuestion)
{
    folder.writeClients({ client("Ana"), client("Bora") });
    start();
    const auto before = files();
    insideEventLoop([&] {
        EXPECT_TRUE(querySessionEnd());
        endSession(true);
        EXPECT_TRUE(applicationQuits());
    });
    EXPECT_TRUE(noted.shown.isEmpty());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(files(), before);
}

TEST_F(SessionEnd, NoRefusesTheEndAndLeavesTheWindowOnTheUnsavedClient)
{
    MainWindowParts w = startWithBoraUnsaved();
    const auto before = files();

    insideEventLoop([&] {
        const EachModal no([](QWidget* modal) { answerWith(QMessageBox::No, modal); });
        EXPECT_FALSE(querySessionEnd());
        endSession(false);
        EXPECT_FALSE(applicationQuits());
    });

    EXPECT_EQ(noted.shown, QStringList { "C: " + Pitanje });
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(w.BazaOtvorena);
    EXPECT_EQ(w.TekuciKlijent, 1);
    EXPECT_EQ(selected(w.ListaImena), QList<int> { 1 });
    EXPECT_EQ(w.EdAdresa->text(), "Novi Sad");
    EXPECT_TRUE(w.UpisPromena->isEnabled());
    EXPECT_EQ(files(), before);

    // A later close by the user asks again.
    insideEventLoop([&] {
        const EachModal no([](QWidget* modal) { answerWith(QMessageBox::No, modal); });
        EXPECT_FALSE(window->close());
    });
    EXPECT_EQ(exitQuestions(), 2);
}

// Yes lets the session end; when it does, the window closes without the
// question coming back and without FormClose, and the application quits
// with nothing unsaved written.
TEST_F(SessionEnd, YesEndsTheProgramWithOneQuestion)
{
    MainWindowParts w = startWithBoraUnsaved();
    const auto before = files();

    insideEventLoop([&] {
        const EachModal yes([](QWidget* modal) { answerWith(QMessageBox::Yes, modal); });
        EXPECT_TRUE(querySessionEnd());
        endSession(true);
        EXPECT_TRUE(applicationQuits());
    });

    EXPECT_EQ(noted.shown, QStringList { "C: " + Pitanje });
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(files(), before);
    // FormClose did not run: the lists still hold their records.
    EXPECT_EQ(w.ListaImena->count(), 2);
    EXPECT_EQ(w.EdAdresa->text(), "Novi Sad");
}

// A session the user let end that another program then cancels leaves the
// window as the guard left it, and the next close asks again.
TEST_F(SessionEnd, ACancelledEndKeepsTheGuard)
{
    MainWindowParts w = startWithBoraUnsaved();
    const auto before = files();

    insideEventLoop([&] {
        const EachModal yesThenNo(
            [n = 0](QWidget* modal) mutable { answerWith(n++ == 0 ? QMessageBox::Yes : QMessageBox::No, modal); });
        EXPECT_TRUE(querySessionEnd());
        endSession(false);
        EXPECT_FALSE(applicationQuits());
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(w.TekuciKlijent, 1);
        EXPECT_FALSE(window->close());
    });

    EXPECT_EQ(exitQuestions(), 2);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(files(), before);
}

// ------------------------------------------------------------ modal points

// A modal point: how the client's action opens its modal window, and how
// the user finishes it when the session goes on.
struct ModalPoint {
    const char* name;
    // Done before the action, on client Ana shown.
    std::function<void(MainWindowParts&)> prepare;
    std::function<void(MainWindowParts&)> open;
    // Modal windows that come before the point itself, and are answered so.
    int before;
    std::function<void(QWidget*)> answerBefore;
    std::function<void(QWidget*)> finish;
    // The boxes shown, in order, when the session goes on.
    QStringList shown;
    // Ana's visits file once the action is finished, from what it held.
    std::function<std::vector<TPoseta>(std::vector<TPoseta>)> visitsAfter;
};

void snimi(QWidget* modal, const QString& text)
{
    auto* dialog = qobject_cast<TPosetaF*>(modal);
    ASSERT_NE(dialog, nullptr);
    VisitEditorParts editor(*dialog);
    editor.TekstPosete->setText(text);
    editor.SnimiB->click();
}

std::vector<ModalPoint> modalPoints()
{
    const auto unchanged = [](std::vector<TPoseta> v) { return v; };
    const auto ok = [](QWidget* m) { answerWith(QMessageBox::Ok, m); };
    const auto yes = [](QWidget* m) { answerWith(QMessageBox::Yes, m); };
    const auto no = [](QWidget* m) { answerWith(QMessageBox::No, m); };
    const auto nothing = [](MainWindowParts&) {};
    return {
        { "the new visit's editor", nothing,
            [](MainWindowParts& w) { QTest::mouseClick(w.NovaPosetaB, Qt::LeftButton); }, 0, nullptr,
            [](QWidget* m) { snimi(m, "nova"); }, {},
            [](std::vector<TPoseta> v) {
                v.push_back(visit("", "nova"));
                return v;
            } },
        { "the edited visit's editor", nothing,
            [](MainWindowParts& w) { QTest::mouseClick(w.IzmeneB, Qt::LeftButton); }, 0, nullptr,
            [](QWidget* m) { snimi(m, "izmena"); }, {},
            [](std::vector<TPoseta> v) {
                UpisiTekst(v.back().Tekst, u"izmena");
                return v;
            } },
        { "the question to delete the newest visit", nothing,
            [](MainWindowParts& w) { QTest::mouseClick(w.BrisanjeB, Qt::LeftButton); }, 0, nullptr, yes,
            { "C: Brisanje poslednje posete?" },
            [](std::vector<TPoseta> v) {
                v.pop_back();
                return v;
            } },
        { "the question to delete every visit", nothing,
            [](MainWindowParts& w) { QTest::mouseClick(w.BrisanjeB, Qt::LeftButton); }, 1, no, yes,
            { "C: Brisanje poslednje posete?", "C: Brisanje svih poseta?" },
            [](std::vector<TPoseta>) { return std::vector<TPoseta> {}; } },
        { "the warning that the client is not saved", [](MainWindowParts& w) { QTest::keyClicks(w.EdTelefon, "011"); },
            [](MainWindowParts& w) { QTest::mouseClick(w.NovaPosetaB, Qt::LeftButton); }, 0, nullptr, ok,
            { "W: Podaci tekućeg korisnika nisu upisani." }, unchanged },
        { "a file error after the editor",
            [](MainWindowParts&) {
                // Ana's visits file turns into a folder, so that her new
                // visit cannot be written.
                ASSERT_TRUE(QFile::remove("p1.kln"));
                ASSERT_TRUE(QDir().mkdir("p1.kln"));
            },
            [](MainWindowParts& w) { QTest::mouseClick(w.NovaPosetaB, Qt::LeftButton); }, 1,
            [](QWidget* m) { snimi(m, "nova"); }, ok, { fileErrorMessage(103, "p1.kln").prepend("W: ") }, nullptr },
        { "the exit question", nothing, [](MainWindowParts& w) { w.window.close(); }, 0, nullptr, no,
            { "C: " + Pitanje }, unchanged },
    };
}

class SessionEndAtAModalPoint : public SessionEnd, public ::testing::WithParamInterface<std::tuple<int, bool>> { };

// The session end comes while the action on
// Ana has its modal window open. Refused, the action finishes on Ana; going
// ahead, the program ends with every file as it was. Either way the exit
// question is asked no more than the action itself asks it.
TEST_P(SessionEndAtAModalPoint, TheActionStaysWithItsOwnClient)
{
    const auto [row, goesAhead] = GetParam();
    const ModalPoint point = modalPoints().at(static_cast<std::size_t>(row));
    SCOPED_TRACE(point.name);

    MainWindowParts w = startWithBoraUnsaved();
    w.PageControl1->setActivePage(1);
    point.prepare(w);
    const auto before = files();

    int modals = 0;
    bool reached = false;
    insideEventLoop([&] {
        const EachModal driver([&](QWidget* modal) {
            if (modals++ < point.before) {
                point.answerBefore(modal);
                return;
            }
            reached = true;
            EXPECT_FALSE(querySessionEnd());
            endSession(goesAhead);
            EXPECT_EQ(applicationQuits(), goesAhead);
            if (goesAhead) {
                EXPECT_FALSE(modal->isVisible());
                return;
            }
            ASSERT_TRUE(modal->isVisible());
            point.finish(modal);
        });
        point.open(w);
    });
    ASSERT_TRUE(reached);

    EXPECT_EQ(noted.shown, point.shown);
    EXPECT_EQ(exitQuestions(), point.shown.count("C: " + Pitanje));
    // Bora's visits and the clients file are never touched.
    EXPECT_EQ(folder.readFile("p2.kln"), before.at("p2.kln"));
    EXPECT_EQ(folder.readFile("Klijenti.kln"), before.at("Klijenti.kln"));
    if (goesAhead) {
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(files(), before);
        EXPECT_EQ(w.ListaImena->count(), 2);
        return;
    }
    EXPECT_TRUE(window->isVisible());
    if (point.visitsAfter) {
        const std::vector<TPoseta> expected = point.visitsAfter(anasVisits);
        const std::vector<TPoseta> stored = folder.readVisits("p1.kln");
        ASSERT_EQ(stored.size(), expected.size());
        for (std::size_t i = 0; i < stored.size(); ++i) {
            EXPECT_EQ(text(stored[i].Tekst), text(expected[i].Tekst)) << "visit " << i;
            // A new visit's label is the stamp of its creation.
            if (!text(expected[i].Vreme).isEmpty()) {
                EXPECT_EQ(text(stored[i].Vreme), text(expected[i].Vreme)) << "visit " << i;
            }
        }
    }
    // The window is still on the client the action started on, unless the
    // action was the exit question, which shows the unsaved one.
    const bool exitQuestion = point.shown.contains("C: " + Pitanje);
    EXPECT_EQ(w.TekuciKlijent, exitQuestion ? 1 : 0);
    EXPECT_EQ(w.EdImeIPrezime->text(), exitQuestion ? "Bora" : "Ana");
}

std::string caseName(const ::testing::TestParamInfo<std::tuple<int, bool>>& info)
{
    static const char* const points[] = { "NewVisit", "EditVisit", "DeleteNewest", "DeleteAll", "UnsavedWarning",
        "FileError", "ExitQuestion" };
    return std::string(points[std::get<0>(info.param)]) + (std::get<1>(info.param) ? "_EndGoesAhead" : "_EndRefused");
}

INSTANTIATE_TEST_SUITE_P(EveryModalPoint, SessionEndAtAModalPoint,
    ::testing::Combine(::testing::Range(0, static_cast<int>(modalPoints().size())), ::testing::Bool()), caseName);

// ------------------------------------------------------------ handlers around a modal window

// A screen reader presses a button through the accessibility interface
// (AT-SPI doAction, UI Automation Invoke), and Qt carries the press out from
// a timer, which a modal window lets through. Every button of the main
// window is pressed so at each modal point, and none of them may act.
std::vector<QPushButton*> mainWindowButtons(const MainWindowParts& w)
{
    return { w.NovKlijentB, w.UpisPromena, w.NovaPosetaB, w.IzmeneB, w.BrisanjeB, w.Izlistaj };
}

void pressThroughAccessibility(QWidget* control)
{
    QAccessibleInterface* dostup = QAccessible::queryAccessibleInterface(control);
    ASSERT_NE(dostup, nullptr);
    ASSERT_NE(dostup->actionInterface(), nullptr);
    // A disabled button offers no press, to a screen reader as to the mouse.
    const bool offered = dostup->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction());
    ASSERT_EQ(offered, control->isEnabled()) << control->objectName().toStdString();
    dostup->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

// Any modal window that comes up while it lives fails the test and is
// closed, as with its close box: no handler may open one.
class NoOtherModal {
public:
    explicit NoOtherModal(QWidget* open)
        : open_(open)
    {
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr || modal == open_ || !modal->isVisible())
                return;
            ADD_FAILURE() << "a handler opened a modal window: " << modal->objectName().toStdString()
                          << modal->windowTitle().toStdString();
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                box->button(box->buttons().size() > 1 ? QMessageBox::No : QMessageBox::Ok)->click();
            else
                modal->close();
        });
        timer_.start(10);
    }

private:
    QTimer timer_;
    QWidget* open_;
};

class HandlersAtAModalPoint : public SessionEnd, public ::testing::WithParamInterface<int> { };

TEST_P(HandlersAtAModalPoint, NoButtonPressedThroughAccessibilityActs)
{
    const ModalPoint point = modalPoints().at(static_cast<std::size_t>(GetParam()));
    SCOPED_TRACE(point.name);

    MainWindowParts w = startWithBoraUnsaved();
    w.PageControl1->setActivePage(1);
    point.prepare(w);
    const auto before = files();

    int modals = 0;
    bool reached = false;
    insideEventLoop([&] {
        const EachModal driver([&](QWidget* modal) {
            if (modals++ < point.before) {
                point.answerBefore(modal);
                return;
            }
            reached = true;
            const int klijent = w.TekuciKlijent;
            const int posete = w.ListaPoseta->count();
            const QStringList shown = noted.shown;
            const QByteArray record(
                reinterpret_cast<const char*>(&w.ListaImena->record<TKlijent>(klijent)), sizeof(TKlijent));
            {
                const NoOtherModal noOther(modal);
                for (QPushButton* button : mainWindowButtons(w))
                    pressThroughAccessibility(button);
                // An input changed and a client chosen the same way: the
                // change handler and the list's click handler stay idle too.
                QAccessibleInterface* telefon = QAccessible::queryAccessibleInterface(w.EdTelefon);
                ASSERT_NE(telefon, nullptr);
                ASSERT_NE(telefon->editableTextInterface(), nullptr);
                telefon->editableTextInterface()->insertText(0, QStringLiteral("9"));
                QAccessibleInterface* klijenti = QAccessible::queryAccessibleInterface(w.ListaImena);
                ASSERT_NE(klijenti, nullptr);
                ASSERT_NE(klijenti->tableInterface(), nullptr);
                klijenti->tableInterface()->selectRow(klijent == 0 ? 1 : 0);
                // The press lands from a timer some 100 ms later.
                QTest::qWait(400);
            }
            EXPECT_EQ(files(), before);
            EXPECT_EQ(noted.shown, shown);
            EXPECT_EQ(w.TekuciKlijent, klijent);
            EXPECT_EQ(
                QByteArray(reinterpret_cast<const char*>(&w.ListaImena->record<TKlijent>(klijent)), sizeof(TKlijent)),
                record);
            EXPECT_EQ(w.ListaPoseta->count(), posete);
            EXPECT_EQ(w.ListaImena->count(), 2);
            ASSERT_TRUE(modal->isVisible());
            point.finish(modal);
        });
        point.open(w);
    });
    ASSERT_TRUE(reached);

    // The action then finishes as if nothing had been pressed.
    EXPECT_EQ(noted.shown, point.shown);
    EXPECT_EQ(folder.readFile("p2.kln"), before.at("p2.kln"));
    EXPECT_EQ(folder.readFile("Klijenti.kln"), before.at("Klijenti.kln"));
    if (point.visitsAfter) {
        const std::vector<TPoseta> expected = point.visitsAfter(anasVisits);
        const std::vector<TPoseta> stored = folder.readVisits("p1.kln");
        ASSERT_EQ(stored.size(), expected.size());
        for (std::size_t i = 0; i < stored.size(); ++i)
            EXPECT_EQ(text(stored[i].Tekst), text(expected[i].Tekst)) << "visit " << i;
    }
}

std::string pointName(const ::testing::TestParamInfo<int>& info)
{
    static const char* const points[] = { "NewVisit", "EditVisit", "DeleteNewest", "DeleteAll", "UnsavedWarning",
        "FileError", "ExitQuestion" };
    return points[info.param];
}

INSTANTIATE_TEST_SUITE_P(
    EveryModalPoint, HandlersAtAModalPoint, ::testing::Range(0, static_cast<int>(modalPoints().size())), pointName);

// The editor is open for the newest visit; "Brisanje" is pressed through
// the accessibility interface, and were its question to come, it would be
// answered Yes; then "Snimi". The delete must not happen under the editor,
// and the save must land on the visit the editor was opened for, never past
// the list.
TEST_F(HandlersAtAModalPoint, ADeletePressedUnderTheEditorNeitherCutsNorLetsTheSaveWritePastTheList)
{
    MainWindowParts w = startWithBoraUnsaved();
    w.PageControl1->setActivePage(1);
    insideEventLoop([&] {
        bool editor = false;
        const EachModal driver([&](QWidget* modal) {
            if (editor) {
                // The question of a delete that got through: Yes.
                answerWith(QMessageBox::Yes, modal);
                return;
            }
            editor = true;
            {
                // A second driver answers what comes up under the editor,
                // which this one, still running, cannot.
                const EachModal under([](QWidget* question) {
                    if (auto* box = qobject_cast<QMessageBox*>(question))
                        box->button(QMessageBox::Yes)->click();
                });
                pressThroughAccessibility(w.BrisanjeB);
                QTest::qWait(400);
            }
            snimi(modal, "izmena");
        });
        QTest::mouseClick(w.IzmeneB, Qt::LeftButton);
    });

    EXPECT_EQ(noted.shown, QStringList {});
    const std::vector<TPoseta> stored = folder.readVisits("p1.kln");
    ASSERT_EQ(stored.size(), 2U);
    EXPECT_EQ(text(stored[0].Tekst), "prva");
    EXPECT_EQ(text(stored[1].Tekst), "izmena");
    EXPECT_EQ(entries(w.ListaPoseta), (QStringList { "a1", "a2" }));
}

} // namespace
} // namespace belvora::test
