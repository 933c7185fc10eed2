#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The real program over a clients file too long for its memory.

Starts belvora from a fresh folder whose baza holds a sparse clients file of
1,500,000 records, with the program's address space limited to 3 GiB, so
that the load stops for lack of memory. Then, as a user with a screen reader
would, over the accessibility bus: the message of the stop is read and
answered, the window must paint, and a new client's save must be refused
with the reason, leaving every record past the stop as it was. Run it
through tests/support/with-atspi.sh, on the X display it starts.

usage: out_of_memory_program.py BELVORA_EXECUTABLE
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

CLIENT_SIZE = 4546  # bytes of one client record
RECORDS = 1_500_000
LIMIT = 3 << 30
STOPPED = "Fajl greska: %d\nKlijenti.kln" % errno.ENOMEM
REFUSED = "Fajl nije učitan do kraja.\nKlijenti.kln"


def find(node, accept, depth=0):
    """The first accessible below node (itself included) that accept takes.
    A list's entries are not searched: the client list holds hundreds of
    thousands."""
    if node is None or depth > 30:
        return None
    try:
        if accept(node):
            return node
        if node.getRole() in (pyatspi.ROLE_LIST, pyatspi.ROLE_TABLE):
            return None
        for i in range(node.childCount):
            found = find(node.getChildAtIndex(i), accept, depth + 1)
            if found is not None:
                return found
    except Exception:  # an object that went away while we looked
        return None
    return None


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
        alert = find(app, lambda n: n.getRole() == pyatspi.ROLE_ALERT)
        if alert is None:
            return None
        label = find(alert, lambda n: n.getRole() == pyatspi.ROLE_LABEL and n.name == text)
        return alert if label is not None else None

    return wait_for(f"message box saying {text!r}", look, 120)


def press(parent, role, name):
    """Presses the button once it can be pressed: a press lands from a
    timer in the program, so a button that an earlier press enables takes a
    moment to be."""

    def enabled_button():
        button = find(parent, lambda n: n.getRole() == role and n.name == name)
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

    process = subprocess.Popen([program], cwd="/", preexec_fn=limit_address_space)
    try:
        check(process, folder, baza, clients_file)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def check(process, folder, baza, clients_file):
    try:
        desktop = pyatspi.Registry.getDesktop(0)
        app = wait_for(
            "belvora application",
            lambda: find(desktop, lambda n: n.getRole() == pyatspi.ROLE_APPLICATION and n.name.lower() == "belvora"),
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
