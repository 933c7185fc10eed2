// SPDX-License-Identifier: GPL-3.0-or-later
// The random walk through the real main window: a table of steps, each one
// action a user can take, made through the mouse, the keys or the
// accessibility interface, with every modal window it opens answered in one
// of the ways a user can. After every step the window and the files on disk
// are checked against each other. A walk that fails is shrunk to the fewest
// steps that still fail, and printed as a table that a fixed test replays.
#pragma once

#include "app/BelvoraJ.h"
#include "app/PoseteJ.h"
#include "app/tekst.h"
#include "data/fajlovi_poseta.h"
#include "platform/controls/message_boxes.h"
#include "platform/runtime/io_status.h"
#include "platform/runtime/step_faults.h"
#include "platform/runtime/upper_case.h"
#include "tests/support/data_folder.h"
#include "tests/support/list_box_probe.h"
#include "tests/support/window_parts.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace belvora::test::walk {

// What a step does on the main window.
enum class Act : std::uint8_t {
    Client, // choose client `arg` in the client list
    ClientKey, // a key in the client list: Up, Down, Home, End, Space by `arg`
    TypeAhead, // a letter typed into the client list
    Edit, // type into data input `arg` (0 name, 1 address, 2 phone, 3 note)
    NovKlijent,
    Upis,
    Page, // bring page `arg` to the front
    Visit, // choose visit `arg`
    Nova,
    Izmene,
    Brisanje,
    Search, // type search text `arg` and press "Izlistaj"
    Result, // choose search result `arg`
    Stray, // a key that names no action here: Enter, Esc, Tab by `arg`
    Close, // the window's close box; a window that closes is started again
};

// How it reaches the window.
enum class Path : std::uint8_t { Mouse, Key, Assistive };

// A real fault of the next file steps of the step, from the file seams.
enum class Fault : std::uint8_t { None, WriteFails, TornWrite, DiskFull, ReadStops };

struct Step {
    Act act;
    Path path;
    int arg;
    Fault fault;
    int faultArg;
    // The answers to the modal windows the step opens, in order, words
    // separated by spaces (see Walk::answer).
    std::string answers;
};

inline const char* name(Act a)
{
    static const char* const names[] = { "Client", "ClientKey", "TypeAhead", "Edit", "NovKlijent", "Upis", "Page",
        "Visit", "Nova", "Izmene", "Brisanje", "Search", "Result", "Stray", "Close" };
    return names[static_cast<int>(a)];
}
inline const char* name(Path p)
{
    static const char* const names[] = { "Mouse", "Key", "Assistive" };
    return names[static_cast<int>(p)];
}
inline const char* name(Fault f)
{
    static const char* const names[] = { "None", "WriteFails", "TornWrite", "DiskFull", "ReadStops" };
    return names[static_cast<int>(f)];
}

// A step as a line of the table a regression test replays.
inline std::string code(const Step& s)
{
    std::ostringstream o;
    o << "{ Act::" << name(s.act) << ", Path::" << name(s.path) << ", " << s.arg << ", Fault::" << name(s.fault) << ", "
      << s.faultArg << ", \"" << s.answers << "\" },";
    return o.str();
}

inline std::string table(const std::vector<Step>& steps)
{
    std::string out;
    for (const Step& s : steps)
        out += "    " + code(s) + "\n";
    return out;
}

// The outcome of a walk: empty when every check held, else what failed
// first (its kind before the colon, the details after) and at which step.
struct Outcome {
    std::string failure;
    int step = -1;
    [[nodiscard]] bool failed() const { return !failure.empty(); }
    [[nodiscard]] std::string kind() const { return failure.substr(0, failure.find(':')); }
};

inline const QString ClientsFile = QStringLiteral("Klijenti.kln");
inline const QString NotSaved = QStringLiteral("Podaci tekućeg korisnika nisu upisani.");
inline const QString ExitQuestion = QStringLiteral("Nisu upisane sve izmene.  Ipak izlaz?");

template <class Record> QByteArray bytesOf(const Record& r)
{
    return { reinterpret_cast<const char*>(&r), static_cast<qsizetype>(sizeof(Record)) };
}

// One walk over a fresh data folder: a small register of four clients, two
// of them with the same name, and their visits files.
class Walk {
public:
    Walk() { folder_.makeBaza(); }
    // Leaves out of the drawn steps every action, path or answer named here
    // (Act and Path names, an Act.Path pair, "faults", "axpress", "axselect", "axtext"): to
    // walk past a known fault by hand.
    void leaveOut(const std::string& names)
    {
        std::istringstream in(names);
        for (std::string n; std::getline(in, n, ',');)
            without_.insert(n);
    }
    ~Walk()
    {
        stopWindow();
        runtime::StepFaults::disarm();
        QDir::setCurrent(startDir_);
    }
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;

    // Replays `steps`, or with none draws `length` steps from `seed`.
    // `taken` receives each step as it was taken, with the answers it used;
    // a replay stops at the first step that fails.
    Outcome run(const std::vector<Step>* steps, std::uint64_t seed, int length, std::vector<Step>& taken)
    {
        rng_.seed(seed);
        generating_ = steps == nullptr;
        writeRegister();
        startWindow();
        if (!failure_.empty())
            return { failure_, 0 };
        checkAll();
        const int count = generating_ ? length : static_cast<int>(steps->size());
        for (int i = 0; i < count && failure_.empty(); ++i) {
            Step s = generating_ ? draw() : (*steps)[static_cast<std::size_t>(i)];
            answers_ = generating_ ? std::vector<std::string> {} : words(s.answers);
            used_.clear();
            perform(s);
            s.answers = join(used_);
            taken.push_back(s);
            if (trace_)
                traceStep(i, s);
            if (failure_.empty())
                checkAll();
            if (!failure_.empty())
                return { failure_, i };
        }
        return {};
    }

    // What the walk reached, and how often: each message box by its first
    // line, the editor, the faults that fired, the new starts.
    [[nodiscard]] const std::map<std::string, int>& reached() const { return reached_; }

private:
    // BELVORA_WALK_TRACE: each step and what it left, on standard error.
    void traceStep(int i, const Step& s) const
    {
        QString sel;
        if (parts_) {
            for (int r = 0; r < parts_->ListaImena->count(); ++r)
                sel += parts_->ListaImena->isEntrySelected(r) ? u'*' : u'.';
        }
        const QWidget* f = QApplication::focusWidget();
        const QWindow* fw = QGuiApplication::focusWindow();
        std::fprintf(stderr, "step %d %s boxes[%s] current %d selected %s page %d focus %s window %s\n", i,
            code(s).c_str(), boxesThisStep_.join(u'|').toStdString().c_str(), parts_ ? parts_->TekuciKlijent : -1,
            sel.toStdString().c_str(), parts_ ? parts_->PageControl1->activePage() : -1,
            f != nullptr ? f->objectName().toStdString().c_str() : "-",
            fw != nullptr ? fw->objectName().toStdString().c_str() : "-");
    }

