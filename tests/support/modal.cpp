// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/modal.h"

#include <QApplication>
#include <QTimer>

namespace belvora::test {

ModalDriver::ModalDriver(std::function<void(QWidget*)> action, int intervalMs)
    : timer_(new QTimer)
    , action_(std::move(action))
{
    QObject::connect(timer_, &QTimer::timeout, timer_, [this] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible())
            return;
        // Stopped before the action runs: the action may start an event loop of its own, for
        // instance by opening another dialog, and a further tick there would run it a second time.
        timer_->stop();
        ran_ = true;
        action_(modal);
    });
    timer_->start(intervalMs);
}

ModalDriver::~ModalDriver()
{
    delete timer_;
}

} // namespace belvora::test
