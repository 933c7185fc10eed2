// SPDX-License-Identifier: GPL-3.0-or-later
// Driving the real main window offscreen.
#pragma once

#include "app/BelvoraJ.h"
#include "bench/generator.h"
#include "platform/controls/message_boxes.h"

#include <functional>
#include <memory>

namespace belvora::bench {

// Ends the run with the reason on stderr, after the cleanup set here.
[[noreturn]] void fail(const QString& reason);
void setCleanup(std::function<void()> cleanup);

// No message box is expected anywhere in a benchmark: any box is a fault of
// the run, and ends it.
class NoMessageBoxes final : public controls::MessageBoxes {
public:
    void warning(const QString& text) override;
    Answer confirm(const QString& text) override;
};

// Handles every pending event, the timers that are due included, so that
// work a handler only queues (layout, painting) counts as its own.
void settle();

// Constructs the main window over a program folder and shows it; returns
// once the window is exposed and its client list painted.
std::unique_ptr<TBelvoraF> startWindow(const std::u16string& exeFolder, controls::MessageBoxes& boxes);

// Fails the run unless the window lists every client of the folder and shows
// client 0 with its visits, as start-up must leave it.
void checkStarted(TBelvoraF& window, const GeneratedFolder& folder);

// Peak resident memory of this process so far, in bytes, or -1.
long long peakResidentBytes();

} // namespace belvora::bench
