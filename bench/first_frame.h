// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Start-up as a user waits for it: a program started as its own process on an
// X server (Xvfb in the benchmark script), timed on the wall clock from just
// before the process is started until its main window is mapped and painted.
// Everything is watched from outside, through the X server; the programs are
// not told that they are being timed.

#include <optional>
#include <string>
#include <vector>

struct _XDisplay; // Xlib's Display

namespace belvora::bench {

// What a main window of this size looks like once it has been painted.
inline constexpr int WindowWidth = 556;
inline constexpr int WindowHeight = 437;

class FirstFrameTimer {
public:
    // Connects to the X server `display` (":99"); valid() says whether that
    // worked and the server offers the DAMAGE extension.
    explicit FirstFrameTimer(const std::string& display);
    ~FirstFrameTimer();
    FirstFrameTimer(const FirstFrameTimer&) = delete;
    FirstFrameTimer& operator=(const FirstFrameTimer&) = delete;

    [[nodiscard]] bool valid() const { return display_ != nullptr; }

    // Starts `program` with no arguments on the X server and returns the
    // seconds until its WindowWidth × WindowHeight window has been painted,
    // then kills it. With `selectedRow` the first frame must also show the
    // first entry of the list at the window's top selected (client 0 shown).
    // Nothing, with the reason on stderr, when the program ends, fails to
    // paint within a minute or shows no selected entry. `environment`
    // ("NAME=value") is added to ours, replacing a variable of the same name.
    std::optional<double> time(
        const std::string& program, bool selectedRow, const std::vector<std::string>& environment = {});

private:
    _XDisplay* display_ = nullptr;
    std::string name_;
    int damageEvent_ = 0;
};

// Removes a file's pages from the page cache (written data is synced first).
void dropFromPageCache(const std::string& path);

// Seconds to read a whole file with a plain loop of 256 KiB reads.
double readWithPlainLoop(const std::string& path);

// Seconds on the monotonic wall clock.
double wallTime();

} // namespace belvora::bench
