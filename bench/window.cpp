// SPDX-License-Identifier: GPL-3.0-or-later
// Driving the real main window offscreen: starting it, checking start-up,
// settling its events.
#include "bench/window.h"

#include "tests/support/window_parts.h"

#include <QApplication>
#include <QWindow>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace belvora::bench {

namespace {

std::function<void()>& cleanupAction()
{
    // Built on the first call, so it is ready whenever setCleanup or fail first reaches it. It
    // stays empty until setCleanup runs, which is why fail tests it before calling.
    static std::function<void()> action;
    return action;
}

class PaintWatch : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only notes the paint; the base class result lets the event go on to the viewport.
        if (event->type() == QEvent::Paint)
            painted = true;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void setCleanup(std::function<void()> cleanup)
{
    cleanupAction() = std::move(cleanup);
}

void fail(const QString& reason)
{
    std::fprintf(stderr, "\nbench: FAILED: %s\n", qUtf8Printable(reason));
    std::fflush(stderr);
    if (cleanupAction())
        cleanupAction()();
    // Ends the process without running destructors or atexit handlers, so whatever must still
    // happen belongs in the cleanup called above.
    std::_Exit(3);
}

void NoMessageBoxes::warning(const QString& text)
{
    fail(QStringLiteral("unexpected warning box: ") + text);
}

controls::MessageBoxes::Answer NoMessageBoxes::confirm(const QString& text)
{
    // No answer is returned because fail does not come back.
    fail(QStringLiteral("unexpected confirmation box: ") + text);
}

void settle()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // The second pass picks up events that handlers in the first one left queued.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

std::unique_ptr<TBelvoraF> startWindow(const std::u16string& exeFolder, controls::MessageBoxes& boxes)
{
    auto window = std::make_unique<TBelvoraF>(exeFolder, boxes);
    auto* clients = window->findChild<controls::ListBox*>(QStringLiteral("ListaImena"));
    PaintWatch watch;
    // Installed before show, so that the first paint cannot be missed.
    clients->viewport()->installEventFilter(&watch);
    window->show();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    // windowHandle is null until the native window exists, so it is tested before isExposed.
    while (!(window->windowHandle() && window->windowHandle()->isExposed() && watch.painted)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (std::chrono::steady_clock::now() > deadline)
            fail(QStringLiteral("the main window was not painted within a minute"));
    }
    // The watch dies with this call while the window lives on in the caller.
    clients->viewport()->removeEventFilter(&watch);
    return window;
}

void checkStarted(TBelvoraF& started, const GeneratedFolder& folder)
{
    const test::MainWindowParts window(started);
    if (window.ListaImena->count() != folder.clients || window.EdImeIPrezime->text() != folder.firstName
        || window.ListaPoseta->count() != VisitsOfShownClient)
        fail(QStringLiteral("start-up did not list %1 clients and show client 0").arg(folder.clients));
}

long long peakResidentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // For "VmHWM:   2048 kB", substr(6) drops the label, stoll skips the blanks and stops at
        // the unit, and 2048 * 1024 gives 2097152 bytes.
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoll(line.substr(6)) * 1024;
    }
    // Reached when the status file cannot be opened or has no such line.
    return -1;
}

} // namespace belvora::bench
