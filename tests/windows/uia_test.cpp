// SPDX-License-Identifier: GPL-3.0-or-later
// What a Windows screen reader gets through UI Automation, read on the windows
// platform from the providers that Qt hands to it (see uia_tree.h): both
// windows, every page, each control with its name, type, value and state;
// and the three acts a screen reader or voice control performs for the
// user, Select, Invoke and SetValue, doing what the user's click or typing
// does, and nothing while a modal window is open.
#include "tests/app/app_fixture.h"
#include "tests/controls/qstring_printer.h"

#ifdef _WIN32

#include "platform/controls/list_box.h"
#include "tests/windows/uia_tree.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace belvora::test {
namespace {

using uia::Element;

// The control types a screen reader speaks a name for.
bool isNamedType(long type)
{
    switch (type) {
    case UIA_ButtonControlTypeId:
    case UIA_EditControlTypeId:
    case UIA_ImageControlTypeId:
    case UIA_ListControlTypeId:
    case UIA_ListItemControlTypeId:
    case UIA_TabControlTypeId:
    case UIA_TabItemControlTypeId:
    case UIA_TextControlTypeId:
    case UIA_WindowControlTypeId:
        return true;
    default:
        return false;
    }
}

// One control as UI Automation is to give it: its type and name.
struct Expected {
    const char* objectName;
    long type;
    QString name;
};

class Uia : public AppTest {
protected:
    // The root provider of a top-level window, after the window has been
    // asked for it as a client of UI Automation asks.
    static uia::Ref<IRawElementProviderSimple> rootOf(const QWidget& top)
    {
        EXPECT_NE(uia::askForRoot(top), 0) << "Qt handed no provider for " << top.objectName().toStdString();
        QString why;
        auto root = uia::rootProvider(top, &why);
        EXPECT_TRUE(root) << why.toStdString();
        return root;
    }

    // The tree once the events already posted have run, as a client that
    // asks after them sees it: a list that has just taken the focus holds
    // back its own notice, and answers nothing, until its current entry's
    // notice has gone out in the next pass of the event loop.
    static Element settledRead(const uia::Ref<IRawElementProviderSimple>& root)
    {
        const bool settled = QTest::qWaitFor(
            [] {
                for (const QWidget* top : QApplication::topLevelWidgets()) {
                    for (const auto* list : top->findChildren<controls::ListBox*>()) {
                        if (list->holdsOwnFocusNotice())
                            return false;
                    }
                }
                return true;
            },
            3000);
        EXPECT_TRUE(settled) << "a list held its focus notice back for seconds";
        return uia::read(root);
    }

    // The tree as read, printed when BELVORA_UIA_TREE is set (for notes).
    static Element readTree(const uia::Ref<IRawElementProviderSimple>& root, const QString& title)
    {
        Element tree = settledRead(root);
        if (std::getenv("BELVORA_UIA_TREE") != nullptr)
            std::printf("=== %s\n%s", title.toUtf8().constData(), tree.text().toUtf8().constData());
        return tree;
    }

