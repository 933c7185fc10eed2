// SPDX-License-Identifier: GPL-3.0-or-later
// The visit editor on its own: created over a parent window, shown with
// exec() and driven from a timer the way the user would.
#include "app/PoseteJ.h"
#include "tests/support/modal.h"
#include "tests/support/window_parts.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QTest>
#include <QTextCursor>

#include <gtest/gtest.h>

#include <functional>

namespace belvora::test {
namespace {

// Opens a real visit editor over a small visible parent window and checks its layout, focus, keys,
// length limits and the Status it leaves for its caller. A test puts a label and a text in through
// PostaviVreme and PostaviTekst, then calls exec() with a lambda that works the controls from
// inside the modal loop. The results are read from `dialog` after exec() returns, so the fixture
// keeps the object alive until TearDown. One dialog can be shown several times, as the tests that
// loop over length cases do.
class VisitDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        parent.resize(300, 200);
        parent.show();
        // If the parent is not exposed, this ends SetUp and the test body is skipped, but TearDown
        // still runs. `dialog` is then still null, which delete accepts.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
        dialog = new TPosetaF(&parent);
    }

    void TearDown() override
    {
        // The dialog goes first, while `parent` still exists: the parent is a member and lives
        // until the fixture itself is destroyed.
        delete dialog;
        parent.hide();
        // The parent is hidden by now, so a top-level widget still visible here is a leftover of
        // the test, and its object name tells which one.
        for (const QWidget* w : QApplication::topLevelWidgets())
            EXPECT_FALSE(w->isVisible()) << "left open: " << w->objectName().toStdString();
    }

    // Shows the dialog modally and runs `drive` on it once it is up. `drive`
    // is expected to close it; a dialog it leaves open fails the test and is
    // closed here, so that a broken case cannot hang the run.
    int exec(const std::function<void(VisitEditorParts&)>& drive)
    {
        // The driver has to exist before dialog->exec(), because that call blocks until the dialog
        // closes and the lambda runs inside it.
        ModalDriver driver([&](QWidget* modal) {
            auto* shown = qobject_cast<TPosetaF*>(modal);
            // Another modal window would block the dialog under test. It is reported and closed,
            // and `drive` is skipped, since its parts could not be found there.
            if (shown == nullptr) {
                ADD_FAILURE() << "another modal window is up: " << modal->objectName().toStdString();
                modal->close();
                return;
            }
            VisitEditorParts parts(*shown);
            drive(parts);
            if (shown->isVisible()) {
                ADD_FAILURE() << "the dialog was left open";
                parts.OtkaziB->click();
            }
        });
        const int result = dialog->exec();
        // Without this check a dialog that returned before the driver ran would pass silently,
        // because the expectations inside `drive` would not have been evaluated at all.
        EXPECT_TRUE(driver.ran());
        return result;
    }

    static void click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

    QWidget parent;
    TPosetaF* dialog = nullptr;
};

