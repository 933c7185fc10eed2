// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/first_frame.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

// Times how long a separately started program takes to show its first painted window, watching it
// as an ordinary X client. The constructor subscribes to the root window's children; time() then
// spawns the program, follows its top-level windows from creation through mapping to damage
// events, and inspects the pixels after each relevant event until the frame counts as painted. The
// same X connection serves successive runs, so the queue is emptied before and after each one.
// Helpers drop a file from the page cache and time a plain read, on the same monotonic clock.
extern char** environ;

namespace belvora::bench {

namespace {

// Xlib's default handler ends the process on any error; a window that goes
// away while it is looked at is no reason to.
int ignoreXErrors(Display*, XErrorEvent*)
{
    return 0;
}

// Ours, with the X server and Qt's X11 platform instead of the offscreen one,
// and the `extra` variables.
std::vector<std::string> childEnvironment(const std::string& display, const std::vector<std::string>& extra)
{
    std::vector<std::string> added = extra;
    added.push_back("DISPLAY=" + display);
    added.push_back("QT_QPA_PLATFORM=xcb");
    const auto replaced = [&](const std::string& entry) {
        return std::any_of(added.begin(), added.end(), [&](const std::string& variable) {
            // The comparison includes the '=', so "DISPLAY=:99" replaces "DISPLAY=:0" (8
            // characters compared) but leaves "DISPLAY_X=1" alone.
            const std::size_t name = variable.find('=');
            return entry.compare(0, name + 1, variable, 0, name + 1) == 0;
        });
    };
    std::vector<std::string> variables;
    for (char** variable = environ; *variable; ++variable) {
        const std::string entry(*variable);
        if (!replaced(entry))
            variables.push_back(entry);
    }
    variables.insert(variables.end(), added.begin(), added.end());
    return variables;
}

// Both flags start false, so a frame that could not be read counts as not painted yet and the
// caller keeps waiting.
struct Frame {
    bool painted = false;
    bool selectedRow = false;
};

// A window the program has not drawn into yet shows the black root window
// beneath it (the server runs with a black root); a painted one has next to
// no pure black. The selected entry is the one area of the top list in the
// selection colour, which is the only strongly blue colour of the window.
Frame lookAt(Display* display, Window window)
{
    Frame frame;
    // Returns null when the window has gone or cannot be read; ignoreXErrors keeps the process
    // alive to see that.
    XImage* image = XGetImage(display, window, 0, 0, WindowWidth, WindowHeight, AllPlanes, ZPixmap);
    if (!image)
        return frame;
    long black = 0;
    for (int y = 0; y < WindowHeight; ++y) {
        for (int x = 0; x < WindowWidth; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y) & 0xffffff;
            if (pixel == 0)
                ++black;
            const auto red = static_cast<int>((pixel >> 16) & 0xff);
            const auto blue = static_cast<int>(pixel & 0xff);
            // Comparing with red rejects light greys and white: blue 215 over red 0 passes, while
            // white fails because 255 is not above 255 + 60. Only the top 16 rows are tested.
            if (y < 16 && blue > 120 && blue > red + 60)
                frame.selectedRow = true;
        }
    }
    XDestroyImage(image);
    // The window has 556 × 437 = 242,972 pixels, so it counts as painted with fewer than 24,297
    // black ones.
    frame.painted = black < static_cast<long>(WindowWidth) * WindowHeight / 10;
    return frame;
}

void printTail(const std::string& log)
{
    std::ifstream file(log);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!text.empty())
        std::fprintf(stderr, "%s\n", text.substr(text.size() > 2000 ? text.size() - 2000 : 0).c_str());
}

} // namespace

double wallTime()
{
    timespec time {};
    ::clock_gettime(CLOCK_MONOTONIC, &time);
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1e-9;
}

FirstFrameTimer::FirstFrameTimer(const std::string& display)
    : name_(display)
{
    // The handler is process-wide, so it replaces Xlib's default for other connections in this
    // process too.
    XSetErrorHandler(ignoreXErrors);
    display_ = XOpenDisplay(display.c_str());
    if (!display_) {
        std::fprintf(stderr, "bench: cannot open the X display %s\n", display.c_str());
        return;
    }
    int errorBase = 0;
    // The server assigns extension event numbers at run time; damageEvent_ keeps the base that
    // time() adds XDamageNotify to.
    if (!XDamageQueryExtension(display_, &damageEvent_, &errorBase)) {
        std::fprintf(stderr, "bench: the X server %s has no DAMAGE extension\n", display.c_str());
        XCloseDisplay(display_);
        display_ = nullptr;
        return;
    }
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    XSync(display_, True);
}

