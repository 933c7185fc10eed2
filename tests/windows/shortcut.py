#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Prints what a Windows shortcut (.lnk) starts, one line each:
target=, arguments=, folder= (the working folder), icon= and icon_index=.
Every offset and count is checked against the file's length. The target
comes from its Unicode names only, never from the ANSI path beside them,
which loses every letter outside the system's code page ("Dušan" becomes
"Duan"): the link information's Unicode path where it has one (a header of
0x24 bytes or more), else the names of the items of its ID list, as Wine
writes them. Any other layout is an error, never a guess.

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


def unicode_at(data, start, end):
    """The UTF-16 string at start, ended by a zero before end."""
    at = start
    while at + 2 <= end:
        if data[at:at + 2] == b"\0\0":
            return data[start:at].decode("utf-16-le")
        at += 2
    raise Bad(f"unterminated Unicode string at {start}")


def id_list_path(data, start, end):
    """The path the ID list names: its drive, then each file-system item's
    long name, which Wine keeps 20 bytes into the block after the short one."""
    drive, names, at = "", [], start
    while True:
        size, = take(data, "<H", at)
        if size == 0:
            break
        if size < 3 or at + size > end:
            raise Bad(f"ID list item out of bounds at {at}")
        item = data[at:at + size]
        kind = item[2] & 0x70
        if kind == 0x20:
            zero = item.find(b"\0", 3)
            drive = item[3:zero if zero >= 0 else size].decode("ascii")
        elif kind == 0x30:
            zero = item.find(b"\0", 14)
            if zero < 0:
                raise Bad(f"unterminated short name at {at}")
            block = zero + 1 + (zero + 1) % 2
            if item[block + 4:block + 8] == b"\x04\x00\xef\xbe":
                raise Bad(f"ID list item at {at} in a layout this script does not read")
            names.append(unicode_at(item, block + 20, size))
        at += size
    if not drive:
        raise Bad("the ID list names no drive")
    return drive.rstrip("\\") + "".join("\\" + name for name in names)


def main(path):
    data = open(path, "rb").read()
    size, = take(data, "<I", 0)
    if size != 0x4C or data[4:20] != SHELL_LINK_CLSID:
        raise Bad("not a shell link")
    flags, = take(data, "<I", 0x14)
    icon_index, = take(data, "<i", 0x38)
    at = 0x4C
    id_list = None
    if flags & HAS_ID_LIST:
        length, = take(data, "<H", at)
        if at + 2 + length > len(data):
            raise Bad("ID list out of bounds")
        id_list = (at + 2, at + 2 + length)
        at += 2 + length
    target = None
    if flags & HAS_LINK_INFO:
        length, header, info_flags = take(data, "<3I", at)
        if length < header or header < 0x1C or at + length > len(data):
            raise Bad("link info out of bounds")
        if info_flags & 1 and header >= 0x24:
            base, suffix = take(data, "<2I", at + 0x1C)
            if base >= length or suffix >= length:
                raise Bad("link info's Unicode path out of bounds")
            target = unicode_at(data, at + base, at + length) + unicode_at(data, at + suffix, at + length)
        at += length
    if target is None and id_list:
        target = id_list_path(data, *id_list)
    if target is None:
        raise Bad("no Unicode name of the target")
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
