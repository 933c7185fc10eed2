// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The system's announcements of new regional settings, which reload the
// date and time formats.

#include <QAbstractNativeEventFilter>

namespace belvora::controls {

// Replaces the runtime's date and time formats with the locale's whenever
// Windows announces a change of its regional settings (WM_SETTINGCHANGE for
// "intl") or the taskbar is created again (the registered message
// "TaskbarCreated", after Explorer restarts). Elsewhere no system announces
// such a change and the watch sees nothing.
class LocaleWatch final : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
};

// Installs the one LocaleWatch of the running application; again for the
// same application, it does nothing.
void watchLocaleChanges();

} // namespace belvora::controls