    // Checks what holds for every element of a window's tree, against the
    // widgets on screen: a type a screen reader can tell, a name where it
    // speaks one, the text, read-only and enabled state of the widget, and
    // the entries and selection of each list.
    static void checkEveryElement(const Element& tree, const QWidget& top)
    {
        const QString where = tree.text();
        EXPECT_EQ(tree.type, UIA_WindowControlTypeId) << where.toStdString();
        EXPECT_EQ(tree.name, top.windowTitle());
        bool first = true;
        tree.each([&](const Element& e) {
            SCOPED_TRACE(e.line().toStdString());
            EXPECT_NE(e.type, UIA_CustomControlTypeId) << "a type no screen reader tells";
            if (!first) {
                EXPECT_NE(e.type, UIA_WindowControlTypeId) << "a container shown as a window";
            }
            first = false;
            if (isNamedType(e.type)) {
                EXPECT_FALSE(e.name.trimmed().isEmpty()) << "no name";
            }
            const QString objectName = e.objectName();
            if (objectName.isEmpty() || objectName.startsWith(QLatin1String("qt_")) || objectName == top.objectName())
                return;
            const auto* widget = top.findChild<QWidget*>(objectName);
            ASSERT_NE(widget, nullptr);
            EXPECT_EQ(e.enabled, widget->isEnabled());
            if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
                EXPECT_EQ(e.type, UIA_EditControlTypeId);
                EXPECT_TRUE(e.hasValue);
                EXPECT_EQ(e.value, edit->text());
                EXPECT_EQ(e.readOnly, edit->isReadOnly());
            } else if (const auto* memo = qobject_cast<const QTextEdit*>(widget)) {
                EXPECT_EQ(e.type, UIA_EditControlTypeId);
                EXPECT_EQ(e.value, memo->toPlainText());
                EXPECT_EQ(e.readOnly, memo->isReadOnly());
            } else if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) {
                EXPECT_EQ(e.type, UIA_EditControlTypeId);
                EXPECT_EQ(e.value, plain->toPlainText());
                EXPECT_EQ(e.readOnly, plain->isReadOnly());
            } else if (const auto* label = qobject_cast<const QLabel*>(widget)) {
                EXPECT_EQ(e.type, UIA_TextControlTypeId);
                EXPECT_EQ(e.name, label->text());
            } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
                EXPECT_EQ(e.type, UIA_ButtonControlTypeId);
                EXPECT_EQ(e.name, button->text());
                EXPECT_TRUE(e.invokable);
            } else if (const auto* list = qobject_cast<const controls::ListBox*>(widget)) {
                EXPECT_EQ(e.type, UIA_ListControlTypeId);
                QStringList names;
                QList<int> picked;
                for (const Element& item : e.children) {
                    EXPECT_EQ(item.type, UIA_ListItemControlTypeId) << item.line().toStdString();
                    EXPECT_TRUE(item.selectable) << item.line().toStdString();
                    if (item.selected)
                        picked << static_cast<int>(names.size());
                    names << item.name;
                }
                EXPECT_EQ(names, entries(list));
                EXPECT_EQ(picked, selected(list));
            } else if (qobject_cast<const QFrame*>(widget) != nullptr || widget->inherits("QStackedWidget")) {
                EXPECT_TRUE(e.type == UIA_PaneControlTypeId || e.type == UIA_GroupControlTypeId) << "a container";
            }
        });
        // Every control on screen is in the tree.
        for (const QWidget* widget : top.findChildren<QWidget*>()) {
            const QString name = widget->objectName();
            if (name.isEmpty() || name.startsWith(QLatin1String("qt_")) || !widget->isVisibleTo(&top)
                || widget->isWindow())
                continue;
            EXPECT_NE(tree.byObjectName(name), nullptr) << "missing: " << name.toStdString() << "\n"
                                                        << where.toStdString();
        }
    }

    // Checks the type and name of each control of the table in the tree.
    static void checkTable(const Element& tree, const std::vector<Expected>& table)
    {
        for (const Expected& row : table) {
            const Element* e = tree.byObjectName(QLatin1String(row.objectName));
            ASSERT_NE(e, nullptr) << row.objectName << " not in\n" << tree.text().toStdString();
            EXPECT_EQ(e->type, row.type) << e->line().toStdString();
            EXPECT_EQ(e->name, row.name) << e->line().toStdString();
        }
    }

    // The element of the tree under `root` that `find` picks, read afresh.
    static Element fresh(
        const uia::Ref<IRawElementProviderSimple>& root, const std::function<const Element*(const Element&)>& find)
    {
        return in(settledRead(root), find);
    }

    // The element of `tree` that `find` picks; an empty one, which no act
    // reaches, when there is none.
    static Element in(const Element& tree, const std::function<const Element*(const Element&)>& find)
    {
        const Element* found = find(tree);
        if (found == nullptr) {
            ADD_FAILURE() << "not in the tree:\n" << tree.text().toStdString();
            return {};
        }
        return *found;
    }

    static std::function<const Element*(const Element&)> itemOf(const char* listName, const QString& itemName)
    {
        return [=](const Element& tree) -> const Element* {
            const Element* list = tree.byObjectName(QLatin1String(listName));
            return list != nullptr ? list->byName(itemName) : nullptr;
        };
    }

    static std::function<const Element*(const Element&)> control(const char* objectName)
    {
        return [=](const Element& tree) { return tree.byObjectName(QLatin1String(objectName)); };
    }

    static std::function<const Element*(const Element&)> tab(const QString& pageName)
    {
        return [=](const Element& tree) -> const Element* {
            return tree.find(
                [&](const Element& e) { return e.type == UIA_TabItemControlTypeId && e.name == pageName; });
        };
    }

    // Invoke presses a button and lets it go a moment later (Qt animates
    // the press); the click, if any, has run once every button is up.
    static void letPressesLand(std::initializer_list<const QAbstractButton*> buttons)
    {
        const bool up = QTest::qWaitFor(
            [&] { return std::none_of(buttons.begin(), buttons.end(), [](const auto* b) { return b->isDown(); }); },
            5000);
        EXPECT_TRUE(up) << "a button stayed pressed";
    }

    void startWithAnaAndBora()
    {
        folder.writeClients({ client("Ana", "p1.kln", "111", "Novi Sad"), client("Bora", "p2.kln", "222") });
        folder.writeVisits("p1.kln", { visit("a1", "prva"), visit("a2", "druga") });
        folder.writeVisits("p2.kln", { visit("b1", "bore prva"), visit("b2", "bore druga") });
        start();
    }
};