    const bool trace_ = std::getenv("BELVORA_WALK_TRACE") != nullptr;

    // ------------------------------------------------------------ the register

    void writeRegister()
    {
        const auto q = [](const char16_t* t) { return QString::fromUtf16(t); };
        folder_.writeClients(
            { client(q(u"Ana Anić"), q(u"p1.kln"), q(u"111"), q(u"Ulica 1")), client(q(u"Bora Borić"), q(u"p2.kln")),
                client(q(u"Ceca Cecić"), q(u"p3.kln"), q(u"333")), client(q(u"Ana Anić"), q(u"p4.kln")) });
        folder_.writeVisits(q(u"p1.kln"), { visit(q(u"01.12.2026 10:00"), q(u"prva")), visit(q(u"02.12.2026 11:00")) });
        folder_.writeVisits(q(u"p2.kln"), {});
        folder_.writeVisits(q(u"p3.kln"),
            { visit(q(u"03.12.2026 09:00"), q(u"a")), visit(q(u"04.12.2026 09:30")),
                visit(q(u"05.12.2026 12:00"), q(u"c")) });
        folder_.writeVisits(q(u"p4.kln"), { visit(q(u"06.12.2026 08:00"), q(u"jedna")) });
    }

    // ------------------------------------------------------------ the window

    void startWindow()
    {
        // The parts of the window that closed name widgets that are gone:
        // they are this window's before it shows, since a box of its load
        // may already be answered by acting on the window.
        parts_.reset();
        window_ = std::make_unique<TBelvoraF>(folder_.exeFolder(), boxes_);
        parts_ = std::make_unique<MainWindowParts>(*window_);
        boxes_.setParentWidget(window_.get());
        armAnswerer();
        window_->show();
        if (!QTest::qWaitForWindowExposed(window_.get())) {
            fail("alive: the window was not shown");
            return;
        }
        window_->activateWindow();
        (void)QTest::qWaitForWindowActive(window_.get(), 1000);
        clientsAtLoad_ = folder_.readFile(ClientsFile);
        clientsLoaded_ = parts_->ListaImena->count();
        const int inFile = static_cast<int>(clientsAtLoad_.size() / static_cast<qsizetype>(sizeof(TKlijent)));
        if (clientsLoaded_ != inFile && !faultThisStep())
            fail("load: " + std::to_string(clientsLoaded_) + " clients shown of " + std::to_string(inFile)
                + " in the file, with no fault");
        visitsTaint_.reset();
    }

    void stopWindow()
    {
        parts_.reset();
        if (window_) {
            window_->hide();
            window_.reset();
        }
        answerer_.reset();
    }

    // The answerer: a timer that looks for a modal window and answers it,
    // one user action a tick. It stays on for the whole window.
    void armAnswerer()
    {
        answerer_ = std::make_unique<QTimer>();
        answerer_->setInterval(2);
        QObject::connect(answerer_.get(), &QTimer::timeout, answerer_.get(), [this] { tick(); });
        answerer_->start();
    }

