// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/controls/message_boxes.h"
#include "tests/controls/qstring_printer.h"
#include "tests/support/modal.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace belvora::test {
namespace {

using controls::MessageBoxes;
using controls::QtMessageBoxes;
using Answer = MessageBoxes::Answer;

// What a message box looked like while it was open.
struct Seen {
    // Stays false when the modal that came up is some other widget; the fields below then keep
    // their defaults, so a test checks this one before it reads them.
    bool isMessageBox = false;
    QString caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    Qt::TextFormat format = Qt::AutoText;
    QString text;
    // Read from the label inside the box rather than from the box's own properties, so that what
    // is really drawn is checked as well as what was asked for.
    Qt::TextFormat labelFormat = Qt::AutoText;
    QString labelText;
    // Kept for comparing addresses only.
    QWidget* parent = nullptr;
};

// Records the next message box, then lets `act` answer it. Should the box
// stay open after all, it is ended so that the test does not hang.
ModalDriver recordAndAnswer(Seen& seen, std::function<void(QMessageBox*)> act)
{
    // `seen` is captured by reference, so the caller's Seen has to outlive the driver; the tests
    // declare it first for that reason.
    return ModalDriver([&seen, act = std::move(act)](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        seen.isMessageBox = box != nullptr;
        // Another kind of modal is closed unanswered, since `act` can only work on a message box.
        if (box == nullptr) {
            modal->close();
            return;
        }
        // Everything is copied before `act` runs, because `act` closes the box.
        seen.caption = box->windowTitle();
        seen.icon = box->icon();
        seen.buttons = box->standardButtons();
        // Maps the default push button back to its enum value; a box without a default gives
        // NoButton.
        seen.defaultButton = box->standardButton(box->defaultButton());
        seen.format = box->textFormat();
        seen.text = box->text();
        // The object name Qt gives the label that shows the text. If no such label is found, the
        // format stays AutoText and the tests' PlainText expectation fails.
        if (const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
            seen.labelFormat = label->textFormat();
            seen.labelText = label->text();
        }
        seen.parent = box->parentWidget();
        // The box is the timer's context object, so the timer dies with it and cannot fire on a
        // deleted box.
        QTimer::singleShot(5000, box, [box] { box->done(QMessageBox::Abort); });
        act(box);
    });
}

TEST(QtMessageBoxes, AWarningIsAPlainTextBoxWithOneOkButton)
{
    QWidget window;
    QtMessageBoxes boxes;
    boxes.setParentWidget(&window);
    Seen seen;
    const ModalDriver driver = recordAndAnswer(seen, [](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); });

    // The text has a tag, an ampersand and a CRLF: the markup must come out as literal characters
    // and "\r\n" as a single "\n".
    boxes.warning(QStringLiteral("<b>Ana</b> & Co.\r\nDrugi red"));

    // Asserted before any field is read: had the driver not run, `seen` would hold only its
    // defaults.
    ASSERT_TRUE(driver.ran());
    ASSERT_TRUE(seen.isMessageBox);
    EXPECT_EQ(seen.caption, "Warning");
    EXPECT_EQ(seen.icon, QMessageBox::Warning);
    EXPECT_EQ(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_EQ(seen.format, Qt::PlainText);
    EXPECT_EQ(seen.text, "<b>Ana</b> & Co.\nDrugi red");
    EXPECT_EQ(seen.labelFormat, Qt::PlainText);
    EXPECT_EQ(seen.labelText, "<b>Ana</b> & Co.\nDrugi red");
    EXPECT_EQ(seen.parent, &window);
}

TEST(QtMessageBoxes, AConfirmationAsksYesOrNoWithYesTheDefault)
{
    QtMessageBoxes boxes;
    Seen seen;
    const ModalDriver driver = recordAndAnswer(seen, [](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });

    EXPECT_EQ(boxes.confirm(QStringLiteral("Brisanje <i>svih</i> poseta?\r\nSigurno?")), Answer::Yes);

    ASSERT_TRUE(driver.ran());
    ASSERT_TRUE(seen.isMessageBox);
    EXPECT_EQ(seen.caption, "Confirm");
    EXPECT_EQ(seen.icon, QMessageBox::Question);
    EXPECT_EQ(seen.buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(seen.defaultButton, QMessageBox::Yes);
    EXPECT_EQ(seen.format, Qt::PlainText);
    EXPECT_EQ(seen.labelFormat, Qt::PlainText);
    EXPECT_EQ(seen.labelText, "Brisanje <i>svih</i> poseta?\nSigurno?");
}

struct Reply {
    const char* name;
    std::function<void(QMessageBox*)> act;
    Answer answer;
};

// Found by GoogleTest through argument-dependent lookup, so that a failure shows the case's name
// instead of the raw bytes of the struct.
void PrintTo(const Reply& reply, std::ostream* out)
{
    *out << reply.name;
}

class ConfirmationReply : public ::testing::TestWithParam<Reply> { };

TEST_P(ConfirmationReply, GivesTheAnswer)
{
    QtMessageBoxes boxes;
    Seen seen;
    const ModalDriver driver = recordAndAnswer(seen, GetParam().act);
    const Answer answer = boxes.confirm(QStringLiteral("Ipak izlaz?"));
    ASSERT_TRUE(driver.ran());
    EXPECT_EQ(answer, GetParam().answer);
}

// The escape key and closing the window both count as No.
INSTANTIATE_TEST_SUITE_P(Cases, ConfirmationReply,
    ::testing::Values(
        Reply { "ClickYes", [](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); }, Answer::Yes },
        Reply { "ClickNo", [](QMessageBox* box) { box->button(QMessageBox::No)->click(); }, Answer::No },
        Reply { "Enter", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); }, Answer::Yes },
        Reply { "EnterOnNo",
            [](QMessageBox* box) {
                // With the focus on No, Return has to press No although Yes is the default button.
                box->button(QMessageBox::No)->setFocus();
                QTest::keyClick(box->button(QMessageBox::No), Qt::Key_Return);
            },
            Answer::No },
        Reply { "Escape", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }, Answer::No },
        Reply { "Close", [](QMessageBox* box) { box->close(); }, Answer::No }),
    [](const ::testing::TestParamInfo<Reply>& info) { return std::string(info.param.name); });