const QStringList pageNames { QStringLiteral("Podaci"), QStringLiteral("Posete"), QStringLiteral("Pretraga"),
    QStringLiteral("O programu"), QStringLiteral("Pomoć") };

TEST_F(Uia, TheMainWindowNamesTypesAndValuesEveryControlOnEveryPage)
{
    startWithAnaAndBora();
    MainWindowParts w = parts();
    const auto root = rootOf(*window);
    ASSERT_TRUE(root);

    const std::vector<std::vector<Expected>> pages {
        {
            { "STImeIPrezime", UIA_TextControlTypeId, QStringLiteral("Ime i prezime:") },
            { "EdImeIPrezime", UIA_EditControlTypeId, QStringLiteral("Ime i prezime") },
            { "EdAdresa", UIA_EditControlTypeId, QStringLiteral("Adresa") },
            { "EdTelefon", UIA_EditControlTypeId, QStringLiteral("Telefon") },
            { "MemNapomena", UIA_EditControlTypeId, QStringLiteral("Napomena") },
            { "NovKlijentB", UIA_ButtonControlTypeId, QStringLiteral("Nov klijent") },
            { "UpisPromena", UIA_ButtonControlTypeId, QStringLiteral("Upis promena") },
        },
        {
            { "ListaPoseta", UIA_ListControlTypeId, QStringLiteral("Posete") },
            { "Label1", UIA_TextControlTypeId, QStringLiteral("Opis:") },
            { "NovaPosetaB", UIA_ButtonControlTypeId, QStringLiteral("Nova") },
            { "IzmeneB", UIA_ButtonControlTypeId, QStringLiteral("Izmene") },
            { "BrisanjeB", UIA_ButtonControlTypeId, QStringLiteral("Brisanje") },
            { "NapomenaPosete", UIA_EditControlTypeId, QStringLiteral("Opis posete") },
        },
        {
            { "Label2", UIA_TextControlTypeId, QStringLiteral("Deo imena ili prezimena:") },
            { "EdDeoImePre", UIA_EditControlTypeId, QStringLiteral("Deo imena ili prezimena") },
            { "Izlistaj", UIA_ButtonControlTypeId, QStringLiteral("Izlistaj") },
            { "ListaPretrage", UIA_ListControlTypeId, QStringLiteral("Rezultati pretrage") },
        },
        {
            { "Image1", UIA_ImageControlTypeId, QStringLiteral("Belvora") },
            { "StaticText1", UIA_TextControlTypeId, QStringLiteral("Belvora") },
            { "Memo1", UIA_EditControlTypeId, QStringLiteral("O programu") },
        },
        {
            { "Memo2", UIA_EditControlTypeId, QStringLiteral("Pomoć") },
        },
    };
    const std::vector<Expected> always {
        { "ListaImena", UIA_ListControlTypeId, QStringLiteral("Klijenti") },
    };

    // Each page comes to the front through its tab, as a screen reader's
    // user switches pages: the tab's Select.
    for (int page = 0; page < 5; ++page) {
        SCOPED_TRACE(pageNames.at(page).toStdString());
        if (page > 0) {
            const Element tabItem = fresh(root, tab(pageNames.at(page)));
            EXPECT_EQ(uia::hresult(uia::select(tabItem)), uia::hresult(S_OK));
        }
        ASSERT_EQ(w.PageControl1->currentIndex(), page);
        const Element tree = readTree(root, QStringLiteral("Belvora, ") + pageNames.at(page));
        checkEveryElement(tree, *window);
        checkTable(tree, always);
        checkTable(tree, pages.at(static_cast<std::size_t>(page)));
        // The five tabs, the page's own selected.
        QStringList tabs;
        tree.each([&](const Element& e) {
            if (e.type == UIA_TabItemControlTypeId) {
                tabs << e.name;
                EXPECT_EQ(e.selected, e.name == pageNames.at(page)) << e.line().toStdString();
            }
        });
        EXPECT_EQ(tabs, pageNames);
        // The keyboard is on the client list, and on its current entry.
        const Element* focused = tree.find([](const Element& e) {
            return e.focused && e.type != UIA_WindowControlTypeId && e.type != UIA_ListControlTypeId;
        });
        ASSERT_NE(focused, nullptr) << tree.text().toStdString();
        EXPECT_EQ(focused->type, UIA_ListItemControlTypeId);
        EXPECT_EQ(focused->name, QStringLiteral("Ana"));
    }
}

