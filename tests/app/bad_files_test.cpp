// SPDX-License-Identifier: GPL-3.0-or-later
// Data files and input the program did not make: random bytes, cut records,
// odd visits-file names, lone surrogates, labels far longer than their field,
// characters outside the Basic Multilingual Plane. The program must load what
// it can, touch nothing it was not asked to, and stay usable.
#include "app/PoseteJ.h"
#include "tests/app/app_fixture.h"
#include "tests/controls/qstring_printer.h"

#include <QClipboard>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <ostream>
#include <random>
#include <string>

namespace belvora::test {
namespace {

const QString K = QStringLiteral("Klijenti.kln");
const QString Emoji = QStringLiteral("\U0001F600");
constexpr qsizetype KlijentB = sizeof(TKlijent);
constexpr qsizetype PosetaB = sizeof(TPoseta);

QByteArray randomBytes(qsizetype size, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    QByteArray out(size, '\0');
    for (char& c : out)
        c = static_cast<char>(byte(gen));
    return out;
}

template <class Record> QByteArray bytesOf(const std::vector<Record>& records)
{
    return { reinterpret_cast<const char*>(records.data()), static_cast<qsizetype>(records.size() * sizeof(Record)) };
}

// The names of the whole client records in a clients file's bytes.
QStringList namesIn(const QByteArray& bytes)
{
    QStringList out;
    for (qsizetype at = 0; at + KlijentB <= bytes.size(); at += KlijentB) {
        TKlijent k;
        std::memcpy(&k, bytes.constData() + at, sizeof k);
        out << text(k.ImeIPrezime);
    }
    return out;
}

QStringList labelsIn(const QByteArray& bytes)
{
    QStringList out;
    for (qsizetype at = 0; at + PosetaB <= bytes.size(); at += PosetaB) {
        TPoseta p;
        std::memcpy(&p, bytes.constData() + at, sizeof p);
        out << text(p.Vreme);
    }
    return out;
}

bool hasLoneSurrogate(const QString& s)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i].isHighSurrogate()) {
            if (i + 1 >= s.size() || !s[i + 1].isLowSurrogate())
                return true;
            ++i;
        } else if (s[i].isLowSurrogate()) {
            return true;
        }
    }
    return false;
}

// A client record with a visits-file name of any units, up to the whole
// field without a NUL.
TKlijent withVisitsFile(const QString& name, const QString& visitsFile)
{
    TKlijent k = client(name);
    const std::u16string units = KaoU16(visitsFile);
    std::memset(k.FajlPoseta, 0, sizeof k.FajlPoseta);
    std::memcpy(k.FajlPoseta, units.data(), std::min(units.size(), std::size(k.FajlPoseta)) * sizeof(char16_t));
    return k;
}

void clickRow(controls::ListBox* list, int row)
{
    list->scrollTo(list->model()->index(row, 0));
    const QRect rect = entryRect(*list, row);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
}

struct BadCase {
    const char* name;
    // Writes the data folder (and what lies beside it).
    std::function<void(const DataFolder&)> prepare;
    // The visits file of client 0 as the load reads it; empty: none is read.
    QString firstVisitsFile;
    qsizetype visitsOfFirst;
    QStringList startMessages;
    // What the save of a new client reports, and the visits file it gets.
    QStringList saveMessages;
    QString newVisitsFile;
    // Checks and actions of its own, after the new client was saved.
    std::function<void(MainWindowParts&, const DataFolder&)> more;
};

void PrintTo(const BadCase& c, std::ostream* out)
{
    *out << c.name;
}

// Clients with lone surrogates: in the middle, at the start, and at the very
// end of a name that fills its field.
std::vector<TKlijent> surrogateClients()
{
    TKlijent full = client(QString());
    for (std::size_t i = 0; i + 1 < std::size(full.ImeIPrezime); ++i)
        full.ImeIPrezime[i] = u'y';
    full.ImeIPrezime[std::size(full.ImeIPrezime) - 1] = 0xD83D;
    return {
        client(QStringLiteral("A") + QChar(0xD800) + QStringLiteral("B"), "p1.kln",
            QStringLiteral("011") + QChar(0xDC00), QString(QChar(0xD800)),
            QStringLiteral("n") + QChar(0xDFFF) + QStringLiteral("o\r\nx")),
        client(QString(QChar(0xDC00)) + QStringLiteral("x"), "p2.kln"),
        full,
    };
}