TEST_F(VisitDialog, HasItsCaptionSizeAndControls)
{
    exec([](VisitEditorParts& d) {
        EXPECT_EQ(d.dialog.windowTitle(), "Pisanje posete");
        EXPECT_EQ(d.dialog.size(), QSize(542, 322));
        EXPECT_TRUE(d.dialog.isModal());
        // An ordinary window: it can be minimised, maximised and resized.
        EXPECT_TRUE(d.dialog.windowFlags().testFlags(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
        // 542 lies strictly between the minimum and the maximum width, so the window can be made
        // both narrower and wider than it opens.
        EXPECT_LT(d.dialog.minimumWidth(), 542);
        EXPECT_GT(d.dialog.maximumWidth(), 542);
        EXPECT_EQ(d.dialog.findChild<QLineEdit*>("EdVremePosete"), d.EdVremePosete);
        EXPECT_EQ(d.dialog.findChild<QPlainTextEdit*>("TekstPosete"), d.TekstPosete);
        EXPECT_EQ(d.dialog.findChild<QFrame*>("Panel1"), d.Panel1);
        EXPECT_EQ(d.dialog.findChild<QPushButton*>("SnimiB"), d.SnimiB);
        EXPECT_EQ(d.dialog.findChild<QPushButton*>("OtkaziB"), d.OtkaziB);
        EXPECT_EQ(d.SnimiB->text(), "Snimi");
        EXPECT_EQ(d.OtkaziB->text(), "Otkaži");
        EXPECT_EQ(d.SnimiB->parentWidget(), d.Panel1);
        EXPECT_EQ(d.OtkaziB->parentWidget(), d.Panel1);
        // The label on top, the text under it, the buttons' panel at the bottom.
        EXPECT_EQ(d.EdVremePosete->geometry(), QRect(0, 0, 542, 21));
        // The three strips fill the client area without a gap: the label takes 0 to 21, the text
        // 21 + 260 = 281, and the panel 281 + 41 = 322.
        EXPECT_EQ(d.Panel1->geometry(), QRect(0, 281, 542, 41));
        EXPECT_EQ(d.TekstPosete->geometry(), QRect(0, 21, 542, 260));
        // Qt makes push buttons in a dialog auto-default unless told otherwise, and Enter in the
        // label would then press one of them. Both properties must stay off for
        // EnterAndEscDoNotCloseIt to hold.
        for (QPushButton* b : { d.SnimiB, d.OtkaziB }) {
            EXPECT_FALSE(b->isDefault()) << b->objectName().toStdString();
            EXPECT_FALSE(b->autoDefault()) << b->objectName().toStdString();
        }
        EXPECT_EQ(d.TekstPosete->maxUnits(), 2000);
        // Here 0 means no limit, not an empty field: LabelTakesAHundredThousandCharacters pastes
        // far more into the same control.
        EXPECT_EQ(d.EdVremePosete->maxUnits(), 0);
        EXPECT_TRUE(d.TekstPosete->wordWrap());
        d.OtkaziB->click();
    });
}

TEST_F(VisitDialog, OpensWithTheWholeLabelSelectedSoThatTypingReplacesIt)
{
    dialog->PostaviVreme("05.03.2010 14:07");
    dialog->PostaviTekst("stari\r\ntekst");
    exec([](VisitEditorParts& d) {
        // Focus is given only in an active window. A failed ASSERT leaves just this lambda; exec()
        // then finds the dialog open and closes it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d.dialog));
        // The focus follows the activation through the event queue.
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == d.EdVremePosete; }))
            << "the focus is on "
            << (QApplication::focusWidget() ? qPrintable(QApplication::focusWidget()->objectName()) : "nothing");
        EXPECT_EQ(d.EdVremePosete->selectedText(), "05.03.2010 14:07");
        // The keys go in without a click or a cursor move first, since either would drop the
        // selection that makes typing replace the label.
        QTest::keyClicks(d.EdVremePosete, "Kontrola");
        EXPECT_EQ(d.EdVremePosete->text(), "Kontrola");
        click(d.SnimiB);
    });
    EXPECT_EQ(dialog->Status, 1);
    EXPECT_EQ(dialog->Vreme(), "Kontrola");
    EXPECT_EQ(dialog->Tekst(), "stari\r\ntekst");
}