TEST_F(Uia, TheVisitEditorNamesTypesAndValuesEveryControlAndItsActsAreTheUsers)
{
    startWithAnaAndBora();
    MainWindowParts w = parts();
    const auto root = rootOf(*window);
    ASSERT_TRUE(root);
    EXPECT_EQ(uia::hresult(uia::select(fresh(root, tab(QStringLiteral("Posete"))))), uia::hresult(S_OK));
    ASSERT_EQ(w.PageControl1->currentIndex(), 1);
    const Element nova = fresh(root, control("NovaPosetaB"));

    bool saved = false;
    // Invoke on "Nova" opens the editor, as a click does.
    const bool opened = withDialog(
        [&] {
            EXPECT_EQ(uia::hresult(uia::invoke(nova)), uia::hresult(S_OK));
            EXPECT_TRUE(QTest::qWaitFor([&] { return saved; }, 5000));
        },
        [&](VisitEditorParts& d) {
            const auto editor = rootOf(d.dialog);
            ASSERT_TRUE(editor);
            const Element tree = readTree(editor, QStringLiteral("Pisanje posete"));
            checkEveryElement(tree, d.dialog);
            checkTable(tree,
                {
                    { "EdVremePosete", UIA_EditControlTypeId, QStringLiteral("Vreme posete") },
                    { "TekstPosete", UIA_EditControlTypeId, QStringLiteral("Tekst posete") },
                    { "SnimiB", UIA_ButtonControlTypeId, QStringLiteral("Snimi") },
                    { "OtkaziB", UIA_ButtonControlTypeId, QStringLiteral("Otkaži") },
                });
            // The text set through UI Automation, then saved by Invoke.
            const auto ok = uia::hresult(S_OK);
            EXPECT_EQ(uia::hresult(uia::setValue(in(tree, control("EdVremePosete")), QStringLiteral("treća"))), ok);
            EXPECT_EQ(uia::hresult(uia::setValue(in(tree, control("TekstPosete")), QStringLiteral("opis treće"))), ok);
            EXPECT_EQ(uia::hresult(uia::invoke(in(tree, control("SnimiB")))), ok);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !d.dialog.isVisible(); }, 3000))
                << "Snimi did not close the editor";
            saved = true;
        });
    ASSERT_TRUE(opened);
    const std::vector<TPoseta> stored = folder.readVisits(QStringLiteral("p1.kln"));
    ASSERT_EQ(stored.size(), 3U);
    EXPECT_EQ(text(stored.at(2).Vreme), QStringLiteral("treća"));
    EXPECT_EQ(text(stored.at(2).Tekst), QStringLiteral("opis treće"));
    EXPECT_EQ(entries(w.ListaPoseta).last(), QStringLiteral("treća"));
}

