#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A screen reader's ears on the accessibility bus, for the benchmarks.

Registers with the AT-SPI registry for the events Orca 43 registers for, so
that a program with accessibility on sends every notice a screen reader
gets, and answers each notice as a screen reader begins to: it asks the
object its name, role and state. It reads nothing else and says nothing.
scripts/bench.sh starts it on the benchmark's accessibility bus and stops
it afterwards; it prints "listening" once registered.

usage: screen_reader_listener.py
"""
import sys

import pyatspi

# Orca 43's own list (its debug log: "registering listener for: ...").
EVENTS = [
    "document:load-complete", "document:load-stopped", "document:reload", "focus:", "mouse:button",
    "object:active-descendant-changed", "object:children-changed:add", "object:children-changed:remove",
    "object:column-reordered", "object:property-change:accessible-description",
    "object:property-change:accessible-name", "object:property-change:accessible-value", "object:row-reordered",
    "object:selection-changed", "object:state-changed:active", "object:state-changed:busy",
    "object:state-changed:checked", "object:state-changed:expanded", "object:state-changed:focused",
    "object:state-changed:indeterminate", "object:state-changed:pressed", "object:state-changed:selected",
    "object:state-changed:sensitive", "object:state-changed:showing", "object:text-attributes-changed",
    "object:text-caret-moved", "object:text-changed:delete", "object:text-changed:insert",
    "object:text-selection-changed", "object:value-changed", "window:activate", "window:create",
    "window:deactivate", "window:destroy",
]


def heard(event):
    try:
        source = event.source
        source.name, source.getRole(), source.getState()
    except Exception:  # an object that went away in the meantime
        pass


def main():
    pyatspi.Registry.registerEventListener(heard, *EVENTS)
    print("listening", flush=True)
    pyatspi.Registry.start()
    return 0


if __name__ == "__main__":
    sys.exit(main())
