// SPDX-License-Identifier: GPL-3.0-or-later
// The announcements of new regional settings, seen among the application's
// native messages.
#include "platform/controls/locale_watch.h"

#include "platform/runtime/date_time.h"

#include <QCoreApplication>
#include <QPointer>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace belvora::controls {

bool LocaleWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
#ifdef _WIN32
    // Messages to the windows, and those to the event dispatcher's own.
    if (eventType != "windows_generic_MSG" && eventType != "windows_dispatcher_MSG")
        return false;
    static const UINT taskbarCreated = ::RegisterWindowMessageW(L"TaskbarCreated");
    const auto* msg = static_cast<const MSG*>(message);
    const bool settings = msg->message == WM_SETTINGCHANGE && msg->lParam != 0
        && ::lstrcmpiW(reinterpret_cast<const wchar_t*>(msg->lParam), L"intl") == 0;
    if (settings || (taskbarCreated != 0 && msg->message == taskbarCreated))
        runtime::reloadLocaleFormats();
#else
    Q_UNUSED(eventType)
    Q_UNUSED(message)
#endif
    // Every window still gets the message.
    return false;
}

void watchLocaleChanges()
{
    // Never deleted: the application's event dispatcher holds it, and an
    // application made later in the same process gets it again.
    static auto* const watch = new LocaleWatch;
    static QPointer<QCoreApplication> watched;
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr || watched == application)
        return;
    application->installNativeEventFilter(watch);
    watched = application;
}

} // namespace belvora::controls
