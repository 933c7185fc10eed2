#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The real program over a clients file too long for its memory.

Starts belvora from a fresh folder whose baza holds a sparse clients file of
1,500,000 records, with the program's address space limited to 3 GiB, so
that the load stops for lack of memory. The program is made to see 16
processors (PROCESSORS_SHIM, loaded with LD_PRELOAD), so that Qt's thread
pools are as large as on a machine with 16 cores. Then, as a user with a
screen reader would, over the accessibility bus: the message of the stop is
read and answered, the window fills the screen and must paint, the address
space left must hold every thread that such a pool may start, and a new
client's save must be refused with the reason, leaving every record past the
stop as it was. Run it through tests/support/with-atspi.sh, on the X display
it starts.

usage: out_of_memory_program.py BELVORA_EXECUTABLE PROCESSORS_SHIM
"""
import ctypes
import errno
import os
import resource
import shutil
import subprocess
import sys
import tempfile
import time

import pyatspi

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from atspi_tree import find  # noqa: E402


def outside_lists(node):
    """Whether to look below node: a list's entries are not searched, since
    the client list holds hundreds of thousands."""
    return node.getRole() not in (pyatspi.ROLE_LIST, pyatspi.ROLE_TABLE)

CLIENT_SIZE = 4546  # bytes of one client record
RECORDS = 1_500_000
LIMIT = 3 << 30
PROCESSORS = 16
# What a thread takes at least: its stack (glibc's default, from the stack
# limit of 8 MiB), and, where threads get arenas of their own from glibc,
# one of 64 MiB.
STACK = 8 << 20
ARENA = 64 << 20
STOPPED = "Fajl greska: %d\nKlijenti.kln" % errno.ENOMEM
REFUSED = "Fajl nije učitan do kraja.\nKlijenti.kln"


def wait_for(what, look, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = look()
        if found is not None:
            return found
        time.sleep(0.2)
    sys.exit(f"FAIL: no {what} on the accessibility bus")


def alert_saying(app, text):
    """The message box whose text is text, once it is up."""

    def look():
        alert = find(app, lambda n: n.getRole() == pyatspi.ROLE_ALERT, outside_lists)
        if alert is None:
            return None
        label = find(alert, lambda n: n.getRole() == pyatspi.ROLE_LABEL and n.name == text, outside_lists)
        return alert if label is not None else None

    return wait_for(f"message box saying {text!r}", look, 120)


def press(parent, role, name):
    """Presses the button once it can be pressed: a press lands from a
    timer in the program, so a button that an earlier press enables takes a
    moment to be."""

    def enabled_button():
        button = find(parent, lambda n: n.getRole() == role and n.name == name, outside_lists)
        if button is not None and button.getState().contains(pyatspi.STATE_ENABLED):
            return button
        return None

    action = wait_for(f"button {name!r} that can be pressed", enabled_button, 20).queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    if "Press" not in names:
        sys.exit(f"FAIL: the button {name!r} offers {names}")
    action.doAction(names.index("Press"))


def painted_pixels(frame):
    """How many pixels of the window's place on the screen are not black,
    the colour of the X server's root window (Xvfb -br)."""
    try:
        x, y, width, height = frame.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    except Exception:  # a program that does not answer
        return 0, 1
    if width <= 0 or height <= 0:
        return 0, 1
    xlib = ctypes.cdll.LoadLibrary("libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XDefaultRootWindow.restype = ctypes.c_ulong
    xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    xlib.XGetImage.restype = ctypes.c_void_p
    xlib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                               ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    xlib.XGetPixel.restype = ctypes.c_ulong
    xlib.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
    display = xlib.XOpenDisplay(None)
    if not display:
        sys.exit("FAIL: no X display")
    image = xlib.XGetImage(display, xlib.XDefaultRootWindow(display), x, y, width, height, 0xFFFFFFFF, 2)
    if not image:
        sys.exit(f"FAIL: the window's place {x},{y} {width}x{height} could not be read")
    painted = sum(1 for py in range(0, height, 4) for px in range(0, width, 4)
                  if xlib.XGetPixel(image, px, py) & 0xFFFFFF)
    return painted, (width + 3) // 4 * ((height + 3) // 4)


def fill_the_screen(title):
    """Resizes the program's window of that title to the whole screen, as a
    user maximizing it would (the X server runs no window manager). A
    window that tall paints in as many parts as Qt's painting threads can
    take at once."""
    xlib = ctypes.cdll.LoadLibrary("libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XDefaultRootWindow.restype = ctypes.c_ulong
    xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    xlib.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                ctypes.POINTER(ctypes.c_uint)]
    xlib.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
    xlib.XMoveResizeWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                       ctypes.c_uint]
    xlib.XDisplayWidth.argtypes = [ctypes.c_void_p, ctypes.c_int]
    xlib.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
    xlib.XFlush.argtypes = [ctypes.c_void_p]
    display = xlib.XOpenDisplay(None)
    if not display:
        sys.exit("FAIL: no X display")
    root, parent = ctypes.c_ulong(), ctypes.c_ulong()
    children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
    xlib.XQueryTree(display, xlib.XDefaultRootWindow(display), ctypes.byref(root), ctypes.byref(parent),
                    ctypes.byref(children), ctypes.byref(count))
    for i in range(count.value):
        name = ctypes.c_char_p()
        if xlib.XFetchName(display, children[i], ctypes.byref(name)) and name.value == title.encode():
            width, height = xlib.XDisplayWidth(display, 0), xlib.XDisplayHeight(display, 0)
            xlib.XMoveResizeWindow(display, children[i], 0, 0, width, height)
            xlib.XFlush(display)
            return width, height
    sys.exit(f"FAIL: no X window titled {title!r}")