std::vector<BadCase> badCases()
{
    const QString p1 = QStringLiteral("p1.kln");
    const QString p2 = QStringLiteral("p2.kln");
    const QString p3 = QStringLiteral("p3.kln");
    const std::vector<TPoseta> twoVisits = { visit("01.03.2021 09:00", "prva"), visit("02.03.2021 10:00", "druga") };
    return {
        { "RandomBytes", [](const DataFolder& f) { f.writeFile(K, randomBytes(5 * KlijentB + 777, 20240501)); }, {}, 0,
            {}, {}, p1, {} },
        { "AllFF", [](const DataFolder& f) { f.writeFile(K, QByteArray(3 * KlijentB, '\xFF')); }, {}, 0, {}, {}, p1,
            [](MainWindowParts& w, const DataFolder&) {
                // A name without a NUL is read whole; any nonzero flag counts as 1.
                EXPECT_EQ(w.ListaImena->entryText(0), QString(102, QChar(0xFFFF)));
                EXPECT_EQ(w.ListaImena->record<TKlijent>(0).Izmenjen, 1);
            } },
        { "OneByte", [](const DataFolder& f) { f.writeFile(K, QByteArray(1, 'x')); }, {}, 0, {}, {}, p1, {} },
        { "PartialLastRecord",
            [=](const DataFolder& f) {
                f.writeFile(K, bytesOf<TKlijent>({ client("Ana", "p1.kln"), client("Bora") }) + randomBytes(3000, 7));
                f.writeVisits(p1, twoVisits);
            },
            p1, 2, {}, {}, p2, {} },
        { "TwoThousandRecords",
            [](const DataFolder& f) {
                std::vector<TKlijent> many;
                for (int i = 0; i < 2000; ++i)
                    many.push_back(client(QStringLiteral("Klijent %1").arg(i)));
                f.writeClients(many);
            },
            {}, 0, {}, {}, p1,
            [](MainWindowParts& w, const DataFolder&) {
                // The last of them can be shown.
                clickRow(w.ListaImena, 1999);
                EXPECT_EQ(w.TekuciKlijent, 1999);
                EXPECT_EQ(w.EdImeIPrezime->text(), "Klijent 1999");
            } },
        { "LoneSurrogatesInTexts",
            [=](const DataFolder& f) {
                f.writeClients(surrogateClients());
                f.writeVisits(p1, {});
                f.writeVisits(p2, {});
            },
            p1, 0, {}, {}, p3,
            [](MainWindowParts& w, const DataFolder& f) {
                // Shown as stored, and written back unchanged but for the edit.
                clickRow(w.ListaImena, 0);
                const std::vector<TKlijent> expected = surrogateClients();
                EXPECT_EQ(w.EdImeIPrezime->text(), text(expected[0].ImeIPrezime));
                EXPECT_EQ(w.EdTelefon->text(), text(expected[0].Telefon));
                EXPECT_EQ(w.EdAdresa->text(), text(expected[0].Adresa));
                EXPECT_EQ(w.MemNapomena->text(), text(expected[0].Napomena));
                EXPECT_FALSE(w.UpisPromena->isEnabled());
                w.EdTelefon->setFocus();
                w.EdTelefon->end(false);
                QTest::keyClicks(w.EdTelefon, "9");
                QTest::mouseClick(w.UpisPromena, Qt::LeftButton);
                const TKlijent stored = f.readClients()[0];
                EXPECT_EQ(text(stored.ImeIPrezime), text(expected[0].ImeIPrezime));
                EXPECT_EQ(text(stored.Telefon), text(expected[0].Telefon) + "9");
                EXPECT_EQ(text(stored.Adresa), text(expected[0].Adresa));
                EXPECT_EQ(text(stored.Napomena), text(expected[0].Napomena));
                EXPECT_EQ(text(stored.FajlPoseta), "p1.kln");
                EXPECT_EQ(stored.Izmenjen, 0);
            } },
        { "VisitsFileNamedByAPath",
            [=](const DataFolder& f) {
                f.writeClients({ client("Ana", "../x.kln") });
                QFile outside(f.path() + "/x.kln");
                ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
                outside.write(bytesOf(twoVisits));
            },
            {}, 0, {}, {}, p1, {} },
        { "VisitsFileNamedLikeTheClientsFile",
            [](const DataFolder& f) {
                f.writeClients({ client("Ana", "Klijenti.kln"), client("Bora") });
            },
            {}, 0, {}, {}, p1, {} },
        { "VisitsFileNameFillsTheFieldWithoutANul",
            [](const DataFolder& f) { f.writeClients({ withVisitsFile("Ana", "p1234567890123") }); }, {}, 0, {}, {}, p1,
            {} },
        { "PlainVisitsFileNameFillsTheField",
            [=](const DataFolder& f) {
                f.writeClients({ withVisitsFile("Ana", "p123456789.kln") });
                f.writeVisits("p123456789.kln", twoVisits);
            },
            QStringLiteral("p123456789.kln"), 2, {}, {}, p1, {} },
        { "VisitsFileNamedCON", [](const DataFolder& f) { f.writeClients({ client("Ana", "CON") }); }, {}, 0, {}, {},
            p1, {} },
        { "VisitsFileOfRandomBytes",
            [=](const DataFolder& f) {
                f.writeClients({ client("Ana", "p1.kln") });
                f.writeFile(p1, randomBytes(3 * PosetaB + 1000, 99));
            },
            p1, 3, {}, {}, p2, {} },
        // The directory does not count as a file, so the new client is offered
        // its name and cannot have it.
        { "DirectoryInPlaceOfAVisitsFile",
            [](const DataFolder& f) {
                f.writeClients({ client("Ana", "p1.kln") });
                ASSERT_TRUE(QDir().mkdir(f.file("p1.kln")));
            },
            {}, 0, { fileErrorMessage(103, p1) }, { fileErrorMessage(103, p1) }, {}, {} },
    };
}

