#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The real program on an X display: after a message box or the visit editor
closes, however it was closed, the next click acts.

Starts belvora from a fresh folder over a small register: Ana with six
visits, and Bora, whose visits file is a folder. Then, with the X server's
own mouse and keyboard (xdotool, through XTEST), for every control that
opens a box:
  - "Nova" while the client has changes not yet written: the warning;
  - "Brisanje": both delete questions;
  - "Brisanje" on Bora: the file's warning; Bora in the client list: the
    file's error;
  - "Nova" on a written client: the visit editor;
each box is closed with Enter, Esc, Space and the mouse, and with Enter or
Esc that is still held down when the control is clicked again (a key that
repeats). After each close the same control is clicked again, and its box
must come again and stay until it is answered. Where the controls are comes
from the accessibility bus; run it through tests/support/with-atspi.sh, on
the X display it starts.

usage: box_answers_program.py BELVORA_EXECUTABLE
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

import pyatspi

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from atspi_tree import find  # noqa: E402

NOT_WRITTEN = "Podaci tekućeg korisnika nisu upisani."
DELETE_LAST = "Brisanje poslednje posete?"
DELETE_ALL = "Brisanje svih poseta?"
NOT_LOADED = "Fajl nije učitan do kraja.\np2.kln"
FILE_ERROR = "Fajl greska: 103\np2.kln"
EDITOR = "Pisanje posete"


def field(text, units):
    data = text.encode("utf-16-le")
    return data + b"\0" * (units * 2 - len(data))


def client(name, visits_file):
    return field(name, 102) + field("", 52) + field("", 102) + field("", 2002) + field(visits_file, 14) + b"\0\0"


def visit(when, text):
    return field(when, 52) + field(text, 2002)


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True)


def wait_for(look, seconds):
    deadline = time.monotonic() + seconds
    while True:
        found = look()
        if found is not None or time.monotonic() > deadline:
            return found
        time.sleep(0.1)


def showing(node):
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def box_saying(app, text):
    """The open message box whose text is text, or None."""

    def accept(node):
        if node.getRole() != pyatspi.ROLE_ALERT or not showing(node):
            return False
        return find(node, lambda n: n.getRole() == pyatspi.ROLE_LABEL and n.name == text) is not None

    return find(app, accept)


def editor(app):
    return find(app, lambda n: n.getRole() == pyatspi.ROLE_DIALOG and n.name == EDITOR and showing(n))


def any_box(app):
    return find(app, lambda n: n.getRole() in (pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG) and showing(n))