// Select on an entry is the list's click: the client, the visit or the
// search result becomes the one the window shows. SetValue is typing, and
// Invoke the button's click.
TEST_F(Uia, SelectSetValueAndInvokeActAsTheUser)
{
    startWithAnaAndBora();
    MainWindowParts w = parts();
    const auto root = rootOf(*window);
    ASSERT_TRUE(root);

    // The client list: Bora becomes current, alone selected, and shown.
    ASSERT_EQ(uia::hresult(uia::select(fresh(root, itemOf("ListaImena", QStringLiteral("Bora"))))), uia::hresult(S_OK));
    EXPECT_EQ(w.TekuciKlijent, 1);
    EXPECT_EQ(selected(w.ListaImena), QList<int>({ 1 }));
    EXPECT_EQ(w.EdImeIPrezime->text(), QStringLiteral("Bora"));
    EXPECT_EQ(w.EdTelefon->text(), QStringLiteral("222"));
    // The keyboard's entry is the one selected, so arrows go on from there.
    const Element* focused =
        settledRead(root).find([](const Element& e) { return e.focused && e.type == UIA_ListItemControlTypeId; });
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->name, QStringLiteral("Bora"));

    // Typing through SetValue changes the client as typing does; Invoke on
    // "Upis promena" writes it.
    EXPECT_EQ(
        uia::hresult(uia::setValue(fresh(root, control("EdAdresa")), QStringLiteral("Beograd"))), uia::hresult(S_OK));
    EXPECT_TRUE(w.UpisPromena->isEnabled());
    EXPECT_EQ(uia::hresult(uia::invoke(fresh(root, control("UpisPromena")))), uia::hresult(S_OK));
    letPressesLand({ w.UpisPromena });
    ASSERT_EQ(folder.readClients().size(), 2U);
    EXPECT_EQ(text(folder.readClients().at(1).Adresa), QStringLiteral("Beograd"));

    // The visits page, through its tab: Bora's newest visit is shown; Select
    // on the other one shows that one.
    EXPECT_EQ(uia::hresult(uia::select(fresh(root, tab(QStringLiteral("Posete"))))), uia::hresult(S_OK));
    EXPECT_EQ(selected(w.ListaPoseta), QList<int>({ 1 }));
    EXPECT_EQ(w.NapomenaPosete->text(), QStringLiteral("bore druga"));
    EXPECT_EQ(uia::hresult(uia::select(fresh(root, itemOf("ListaPoseta", QStringLiteral("b1"))))), uia::hresult(S_OK));
    EXPECT_EQ(selected(w.ListaPoseta), QList<int>({ 0 }));
    EXPECT_EQ(w.NapomenaPosete->text(), QStringLiteral("bore prva"));
    // The visit's text is read-only: SetValue leaves it as it is.
    uia::setValue(fresh(root, control("NapomenaPosete")), QStringLiteral("drugo"));
    EXPECT_EQ(w.NapomenaPosete->text(), QStringLiteral("bore prva"));

    // The search: typed, listed, and its result chosen makes Ana current.
    EXPECT_EQ(uia::hresult(uia::select(fresh(root, tab(QStringLiteral("Pretraga"))))), uia::hresult(S_OK));
    EXPECT_EQ(
        uia::hresult(uia::setValue(fresh(root, control("EdDeoImePre")), QStringLiteral("an"))), uia::hresult(S_OK));
    EXPECT_EQ(uia::hresult(uia::invoke(fresh(root, control("Izlistaj")))), uia::hresult(S_OK));
    letPressesLand({ w.Izlistaj });
    EXPECT_EQ(entries(w.ListaPretrage), QStringList({ QStringLiteral("Ana") }));
    EXPECT_EQ(
        uia::hresult(uia::select(fresh(root, itemOf("ListaPretrage", QStringLiteral("Ana"))))), uia::hresult(S_OK));
    EXPECT_EQ(selected(w.ListaImena), QList<int>({ 0 }));
}