class BadFiles : public AppTest, public ::testing::WithParamInterface<BadCase> { };

TEST_P(BadFiles, AreLoadedAsFarAsTheyGoAndTheProgramStaysUsable)
{
    const BadCase& c = GetParam();
    folder.makeBaza();
    ASSERT_NO_FATAL_FAILURE(c.prepare(folder));
    const QByteArray clientsBefore = folder.readFile(K);
    const std::map<QString, QByteArray> before = folderSnapshot(folder.path());
    for (const QString& m : c.startMessages)
        boxes.expectWarning(m);

    MainWindowParts w = start();

    EXPECT_TRUE(boxes.allSeen());
    // Every whole record is listed by its name, exactly as stored.
    const QStringList names = namesIn(clientsBefore);
    EXPECT_EQ(entries(w.ListaImena), names);
    ASSERT_EQ(w.ListaImena->count(), names.size());
    // The first client's visits: size / 4108 of them, labels as stored.
    ASSERT_EQ(w.ListaPoseta->count(), c.visitsOfFirst);
    if (!c.firstVisitsFile.isEmpty()) {
        EXPECT_EQ(entries(w.ListaPoseta), labelsIn(folder.readFile(c.firstVisitsFile)));
    }
    // Loading wrote nothing anywhere.
    EXPECT_TRUE(folderSnapshot(folder.path()) == before) << "the start changed a file";

    // A new client lands at the end of the file, the old records untouched.
    const qsizetype n = names.size();
    QTest::mouseClick(w.NovKlijentB, Qt::LeftButton);
    QTest::keyClicks(w.EdImeIPrezime, "Novi");
    for (const QString& m : c.saveMessages)
        boxes.expectWarning(m);
    QTest::mouseClick(w.UpisPromena, Qt::LeftButton);
    EXPECT_TRUE(boxes.allSeen());
    EXPECT_FALSE(w.UpisPromena->isEnabled());
    EXPECT_EQ(w.ListaImena->entryText(static_cast<int>(n)), "Novi");
    const QByteArray clientsAfter = folder.readFile(K);
    ASSERT_EQ(clientsAfter.size(), (n + 1) * KlijentB);
    EXPECT_TRUE(clientsAfter.left(n * KlijentB) == clientsBefore.left(n * KlijentB)) << "an old record changed";
    const std::vector<TKlijent> stored = folder.readClients();
    EXPECT_EQ(text(stored.back().ImeIPrezime), "Novi");
    EXPECT_EQ(text(stored.back().FajlPoseta), c.newVisitsFile);
    EXPECT_EQ(stored.back().Izmenjen, 0);
    if (!c.newVisitsFile.isEmpty()) {
        EXPECT_EQ(folder.fileSize(c.newVisitsFile), 0);
    }

    if (c.more)
        c.more(w, folder);
}