def data_after(path, offset):
    """Whether any byte from offset on holds data rather than a hole."""
    with open(path, "rb") as f:
        try:
            os.lseek(f.fileno(), offset, os.SEEK_DATA)
            return True
        except OSError as e:
            if e.errno == errno.ENXIO:
                return False
            raise


def arenas_of_threads(pid):
    """How many heaps of glibc's arenas for threads the process maps: each is
    64 MiB of address space at a multiple of 64 MiB, its start readable and
    writable and the rest reserved."""
    mappings = []
    with open(f"/proc/{pid}/maps") as maps:
        for line in maps:
            fields = line.split()
            start, end = (int(x, 16) for x in fields[0].split("-"))
            mappings.append((start, end, fields[1], len(fields) > 5))
    heaps = 0
    for i, (start, end, perms, named) in enumerate(mappings):
        if named or perms != "rw-p" or start % ARENA != 0:
            continue
        reach = end
        if reach - start < ARENA and i + 1 < len(mappings):
            after = mappings[i + 1]
            if after[0] == end and after[2] == "---p" and not after[3]:
                reach = after[1]
        if reach - start == ARENA:
            heaps += 1
    return heaps


def address_space(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmSize:"):
                return int(line.split()[1]) * 1024
    sys.exit("FAIL: no VmSize")


def pooled_threads(pid):
    names = []
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/comm") as comm:
            names.append(comm.read().strip())
    return sum(1 for name in names if name == "Thread (pooled)")


def limit_address_space():
    resource.setrlimit(resource.RLIMIT_AS, (LIMIT, resource.getrlimit(resource.RLIMIT_AS)[1]))


def main():
    folder = tempfile.mkdtemp(prefix="belvora-oom-")
    program = os.path.join(folder, "belvora")
    shutil.copy(sys.argv[1], program)
    baza = os.path.join(folder, "baza")
    os.mkdir(baza)
    clients_file = os.path.join(baza, "Klijenti.kln")
    # Zero records, as a journal far into the file would have left it: a
    # hole from end to end.
    with open(clients_file, "wb") as clients:
        clients.truncate(RECORDS * CLIENT_SIZE)
    if data_after(clients_file, 0):
        print("SKIP: this file system keeps no sparse files")
        return

    environment = dict(os.environ, LD_PRELOAD=sys.argv[2], BELVORA_PROCESSORS=str(PROCESSORS))
    process = subprocess.Popen([program], cwd="/", env=environment, preexec_fn=limit_address_space)
    try:
        check(process, folder, baza, clients_file)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def check(process, folder, baza, clients_file):
    try:
        desktop = pyatspi.Registry.getDesktop(0)
        app = wait_for(
            "belvora application",
            lambda: find(
                desktop, lambda n: n.getRole() == pyatspi.ROLE_APPLICATION and n.name.lower() == "belvora", outside_lists
            ),
            120,
        )
        stopped = alert_saying(app, STOPPED)
        print("the stop reads:", repr(STOPPED), flush=True)
        press(stopped, pyatspi.ROLE_PUSH_BUTTON, "OK")

        frame = wait_for(
            "main window",
            lambda: next((w for w in app if w is not None and w.name == "Belvora"), None),
            30,
        )
        width, height = fill_the_screen("Belvora")
        deadline = time.monotonic() + 20
        while frame.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)[3] != height:
            if time.monotonic() > deadline:
                sys.exit(f"FAIL: the window did not take the screen's {width}x{height}")
            time.sleep(0.2)
        print(f"the window fills the screen, {width}x{height}")
        # The window paints: most of its place is no longer the black root.
        deadline = time.monotonic() + 20
        while True:
            painted, total = painted_pixels(frame)
            if painted > total * 9 // 10:
                break
            if time.monotonic() > deadline:
                sys.exit(f"FAIL: the window painted {painted} of {total} sampled pixels")
            time.sleep(0.5)
        print(f"the window painted {painted} of {total} sampled pixels")

        # Painting starts threads of Qt's pools, up to one per processor, as
        # the work comes; a pool of 16 may start the rest of its threads at
        # any later paint. The address space left must hold them.
        with open(f"/proc/{process.pid}/maps") as maps:
            if sys.argv[2] not in maps.read():
                sys.exit("FAIL: the program does not see 16 processors")
        heaps = arenas_of_threads(process.pid)
        started = pooled_threads(process.pid)
        each = STACK + (ARENA if heaps > 0 else 0)
        left = LIMIT - address_space(process.pid)
        print(f"{started} pooled threads started, {heaps} heaps of arenas for threads, "
              f"{left >> 20} MiB of address space left")
        if heaps > 0:
            print(f"FAIL: threads take arenas of their own from glibc, {heaps} of them")
        if left < (PROCESSORS - started) * each:
            sys.exit(f"FAIL: {left >> 20} MiB left, where the {PROCESSORS - started} more threads of a pool of "
                     f"{PROCESSORS} take {((PROCESSORS - started) * each) >> 20} MiB")
        if heaps > 0:
            sys.exit(1)

        press(frame, pyatspi.ROLE_PUSH_BUTTON, "Nov klijent")
        press(frame, pyatspi.ROLE_PUSH_BUTTON, "Upis promena")
        refused = alert_saying(app, REFUSED)
        print("the refused save reads:", repr(REFUSED))
        press(refused, pyatspi.ROLE_PUSH_BUTTON, "OK")
        if process.poll() is not None:
            sys.exit(f"FAIL: the program ended with {process.returncode}")
    finally:
        process.terminate()
        process.wait(timeout=30)

    if True:
        size = os.path.getsize(clients_file)
        if size != RECORDS * CLIENT_SIZE:
            sys.exit(f"FAIL: the clients file is {size} bytes long")
        if data_after(clients_file, 0):
            sys.exit("FAIL: a record was written")
        if sorted(os.listdir(baza)) != ["Klijenti.kln"]:
            sys.exit(f"FAIL: baza holds {sorted(os.listdir(baza))}")
        print("PASS")


if __name__ == "__main__":
    main()