    static std::vector<QWidget*> openModals()
    {
        std::vector<QWidget*> out;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && (qobject_cast<QMessageBox*>(w) != nullptr || qobject_cast<TPosetaF*>(w) != nullptr))
                out.push_back(w);
        }
        return out;
    }

    void tick()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible())
            return;
        // Only the window on top is answered; one being answered now waits.
        for (QWidget* busy : answering_) {
            if (busy == modal)
                return;
        }
        if (openModals().size() > 1)
            fail("modal: a second modal window opened over another (a main-window handler ran under it)");
        // A window not seen before: the one seen last is gone or another.
        // (Boxes are made on the stack, so a new one may have the address
        // of the one before it.)
        if (lastModal_.isNull() || lastModal_.data() != modal) {
            lastModal_ = modal;
            triesOnModal_ = 0;
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                ++boxesSeen_;
                boxesThisStep_ << box->text();
                ++reached_[box->text().section(u'\n', 0, 0).toStdString()];
            } else {
                editorOpened_ = true;
                ++reached_["the visit editor"];
            }
        }
        // As a window manager does: a modal window that came up takes the
        // focus before the user answers it.
        if (QGuiApplication::focusWindow() != modal->windowHandle()) {
            modal->activateWindow();
            return;
        }
        answering_.push_back(modal);
        answer(modal);
        answering_.pop_back();
    }

    // Answers the modal window on top once: the next word of the step's
    // answers, a drawn one while walking, or a plain close when the answers
    // ran out or the window stayed open too long.
    void answer(QWidget* modal)
    {
        auto* box = qobject_cast<QMessageBox*>(modal);
        auto* editor = qobject_cast<TPosetaF*>(modal);
        std::string word;
        if (++triesOnModal_ > 8 || (!generating_ && answers_.empty()))
            word = box != nullptr ? "b-1" : "otkazi";
        else if (!generating_) {
            word = answers_.front();
            answers_.erase(answers_.begin());
        } else
            word = box != nullptr ? drawBoxAnswer(*box) : drawEditorAnswer();
        used_.push_back(word);
        if (word.rfind("ax", 0) == 0) {
            assistiveUnderModal(word);
            return;
        }
        if (box != nullptr)
            answerBox(*box, word);
        else if (editor != nullptr)
            answerEditor(*editor, word);
    }

    std::string drawBoxAnswer(const QMessageBox& box)
    {
        static const char* const ways[] = { "b0", "b1", "enter", "esc", "space", "tabspace", "close" };
        if (pick(10) == 0)
            return drawAssistiveUnderModal();
        const int n = static_cast<int>(box.buttons().size());
        std::string w = ways[pick(7)];
        if (w == "b1" && n < 2)
            w = "b0";
        return w;
    }

    std::string drawEditorAnswer()
    {
        static const char* const ways[] = { "snimi", "otkazi", "enter", "esc", "typetime", "typetext", "tabspace",
            "close", "presssnimi", "pressotkazi" };
        if (pick(10) == 0)
            return drawAssistiveUnderModal();
        return ways[pick(10)];
    }

    // An assistive action on the main window while a modal window is open:
    // a press of one of its buttons, a selection in its client list, a
    // change of one of its inputs.
    std::string drawAssistiveUnderModal()
    {
        static const char* const kinds[] = { "axpress", "axselect", "axtext" };
        const std::string kind = kinds[pick(3)];
        if (without_.contains(kind))
            return QApplication::activeModalWidget() != nullptr
                    && qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr
                ? "b0"
                : "otkazi";
        return kind + std::to_string(pick(kind == "axpress" ? 7 : kind == "axselect" ? 6 : 4));
    }

    QPushButton* mainButton(int i) const
    {
        QPushButton* const all[] = { parts_->NovKlijentB, parts_->UpisPromena, parts_->NovaPosetaB, parts_->IzmeneB,
            parts_->BrisanjeB, parts_->Izlistaj, parts_->NovKlijentB };
        return all[i % 7];
    }

    controls::Edit* dataInput(int i) const
    {
        controls::Edit* const all[] = { parts_->EdImeIPrezime, parts_->EdAdresa, parts_->EdTelefon };
        return all[i % 3];
    }

    // What a main-window handler would change: the register as the window
    // holds it, the page, and the files.
    struct State {
        int current;
        int page;
        QList<int> selected;
        QStringList entries;
        QByteArray records;
        int visits;
        std::map<QString, QByteArray> files;
        bool operator==(const State&) const = default;
    };

    State state() const
    {
        State s { parts_->TekuciKlijent, parts_->PageControl1->activePage(), {}, {}, {}, parts_->ListaPoseta->count(),
            folderSnapshot(folder_.baza()) };
        for (int i = 0; i < parts_->ListaImena->count(); ++i) {
            if (parts_->ListaImena->isEntrySelected(i))
                s.selected << i;
            s.entries << parts_->ListaImena->entryText(i);
            s.records += bytesOf(parts_->ListaImena->record<TKlijent>(i));
        }
        return s;
    }

    void assistiveUnderModal(const std::string& word)
    {
        const State before = state();
        const int n = std::atoi(word.c_str() + word.find_first_of("0123456789"));
        if (word.rfind("axpress", 0) == 0) {
            QPushButton* b = mainButton(n);
            if (!b->isVisible())
                return;
            pressAssistive(b);
        } else if (word.rfind("axselect", 0) == 0) {
            if (n >= parts_->ListaImena->count())
                return;
            selectAssistive(parts_->ListaImena, n);
        } else {
            QWidget* input = n == 3 ? static_cast<QWidget*>(parts_->MemNapomena) : dataInput(n);
            changeTextAssistive(input, QStringLiteral("-x"));
            // A change through the accessibility interface under a modal
            // window is either refused or recorded: the screen and the
            // record agree either way.
            checkScreenIsRecord("under a modal window");
            return;
        }
        if (!(state() == before))
            fail(std::string("modal: ") + word + " under a modal window changed the window or the files");
    }

    void answerBox(QMessageBox& box, const std::string& word)
    {
        const QList<QAbstractButton*> buttons = box.buttons();
        QWindow* w = box.windowHandle();
        bool closes = true;
        if (word[0] == 'b') {
            int i = std::atoi(word.c_str() + 1);
            if (i < 0 || i >= buttons.size())
                i = static_cast<int>(buttons.size()) - 1;
            // Yes, No or OK by their roles, not their places on the screen.
            QAbstractButton* b = orderedButtons(box)[static_cast<std::size_t>(i)];
            mouseClick(b);
        } else if (word == "enter")
            platformKey(Qt::Key_Return);
        else if (word == "esc")
            platformKey(Qt::Key_Escape);
        else if (word == "space")
            platformKey(Qt::Key_Space);
        else if (word == "tabspace") {
            platformKey(Qt::Key_Tab);
            platformKey(Qt::Key_Space);
        } else if (word == "close")
            w->close();
        else
            closes = false;
        if (closes && box.isVisible())
            fail("box: \"" + box.text().toStdString() + "\" stayed open after " + word);
    }

    // OK, or Yes then No.
    static std::vector<QAbstractButton*> orderedButtons(QMessageBox& box)
    {
        std::vector<QAbstractButton*> out;
        for (const auto which : { QMessageBox::Ok, QMessageBox::Yes, QMessageBox::No }) {
            if (QAbstractButton* b = box.button(which))
                out.push_back(b);
        }
        return out;
    }

    void answerEditor(TPosetaF& editor, const std::string& word)
    {
        VisitEditorParts e(editor);
        if (word == "snimi")
            mouseClick(e.SnimiB);
        else if (word == "otkazi")
            mouseClick(e.OtkaziB);
        else if (word == "presssnimi")
            pressAssistive(e.SnimiB);
        else if (word == "pressotkazi")
            pressAssistive(e.OtkaziB);
        else if (word == "enter" || word == "esc") {
            platformKey(word == "enter" ? Qt::Key_Return : Qt::Key_Escape);
            // Enter and Esc do nothing in the editor.
            if (!editor.isVisible())
                fail("editor: " + word + " closed the visit editor");
        } else if (word == "typetime") {
            mouseClick(e.EdVremePosete);
            typeText(QStringLiteral("7"));
        } else if (word == "typetext") {
            mouseClick(e.TekstPosete);
            typeText(QStringLiteral("ž "));
        } else if (word == "tabspace") {
            platformKey(Qt::Key_Tab);
            platformKey(Qt::Key_Space);
        } else if (word == "close")
            editor.windowHandle()->close();
    }

    // ------------------------------------------------------------ the paths

    // A key as the system delivers it: pressed in the window that has the
    // focus then, let go in the one that has it after the press was handled.
    static QWindow* focusWindow(QWidget* fallback = nullptr)
    {
        if (QWindow* w = QGuiApplication::focusWindow())
            return w;
        if (QWidget* m = QApplication::activeModalWidget())
            return m->windowHandle();
        return fallback != nullptr ? fallback->window()->windowHandle() : nullptr;
    }

    // BELVORA_WALK_XTEST (on the xcb platform): the mouse and the keys go
    // through the X server, as a user's do, by xdotool's XTEST events,
    // instead of straight into Qt.
    static bool xtest()
    {
        static const bool on = std::getenv("BELVORA_WALK_XTEST") != nullptr;
        return on;
    }

    static void xdotool(const QStringList& args)
    {
        QProcess::execute(QStringLiteral("xdotool"), args);
        // Until the server's events have come in and been handled.
        QTest::qWait(40);
    }

    static QString keysym(Qt::Key key, const QString& text)
    {
        switch (key) {
        case Qt::Key_Return:
            return QStringLiteral("Return");
        case Qt::Key_Escape:
            return QStringLiteral("Escape");
        case Qt::Key_Space:
            return QStringLiteral("space");
        case Qt::Key_Tab:
            return QStringLiteral("Tab");
        case Qt::Key_Insert:
            return QStringLiteral("Insert");
        case Qt::Key_Backspace:
            return QStringLiteral("BackSpace");
        case Qt::Key_Delete:
            return QStringLiteral("Delete");
        case Qt::Key_Up:
            return QStringLiteral("Up");
        case Qt::Key_Down:
            return QStringLiteral("Down");
        case Qt::Key_Home:
            return QStringLiteral("Home");
        case Qt::Key_End:
            return QStringLiteral("End");
        default:
            return text;
        }
    }

    void platformKey(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {})
    {
        if (xtest()) {
            QString k = keysym(key, text);
            if (k == text && !text.isEmpty() && mods == Qt::NoModifier) {
                xdotool({ QStringLiteral("type"), text });
                return;
            }
            if (mods & Qt::ControlModifier)
                k = QStringLiteral("ctrl+") + k;
            if (mods & Qt::ShiftModifier)
                k = QStringLiteral("shift+") + k;
            // Let go after the press was handled, as a hand does: a key that
            // closes a window is let go over the window under it.
            xdotool({ QStringLiteral("keydown"), k });
            QTest::qWait(60);
            xdotool({ QStringLiteral("keyup"), k });
            return;
        }
        QString t = text;
        if (t.isEmpty() && key == Qt::Key_Space)
            t = QStringLiteral(" ");
        if (t.isEmpty() && (key == Qt::Key_Return || key == Qt::Key_Enter))
            t = QStringLiteral("\r");
        if (t.isEmpty() && key == Qt::Key_Escape)
            t = QString(QChar(27));
        if (t.isEmpty() && key == Qt::Key_Tab)
            t = QStringLiteral("\t");
        if (QWindow* w = focusWindow(window_.get()))
            qt_handleKeyEvent(w, QEvent::KeyPress, key, mods, t);
        QApplication::processEvents();
        if (QWindow* w = focusWindow(window_.get()))
            qt_handleKeyEvent(w, QEvent::KeyRelease, key, mods, t);
        QApplication::processEvents();
    }

    void typeText(const QString& text)
    {
        for (const QChar c : text) {
            const int key = c == u' ' ? Qt::Key_Space : (c.isLetterOrNumber() ? c.toUpper().unicode() : 0);
            platformKey(static_cast<Qt::Key>(key == 0 ? Qt::Key_unknown : key), Qt::NoModifier, QString(c));
        }
    }

    static void mouseClickAt(QWidget* w, QPoint local, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        if (xtest()) {
            const QPoint g = w->mapToGlobal(local);
            // Two clicks of the walk's at one place faster than a hand makes
            // them would be a double click.
            static QElapsedTimer sinceLast;
            static QPoint last;
            if (sinceLast.isValid() && (g - last).manhattanLength() < 10
                && sinceLast.elapsed() < QApplication::doubleClickInterval() + 50)
                QTest::qWait(static_cast<int>(QApplication::doubleClickInterval() + 50 - sinceLast.elapsed()));
            last = g;
            sinceLast.start();
            QStringList args { QStringLiteral("mousemove"), QString::number(g.x()), QString::number(g.y()) };
            if (mods & Qt::ControlModifier)
                args << QStringLiteral("keydown") << QStringLiteral("ctrl");
            args << QStringLiteral("click") << QStringLiteral("1");
            if (mods & Qt::ControlModifier)
                args << QStringLiteral("keyup") << QStringLiteral("ctrl");
            xdotool(args);
            return;
        }
        QWidget* top = w->window();
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, mods, w->mapTo(top, local));
        QApplication::processEvents();
    }

    static void mouseClick(QWidget* w) { mouseClickAt(w, w->rect().center()); }

    // A click on an entry, scrolled into view first as the user would: a
    // step of the scroll bar's arrow at a time. The view's own scrollTo is
    // not the user's: while the list holds a scroll to the top it leaves
    // the list where it is, and the click would land off the entry.
    static void clickEntry(controls::ListBox* list, int row, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QScrollBar* bar = list->verticalScrollBar();
        const int height = list->viewport()->height();
        for (int steps = list->count(); steps > 0; --steps) {
            const QRect r = entryRect(*list, row);
            if (r.top() < 0 && bar->value() > bar->minimum())
                bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
            else if (r.bottom() >= height && r.top() > 0 && bar->value() < bar->maximum())
                bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            else
                break;
        }
        QApplication::processEvents();
        mouseClickAt(list->viewport(), entryRect(*list, row).center(), mods);
    }

    // A screen reader's press: the button's press action, which clicks it
    // after its animation.
    static void pressAssistive(QWidget* w)
    {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        if (a == nullptr || a->actionInterface() == nullptr)
            return;
        a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTest::qWait(130);
    }

    static void selectAssistive(controls::ListBox* list, int row)
    {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(list);
        if (a != nullptr && a->tableInterface() != nullptr)
            a->tableInterface()->selectRow(row);
        QApplication::processEvents();
    }

    static void changeTextAssistive(QWidget* input, const QString& text)
    {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(input);
        if (a == nullptr || a->editableTextInterface() == nullptr || a->textInterface() == nullptr)
            return;
        a->editableTextInterface()->insertText(a->textInterface()->characterCount(), text);
        QApplication::processEvents();
    }

    // A button through `path`: a click, its focus and Space, or a press.
    void pushButton(QPushButton* b, Path path)
    {
        if (path == Path::Mouse)
            mouseClick(b);
        else if (path == Path::Key) {
            b->setFocus(Qt::TabFocusReason);
            platformKey(Qt::Key_Space);
        } else
            pressAssistive(b);
    }

    // ------------------------------------------------------------ drawing

    int pick(int n) { return static_cast<int>(rng_() % static_cast<std::uint64_t>(n)); }

    Step draw()
    {
        for (int tries = 0; tries < 100; ++tries) {
            Step s = drawOnce();
            if (!without_.contains(name(s.act)) && !without_.contains(name(s.path))
                && !without_.contains(std::string(name(s.act)) + "." + name(s.path)))
                return s;
        }
        return { Act::Stray, Path::Key, 2, Fault::None, 0, {} };
    }

    Step drawOnce()
    {
        Step s { Act::Client, static_cast<Path>(pick(3)), pick(6), Fault::None, 0, {} };
        if (pick(4) == 0 && !without_.contains("faults")) {
            s.fault = static_cast<Fault>(1 + pick(4));
            s.faultArg = s.fault == Fault::TornWrite ? 1 + pick(4500) : 1 + pick(2);
        }
        const int page = parts_->PageControl1->activePage();
        std::vector<Act> can { Act::Client, Act::Client, Act::ClientKey, Act::TypeAhead, Act::Page, Act::Page,
            Act::Stray };
        if (pick(8) == 0)
            can.push_back(Act::Close);
        if (page == 0)
            can.insert(
                can.end(), { Act::Edit, Act::Edit, Act::Edit, Act::NovKlijent, Act::Upis, Act::Upis, Act::Upis });
        if (page == 1)
            can.insert(
                can.end(), { Act::Visit, Act::Nova, Act::Nova, Act::Nova, Act::Izmene, Act::Izmene, Act::Brisanje });
        if (page == 2)
            can.insert(can.end(), { Act::Search, Act::Result, Act::Result });
        s.act = can[static_cast<std::size_t>(pick(static_cast<int>(can.size())))];
        if (s.act == Act::Page)
            s.arg = pick(5);
        if (s.act == Act::Close)
            s.path = Path::Mouse;
        return s;
    }

    // ------------------------------------------------------------ steps

    void armFault(const Step& s)
    {
        faultArmed_ = s.fault;
        switch (s.fault) {
        case Fault::None:
            return;
        case Fault::WriteFails:
            runtime::StepFaults::arm(runtime::FileStep::Write, s.faultArg, EIO);
            faultNumber_ = EIO;
            return;
        case Fault::TornWrite:
            runtime::StepFaults::tearWrites(static_cast<std::size_t>(s.faultArg), EIO, 1);
            faultNumber_ = EIO;
            return;
        case Fault::DiskFull:
            runtime::StepFaults::tearWrites(0, ENOSPC, 1000);
            faultNumber_ = ENOSPC;
            return;
        case Fault::ReadStops:
            runtime::StepFaults::arm(runtime::FileStep::Read, s.faultArg, EIO);
            faultNumber_ = EIO;
            return;
        }
    }

    [[nodiscard]] bool faultThisStep() const { return faultArmed_ != Fault::None; }

    // What a step's checks need from before it.
    struct Before {
        int clients;
        int current;
        bool modified;
        bool upisEnabled;
        int visits;
        int page;
        QByteArray record;
        QList<int> selection;
        QList<int> visitSelection;
    };

    static QList<int> selection(const controls::ListBox& list)
    {
        QList<int> out;
        for (int i = 0; i < list.count(); ++i) {
            if (list.isEntrySelected(i))
                out << i;
        }
        return out;
    }

    void perform(const Step& s)
    {
        boxesThisStep_.clear();
        boxesSeen_ = 0;
        lastModal_ = nullptr;
        armFault(s);
        const Before b = before();
        act(s, b);
        settle();
        const int fired = runtime::StepFaults::seen();
        const bool armedKind = s.fault == Fault::WriteFails || s.fault == Fault::ReadStops;
        runtime::StepFaults::disarm();
        checkFileErrors(s, armedKind && fired >= s.faultArg);
        if (armedKind && fired >= s.faultArg)
            ++reached_[std::string("a fault that fired: ") + name(s.fault)];
        if (failure_.empty() && window_)
            checkAction(s, b);
        faultArmed_ = Fault::None;
    }

    Before before() const
    {
        const int n = parts_->ListaImena->count();
        const int cur = parts_->TekuciKlijent;
        const bool has = n > 0 && cur < n;
        return { n, cur, has && JeIzmenjen(parts_->ListaImena->record<TKlijent>(cur)), parts_->UpisPromena->isEnabled(),
            parts_->ListaPoseta->count(), parts_->PageControl1->activePage(),
            has ? bytesOf(parts_->ListaImena->record<TKlijent>(cur)) : QByteArray(), selection(*parts_->ListaImena),
            selection(*parts_->ListaPoseta) };
    }

    // Lets every posted event and timer of the step run, and waits for the
    // modal windows it opened to be answered.
    void settle()
    {
        QElapsedTimer t;
        t.start();
        for (int quiet = 0; quiet < 3 && failure_.empty();) {
            QApplication::processEvents();
            if (openModals().empty()) {
                ++quiet;
                // As a window manager does: the window under a modal window
                // that closed becomes active again. Offscreen no one else
                // does it.
                if (QGuiApplication::focusWindow() == nullptr && window_ && window_->isVisible()) {
                    window_->activateWindow();
                    quiet = 0;
                }
            } else
                quiet = 0;
            if (t.elapsed() > 8000) {
                fail("alive: a modal window is still open after 8 s");
                for (QWidget* m : openModals())
                    m->close();
                return;
            }
        }
    }

    void act(const Step& s, const Before& b)
    {
        auto& p = *parts_;
        switch (s.act) {
        case Act::Client: {
            if (b.clients == 0)
                return;
            const int row = s.arg % (b.clients + 1);
            if (s.path == Path::Assistive) {
                if (row < b.clients)
                    selectAssistive(p.ListaImena, row);
            } else if (row < b.clients)
                clickEntry(p.ListaImena, row, s.path == Path::Key ? Qt::ControlModifier : Qt::NoModifier);
            else if (entryRect(*p.ListaImena, b.clients - 1).bottom() < p.ListaImena->viewport()->height() - 3)
                // Below the entries, where there is room below them.
                mouseClickAt(p.ListaImena->viewport(), QPoint(5, p.ListaImena->viewport()->height() - 2));
            return;
        }
        case Act::ClientKey: {
            static const Qt::Key keys[] = { Qt::Key_Up, Qt::Key_Down, Qt::Key_Home, Qt::Key_End, Qt::Key_Space };
            p.ListaImena->setFocus(Qt::TabFocusReason);
            platformKey(keys[s.arg % 5]);
            return;
        }
        case Act::TypeAhead:
            p.ListaImena->setFocus(Qt::TabFocusReason);
            typeText(QString(QChar(u"abcxAB"[s.arg % 6])));
            return;
        case Act::Edit: {
            if (p.PageControl1->activePage() != 0)
                return;
            QWidget* input = s.arg % 4 == 3 ? static_cast<QWidget*>(p.MemNapomena) : dataInput(s.arg % 4);
            if (s.path == Path::Assistive)
                changeTextAssistive(input, QStringLiteral("q"));
            else {
                if (s.path == Path::Mouse)
                    mouseClick(input);
                else
                    input->setFocus(Qt::TabFocusReason);
                if (s.arg % 2 == 0)
                    typeText(QStringLiteral("Ž"));
                else
                    platformKey(Qt::Key_Backspace);
            }
            return;
        }
        case Act::NovKlijent:
        case Act::Upis:
            if (p.PageControl1->activePage() == 0)
                pushButton(s.act == Act::NovKlijent ? p.NovKlijentB : p.UpisPromena, s.path);
            return;
        case Act::Page: {
            const int page = s.arg % 5;
            if (s.path == Path::Mouse) {
                QTabBar* bar = p.PageControl1->tabBar();
                mouseClickAt(bar, bar->tabRect(page).center());
            } else if (s.path == Path::Key) {
                p.PageControl1->tabBar()->setFocus(Qt::TabFocusReason);
                for (int i = p.PageControl1->activePage(); i != page; i = (i + 1) % 5)
                    platformKey(Qt::Key_Tab, Qt::ControlModifier);
            } else {
                QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(p.PageControl1->tabBar());
                if (bar != nullptr && page < bar->childCount() && bar->child(page)->actionInterface() != nullptr)
                    bar->child(page)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
                QApplication::processEvents();
            }
            return;
        }
        case Act::Visit: {
            if (p.PageControl1->activePage() != 1 || b.visits == 0)
                return;
            const int row = s.arg % b.visits;
            if (s.path == Path::Assistive)
                selectAssistive(p.ListaPoseta, row);
            else if (s.path == Path::Mouse)
                clickEntry(p.ListaPoseta, row);
            else {
                p.ListaPoseta->setFocus(Qt::TabFocusReason);
                platformKey(row % 2 == 0 ? Qt::Key_Up : Qt::Key_Down);
            }
            return;
        }
        case Act::Nova:
        case Act::Izmene:
        case Act::Brisanje: {
            if (p.PageControl1->activePage() != 1)
                return;
            QPushButton* btn = s.act == Act::Nova ? p.NovaPosetaB : s.act == Act::Izmene ? p.IzmeneB : p.BrisanjeB;
            if (s.path == Path::Key && s.arg % 2 == 0) {
                // The popup menu's shortcut, from the visit list.
                p.ListaPoseta->setFocus(Qt::TabFocusReason);
                platformKey(s.act == Act::Nova ? Qt::Key_Insert
                        : s.act == Act::Izmene ? Qt::Key_Backspace
                                               : Qt::Key_Delete);
            } else
                pushButton(btn, s.path);
            return;
        }
        case Act::Search: {
            if (p.PageControl1->activePage() != 2)
                return;
            static const char16_t* const texts[] = { u"an", u"Bora", u"ć", u"x", u"A", u"" };
            if (s.path == Path::Assistive) {
                QAccessibleInterface* a = QAccessible::queryAccessibleInterface(p.EdDeoImePre);
                if (a != nullptr && a->editableTextInterface() != nullptr)
                    a->editableTextInterface()->replaceText(
                        0, a->textInterface()->characterCount(), QString::fromUtf16(texts[s.arg % 6]));
            } else {
                mouseClick(p.EdDeoImePre);
                p.EdDeoImePre->selectAll();
                platformKey(Qt::Key_Backspace);
                typeText(QString::fromUtf16(texts[s.arg % 6]));
            }
            pushButton(p.Izlistaj, s.path);
            return;
        }
        case Act::Result: {
            if (p.PageControl1->activePage() != 2 || p.ListaPretrage->count() == 0)
                return;
            const int row = s.arg % p.ListaPretrage->count();
            if (s.path == Path::Assistive)
                selectAssistive(p.ListaPretrage, row);
            else
                clickEntry(p.ListaPretrage, row);
            return;
        }
        case Act::Stray: {
            static const Qt::Key keys[] = { Qt::Key_Return, Qt::Key_Escape, Qt::Key_Tab };
            platformKey(keys[s.arg % 3], s.arg % 3 == 2 && s.arg > 2 ? Qt::ShiftModifier : Qt::NoModifier);
            return;
        }
        case Act::Close: {
            window_->windowHandle()->close();
            settle();
            if (!window_->isVisible()) {
                closedThisStep_ = true;
                ++reached_["a close and a new start"];
                stopWindow();
                startWindow();
            }
            return;
        }
        }
    }

    // ------------------------------------------------------------ checks

    void fail(const std::string& what)
    {
        if (failure_.empty())
            failure_ = what;
    }

    static bool isFileError(const QString& t) { return t.startsWith(QStringLiteral("Fajl greska: ")); }

    // A file error is shown only where a fault was made, with its number
    // and the file's name; a fault that fired is never silent.
    void checkFileErrors(const Step& s, bool fired)
    {
        bool shown = false;
        const QString noFile = QStringLiteral("Fajl greska: ") + QString::number(runtime::IoStatus::NotOpen) + u'\n';
        for (const QString& t : boxesThisStep_) {
            if (!isFileError(t))
                continue;
            // A visit written or deleted for a client with no visits file
            // fails at the open of a file with no name: 103, and an empty
            // second line. The visit stays in the list only.
            if (t == noFile && currentHasNoVisitsFile())
                continue;
            shown = true;
            if (s.fault == Fault::None)
                fail("files: \"" + t.toStdString() + "\" with no fault made");
            const QString expected = QStringLiteral("Fajl greska: ") + QString::number(faultNumber_) + u'\n';
            const QString name = t.mid(expected.size());
            if (!t.startsWith(expected) || !(name == ClientsFile || JeImeFajlaPoseta(KaoU16(name))))
                fail("files: \"" + t.toStdString() + "\" is not the message of the fault made");
        }
        if (fired && !shown && !anyNotLoaded())
            fail("files: the fault fired and no message was shown");
        if (shown || s.fault != Fault::None)
            taintVisits();
    }

    [[nodiscard]] bool currentHasNoVisitsFile() const
    {
        if (!window_ || parts_->ListaImena->count() == 0)
            return false;
        return !JeImeFajlaPoseta(CitajTekst(parts_->ListaImena->record<TKlijent>(parts_->TekuciKlijent).FajlPoseta));
    }

    [[nodiscard]] bool anyNotLoaded() const
    {
        for (const QString& t : boxesThisStep_) {
            if (t.startsWith(QStringLiteral("Fajl nije učitan do kraja.")))
                return true;
        }
        return false;
    }

    bool shownThisStep(const QString& t) const { return boxesThisStep_.contains(t); }
    bool modalThisStep() const { return boxesSeen_ > 0 || editorOpened_; }

    void checkAction(const Step& s, const Before& b)
    {
        auto& p = *parts_;
        const bool noBox = boxesThisStep_.isEmpty();
        switch (s.act) {
        case Act::Client:
        case Act::ClientKey:
        case Act::TypeAhead: {
            // A plain click on an entry makes it current, selected or not;
            // any path that changes the selection makes the first selected
            // entry current, as the list's click does.
            const int row = b.clients > 0 ? s.arg % (b.clients + 1) : -1;
            const bool plainClick = s.act == Act::Client && s.path == Path::Mouse && row >= 0 && row < b.clients;
            if (plainClick && p.TekuciKlijent != row)
                fail("select: a click on client " + std::to_string(row) + " left client "
                    + std::to_string(p.TekuciKlijent) + " current");
            else if (p.ListaImena->hasSelection() && selection(*p.ListaImena) != b.selection
                && p.TekuciKlijent != p.ListaImena->firstSelected())
                fail(std::string("select: ") + name(s.path) + " choice of client "
                    + std::to_string(p.ListaImena->firstSelected()) + " left client " + std::to_string(p.TekuciKlijent)
                    + " current");
            return;
        }
        case Act::Visit: {
            // A visit chosen by any path shows its text.
            const int first = p.ListaPoseta->firstSelected();
            if (first >= 0 && selection(*p.ListaPoseta) != b.visitSelection
                && p.NapomenaPosete->text() != PoljeKaoQString(p.ListaPoseta->record<TPoseta>(first).Tekst))
                fail(std::string("select: ") + name(s.path) + " choice of visit " + std::to_string(first)
                    + " does not show its text");
            return;
        }
        case Act::NovKlijent:
            if (b.page == 0 && p.ListaImena->count() != b.clients + 1 && !closedThisStep_)
                fail(std::string("lost: ") + name(s.path) + " \"Nov klijent\" added no client");
            return;
        case Act::Upis:
            if (b.page == 0 && b.upisEnabled && noBox && b.clients > 0) {
                const TKlijent& k = p.ListaImena->record<TKlijent>(p.TekuciKlijent);
                if (JeIzmenjen(k))
                    fail(std::string("lost: ") + name(s.path) + " \"Upis promena\" neither saved nor said why");
            }
            return;
        case Act::Page:
            if (p.PageControl1->activePage() != s.arg % 5)
                fail(std::string("lost: ") + name(s.path) + " switch to page " + std::to_string(s.arg % 5)
                    + " left page " + std::to_string(p.PageControl1->activePage()));
            else if (s.arg % 5 == 1 && b.page != 1 && p.ListaPoseta->count() > 0 && !p.ListaPoseta->hasSelection())
                fail(std::string("select: ") + name(s.path) + " switch to the visits page selected no visit");
            return;
        case Act::Nova:
            if (b.page == 1 && b.clients > 0 && !modalThisStep())
                fail(std::string("lost: ") + name(s.path) + " \"Nova\" opened neither the editor nor a message");
            return;
        case Act::Izmene:
            if (b.page == 1 && b.visits > 0 && !modalThisStep())
                fail(std::string("lost: ") + name(s.path) + " \"Izmene\" opened no editor");
            return;
        case Act::Brisanje:
            if (b.page == 1 && !modalThisStep())
                fail(std::string("lost: ") + name(s.path) + " \"Brisanje\" asked nothing");
            return;
        case Act::Search: {
            if (b.page != 2)
                return;
            QStringList expected;
            const std::u16string wanted = runtime::toUpperKeepLength(KaoU16(p.EdDeoImePre->text()));
            for (int i = 0; i < p.ListaImena->count() && !wanted.empty(); ++i) {
                if (runtime::toUpperKeepLength(KaoU16(p.ListaImena->entryText(i))).find(wanted) != std::u16string::npos)
                    expected << p.ListaImena->entryText(i);
            }
            QStringList got;
            for (int i = 0; i < p.ListaPretrage->count(); ++i)
                got << p.ListaPretrage->entryText(i);
            if (got != expected)
                fail(std::string("lost: ") + name(s.path) + " search for \"" + p.EdDeoImePre->text().toStdString()
                    + "\" listed " + got.join(u'|').toStdString() + ", not " + expected.join(u'|').toStdString());
            return;
        }
        case Act::Result: {
            const int r = p.ListaPretrage->firstSelected();
            if (b.page != 2 || r < 0)
                return;
            const QString t = p.ListaPretrage->entryText(r);
            for (int i = 0; i < p.ListaImena->count(); ++i) {
                if (p.ListaImena->isEntrySelected(i) != (p.ListaImena->entryText(i) == t))
                    fail(std::string("select: ") + name(s.path) + " search result \"" + t.toStdString()
                        + "\" left client " + std::to_string(i) + " selected wrong");
            }
            return;
        }
        case Act::Close:
            if (closedThisStep_ && anyModifiedBeforeClose_ && !shownThisStep(ExitQuestion))
                fail("lost: the window closed over unsaved changes without the question");
            return;
        default:
            return;
        }
    }

    // The current client's inputs show its record.
    void checkScreenIsRecord(const std::string& when)
    {
        auto& p = *parts_;
        if (p.ListaImena->count() == 0 || p.TekuciKlijent >= p.ListaImena->count())
            return;
        const TKlijent& k = p.ListaImena->record<TKlijent>(p.TekuciKlijent);
        const std::pair<QString, QString> fields[] = { { p.EdImeIPrezime->text(), PoljeKaoQString(k.ImeIPrezime) },
            { p.EdAdresa->text(), PoljeKaoQString(k.Adresa) }, { p.EdTelefon->text(), PoljeKaoQString(k.Telefon) },
            { p.MemNapomena->text(), PoljeKaoQString(k.Napomena) } };
        static const char* const names[] = { "name", "address", "phone", "note" };
        for (int i = 0; i < 4; ++i) {
            if (fields[i].first != fields[i].second)
                fail(std::string("screen: ") + when + ", the " + names[i] + " input shows \""
                    + fields[i].first.toStdString() + "\", the record holds \"" + fields[i].second.toStdString()
                    + "\"");
        }
    }

    void taintVisits()
    {
        if (!window_ || parts_->ListaImena->count() == 0)
            return;
        const QString f =
            KaoQString(CitajTekst(parts_->ListaImena->record<TKlijent>(parts_->TekuciKlijent).FajlPoseta));
        // The file as this fault left it: what the program wrote since an
        // earlier fault (a visit saved at its index in the list) was checked
        // after each step, and a load that stops now lists fewer visits than
        // were written then.
        visitsTaint_ = std::make_pair(f, folder_.readFile(f));
    }

    void checkAll()
    {
        if (!failure_.empty() || !window_)
            return;
        auto& p = *parts_;
        if (!window_->isVisible())
            fail("alive: the window is gone");
        if (!openModals().empty())
            fail("alive: a modal window is left open");
        checkScreenIsRecord("after the step");

        // Every client whose record is not modified is in the file at its
        // index, byte for byte (its visits file's name as text: a save
        // whose file could not be made stores an empty name).
        const QByteArray file = folder_.readFile(ClientsFile);
        constexpr auto size = static_cast<qsizetype>(sizeof(TKlijent));
        if (file.size() % size != 0)
            fail("clients: the clients file is " + std::to_string(file.size()) + " bytes, not whole records");
        const int inFile = static_cast<int>(file.size() / size);
        for (int i = 0; i < p.ListaImena->count(); ++i) {
            const TKlijent& k = p.ListaImena->record<TKlijent>(i);
            if (p.ListaImena->entryText(i) != PoljeKaoQString(k.ImeIPrezime))
                fail("screen: client list entry " + std::to_string(i) + " is not its record's name");
            if (JeIzmenjen(k))
                continue;
            if (i >= inFile) {
                fail("clients: client " + std::to_string(i) + " is not modified and not in the file");
                break;
            }
            TKlijent f;
            std::memcpy(&f, file.constData() + i * size, sizeof f);
            TKlijent a = k;
            const bool same = CitajTekst(a.FajlPoseta) == CitajTekst(f.FajlPoseta);
            std::memset(a.FajlPoseta, 0, sizeof a.FajlPoseta);
            std::memset(f.FajlPoseta, 0, sizeof f.FajlPoseta);
            if (!same || std::memcmp(&a, &f, sizeof a) != 0)
                fail("clients: client " + std::to_string(i) + " (" + PoljeKaoQString(k.ImeIPrezime).toStdString()
                    + ") is not modified and differs from its record in the file");
        }
        // Nothing past what was loaded is written.
        if (clientsLoaded_ * size < clientsAtLoad_.size()) {
            const qsizetype from = clientsLoaded_ * size;
            if (file.mid(from, clientsAtLoad_.size() - from) != clientsAtLoad_.mid(from))
                fail("clients: a record past the stop of the load was written");
        }
        // A modified client can be saved.
        if (p.ListaImena->count() > 0 && JeIzmenjen(p.ListaImena->record<TKlijent>(p.TekuciKlijent))
            && !p.UpisPromena->isEnabled())
            fail("lost: the current client is modified and \"Upis promena\" is disabled");
        checkVisits();
        anyModifiedBeforeClose_ = false;
        for (int i = 0; i < p.ListaImena->count(); ++i)
            anyModifiedBeforeClose_ = anyModifiedBeforeClose_ || JeIzmenjen(p.ListaImena->record<TKlijent>(i));
        closedThisStep_ = false;
        editorOpened_ = false;
    }

    // The visit list is the current client's visits file, record for
    // record, unless a fault got in the way since they last agreed; then
    // nothing past what the list holds is written.
    void checkVisits()
    {
        auto& p = *parts_;
        if (p.ListaImena->count() == 0)
            return;
        const QString f = KaoQString(CitajTekst(p.ListaImena->record<TKlijent>(p.TekuciKlijent).FajlPoseta));
        // A client with no visits file (a zero record, or one whose file
        // could not be made) keeps the visits added to it in the list only.
        if (!JeImeFajlaPoseta(KaoU16(f)))
            return;
        if (!folder_.exists(f)) {
            if (p.ListaPoseta->count() != 0)
                fail("visits: the list holds visits of " + f.toStdString() + ", which does not exist");
            return;
        }
        const QByteArray bytes = folder_.readFile(f);
        constexpr auto size = static_cast<qsizetype>(sizeof(TPoseta));
        bool agree = bytes.size() == p.ListaPoseta->count() * size;
        for (int i = 0; agree && i < p.ListaPoseta->count(); ++i) {
            agree = bytes.mid(i * size, size) == bytesOf(p.ListaPoseta->record<TPoseta>(i))
                && p.ListaPoseta->entryText(i) == PoljeKaoQString(p.ListaPoseta->record<TPoseta>(i).Vreme);
        }
        if (agree) {
            visitsTaint_.reset();
            return;
        }
        if (!visitsTaint_ || visitsTaint_->first != f) {
            fail("visits: the visit list (" + std::to_string(p.ListaPoseta->count()) + ") is not " + f.toStdString()
                + " (" + std::to_string(bytes.size() / size) + " records, " + std::to_string(bytes.size())
                + " bytes), with no fault");
            return;
        }
        const QByteArray& then = visitsTaint_->second;
        const qsizetype from = p.ListaPoseta->count() * size;
        if (from < then.size() && bytes.mid(from) != then.mid(from))
            fail("visits: " + f.toStdString() + " changed past the " + std::to_string(p.ListaPoseta->count())
                + " visits loaded");
    }

    // ------------------------------------------------------------ words

    static std::vector<std::string> words(const std::string& s)
    {
        std::vector<std::string> out;
        std::istringstream in(s);
        for (std::string w; in >> w;)
            out.push_back(w);
        return out;
    }
    static std::string join(const std::vector<std::string>& w)
    {
        std::string out;
        for (const std::string& x : w)
            out += (out.empty() ? "" : " ") + x;
        return out;
    }

    std::set<std::string> without_;
    std::map<std::string, int> reached_;
    DataFolder folder_;
    QString startDir_ = QDir::currentPath();
    controls::QtMessageBoxes boxes_;
    std::unique_ptr<TBelvoraF> window_;
    std::unique_ptr<MainWindowParts> parts_;
    std::unique_ptr<QTimer> answerer_;
    std::mt19937_64 rng_;
    bool generating_ = true;
    std::vector<std::string> answers_;
    std::vector<std::string> used_;
    std::vector<QWidget*> answering_;
    QPointer<QWidget> lastModal_;
    int triesOnModal_ = 0;
    int boxesSeen_ = 0;
    QStringList boxesThisStep_;
    std::string failure_;
    Fault faultArmed_ = Fault::None;
    int faultNumber_ = 0;
    QByteArray clientsAtLoad_;
    int clientsLoaded_ = 0;
    std::optional<std::pair<QString, QByteArray>> visitsTaint_;
    bool closedThisStep_ = false;
    bool anyModifiedBeforeClose_ = false;
    bool editorOpened_ = false;
};

} // namespace belvora::test::walk