INSTANTIATE_TEST_SUITE_P(, BadFiles, ::testing::ValuesIn(badCases()),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- input

class BadFilesInput : public AppTest {
protected:
    MainWindowParts startWithEmptyClient()
    {
        folder.writeClients({ client(QString(), "p1.kln") });
        folder.writeVisits("p1.kln", {});
        return start();
    }
};

void paste(QWidget* input, const QString& clip)
{
    QApplication::clipboard()->setText(clip);
    QTest::keyClick(input, Qt::Key_V, Qt::ControlModifier);
}

// One key press that types a character outside the BMP.
void typePair(QWidget* input)
{
    QTest::sendKeyEvent(QTest::Click, input, Qt::Key_unknown, Emoji, Qt::NoModifier);
}

// The text of a line edit or a memo, with CR LF line breaks.
QString textOf(QWidget* input)
{
    if (auto* edit = qobject_cast<controls::Edit*>(input))
        return edit->text();
    return qobject_cast<controls::Memo*>(input)->text();
}

void moveToEnd(QWidget* input)
{
    if (auto* edit = qobject_cast<controls::Edit*>(input))
        edit->end(false);
    else
        qobject_cast<controls::Memo*>(input)->moveCursor(QTextCursor::End);
}

void setTextOf(QWidget* input, const QString& text)
{
    if (auto* edit = qobject_cast<controls::Edit*>(input))
        edit->setText(text);
    else
        qobject_cast<controls::Memo*>(input)->setText(text);
}

// A long text in a failure message: its length and its end.
std::string describe(const QString& s)
{
    return std::to_string(s.size()) + " units, ending \"" + s.right(6).toStdString() + "\"";
}

// Characters outside the Basic Multilingual Plane, pasted and typed into an
// input up to its limit and beyond: the limit holds in UTF-16 units, and no
// pair is ever split. `limit` 0: the input has none.
struct NonBmpStep {
    const char* what;
    // Put in by the program first; the cursor then goes to the end.
    QString before;
    QString paste;
    bool typePair;
    QString expected;
};

std::vector<NonBmpStep> nonBmpSteps(int limit)
{
    const QString a = QStringLiteral("a");
    if (limit == 0) {
        return {
            { "a long paste is taken whole", a, Emoji.repeated(300), false, a + Emoji.repeated(300) },
            { "and a typed one added", a, {}, true, a + Emoji },
        };
    }
    const QString full(limit, u'b');
    const QString oneShort = a + Emoji.repeated((limit - 1) / 2);
    const QString twoShort(limit - 2, u'b');
    return {
        { "a typed pair into a full text", full, {}, true, full },
        { "pairs pasted beyond the limit", {}, Emoji.repeated(limit), false, Emoji.repeated(limit / 2) },
        { "pairs pasted after one unit", a, Emoji.repeated(limit), false, oneShort },
        { "a typed pair into one unit", oneShort, {}, true, oneShort },
        { "a pasted pair into one unit", oneShort, Emoji, false, oneShort },
        { "a typed pair into two units", twoShort, {}, true, twoShort + Emoji },
    };
}

void runNonBmpSteps(QWidget* input, int limit)
{
    for (const NonBmpStep& s : nonBmpSteps(limit)) {
        SCOPED_TRACE(s.what);
        setTextOf(input, s.before);
        input->setFocus();
        moveToEnd(input);
        if (!s.paste.isEmpty())
            paste(input, s.paste);
        if (s.typePair)
            typePair(input);
        const QString now = textOf(input);
        EXPECT_TRUE(now == s.expected) << "got " << describe(now) << ", expected " << describe(s.expected);
        EXPECT_FALSE(hasLoneSurrogate(now)) << describe(now);
        if (limit > 0) {
            EXPECT_LE(now.size(), limit);
        }
    }
}

TEST_F(BadFilesInput, CharactersOutsideTheBmpKeepTheDataPageLimitsInUnits)
{
    MainWindowParts w = startWithEmptyClient();
    struct Input {
        QWidget* widget;
        int limit;
        std::function<QString(const TKlijent&)> field;
    };
    const Input inputs[] = {
        { w.EdImeIPrezime, 100, [](const TKlijent& k) { return text(k.ImeIPrezime); } },
        { w.EdTelefon, 50, [](const TKlijent& k) { return text(k.Telefon); } },
        { w.EdAdresa, 100, [](const TKlijent& k) { return text(k.Adresa); } },
        { w.MemNapomena, 2000, [](const TKlijent& k) { return text(k.Napomena); } },
    };
    for (const Input& in : inputs) {
        SCOPED_TRACE(in.widget->objectName().toStdString());
        runNonBmpSteps(in.widget, in.limit);
    }
    QTest::mouseClick(w.UpisPromena, Qt::LeftButton);
    const TKlijent& inMemory = w.ListaImena->record<TKlijent>(0);
    const TKlijent stored = folder.readClients().at(0);
    for (const Input& in : inputs) {
        SCOPED_TRACE(in.widget->objectName().toStdString());
        EXPECT_EQ(in.field(inMemory), textOf(in.widget));
        EXPECT_EQ(in.field(stored), textOf(in.widget));
        EXPECT_FALSE(hasLoneSurrogate(in.field(stored)));
    }
}

TEST_F(BadFilesInput, CharactersOutsideTheBmpInTheSearchFindTheirName)
{
    folder.writeClients({ client(QStringLiteral("a") + Emoji.repeated(49)), client("Bora") });
    MainWindowParts w = start();
    w.PageControl1->setActivePage(2);
    runNonBmpSteps(w.EdDeoImePre, 0);
    w.EdDeoImePre->selectAll();
    paste(w.EdDeoImePre, Emoji.repeated(3));
    QTest::mouseClick(w.Izlistaj, Qt::LeftButton);
    EXPECT_EQ(entries(w.ListaPretrage), QStringList { w.ListaImena->entryText(0) });
}

TEST_F(BadFilesInput, CharactersOutsideTheBmpInTheVisitEditorAreStoredWhole)
{
    MainWindowParts w = startWithEmptyClient();
    w.PageControl1->setActivePage(1);
    QString label;
    QString tekst;
    ASSERT_TRUE(withDialog([&] { QTest::mouseClick(w.NovaPosetaB, Qt::LeftButton); },
        [&](VisitEditorParts& d) {
            {
                SCOPED_TRACE("EdVremePosete");
                runNonBmpSteps(d.EdVremePosete, 0);
            }
            {
                SCOPED_TRACE("TekstPosete");
                runNonBmpSteps(d.TekstPosete, 2000);
            }
            label = d.EdVremePosete->text();
            tekst = d.TekstPosete->text();
            QTest::mouseClick(d.SnimiB, Qt::LeftButton);
        }));
    // The last steps leave "a" and a pair in the label, and 1998 units and a
    // pair in the text.
    EXPECT_EQ(label, QStringLiteral("a") + Emoji);
    EXPECT_EQ(tekst.size(), 2000);
    EXPECT_EQ(entries(w.ListaPoseta), QStringList { label });
    const std::vector<TPoseta> stored = folder.readVisits("p1.kln");
    ASSERT_EQ(stored.size(), 1U);
    EXPECT_EQ(text(stored[0].Vreme), label);
    EXPECT_EQ(text(stored[0].Tekst), tekst);
    EXPECT_FALSE(hasLoneSurrogate(text(stored[0].Vreme)));
    EXPECT_FALSE(hasLoneSurrogate(text(stored[0].Tekst)));
}

// A label of 10,000 characters: the list shows it whole until the visits are
// loaded again; the file holds what fits in its 52 units, and the visit text
// after it is intact.
TEST_F(BadFilesInput, ALabelOfTenThousandCharactersIsCutAtItsField)
{
    struct LabelCase {
        const char* how;
        bool pasted; // otherwise set by the program
        QString label;
        QString stored;
    };
    const QString x10000(10000, u'x');
    const QString split = QString(51, u'x') + Emoji + QString(9947, u'y');
    const LabelCase cases[] = {
        { "pasted", true, x10000, x10000.left(52) },
        { "set", false, x10000, x10000.left(52) },
        // A pair across the cut is left out whole.
        { "a pair across the cut", true, split, split.left(51) },
    };
    for (const LabelCase& c : cases) {
        SCOPED_TRACE(c.how);
        MainWindowParts w = startWithEmptyClient();
        w.PageControl1->setActivePage(1);
        ASSERT_TRUE(withDialog([&] { QTest::mouseClick(w.NovaPosetaB, Qt::LeftButton); },
            [&](VisitEditorParts& d) {
                if (c.pasted) {
                    d.EdVremePosete->selectAll();
                    paste(d.EdVremePosete, c.label);
                } else {
                    d.EdVremePosete->setText(c.label);
                }
                d.TekstPosete->setText("opis");
                QTest::mouseClick(d.SnimiB, Qt::LeftButton);
            }));
        EXPECT_EQ(entries(w.ListaPoseta), QStringList { c.label });
        ASSERT_EQ(folder.fileSize("p1.kln"), PosetaB);
        const TPoseta stored = folder.readVisits("p1.kln")[0];
        EXPECT_EQ(text(stored.Vreme), c.stored);
        EXPECT_EQ(text(stored.Tekst), "opis");
        // Loaded again, the list shows what was stored.
        clickEntry(w.ListaImena, 0);
        EXPECT_EQ(entries(w.ListaPoseta), QStringList { c.stored });
        window->hide();
        window.reset();
        QFile::remove(folder.file("p1.kln"));
    }
}

// Texts from a file the program did not write may hold characters that look
// like line breaks without being the CR LF the records use. Saving an edit of
// another field must write them back as they were: only the edited field may
// change.
TEST_F(BadFilesInput, ForeignCharactersSurviveAnEditOfAnotherField)
{
    struct Foreign {
        const char* what;
        QString text;
    };
    const Foreign cases[] = {
        { "a line feed alone", QStringLiteral("a\nb") },
        { "a carriage return alone", QStringLiteral("a\rb") },
        { "a line separator", QStringLiteral("a\u2028b") },
        { "a paragraph separator", QStringLiteral("a\u2029b") },
        { "a noncharacter", QStringLiteral("a\uFDD0b") },
        { "a tab and a no-break space", QStringLiteral("a\tb\u00a0c") },
        { "a CR LF", QStringLiteral("a\r\nb") },
    };
    for (const Foreign& c : cases) {
        SCOPED_TRACE(c.what);
        folder.writeClients({ client(c.text, "p1.kln", "011", c.text, c.text) });
        folder.writeVisits("p1.kln", {});
        MainWindowParts w = start();
        QTest::keyClicks(w.EdTelefon, "9");
        QTest::mouseClick(w.UpisPromena, Qt::LeftButton);
        const TKlijent stored = folder.readClients().at(0);
        EXPECT_EQ(text(stored.Telefon), "0119");
        EXPECT_EQ(text(stored.ImeIPrezime).toStdString(), c.text.toStdString()) << "name";
        EXPECT_EQ(text(stored.Adresa).toStdString(), c.text.toStdString()) << "address";
        EXPECT_EQ(text(stored.Napomena).toStdString(), c.text.toStdString()) << "note";
        window->hide();
        window.reset();
    }
}

} // namespace
} // namespace belvora::test
