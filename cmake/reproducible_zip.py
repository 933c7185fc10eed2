#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Packs a program folder into a ZIP whose bytes depend on the folder's
contents alone: the folder itself is the one entry at the top, entries come
in the order of their names, every entry carries the same time (the
commit's, SOURCE_DATE_EPOCH, in UTC) and a fixed mode (0755 for folders and
.exe files, 0644 for the rest), and nothing else of the build machine goes
in (no owner, no extra fields, no comment).

    reproducible_zip.py FOLDER ARCHIVE EPOCH
"""
import os
import sys
import time
import zipfile

# The earliest time a ZIP entry can carry.
ZIP_EPOCH = 315532800  # 1980-01-01 00:00:00 UTC


def entry(name, epoch, mode):
    info = zipfile.ZipInfo(name, date_time=time.gmtime(max(epoch, ZIP_EPOCH))[:6])
    info.create_system = 3  # Unix, so that the modes below are read
    info.external_attr = mode << 16
    if name.endswith("/"):
        info.external_attr |= 0x10  # MS-DOS directory
    else:
        info.compress_type = zipfile.ZIP_DEFLATED
    return info


def main():
    folder, archive, epoch = os.path.abspath(sys.argv[1]), sys.argv[2], int(sys.argv[3])
    top = os.path.basename(folder)
    names = []
    for parent, folders, files in os.walk(folder):
        relative = os.path.relpath(parent, os.path.dirname(folder)).replace(os.sep, "/")
        names.append(relative + "/")
        names.extend(f"{relative}/{name}" for name in files)
        for name in folders:
            if os.path.islink(os.path.join(parent, name)):
                sys.exit(f"{os.path.join(parent, name)}: a link has no place in the archive")
    names.sort()
    assert names[0] == top + "/"
    partial = archive + ".part"
    with zipfile.ZipFile(partial, "w") as zip_file:
        for name in names:
            if name.endswith("/"):
                zip_file.writestr(entry(name, epoch, 0o40755), b"")
            else:
                path = os.path.join(os.path.dirname(folder), *name.split("/"))
                if os.path.islink(path):
                    sys.exit(f"{path}: a link has no place in the archive")
                mode = 0o100755 if name.lower().endswith(".exe") else 0o100644
                with open(path, "rb") as source:
                    zip_file.writestr(entry(name, epoch, mode), source.read(), compresslevel=9)
    os.replace(partial, archive)


if __name__ == "__main__":
    main()
