// SPDX-License-Identifier: GPL-3.0-or-later
// The single-line edit of the windows. Hand-written over QLineEdit because its
// maximum length must count UTF-16 units and bind only what the user types.
#pragma once

#include <QLineEdit>

namespace belvora::controls {

// A single-line edit in the manner the window code expects:
// - the maximum length counts UTF-16 units and binds only what the user types
//   or pastes; text set by the program is taken whole;
// - changed() fires on every real change of the text, the program's own
//   included, unless the handler is detached; setting the current text again
//   is no change;
// - while read-only, only the program's setText changes the text: a change
//   from anywhere else (assistive technology) is undone at once.
class Edit : public QLineEdit {
    Q_OBJECT
public:
    explicit Edit(QWidget* parent = nullptr);

    // 0 means no limit.
    void setMaxUnits(int units);
    [[nodiscard]] int maxUnits() const { return maxUnits_; }

    void setText(const QString& text);

    void setChangeAttached(bool attached) { attached_ = attached; }

    // Whether the edit holds back the notices of its selection and caret to
    // assistive technology: while the focus comes or goes. The line edit
    // selects its text on Tab and drops the selection when it loses the
    // focus; told before the focus itself, a screen reader says the text
    // and "selected" before the label, then all again, and "unselected" on
    // the way out. The notice of the focus carries the selection.
    [[nodiscard]] bool holdsFocusNotices() const { return holdingNotices_; }
    // Selects the whole text when the focus next comes in, as Tab does, and
    // with the focus's notice alone: for a window that opens with its text
    // selected for typing over, where a select-all made before the window
    // is active is told before the window and its focus.
    void selectAllOnNextFocus() { selectAllOnFocus_ = true; }

signals:
    void changed();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    friend class UnitLimitValidator;
    int maxUnits_ = 0;
    bool settingText_ = false;
    bool attached_ = true;
    bool holdingNotices_ = false;
    bool selectAllOnFocus_ = false;
    // The text as last reported by textChanged: the text before an edit.
    QString last_;
};

} // namespace belvora::controls
