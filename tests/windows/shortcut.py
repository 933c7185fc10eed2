#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Prints what a Windows shortcut (.lnk) starts, one line each:
target=, arguments=, folder= (the working folder), icon= and icon_index=.
Every offset and count is checked against the file's length.

    shortcut.py FILE.lnk
"""
import struct
import sys

HAS_ID_LIST, HAS_LINK_INFO, HAS_NAME, HAS_RELATIVE_PATH = 0x1, 0x2, 0x4, 0x8
HAS_WORKING_DIR, HAS_ARGUMENTS, HAS_ICON_LOCATION, IS_UNICODE = 0x10, 0x20, 0x40, 0x80
SHELL_LINK_CLSID = bytes.fromhex("0114020000000000c000000000000046")


class Bad(Exception):
    pass


def take(data, fmt, at):
    if at < 0 or at + struct.calcsize(fmt) > len(data):
        raise Bad(f"cut short at {at}")
    return struct.unpack_from(fmt, data, at)


def main(path):
    data = open(path, "rb").read()
    size, = take(data, "<I", 0)
    if size != 0x4C or data[4:20] != SHELL_LINK_CLSID:
        raise Bad("not a shell link")
    flags, = take(data, "<I", 0x14)
    icon_index, = take(data, "<i", 0x38)
    at = 0x4C
    if flags & HAS_ID_LIST:
        length, = take(data, "<H", at)
        at += 2 + length
    target = ""
    if flags & HAS_LINK_INFO:
        length, header, info_flags, _, base = take(data, "<5I", at)
        if length < header or at + length > len(data) or base >= length:
            raise Bad("link info out of bounds")
        if info_flags & 1:
            end = data.find(b"\0", at + base, at + length)
            if end < 0:
                raise Bad("unterminated local path")
            target = data[at + base:end].decode("mbcs" if sys.platform == "win32" else "latin-1")
        at += length
    strings = {}
    for bit, name in ((HAS_NAME, "name"), (HAS_RELATIVE_PATH, "relative"), (HAS_WORKING_DIR, "folder"),
                      (HAS_ARGUMENTS, "arguments"), (HAS_ICON_LOCATION, "icon")):
        if flags & bit:
            count, = take(data, "<H", at)
            width = 2 if flags & IS_UNICODE else 1
            at += 2
            if at + count * width > len(data):
                raise Bad(f"{name} out of bounds")
            raw = data[at:at + count * width]
            at += count * width
            # Wine counts the terminating zero too.
            strings[name] = raw.decode("utf-16-le" if width == 2 else "latin-1").rstrip("\0")
    print(f"target={target}")
    for name in ("arguments", "folder", "icon"):
        print(f"{name}={strings.get(name, '')}")
    print(f"icon_index={icon_index}")


if __name__ == "__main__":
    try:
        main(sys.argv[1])
    except (Bad, OSError) as error:
        print(f"{sys.argv[1]}: {error}", file=sys.stderr)
        sys.exit(1)
