// SPDX-License-Identifier: GPL-3.0-or-later
// Works the real main window over a data folder until it is killed: edits and
// saves clients, adds new ones, adds and edits visits, all through the
// window's own handlers, as a user would.
//
//   belvora_kill_driver <folder> <seed>
//
// The data lands in <folder>/baza. Every line on stdout is written whole in
// one write:
//   ready <clients>              the window is up with that many clients
//   begin client <i> <v>         about to save client i as version v
//   client <i> <v> <file>        client i version v is on disk, visits in file
//   begin visit <i> <j> <v>      about to write visit j of client i, version v
//   visit <i> <j> <v>            that visit is on disk
// A new client or visit is the next index with version 1. Any message box, or
// anything the driver did not expect, ends it with exit code 3 and a line on
// stderr.

#include "app/BelvoraJ.h"
#include "app/PoseteJ.h"
#include "app/tekst.h"
#include "data/zapisi.h"
#include "tests/kill/child_process.h"
#include "tests/kill/kill_texts.h"
#include "tests/support/window_parts.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace belvora;
using namespace belvora::kill;

[[noreturn]] void fail(const std::string& why)
{
    std::fprintf(stderr, "belvora_kill_driver: %s\n", why.c_str());
    std::fflush(stderr);
    std::_Exit(3);
}

void say(const std::string& line)
{
    writeToParent(line + "\n");
}

std::string ascii(const std::u16string& text)
{
    std::string out;
    for (const char16_t c : text)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

QString qs(const std::string& text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// The offscreen platform's remarks on every dialog shown, and on Windows its
// remarks on the fonts folder a static Qt has none of at every start, would
// bury whatever else the driver has to say.
void quietMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtFatalMsg && type != QtCriticalMsg
        && (message.contains(QLatin1String("propagateSizeHints")) || message.contains(QLatin1String("XDG_RUNTIME_DIR"))
            || message.contains(QLatin1String("Cannot find font directory"))
            || message.contains(QLatin1String("Qt no longer ships fonts"))))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(message));
}

