#include "platform/controls/edit.h"

#include "platform/controls/text_units.h"

#include <QValidator>

namespace belvora::controls {

// Cuts what the user inserted so that the text keeps within the limit. The
// inserted text ends at the cursor, so the overflow is taken from just before
// it.
class UnitLimitValidator : public QValidator {
public:
    explicit UnitLimitValidator(Edit* edit)
        : QValidator(edit)
        , edit_(edit)
    {
    }

    State validate(QString& input, int& pos) const override
    {
        const int limit = edit_->maxUnits_;
        if (edit_->settingText_ || limit <= 0 || input.size() <= limit)
            return Acceptable;
        int overflow = static_cast<int>(input.size()) - limit;
        int start = pos - overflow;
        if (start < 0)
            return Invalid;
        if (splitsSurrogatePair(input, start)) {
            --start;
            ++overflow;
        }
        input.remove(start, overflow);
        pos = start;
        return Acceptable;
    }

private:
    Edit* edit_;
};

Edit::Edit(QWidget* parent)
    : QLineEdit(parent)
{
    setValidator(new UnitLimitValidator(this));
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text == last_)
            return;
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
