// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/controls/message_boxes.h"

#include <QString>
#include <QStringList>

#include <deque>

namespace belvora::test {

// Message boxes for tests: each box must have been expected, in order; a
// confirmation answers as the expectation says. Any other box fails the test.
class ScriptedMessageBoxes final : public controls::MessageBoxes {
public:
    void expectWarning(const QString& text);
    void expectConfirm(const QString& text, Answer answer);

    void warning(const QString& text) override;
    Answer confirm(const QString& text) override;

    // Every box shown so far, as "W: text" or "C: text".
    [[nodiscard]] const QStringList& shown() const { return shown_; }
    [[nodiscard]] bool allSeen() const { return expected_.empty(); }
    // Fails the test when an expected box was never shown.
    void verifyAllSeen();

private:
    struct Expected {
        bool confirm;
        QString text;
        Answer answer;
    };
    std::deque<Expected> expected_;
    QStringList shown_;
};

} // namespace belvora::test
