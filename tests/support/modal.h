// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include <functional>

namespace belvora::test {

// Runs `action` on the next modal widget that becomes active, from a
// repeating timer, so that a test can drive a dialog shown with exec(). The
// returned flag tells whether the action ran.
class ModalDriver {
public:
    explicit ModalDriver(std::function<void(QWidget*)> action, int intervalMs = 10);
    ~ModalDriver();
    ModalDriver(const ModalDriver&) = delete;
    ModalDriver& operator=(const ModalDriver&) = delete;

    [[nodiscard]] bool ran() const { return ran_; }

private:
    class QTimer* timer_;
    std::function<void(QWidget*)> action_;
    bool ran_ = false;
};

} // namespace belvora::test
