#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Reads the real window as a screen reader does, over the accessibility bus.

Starts belvora from a fresh folder whose baza holds two clients, then finds
the program on the bus, its client list and its name input, and checks what
they say. Run it through tests/support/with-atspi.sh.

usage: read_client_list.py BELVORA_EXECUTABLE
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

CLIENT_SIZE = 4546  # bytes of one client record
NAMES = ["Đorđe Čolić", "Ana Anić"]


def client_record(name):
    record = bytearray(CLIENT_SIZE)
    text = name.encode("utf-16-le")
    record[: len(text)] = text
    return bytes(record)


def wait_for(what, look, seconds=20):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = look()
        if found is not None:
            return found
        time.sleep(0.2)
    sys.exit(f"FAIL: no {what} on the accessibility bus")


def main():
    folder = tempfile.mkdtemp(prefix="belvora-atspi-")
    program = os.path.join(folder, "belvora")
    shutil.copy(sys.argv[1], program)
    os.mkdir(os.path.join(folder, "baza"))
    with open(os.path.join(folder, "baza", "Klijenti.kln"), "wb") as clients:
        clients.write(b"".join(client_record(name) for name in NAMES))

    process = subprocess.Popen([program], cwd="/")
    try:
        desktop = pyatspi.Registry.getDesktop(0)
        app = wait_for(
            "belvora application",
            lambda: find(desktop, lambda n: n.getRole() == pyatspi.ROLE_APPLICATION and n.name.lower() == "belvora"),
        )
        clients = wait_for(
            "client list", lambda: find(app, lambda n: n.getRole() == pyatspi.ROLE_TABLE and n.name == "Klijenti")
        )
        names = [clients.getChildAtIndex(i).name for i in range(clients.childCount)]
        print("client list reads:", names)
        if names != NAMES:
            sys.exit(f"FAIL: the client list reads {names}, expected {NAMES}")
        first = clients.getChildAtIndex(0)
        if first.getRole() != pyatspi.ROLE_TABLE_CELL or not first.getState().contains(pyatspi.STATE_SELECTED):
            sys.exit("FAIL: the first client is not a selected entry (a table cell)")

        name_input = find(app, lambda n: n.getRole() == pyatspi.ROLE_TEXT and n.name == "Ime i prezime")
        if name_input is None:
            sys.exit("FAIL: no input named 'Ime i prezime'")
        text = name_input.queryText()
        shown = text.getText(0, text.characterCount)
        print("name input reads:", shown)
        if shown != NAMES[0]:
            sys.exit(f"FAIL: the name input reads {shown!r}, expected {NAMES[0]!r}")
        print("PASS")
    finally:
        process.terminate()
        process.wait(timeout=10)
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