TEST_F(VisitDialog, StatusTellsHowTheDialogWasClosed)
{
    struct Case {
        const char* name;
        std::function<void(VisitEditorParts&)> close;
        int status;
    };
    const Case cases[] = {
        { "Snimi", [](VisitEditorParts& d) { click(d.SnimiB); }, 1 },
        { "Otkaži", [](VisitEditorParts& d) { click(d.OtkaziB); }, 2 },
        // The close box: Status stays as the caller set it.
        { "close box", [](VisitEditorParts& d) { d.dialog.close(); }, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new dialog for each case keeps the label and Status of the previous one out. TearDown
        // deletes the last one made here.
        delete dialog;
        dialog = new TPosetaF(&parent);
        dialog->PostaviVreme("staro");
        // Set before exec(), so that the close box case can show the value unchanged: 0 goes in
        // and 0 comes out, where Snimi would give 1 and Otkaži 2.
        dialog->Status = 0;
        exec([&](VisitEditorParts& d) {
            QTest::keyClicks(d.EdVremePosete, "novo");
            c.close(d);
        });
        EXPECT_EQ(dialog->Status, c.status);
        EXPECT_FALSE(dialog->isVisible());
    }
}

TEST_F(VisitDialog, EnterAndEscDoNotCloseIt)
{
    dialog->PostaviVreme("labela");
    exec([](VisitEditorParts& d) {
        for (Qt::Key key : { Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape }) {
            QTest::keyClick(d.EdVremePosete, key);
            // A close that was merely posted by the key would still be pending. Running the event
            // queue lets it happen before the visibility is checked.
            QApplication::processEvents();
            EXPECT_TRUE(d.dialog.isVisible()) << "key " << key << " in the label";
        }
        // With the focus on the button itself, Return must not count as a press either; Status is
        // still 0 afterwards, so neither button has acted.
        d.SnimiB->setFocus();
        for (Qt::Key key : { Qt::Key_Return, Qt::Key_Escape }) {
            QTest::keyClick(d.SnimiB, key);
            QApplication::processEvents();
            EXPECT_TRUE(d.dialog.isVisible()) << "key " << key << " on Snimi";
        }
        EXPECT_EQ(d.dialog.Status, 0);
        // Enter in the text starts a new line.
        QTest::keyClicks(d.TekstPosete, "a");
        QTest::keyClick(d.TekstPosete, Qt::Key_Return);
        QTest::keyClicks(d.TekstPosete, "b");
        QTest::keyClick(d.TekstPosete, Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_TRUE(d.dialog.isVisible());
        // One Return between the letters reads back as CR LF, which makes the text four units
        // long, and the Esc after it adds nothing.
        EXPECT_EQ(d.TekstPosete->text(), "a\r\nb");
        click(d.OtkaziB);
    });
    EXPECT_EQ(dialog->Status, 2);
}

TEST_F(VisitDialog, TabGoesFromTheLabelToTheTextToSnimiToOtkaziAndRound)
{
    exec([](VisitEditorParts& d) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d.dialog));
        ASSERT_TRUE(QTest::qWaitFor([&] { return d.EdVremePosete->hasFocus(); }));
        QStringList chain;
        for (int i = 0; i < 4; ++i) {
            // The key goes to whatever has the focus now, because each Tab moves it. Four steps
            // from the label end on the label again, which closes the ring, and the text box must
            // pass Tab on instead of inserting it.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            chain << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : "(none)");
        }
        EXPECT_EQ(chain, (QStringList { "TekstPosete", "SnimiB", "OtkaziB", "EdVremePosete" }));
        EXPECT_EQ(d.dialog.Status, 0);
        click(d.OtkaziB);
    });
}