// With no client to show, the inputs of the data page are read-only, and
// SetValue leaves them as they are, as typing does.
TEST_F(Uia, ReadOnlyInputsRefuseSetValue)
{
    folder.writeClients({});
    MainWindowParts w = start();
    const auto root = rootOf(*window);
    ASSERT_TRUE(root);
    const Element tree = readTree(root, QStringLiteral("Belvora, no clients"));
    checkEveryElement(tree, *window);
    for (const char* name : { "EdImeIPrezime", "EdAdresa", "EdTelefon", "MemNapomena" }) {
        SCOPED_TRACE(name);
        const Element input = in(tree, control(name));
        EXPECT_TRUE(input.readOnly);
        uia::setValue(input, QStringLiteral("upisano"));
        const auto* widget = window->findChild<QWidget*>(QLatin1String(name));
        const auto* edit = qobject_cast<const QLineEdit*>(widget);
        const auto* memo = qobject_cast<const QPlainTextEdit*>(widget);
        ASSERT_TRUE(edit != nullptr || memo != nullptr);
        EXPECT_EQ(edit != nullptr ? edit->text() : memo->toPlainText(), QString());
    }
    EXPECT_FALSE(w.UpisPromena->isEnabled());
}

// While the visit editor is open, nothing done through UI Automation in the
// main window acts: no selection, no page switch, no press, and no text
// that the record does not hold.
TEST_F(Uia, UnderTheVisitEditorTheMainWindowRefusesEveryAct)
{
    startWithAnaAndBora();
    MainWindowParts w = parts();
    const auto root = rootOf(*window);
    ASSERT_TRUE(root);
    // A client of UI Automation keeps the elements it has read: the phone
    // input is read on the data page, before the visits page comes up.
    const Element telefon = fresh(root, control("EdTelefon"));
    EXPECT_EQ(uia::hresult(uia::select(fresh(root, tab(QStringLiteral("Posete"))))), uia::hresult(S_OK));
    ASSERT_EQ(w.PageControl1->currentIndex(), 1);
    const Element tree = settledRead(root);
    const std::vector<TPoseta> visitsBefore = folder.readVisits(QStringLiteral("p1.kln"));
    const QString shownVisit = w.NapomenaPosete->text();

    const bool opened = withDialog([&] { w.NovaPosetaB->click(); },
        [&](VisitEditorParts& d) {
            uia::select(in(tree, itemOf("ListaImena", QStringLiteral("Bora"))));
            uia::select(in(tree, itemOf("ListaPoseta", QStringLiteral("a1"))));
            uia::select(in(tree, tab(QStringLiteral("Podaci"))));
            uia::invoke(in(tree, control("BrisanjeB")));
            uia::invoke(in(tree, control("IzmeneB")));
            uia::setValue(telefon, QStringLiteral("111-222"));
            letPressesLand({ w.BrisanjeB, w.IzmeneB });
            EXPECT_TRUE(d.dialog.isVisible());
            EXPECT_EQ(QApplication::activeModalWidget(), &d.dialog);
            d.OtkaziB->click();
        });
    ASSERT_TRUE(opened);

    EXPECT_EQ(w.TekuciKlijent, 0);
    EXPECT_EQ(selected(w.ListaImena), QList<int>({ 0 }));
    EXPECT_EQ(w.EdImeIPrezime->text(), QStringLiteral("Ana"));
    EXPECT_EQ(w.PageControl1->currentIndex(), 1);
    EXPECT_EQ(selected(w.ListaPoseta), QList<int>({ 1 }));
    EXPECT_EQ(w.NapomenaPosete->text(), shownVisit);
    EXPECT_EQ(folder.readVisits(QStringLiteral("p1.kln")).size(), visitsBefore.size());
    // The phone input and the record agree: the change refused, or recorded
    // and marked as a change to save.
    const TKlijent& ana = w.ListaImena->record<TKlijent>(0);
    EXPECT_EQ(w.EdTelefon->text(), text(ana.Telefon));
    if (w.EdTelefon->text() != QStringLiteral("111")) {
        EXPECT_EQ(ana.Izmenjen, 1);
    }
}

} // namespace
} // namespace belvora::test

#endif
