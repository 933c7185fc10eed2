#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Starts Debian's Orca as /usr/bin/orca does, with two differences that a
test on a shared machine needs.

- Orca opens its --debug-file with Python's default buffering, so a line it
  has spoken reaches the file only when eight kilobytes have gathered behind
  it. The test waits on that file for each phrase; here the file is opened
  line buffered.
- Orca refuses to start while any other process of this user is named
  "orca", and --replace kills every such process: another session's screen
  reader as much as a stale one of our own. Here Orca keeps the name of its
  interpreter and looks for no other Orca; the desktop it reads is the test's
  own (its own X server and buses), where no other screen reader runs.

Nothing else about Orca changes: its settings, scripts and speech are its
own.

usage: start_orca.py --debug-file=FILE [more orca options]
"""
import builtins
import runpy
import sys

ORCA = "/usr/bin/orca"

debug_file = next(arg.split("=", 1)[1] for arg in sys.argv[1:] if arg.startswith("--debug-file="))
plain_open = builtins.open


def open_line_buffered(file, mode="r", *args, **kwargs):
    if file == debug_file and "w" in mode and not args:
        kwargs.setdefault("encoding", "utf-8")
        return plain_open(file, mode, buffering=1, **kwargs)
    return plain_open(file, mode, *args, **kwargs)


builtins.open = open_line_buffered
sys.argv[0] = ORCA
launcher = runpy.run_path(ORCA, run_name="orca_launcher")
main = launcher["main"]
main.__globals__["otherOrcas"] = lambda: []
main.__globals__["setProcessName"] = lambda name: False
sys.exit(main())