// The text takes at most 2000 units, typed, pasted or committed by an input
// method (composed characters, an emoji panel), a line break counting two.
// What the caller puts in counts towards the limit.
TEST_F(VisitDialog, TextTakesAtMost2000Units)
{
    // These leave room for two units and for one. The emoji is a surrogate pair, so it fits after
    // 1998 letters but not after 1999, and half of it must not be put in.
    const QString a1998(1998, u'a');
    const QString a1999(1999, u'a');
    const QString emoji = QStringLiteral("\U0001F600");
    struct Case {
        const char* name;
        QString before;
        std::function<void(QPlainTextEdit*)> input;
        QString after;
    };
    // These helpers return a closure and do nothing yet: the input has to wait until the dialog is
    // up and the text box exists.
    const auto type = [](const char* keys) { return [=](QPlainTextEdit* m) { QTest::keyClicks(m, keys); }; };
    const auto typeKey = [](const QString& text) {
        // The whole text travels in a single key event. keyClicks would send it one unit at a time
        // and split the emoji into two keys.
        return [=](QPlainTextEdit* m) { QTest::sendKeyEvent(QTest::Click, m, Qt::Key_unknown, text, Qt::NoModifier); };
    };
    const auto enter = [](QPlainTextEdit* m) { QTest::keyClick(m, Qt::Key_Return); };
    const auto paste = [](const QString& clip) {
        return [=](QPlainTextEdit* m) {
            QApplication::clipboard()->setText(clip);
            QTest::keyClick(m, Qt::Key_V, Qt::ControlModifier);
        };
    };
    const auto commit = [](const QString& text) {
        return [=](QPlainTextEdit* m) {
            // A commit reaches the editor as an input method event and not as a key press, so a
            // limit applied to key presses alone would miss it.
            QInputMethodEvent event;
            event.setCommitString(text);
            QApplication::sendEvent(m, &event);
        };
    };
    // The limit cuts in the middle of the input where it can. For 1995 letters and a paste of
    // "xy\r\nzw", x and y make 1997, the line break 1999 and z 2000, so w is dropped.
    const Case cases[] = {
        { "typing stops at the limit", a1998, type("bcd"), a1998 + "bc" },
        { "a line break needs two units", a1999, enter, a1999 },
        { "a line break fits in the last two", a1998, enter, a1998 + "\r\n" },
        { "typing from empty", QString(), type("xyz"), "xyz" },
        { "a full text takes nothing more", QString(2000, u'a'), type("b"), QString(2000, u'a') },
        { "a key giving an emoji fits in the last two", a1998, typeKey(emoji), a1998 + emoji },
        { "a key giving an emoji needs two units", a1999, typeKey(emoji), a1999 },
        { "a paste is cut to fit", QString(), paste(QString(2500, u'p')), QString(2000, u'p') },
        { "a pasted line break counts two", QString(1995, u'a'), paste("xy\r\nzw"), QString(1995, u'a') + "xy\r\nz" },
        { "a pasted line break that does not fit", a1999, paste("\r\nq"), a1999 },
        { "a commit with room", QString(1990, u'a'), commit("čćž"), QString(1990, u'a') + "čćž" },
        { "a commit is cut to fit", a1998, commit("čćž"), a1998 + "čć" },
        { "a committed emoji needs two units", a1999, commit(emoji), a1999 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same dialog serves every case; this call replaces what the previous case left in it.
        dialog->PostaviTekst(c.before);
        exec([&](VisitEditorParts& d) {
            d.TekstPosete->setFocus();
            d.TekstPosete->moveCursor(QTextCursor::End);
            c.input(d.TekstPosete);
            EXPECT_LE(d.TekstPosete->units(), 2000);
            click(d.SnimiB);
        });
        EXPECT_EQ(dialog->Tekst().toStdString(), c.after.toStdString());
    }
}

TEST_F(VisitDialog, ASelectedPartIsReplacedWithinTheLimit)
{
    dialog->PostaviTekst(QString(2000, u'a'));
    exec([](VisitEditorParts& d) {
        d.TekstPosete->setFocus();
        d.TekstPosete->selectAll();
        // The text is full, yet typing works because the selected 2000 units are given up by the
        // first key. Counting them as still present would refuse it.
        QTest::keyClicks(d.TekstPosete, "novo");
        EXPECT_EQ(d.TekstPosete->text(), "novo");
        click(d.SnimiB);
    });
}

TEST_F(VisitDialog, TextsComeBackAsTheCallerPutThemIn)
{
    // A stored text can hold any character; saving without an edit must not
    // change one of them.
    const QString label = QStringLiteral("05.03.2010\u00a014:07\ttab");
    // Qt's own plain text conversion turns a no-break space into an ordinary one and line breaks
    // into a lone LF, so reading the control that way would alter this text.
    const QString tekst = QStringLiteral("a\u00a0b\tc\r\n\r\n  d \U0001F600 e");
    dialog->PostaviVreme(label);
    dialog->PostaviTekst(tekst);
    exec([](VisitEditorParts& d) { click(d.SnimiB); });
    EXPECT_EQ(dialog->Vreme().toStdString(), label.toStdString());
    EXPECT_EQ(dialog->Tekst().toStdString(), tekst.toStdString());
}

TEST_F(VisitDialog, LabelTakesAHundredThousandCharacters)
{
    const QString dugo(100000, u'x');
    exec([&](VisitEditorParts& d) {
        QApplication::clipboard()->setText(dugo);
        // Qt's line edit stops at 32767 characters by default, so the paste would be cut if that
        // limit were left in place. The four typed letters bring the size to 100004.
        QTest::keyClick(d.EdVremePosete, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClicks(d.EdVremePosete, "kraj");
        click(d.SnimiB);
    });
    EXPECT_EQ(dialog->Vreme().size(), 100004);
    // Compared inside EXPECT_TRUE, so that a failure does not print two strings of a hundred
    // thousand characters.
    EXPECT_TRUE(dialog->Vreme() == dugo + "kraj");

    // Put in by the caller, a long label is taken whole as well.
    dialog->PostaviVreme(dugo + "y");
    EXPECT_EQ(dialog->Vreme().size(), 100001);
}

} // namespace
} // namespace belvora::test
