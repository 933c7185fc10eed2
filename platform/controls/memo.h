// SPDX-License-Identifier: GPL-3.0-or-later
// The multi-line memo of the windows. Hand-written over QPlainTextEdit, which
// has no length limit and no CR LF: the limit counts units, a line break two.
#pragma once

#include <QPlainTextEdit>

namespace belvora::controls {

// A multi-line memo in the manner the window code expects:
// - text() and setText() use CR LF line breaks, as the records store them;
// - the maximum length counts UTF-16 units, a line break counting two, and
//   binds only what the user types or pastes;
// - changed() fires only when the text really changes, the program's own
//   changes included, unless the handler is detached;
// - no scroll bars; word wrap can be switched.
class Memo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit Memo(QWidget* parent = nullptr);

    [[nodiscard]] QString text() const;
    void setText(const QString& text);

    // 0 means no limit.
    void setMaxUnits(int units) { maxUnits_ = units; }
    [[nodiscard]] int maxUnits() const { return maxUnits_; }
    // The length of the text in UTF-16 units, a line break counting two.
    [[nodiscard]] int units() const;

    void setWordWrap(bool wrap);
    [[nodiscard]] bool wordWrap() const;

    void setChangeAttached(bool attached) { attached_ = attached; }

signals:
    void changed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    // The text as the user sees it, with line feeds for line breaks.
    [[nodiscard]] QString plainText() const;
    [[nodiscard]] int selectedUnits() const;
    [[nodiscard]] int room() const;

    int maxUnits_ = 0;
    bool attached_ = true;
    // The program is setting the text: no change is undone.
    bool settingText_ = false;
    QString last_;
    // The text the program set last, and the document text it produced.
    QString programText_;
    QString programPlain_;
};

} // namespace belvora::controls