FirstFrameTimer::~FirstFrameTimer()
{
    if (display_)
        XCloseDisplay(display_);
}

std::optional<double> FirstFrameTimer::time(
    const std::string& program, bool selectedRow, const std::vector<std::string>& environmentAdded)
{
    const Window root = DefaultRootWindow(display_);
    // Discards events left from an earlier run, so that they are not taken for this program's.
    XSync(display_, True);

    const std::string log = program + ".log";
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> environment = childEnvironment(name_, environmentAdded);
    std::vector<char*> envp;
    // envp points into the strings of `environment`, which must stay alive and unchanged until the
    // spawn returns.
    for (std::string& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::string path = program;
    char* argv[] = { path.data(), nullptr };

    const double start = wallTime();
    pid_t child = 0;
    // posix_spawn returns the error number itself, hence strerror(spawned) and not errno.
    const int spawned = posix_spawn(&child, path.c_str(), &files, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0) {
        std::fprintf(stderr, "bench: cannot start %s: %s\n", program.c_str(), std::strerror(spawned));
        return std::nullopt;
    }

    std::set<Window> windows; // the program's top-level windows so far
    Window mapped = 0;
    std::optional<double> painted;
    const char* failure = nullptr;
    // An unpainted frame leaves both results unset, so the loop waits for the next event. The
    // clock is read after the pixels have been fetched and scanned, so that cost is part of the
    // figure.
    const auto check = [&] {
        const Frame frame = lookAt(display_, mapped);
        if (!frame.painted)
            return;
        if (selectedRow && !frame.selectedRow)
            failure = "its first frame showed no selected client";
        else
            painted = wallTime() - start;
    };
    while (!painted && !failure) {
        while (!painted && !failure && XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == CreateNotify && event.xcreatewindow.parent == root
                && !event.xcreatewindow.override_redirect) {
                // Watched from before it can be drawn into.
                windows.insert(event.xcreatewindow.window);
                // This level reports once when the damage goes from empty to non-empty, then stays
                // silent until the damage is subtracted.
                XDamageCreate(display_, event.xcreatewindow.window, XDamageReportNonEmpty);
            } else if (event.type == MapNotify && event.xmap.event == root && windows.count(event.xmap.window) > 0) {
                XWindowAttributes attributes {};
                if (XGetWindowAttributes(display_, event.xmap.window, &attributes) && attributes.width == WindowWidth
                    && attributes.height == WindowHeight) {
                    mapped = event.xmap.window;
                    // Drawing may have been reported before `mapped` was set, and no further event
                    // need follow, so look at once.
                    check();
                }
            } else if (event.type == damageEvent_ + XDamageNotify) {
                const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
                // Subtract before looking: anything drawn during the look then raises a new event
                // instead of being lost.
                XDamageSubtract(display_, damage.damage, None, None);
                if (mapped != 0 && damage.drawable == mapped)
                    check();
            }
        }
        if (painted || failure)
            break;
        int status = 0;
        // A match also reaps the child, so this path returns without the kill and wait below.
        if (waitpid(child, &status, WNOHANG) == child) {
            std::fprintf(stderr, "bench: %s ended before its window was painted\n", program.c_str());
            printTail(log);
            XSync(display_, True);
            return std::nullopt;
        }
        if (wallTime() - start > 60) {
            failure = "its window was not painted within a minute";
            break;
        }
        pollfd connection { ConnectionNumber(display_), POLLIN, 0 };
        // Wakes as soon as the server sends something; the 10 ms limit lets the loop notice an
        // ended child or the 60-second deadline when no events come.
        poll(&connection, 1, 10);
    }
    kill(child, SIGKILL);
    // Waits until the killed child is reaped, so it does not linger as a zombie or run into the
    // next timing.
    waitpid(child, nullptr, 0);
    XSync(display_, True);
    if (failure) {
        std::fprintf(stderr, "bench: %s: %s\n", program.c_str(), failure);
        printTail(log);
        return std::nullopt;
    }
    return painted;
}

void dropFromPageCache(const std::string& path)
{
    // The sync comes first because POSIX_FADV_DONTNEED leaves dirty pages in the cache.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

double readWithPlainLoop(const std::string& path)
{
    // Allocated and zeroed before the clock starts, so first-touch page faults are not timed;
    // opening the file is.
    std::vector<char> buffer(256 * 1024);
    const double start = wallTime();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    while (::read(fd, buffer.data(), buffer.size()) > 0) { }
    ::close(fd);
    return wallTime() - start;
}

} // namespace belvora::bench