// A key held down from before a box came repeats into it; the repeats answer
// nothing, the next real press does. A repeat comes with its flag, or, as an
// X server sends it when the xcb platform misses the flag, as a release and
// a press at the same moment.
struct HeldKey {
    const char* name;
    // True opens a confirmation, false a warning.
    bool confirm;
    Qt::Key key;
    bool flagged;
    // Compared only for a confirmation; a warning returns nothing, so its rows carry Other.
    Answer answer;
};

void PrintTo(const HeldKey& held, std::ostream* out)
{
    *out << held.name;
}

class HeldKeyInABox : public ::testing::TestWithParam<HeldKey> { };

// Builds the event by hand because the test needs its own repeat flag and timestamp. sendEvent
// delivers it synchronously, so its effect on the box can be read on the next line.
void sendKey(QWidget* to, QEvent::Type type, Qt::Key key, bool repeat, quint64 time)
{
    QKeyEvent event(type, key, Qt::NoModifier, QString(), repeat);
    event.setTimestamp(time);
    QApplication::sendEvent(to, &event);
}

TEST_P(HeldKeyInABox, AnswersNothingUntilThePressOfItsOwn)
{
    const HeldKey& held = GetParam();
    QWidget window;
    QtMessageBoxes boxes;
    boxes.setParentWidget(&window);
    bool openAfterRepeats = false;
    bool closedByItsPress = false;
    // Counts the driver's runs, so that a key answering one box and bringing up another would show
    // as more than 1.
    int boxesShown = 0;
    const ModalDriver driver([&](QWidget* modal) {
        ++boxesShown;
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        // If even the real press is ignored, the box still ends, with closedByItsPress already
        // recorded as false, and the test fails instead of hanging.
        QTimer::singleShot(5000, box, [box] { box->done(QMessageBox::Abort); });
        // The keys go where the box's keyboard goes: its default button.
        QWidget* focus = box->defaultButton();
        // Five repeats, at 1000, 1040, 1080, 1120 and 1160.
        for (quint64 time = 1000; time < 1200; time += 40) {
            if (held.flagged) {
                sendKey(focus, QEvent::KeyPress, held.key, true, time);
            } else {
                // Release and press share one timestamp and neither has the repeat flag; the equal
                // times are all that marks them as a repeat.
                sendKey(focus, QEvent::KeyRelease, held.key, false, time);
                sendKey(focus, QEvent::KeyPress, held.key, false, time);
            }
        }
        // Has to be read before the real press below, which closes the box.
        openAfterRepeats = box->isVisible();
        // The key really goes up at 1300 and down again at 1450. The 150 between them sets this
        // press apart from the pairs above, so it must count as a new one.
        sendKey(focus, QEvent::KeyRelease, held.key, false, 1300);
        sendKey(focus, QEvent::KeyPress, held.key, false, 1450);
        // Read before the final release: the press alone must close the box. The box and its
        // button are still used after closing, so they must live until this handler returns.
        closedByItsPress = !box->isVisible();
        sendKey(focus, QEvent::KeyRelease, held.key, false, 1520);
    });

    // Starts as Other, which no confirmation row expects, so a Yes or No can only have come from
    // confirm().
    Answer answer = Answer::Other;
    if (held.confirm)
        answer = boxes.confirm(QStringLiteral("Brisanje poslednje posete?"));
    else
        boxes.warning(QStringLiteral("Podaci tekućeg korisnika nisu upisani."));

    ASSERT_TRUE(driver.ran());
    EXPECT_TRUE(openAfterRepeats) << "the repeats of a held key answered the box";
    EXPECT_TRUE(closedByItsPress) << "a press of its own answers the box";
    EXPECT_EQ(boxesShown, 1);
    if (held.confirm) {
        EXPECT_EQ(answer, held.answer);
    }
}

// Two kinds of box, two keys and two forms of repeat make the eight rows. In a confirmation Enter
// gives the default, Yes, and Escape gives No.
INSTANTIATE_TEST_SUITE_P(QtMessageBoxes, HeldKeyInABox,
    ::testing::Values(HeldKey { "WarningEnterFlagged", false, Qt::Key_Return, true, Answer::Other },
        HeldKey { "WarningEnterSameTime", false, Qt::Key_Return, false, Answer::Other },
        HeldKey { "WarningEscFlagged", false, Qt::Key_Escape, true, Answer::Other },
        HeldKey { "WarningEscSameTime", false, Qt::Key_Escape, false, Answer::Other },
        HeldKey { "ConfirmEnterFlagged", true, Qt::Key_Return, true, Answer::Yes },
        HeldKey { "ConfirmEnterSameTime", true, Qt::Key_Return, false, Answer::Yes },
        HeldKey { "ConfirmEscFlagged", true, Qt::Key_Escape, true, Answer::No },
        HeldKey { "ConfirmEscSameTime", true, Qt::Key_Escape, false, Answer::No }),
    [](const ::testing::TestParamInfo<HeldKey>& info) { return std::string(info.param.name); });

} // namespace
} // namespace belvora::test
