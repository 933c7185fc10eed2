// SPDX-License-Identifier: GPL-3.0-or-later
// The page control: the silent program switch and the pages' placement
// through a proxy of the application's style.
#include "platform/controls/page_control.h"

#include <QProxyStyle>
#include <QStyleOption>

namespace belvora::controls {

namespace {

// The style of the application, but for where the pages lie.
class PageAreaStyle final : public QProxyStyle {
public:
    QRect subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const override
    {
        if (element == SE_TabWidgetTabContents && option != nullptr)
            return option->rect.adjusted(4, 24, -4, -4);
        return QProxyStyle::subElementRect(element, option, widget);
    }
};

} // namespace

PageControl::PageControl(QWidget* parent)
    : QTabWidget(parent)
    , pageArea_(std::make_unique<PageAreaStyle>())
{
    setStyle(pageArea_.get());
    connect(this, &QTabWidget::currentChanged, this, [this](int index) {
        if (!programSwitch_ && switchGuard_ && !switchGuard_() && shown_ >= 0 && shown_ < count()) {
            setActivePage(shown_);
            return;
        }
        shown_ = index;
        if (!programSwitch_)
            emit userChanged();
    });
}

PageControl::~PageControl()
{
    // Back to the application's style before this one goes.
    setStyle(nullptr);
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
