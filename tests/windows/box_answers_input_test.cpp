// SPDX-License-Identifier: GPL-3.0-or-later
// After a message box closes, however it was closed, the next click on the
// control that opened it acts: the real window with the real message boxes,
// driven with the system's own input (SendInput), so that every click and
// key takes the path a user's does, through the windows platform.
//
// For each control that opens a box (the file's error on choosing a client
// whose visits file is a folder, the file's warning and both delete
// questions on "Brisanje", the warning of "Nova" on a client not yet
// written), the box is answered with Enter, Esc, Space, the mouse, and Enter
// or Esc that is still down when the control is clicked again; each time,
// the next click must bring the box again and it must stay until answered.
#include "tests/app/app_fixture.h"

#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <deque>
#include <string>

namespace belvora::test {
namespace {

const QString NotWritten = QStringLiteral("Podaci tekućeg korisnika nisu upisani.");
const QString DeleteLast = QStringLiteral("Brisanje poslednje posete?");
const QString DeleteAll = QStringLiteral("Brisanje svih poseta?");
const QString NotLoaded = QStringLiteral("Fajl nije učitan do kraja.\r\np2.kln");

void sendKey(WORD key, bool down)
{
    INPUT input {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    SendInput(1, &input, sizeof input);
}

void clickAt(QPoint global)
{
    SetCursorPos(global.x(), global.y());
    INPUT inputs[2] {};
    inputs[0].type = INPUT_MOUSE;
    inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    inputs[1].type = INPUT_MOUSE;
    inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, inputs, sizeof inputs[0]);
}

void clickOn(const QWidget* widget, QRect area = {})
{
    if (area.isNull())
        area = widget->rect();
    const qreal ratio = widget->devicePixelRatioF();
    const QPoint logical = widget->mapToGlobal(area.center());
    clickAt(QPoint(qRound(logical.x() * ratio), qRound(logical.y() * ratio)));
}

// The open message box, if the active modal window is one.
QMessageBox* openBox()
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    return box != nullptr && box->isVisible() ? box : nullptr;
}

// Steps that run one after the other from a timer, inside whatever event
// loop is running: the message boxes' own too. Each step waits until its
// condition has held for `holdMs`, then acts.
class Script {
public:
    struct Step {
        std::string what;
        std::function<bool()> ready;
        int holdMs;
        std::function<void()> act;
    };

    void add(std::string what, std::function<bool()> ready, int holdMs, std::function<void()> act)
    {
        steps_.push_back({ std::move(what), std::move(ready), holdMs, std::move(act) });
    }

    // Runs every step; returns the step that did not come within the time,
    // or an empty string.
    std::string run(int timeoutMs)
    {
        QTimer timer;
        QElapsedTimer held;
        bool holding = false;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (steps_.empty())
                return;
            Step& step = steps_.front();
            if (!step.ready()) {
                holding = false;
                return;
            }
            if (!holding) {
                holding = true;
                held.start();
            }
            if (held.elapsed() < step.holdMs)
                return;
            holding = false;
            const std::function<void()> act = std::move(step.act);
            steps_.pop_front();
            // The action may open a box and run its event loop: the next
            // steps run from this same timer meanwhile.
            if (act)
                act();
        });
        timer.start(20);
        const bool done = QTest::qWaitFor([this] { return steps_.empty(); }, timeoutMs);
        timer.stop();
        return done ? std::string() : steps_.front().what;
    }

private:
    std::deque<Step> steps_;
};

enum class Way { Enter, Esc, Space, Mouse, HeldEnter, HeldEsc };

std::function<bool()> boxSaying(const QString& text)
{
    return [text] {
        const QMessageBox* box = openBox();
        return box != nullptr && box->text() == QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    };
}

bool noBox()
{
    return QApplication::activeModalWidget() == nullptr;
}

void answer(Way way, QMessageBox::StandardButton mouseButton)
{
    switch (way) {
    case Way::Enter:
    case Way::Esc:
    case Way::Space: {
        const WORD key = way == Way::Enter ? VK_RETURN : way == Way::Esc ? VK_ESCAPE : VK_SPACE;
        sendKey(key, true);
        sendKey(key, false);
        break;
    }
    case Way::Mouse:
        if (QMessageBox* box = openBox())
            clickOn(box->button(mouseButton));
        break;
    case Way::HeldEnter:
    case Way::HeldEsc:
        sendKey(way == Way::HeldEnter ? VK_RETURN : VK_ESCAPE, true);
        break;
    }
}

void letGo()
{
    sendKey(VK_RETURN, false);
    sendKey(VK_ESCAPE, false);
}

enum class Opener { BoraInTheList, BrisanjeOnBora, Brisanje, Nova };

struct Case {
    const char* name;
    Opener opener;
    Way way;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

class BoxAnswers : public AppTest, public ::testing::WithParamInterface<Case> {
protected:
    controls::QtMessageBoxes realBoxes;

    void TearDown() override
    {
        letGo();
        while (QMessageBox* box = openBox())
            box->done(QMessageBox::Abort);
        AppTest::TearDown();
    }

