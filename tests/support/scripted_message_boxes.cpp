// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/scripted_message_boxes.h"

#include <gtest/gtest.h>

namespace belvora::test {

// Keeps a script of expected message boxes in a queue and checks each box against it. A test
// queues entries first; warning() and confirm() then log the text and consume the front entry.
// Mismatches and unexpected boxes are recorded as non-fatal failures, so the code under test still
// gets its return.
void ScriptedMessageBoxes::expectWarning(const QString& text)
{
    // The answer is only a filler, returned if confirm() wrongly meets this entry.
    expected_.push_back({ false, text, Answer::Other });
}

void ScriptedMessageBoxes::expectConfirm(const QString& text, Answer answer)
{
    expected_.push_back({ true, text, answer });
}

void ScriptedMessageBoxes::warning(const QString& text)
{
    shown_ << QStringLiteral("W: ") + text;
    if (expected_.empty()) {
        ADD_FAILURE() << "unexpected warning: " << text.toStdString();
        return;
    }
    const Expected next = expected_.front();
    expected_.pop_front();
    EXPECT_FALSE(next.confirm) << "expected a confirmation \"" << next.text.toStdString() << "\", got a warning \""
                               << text.toStdString() << "\"";
    EXPECT_EQ(next.text.toStdString(), text.toStdString());
}

controls::MessageBoxes::Answer ScriptedMessageBoxes::confirm(const QString& text)
{
    shown_ << QStringLiteral("C: ") + text;
    if (expected_.empty()) {
        ADD_FAILURE() << "unexpected confirmation: " << text.toStdString();
        return Answer::No;
    }
    // Copied because pop_front() destroys the element. It is consumed even on a mismatch, so one
    // wrong box uses up one expectation.
    const Expected next = expected_.front();
    expected_.pop_front();
    EXPECT_TRUE(next.confirm) << "expected a warning \"" << next.text.toStdString() << "\", got a confirmation \""
                              << text.toStdString() << "\"";
    EXPECT_EQ(next.text.toStdString(), text.toStdString());
    return next.answer;
}

void ScriptedMessageBoxes::verifyAllSeen()
{
    for (const Expected& e : expected_)
        ADD_FAILURE() << "expected " << (e.confirm ? "confirmation" : "warning")
                      << " never shown: " << e.text.toStdString();
    // Emptied so that a second call does not report the same boxes again.
    expected_.clear();
}

} // namespace belvora::test
