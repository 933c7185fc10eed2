// SPDX-License-Identifier: GPL-3.0-or-later
// The roles of the windows' containers for assistive technology.
#include "platform/controls/accessible_roles.h"

#include "platform/controls/image.h"

#include <QAccessibleWidget>
#include <QFrame>
#include <QStackedWidget>
#include <QTabWidget>

namespace belvora::controls {

namespace {

// What a container that only lays out its children is.
constexpr QAccessible::Role layoutRole =
#ifdef Q_OS_WIN
    QAccessible::Pane;
#else
    QAccessible::Client;
#endif

QAccessibleInterface* containerRoles(const QString& className, QObject* object)
{
    // Asked once for each class of the object's ancestry, from its own class
    // up: each answer here is for the object's own class alone, so that a
    // label (a frame too) keeps Qt's own.
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr || className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    // A picture is an image, named as the window names it.
    if (qobject_cast<Image*>(object) != nullptr)
        return new QAccessibleWidget(widget, QAccessible::Graphic);
    if (object->metaObject() == &QFrame::staticMetaObject)
        return new QAccessibleWidget(widget, layoutRole);
    if (object->metaObject() == &QStackedWidget::staticMetaObject
        && qobject_cast<QTabWidget*>(widget->parentWidget()) != nullptr)
        return new QAccessibleWidget(widget, layoutRole);
    // A window class of the program's own, made straight on QWidget.
    if (widget->isWindow() && object->metaObject()->superClass() == &QWidget::staticMetaObject)
        return new QAccessibleWidget(widget, QAccessible::Window);
    return nullptr;
}

} // namespace

void installAccessibleRoles()
{
    static const bool installed = [] {
        QAccessible::installFactory(&containerRoles);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace belvora::controls