    // The register: Ana with six visits, Bora whose visits file is a folder.
    void startOverRegister()
    {
        TKlijent ana = NultiKlijent();
        UpisiTekst(ana.ImeIPrezime, u"Ana");
        UpisiTekst(ana.FajlPoseta, u"p1.kln");
        TKlijent bora = NultiKlijent();
        UpisiTekst(bora.ImeIPrezime, u"Bora");
        UpisiTekst(bora.FajlPoseta, u"p2.kln");
        folder.writeClients({ ana, bora });
        std::vector<TPoseta> visits;
        for (int i = 1; i <= 6; ++i) {
            TPoseta visit = NultaPoseta();
            UpisiTekst(visit.Vreme, u"01.01.2026 10:00:00");
            visits.push_back(visit);
        }
        folder.writeVisits(QStringLiteral("p1.kln"), visits);
        ASSERT_TRUE(QDir(folder.baza()).mkdir(QStringLiteral("p2.kln")));
        window = std::make_unique<TBelvoraF>(folder.exeFolder(), realBoxes);
        realBoxes.setParentWidget(window.get());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        // Wine may leave the window inactive until the first click; the
        // steps wait for what they need.
        static_cast<void>(QTest::qWaitForWindowActive(window.get()));
    }
};

// Opens the box, answers every box that comes (texts, in order) the case's
// way, then opens it again, which must bring the first box again and keep
// it open; that one is answered with the mouse.
TEST_P(BoxAnswers, TheNextClickActsHoweverTheBoxWasAnswered)
{
    const Case& c = GetParam();
    startOverRegister();
    const MainWindowParts p = parts();
    Script script;
    const auto entry = [&p](int row) { return entryRect(*p.ListaImena, row); };

    std::function<void()> open;
    QStringList texts;
    QMessageBox::StandardButton mouseButton = QMessageBox::Ok;
    switch (c.opener) {
    case Opener::BoraInTheList:
        open = [&] {
            clickOn(p.ListaImena->viewport(), entry(0));
            QTimer::singleShot(300, [&] { clickOn(p.ListaImena->viewport(), entry(1)); });
        };
        texts = QStringList { fileErrorMessage(103, QStringLiteral("p2.kln")) };
        break;
    case Opener::BrisanjeOnBora:
        script.add("Bora", noBox, 200, [&] { clickOn(p.ListaImena->viewport(), entry(1)); });
        script.add("the file's error on Bora", boxSaying(fileErrorMessage(103, QStringLiteral("p2.kln"))), 200,
            [] { answer(Way::Mouse, QMessageBox::Ok); });
        open = [&] { clickOn(p.BrisanjeB); };
        texts = QStringList { NotLoaded };
        break;
    case Opener::Brisanje:
        open = [&] { clickOn(p.BrisanjeB); };
        texts = QStringList { DeleteLast, DeleteAll };
        mouseButton = QMessageBox::No;
        break;
    case Opener::Nova:
        script.add("a new client", noBox, 200, [&] { clickOn(p.NovKlijentB); });
        open = [&] { clickOn(p.NovaPosetaB); };
        texts = QStringList { NotWritten };
        break;
    }
    script.add("the visits page", noBox, 300, [&] {
        if (c.opener != Opener::BoraInTheList)
            p.PageControl1->setActivePage(1);
    });

    const Way way = c.way;
    const bool held = way == Way::HeldEnter || way == Way::HeldEsc;
    script.add("the control is ready", noBox, 200, open);
    script.add("the first box", boxSaying(texts.front()), 200, [way, mouseButton] { answer(way, mouseButton); });
    // Answered Yes, a question ends the action before the next one.
    const bool yes = way == Way::Enter || way == Way::Space || way == Way::HeldEnter;
    for (qsizetype i = 1; i < texts.size() && !yes; ++i)
        script.add("the next box", boxSaying(texts.at(i)), 200, [way, mouseButton, held] {
            if (!held) {
                answer(way, mouseButton);
                return;
            }
            // Let go and pressed again, a moment apart as a hand does: a
            // release and a press at the same moment are a held key's
            // repeat.
            sendKey(way == Way::HeldEnter ? VK_RETURN : VK_ESCAPE, false);
            QTimer::singleShot(50, [way, mouseButton] { answer(way, mouseButton); });
        });
    script.add("every box closed", noBox, held ? 1000 : 200, open);
    script.add("the box again, and still open", boxSaying(texts.front()), 500, [mouseButton] {
        letGo();
        answer(Way::Mouse, mouseButton);
    });
    for (qsizetype i = 1; i < texts.size(); ++i)
        script.add(
            "the next box again", boxSaying(texts.at(i)), 200, [mouseButton] { answer(Way::Mouse, mouseButton); });
    script.add("the end", noBox, 200, nullptr);

    EXPECT_EQ(script.run(40000), "") << "did not come within the time";
}

#define BOX_CASES(opener)                                                                                              \
    Case { #opener "Enter", Opener::opener, Way::Enter }, Case { #opener "Esc", Opener::opener, Way::Esc },            \
        Case { #opener "Space", Opener::opener, Way::Space }, Case { #opener "Mouse", Opener::opener, Way::Mouse },    \
        Case { #opener "HeldEnter", Opener::opener, Way::HeldEnter }, Case                                             \
    {                                                                                                                  \
#opener "HeldEsc", Opener::opener, Way::HeldEsc                                                                \
    }

INSTANTIATE_TEST_SUITE_P(SystemInput, BoxAnswers,
    ::testing::Values(BOX_CASES(BoraInTheList), BOX_CASES(BrisanjeOnBora), BOX_CASES(Brisanje), BOX_CASES(Nova)),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
} // namespace belvora::test