// The whole records of a file in the data folder, which is the current
// directory once the window is made.
std::vector<std::string> recordsOnDisk(const std::string& name, std::size_t size)
{
    std::ifstream in(name, std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    std::vector<std::string> records;
    for (std::size_t at = 0; at + size <= bytes.size(); at += size)
        records.push_back(bytes.substr(at, size));
    return records;
}

class NoMessageBoxes final : public controls::MessageBoxes {
public:
    void warning(const QString& text) override { fail("warning box: " + text.toStdString()); }
    Answer confirm(const QString& text) override { fail("confirmation box: " + text.toStdString()); }
};

class Driver {
public:
    Driver(TBelvoraF& window, unsigned long long seed)
        : w_(window)
        , random_(seed)
    {
    }

    // Takes the versions of the clients the window loaded, after checking
    // that it loaded every record of the file as it is.
    void start()
    {
        const std::vector<std::string> stored = recordsOnDisk("Klijenti.kln", sizeof(TKlijent));
        if (static_cast<int>(stored.size()) != w_.ListaImena->count())
            fail("the window loaded " + std::to_string(w_.ListaImena->count()) + " clients of "
                + std::to_string(stored.size()));
        for (int i = 0; i < w_.ListaImena->count(); ++i) {
            const TKlijent& record = client(i);
            const std::string name = ascii(CitajTekst(record.ImeIPrezime));
            if (std::memcmp(&record, stored[static_cast<std::size_t>(i)].data(), sizeof record) != 0)
                fail("client " + std::to_string(i) + " loaded differently from the file: " + name);
            int k = -1;
            long v = 0;
            if (!parseClientName(name, k, v) || k != i)
                fail("client " + std::to_string(i) + " loaded with name " + name);
            if (w_.ListaImena->entryText(i) != qs(name))
                fail("entry " + std::to_string(i) + " shows " + w_.ListaImena->entryText(i).toStdString());
            versions_.push_back(v);
        }
        say("ready " + std::to_string(versions_.size()));
    }

    void step()
    {
        const int count = static_cast<int>(versions_.size());
        const int roll = pick(100);
        if (count == 0 || roll < 15)
            newClient();
        else if (roll < 50)
            editClient(pick(count));
        else if (roll < 80)
            newVisit(pick(count));
        else
            editVisit(pick(count));
    }

private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

    TKlijent& client(int i) const { return w_.ListaImena->record<TKlijent>(i); }

    void expectClient(int i, long v) const
    {
        const TKlijent& record = client(i);
        if (ascii(CitajTekst(record.ImeIPrezime)) != clientName(i, v)
            || ascii(CitajTekst(record.Telefon)) != clientPhone(i, v)
            || ascii(CitajTekst(record.Adresa)) != clientAddress(i, v)
            || ascii(CitajTekst(record.Napomena)) != clientNote(i, v))
            fail("client " + std::to_string(i) + " does not hold version " + std::to_string(v));
        if (CitajTekst(record.FajlPoseta).empty())
            fail("client " + std::to_string(i) + " has no visits file");
    }

    // Makes client i the current one, as a click on its entry would, and
    // checks the visits it shows against what this run wrote.
    void choose(int i)
    {
        w_.ListaImena->deselectAll();
        w_.ListaImena->setEntrySelected(i, true);
        w_.ListaImenaClick();
        if (w_.TekuciKlijent != i)
            fail("client " + std::to_string(i) + " did not become current");
        if (w_.EdImeIPrezime->text() != qs(clientName(i, versions_[i])))
            fail("client " + std::to_string(i) + " shows name " + w_.EdImeIPrezime->text().toStdString());
        if (w_.UpisPromena->isEnabled())
            fail("a saved client shows as modified");

        const std::vector<std::string> stored = recordsOnDisk(ascii(CitajTekst(client(i).FajlPoseta)), sizeof(TPoseta));
        if (static_cast<int>(stored.size()) != w_.ListaPoseta->count())
            fail("client " + std::to_string(i) + " shows " + std::to_string(w_.ListaPoseta->count()) + " visits of "
                + std::to_string(stored.size()));
        std::vector<long> shown;
        for (int j = 0; j < w_.ListaPoseta->count(); ++j) {
            const TPoseta& visit = w_.ListaPoseta->record<TPoseta>(j);
            const std::string label = ascii(CitajTekst(visit.Vreme));
            if (std::memcmp(&visit, stored[static_cast<std::size_t>(j)].data(), sizeof visit) != 0)
                fail("visit " + std::to_string(j) + " of client " + std::to_string(i)
                    + " loaded differently from the file: " + label);
            int k = -1;
            int jj = -1;
            long v = 0;
            if (!parseVisitLabel(label, k, jj, v) || k != i || jj != j)
                fail("visit " + std::to_string(j) + " of client " + std::to_string(i) + " loaded as " + label);
            shown.push_back(v);
        }
        const auto known = visits_.find(i);
        if (known == visits_.end())
            visits_.emplace(i, shown);
        else if (known->second != shown)
            fail("the visits of client " + std::to_string(i) + " read back differently from what was written");
    }

    void typeClient(int i, long v)
    {
        w_.EdImeIPrezime->setText(qs(clientName(i, v)));
        w_.EdTelefon->setText(qs(clientPhone(i, v)));
        w_.EdAdresa->setText(qs(clientAddress(i, v)));
        w_.MemNapomena->setText(qs(clientNote(i, v)));
        if (!client(i).Izmenjen || !w_.UpisPromena->isEnabled())
            fail("typing did not mark client " + std::to_string(i) + " as modified");
    }

    void save(int i, long v)
    {
        w_.UpisPromenaClick();
        if (client(i).Izmenjen || w_.UpisPromena->isEnabled())
            fail("the save of client " + std::to_string(i) + " left it modified");
        expectClient(i, v);
        versions_[static_cast<std::size_t>(i)] = v;
        say("client " + std::to_string(i) + " " + std::to_string(v) + " " + ascii(CitajTekst(client(i).FajlPoseta)));
    }

    void newClient()
    {
        const int i = static_cast<int>(versions_.size());
        say("begin client " + std::to_string(i) + " 1");
        w_.NovKlijentBClick();
        if (w_.ListaImena->count() != i + 1 || w_.TekuciKlijent != i)
            fail("the new client did not become entry " + std::to_string(i));
        versions_.push_back(0);
        visits_[i] = {};
        typeClient(i, 1);
        save(i, 1);
    }

    void editClient(int i)
    {
        choose(i);
        const long v = versions_[static_cast<std::size_t>(i)] + 1;
        say("begin client " + std::to_string(i) + " " + std::to_string(v));
        typeClient(i, v);
        save(i, v);
    }

    // Runs a handler that shows the visit editor; the editor gets the label
    // and text and is closed with "Snimi".
    static void inEditor(const std::function<void()>& handler, const std::string& label, const std::string& text)
    {
        bool filled = false;
        QTimer timer;
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr || !modal->isVisible())
                return;
            auto* editor = qobject_cast<TPosetaF*>(modal);
            if (editor == nullptr)
                fail("unexpected modal window " + modal->objectName().toStdString());
            timer.stop();
            editor->PostaviVreme(qs(label));
            editor->PostaviTekst(qs(text));
            filled = true;
            test::VisitEditorParts(*editor).SnimiB->click();
        });
        timer.start();
        handler();
        timer.stop();
        if (!filled)
            fail("the visit editor did not appear");
    }

    void expectVisit(int i, int j, long v) const
    {
        const TPoseta& visit = w_.ListaPoseta->record<TPoseta>(j);
        if (w_.ListaPoseta->entryText(j) != qs(visitLabel(i, j, v))
            || ascii(CitajTekst(visit.Vreme)) != visitLabel(i, j, v)
            || ascii(CitajTekst(visit.Tekst)) != visitText(i, j, v))
            fail("visit " + std::to_string(j) + " of client " + std::to_string(i) + " does not hold version "
                + std::to_string(v));
    }

    void newVisit(int i)
    {
        choose(i);
        std::vector<long>& known = visits_[i];
        const int j = static_cast<int>(known.size());
        say("begin visit " + std::to_string(i) + " " + std::to_string(j) + " 1");
        inEditor([this] { w_.NovaPosetaBClick(); }, visitLabel(i, j, 1), visitText(i, j, 1));
        if (w_.ListaPoseta->count() != j + 1)
            fail("the new visit of client " + std::to_string(i) + " is not entry " + std::to_string(j));
        expectVisit(i, j, 1);
        known.push_back(1);
        say("visit " + std::to_string(i) + " " + std::to_string(j) + " 1");
    }

    void editVisit(int i)
    {
        choose(i);
        std::vector<long>& known = visits_[i];
        if (known.empty()) {
            newVisit(i);
            return;
        }
        const int j = pick(static_cast<int>(known.size()));
        const long v = known[static_cast<std::size_t>(j)] + 1;
        say("begin visit " + std::to_string(i) + " " + std::to_string(j) + " " + std::to_string(v));
        w_.ListaPoseta->deselectAll();
        w_.ListaPoseta->setEntrySelected(j, true);
        inEditor([this] { w_.IzmeneBClick(); }, visitLabel(i, j, v), visitText(i, j, v));
        if (w_.ListaPoseta->count() != static_cast<int>(known.size()))
            fail("editing a visit of client " + std::to_string(i) + " changed the number of visits");
        expectVisit(i, j, v);
        known[static_cast<std::size_t>(j)] = v;
        say("visit " + std::to_string(i) + " " + std::to_string(j) + " " + std::to_string(v));
    }

    test::MainWindowParts w_;
    std::mt19937_64 random_;
    std::vector<long> versions_;
    // The visits of each client seen so far in this run, by version.
    std::map<int, std::vector<long>> visits_;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: belvora_kill_driver <folder> <seed>\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quietMessages);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);

    std::u16string folder = KaoU16(QString::fromLocal8Bit(argv[1]));
    if (folder.empty() || folder.back() != u'/')
        folder += u'/';
    const unsigned long long seed = std::strtoull(argv[2], nullptr, 10);

    NoMessageBoxes boxes;
    TBelvoraF window(folder, boxes);
    window.show();
    QApplication::processEvents();
    if (!test::MainWindowParts(window).BazaOtvorena)
        fail("the clients file is not open");

    Driver driver(window, seed);
    driver.start();
    for (;;) {
        driver.step();
        QApplication::processEvents();
    }
}
