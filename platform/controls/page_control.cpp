#include "platform/controls/page_control.h"

namespace belvora::controls {

PageControl::PageControl(QWidget* parent)
    : QTabWidget(parent)
{
    connect(this, &QTabWidget::currentChanged, this, [this] {
        if (!programSwitch_)
            emit userChanged();
    });
}

int PageControl::addPage(QWidget* page, const QString& caption)
{
    programSwitch_ = true;
    const int index = addTab(page, caption);
    programSwitch_ = false;
    return index;
}

void PageControl::setActivePage(int index)
{
    programSwitch_ = true;
    setCurrentIndex(index);
    programSwitch_ = false;
}

} // namespace belvora::controls
