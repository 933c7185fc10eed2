// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The program as a screen reader meets it: the main window on the X server
// with the accessibility bus on and a screen reader's registry listening
// (scripts/bench.sh starts both, and bench/screen_reader_listener.py
// registers for the events a screen reader registers for).

#include <string>
#include <vector>

namespace belvora::bench {

// The variables that turn the program's accessibility on over the session
// bus `sessionBus`, whose accessibility bus a screen reader listens on; with
// `on` false, the same session with accessibility left off.
std::vector<std::string> screenReaderEnvironment(const std::string& sessionBus, bool on);

// The child: the real main window over the program folder on the X server
// in DISPLAY, with accessibility on; `arrows` presses of Down and Up in turn
// in the client list, each followed by the questions a screen reader asks
// about the entry it is told has the focus. Prints the median CPU time of
// the UI thread for one press and its questions, in seconds, on stdout.
int screenReaderArrowsProbe(const char* folder, int clients, int arrows);

} // namespace belvora::bench
