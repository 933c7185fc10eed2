// SPDX-License-Identifier: GPL-3.0-or-later
// The single-line edit: the unit limit, which binds only the user, and the
// change signal that can be detached.
#include "platform/controls/edit.h"

#include "platform/controls/text_units.h"

#include <QValidator>

#include <algorithm>
#include <limits>

namespace belvora::controls {

// Cuts what the user inserted so that the text keeps within the limit. The
// inserted part ends at the cursor and starts where the new text stops
// agreeing with the text before the edit; its end is cut, the rest of the
// text stays. A text the program made longer than the limit takes no
// insertion at all, but may still be shortened.
class UnitLimitValidator : public QValidator {
public:
    explicit UnitLimitValidator(Edit* edit)
        : QValidator(edit)
        , edit_(edit)
    {
    }

    State validate(QString& input, int& pos) const override
    {
        const qsizetype limit = edit_->maxUnits_;
        if (edit_->settingText_ || limit <= 0 || input.size() <= limit)
            return Acceptable;
        const QString& before = edit_->last_;
        const qsizetype tail = input.size() - pos;
        const qsizetype prefixEnd = std::clamp<qsizetype>(before.size() - tail, 0, pos);
        qsizetype start = 0;
        while (start < prefixEnd && input[start] == before[start])
            ++start;
        const qsizetype inserted = pos - start;
        const qsizetype room = std::max<qsizetype>(limit - (input.size() - inserted), 0);
        if (inserted <= room)
            return Acceptable;
        qsizetype cut = start + room;
        if (cut > start && splitsSurrogatePair(input, cut))
            --cut;
        input.remove(cut, pos - cut);
        pos = static_cast<int>(cut);
        return Acceptable;
    }

private:
    Edit* edit_;
};

Edit::Edit(QWidget* parent)
    : QLineEdit(parent)
{
    // The line edit's own limit of 32,767 units is lifted: the limit that
    // binds is maxUnits, and without one any length is taken.
    QLineEdit::setMaxLength(std::numeric_limits<int>::max());
    setValidator(new UnitLimitValidator(this));
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text == last_)
            return;
        // A read-only edit is changed by the program alone; assistive
        // technology's setText passes by the read-only state (Qt's line edit
        // accessible does not check it), and is undone.
        if (isReadOnly() && !settingText_) {
            setText(last_);
            return;
        }
        last_ = text;
        if (attached_)
            emit changed();
    });
}

void Edit::setMaxUnits(int units)
{
    maxUnits_ = units;
}

void Edit::setText(const QString& text)
{
    settingText_ = true;
    QLineEdit::setText(text);
    settingText_ = false;
}

} // namespace belvora::controls