def click_on(node):
    x, y, width, height = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    xdotool("mousemove", str(x + width // 2), str(y + height // 2))
    xdotool("click", "1")


def control(parent, role, name):
    roles = role if isinstance(role, tuple) else (role,)
    found = wait_for(lambda: find(parent, lambda n: n.getRole() in roles and n.name == name and showing(n)), 20)
    if found is None:
        sys.exit(f"FAIL: no {name!r} on the screen")
    return found


class Program:
    def __init__(self, app, frame):
        self.app = app
        self.frame = frame

    def button(self, name):
        return control(self.frame, pyatspi.ROLE_PUSH_BUTTON, name)

    def click_button(self, name):
        click_on(self.button(name))

    def click_tab(self, name):
        click_on(control(self.frame, pyatspi.ROLE_PAGE_TAB, name))

    def click_client(self, name):
        # The lists are one-column tables on the Linux desktop.
        click_on(control(self.frame, pyatspi.ROLE_TABLE_CELL, name))

    def wait_box(self, look, what, after):
        """The box that look finds, once it is up and still up a moment
        later: a box that came and went at once was answered by no one."""
        box = wait_for(look, 10)
        if box is not None:
            time.sleep(0.5)
            box = look()
        if box is None:
            sys.exit(f"FAIL: {after}: no {what} stayed open")
        return box

    def wait_closed(self, what):
        if wait_for(lambda: None if any_box(self.app) else True, 10) is None:
            sys.exit(f"FAIL: the {what} did not close")


def close_box(program, box, way, mouse_button):
    """Answers the message box as way says; for the mouse, with the button
    named mouse_button."""
    if way == "Enter":
        xdotool("key", "Return")
    elif way == "Esc":
        xdotool("key", "Escape")
    elif way == "Space":
        xdotool("key", "space")
    elif way == "mouse":
        click_on(control(box, pyatspi.ROLE_PUSH_BUTTON, mouse_button))
    elif way in ("held Enter", "held Esc"):
        # Pressed and not let go: the press answers this box, and the key
        # repeats from then on, until the next box is up and past it.
        key = "Return" if way == "held Enter" else "Escape"
        xdotool("keyup", key)
        xdotool("keydown", key)
    else:
        raise ValueError(way)


def let_go():
    xdotool("keyup", "Return")
    xdotool("keyup", "Escape")


WAYS = ["Enter", "Esc", "Space", "mouse", "held Enter", "held Esc"]


def check_boxes(program, name, open_box, texts, mouse_button):
    """For each way: opens the box with open_box, answers every box that
    comes (texts, in order, until none comes) that way, then opens it once
    more, which must bring the first box again."""
    for way in WAYS:
        open_box()
        box = program.wait_box(lambda: box_saying(program.app, texts[0]), repr(texts[0]), f"{name}, first click")
        for i, text in enumerate(texts):
            close_box(program, box, way, mouse_button)
            following = texts[i + 1] if i + 1 < len(texts) else None
            if following is None:
                break
            # Answered with its default button, a question may end the
            # action without the next one.
            box = wait_for(lambda: box_saying(program.app, following), 2)
            if box is None:
                break
        if way.startswith("held"):
            # Long enough for the key to repeat (X repeats a held key after
            # 660 ms at most).
            time.sleep(1.0)
        else:
            program.wait_closed(f"box of {name} answered with {way}")
            time.sleep(0.3)
        open_box()
        box = program.wait_box(lambda: box_saying(program.app, texts[0]), repr(texts[0]),
                               f"{name} clicked again after its box was answered with {way}")
        let_go()
        close_box(program, box, "mouse", mouse_button)
        for following in texts[1:]:
            box = wait_for(lambda: box_saying(program.app, following), 2)
            if box is None:
                break
            close_box(program, box, "mouse", mouse_button)
        program.wait_closed(f"box of {name}")
        print(f"{name}: answered with {way}, the next click brought it again", flush=True)


def check_editor(program):
    """The visit editor closed with its two buttons, and with the Space on a
    button; then "Nova" opens it again. Enter and Esc leave it open."""
    for way in ["Snimi", "Otkaži", "Space on Otkaži"]:
        program.click_button("Nova")
        dialog = program.wait_box(lambda: editor(program.app), EDITOR, "Nova")
        if way == "Space on Otkaži":
            xdotool("key", "Return", "Escape")
            time.sleep(0.5)
            if editor(program.app) is None:
                sys.exit("FAIL: Enter or Esc closed the visit editor")
            otkazi = control(dialog, pyatspi.ROLE_PUSH_BUTTON, "Otkaži")
            otkazi.queryComponent().grabFocus()
            wait_for(lambda: True if otkazi.getState().contains(pyatspi.STATE_FOCUSED) else None, 5)
            xdotool("key", "space")
        else:
            click_on(control(dialog, pyatspi.ROLE_PUSH_BUTTON, way))
        program.wait_closed(f"visit editor closed with {way}")
        time.sleep(0.3)
        program.click_button("Nova")
        dialog = program.wait_box(lambda: editor(program.app), EDITOR, f"Nova clicked again after {way}")
        click_on(control(dialog, pyatspi.ROLE_PUSH_BUTTON, "Otkaži"))
        program.wait_closed("visit editor")
        print(f"visit editor: closed with {way}, the next click on Nova opened it again", flush=True)


def main():
    folder = tempfile.mkdtemp(prefix="belvora-boxes-")
    program_file = os.path.join(folder, "belvora")
    shutil.copy(sys.argv[1], program_file)
    baza = os.path.join(folder, "baza")
    os.mkdir(baza)
    with open(os.path.join(baza, "Klijenti.kln"), "wb") as f:
        f.write(client("Ana", "p1.kln") + client("Bora", "p2.kln"))
    with open(os.path.join(baza, "p1.kln"), "wb") as f:
        f.write(b"".join(visit(f"0{i}.01.2026 10:00:00", f"poseta {i}") for i in range(1, 7)))
    os.mkdir(os.path.join(baza, "p2.kln"))

    process = subprocess.Popen([program_file], cwd=folder)
    try:
        check(process)
    finally:
        let_go()
        process.terminate()
        process.wait(timeout=30)
        shutil.rmtree(folder, ignore_errors=True)


def check(process):
    desktop = pyatspi.Registry.getDesktop(0)
    app = wait_for(
        lambda: find(desktop, lambda n: n.getRole() == pyatspi.ROLE_APPLICATION and n.name.lower() == "belvora"), 120)
    if app is None:
        sys.exit("FAIL: no belvora on the accessibility bus")
    frame = wait_for(lambda: next((w for w in app if w is not None and w.name == "Belvora" and showing(w)), None), 30)
    if frame is None:
        sys.exit("FAIL: no main window")
    program = Program(app, frame)

    # The client's visits file is a folder: choosing the client shows the
    # file's error, and each action on its visits the file's warning.
    def choose_bora():
        program.click_client("Ana")
        time.sleep(0.3)
        program.click_client("Bora")

    check_boxes(program, "Bora in the client list", choose_bora, [FILE_ERROR], "OK")
    program.click_tab("Posete")
    check_boxes(program, "Brisanje on Bora", lambda: program.click_button("Brisanje"), [NOT_LOADED], "OK")

    program.click_client("Ana")
    check_editor(program)
    check_boxes(program, "Brisanje", lambda: program.click_button("Brisanje"), [DELETE_LAST, DELETE_ALL], "No")

    # A change not yet written: "Nova" warns.
    program.click_tab("Podaci")
    click_on(control(frame, (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY), "Adresa"))
    xdotool("type", "Ulica 1")
    program.click_tab("Posete")
    check_boxes(program, "Nova", lambda: program.click_button("Nova"), [NOT_WRITTEN], "OK")

    if process.poll() is not None:
        sys.exit(f"FAIL: the program ended with {process.returncode}")
    print("every click after a closed box acted")


if __name__ == "__main__":
    main()
