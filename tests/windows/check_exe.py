#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks what Windows and Explorer read from belvora.exe, from its PE
headers and resources: a GUI program (no console window), stripped, that
needs no DLL but the system's (Qt and the C++ runtime linked in), with an
icon group, a version resource of the given version and the manifest
(per-monitor DPI awareness, Common Controls 6, Windows 7 to 11, long
paths). Given a time (seconds since 1970), the header's time stamp must
be that one: the linker writes none, and strip writes SOURCE_DATE_EPOCH,
so that two builds give the same bytes.

    check_exe.py BELVORA_EXE VERSION [TIME]
"""
import re
import struct
import sys

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24

MANIFEST_MUST_HAVE = [
    "<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true/pm</dpiAware>",
    "<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2,PerMonitor</dpiAwareness>",
    "<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true</longPathAware>",
    "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  # Windows 7
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  # Windows 8
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  # Windows 8.1
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  # Windows 10 and 11
]

# What a program of its own may not import: DLLs that would have to lie
# beside it.
NOT_SYSTEM_DLL = re.compile(r"^(qt6|libstdc\+\+|libgcc|libwinpthread|libgomp|zlib|libpng|libharfbuzz|libfreetype)",
                            re.IGNORECASE)

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def sections(image):
    """(virtual address, size, file offset) of every section."""
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    count = struct.unpack_from("<H", image, pe + 6)[0]
    optional = struct.unpack_from("<H", image, pe + 20)[0]
    table = pe + 24 + optional
    found = []
    for i in range(count):
        _, size, address, raw_size, offset = struct.unpack_from("<8sIIII", image, table + 40 * i)
        found.append((address, max(size, raw_size), offset))
    return found


def file_offset(image, rva):
    for address, size, offset in sections(image):
        if address <= rva < address + size:
            return rva - address + offset
    raise ValueError(f"RVA {rva:#x} in no section")


def data_directory(image, index):
    """RVA and size of an entry of the optional header's data directory (PE32+)."""
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    return struct.unpack_from("<II", image, pe + 24 + 112 + 8 * index)


def imported_dlls(image):
    rva, size = data_directory(image, 1)
    names = []
    if not size:
        return names
    entry = file_offset(image, rva)
    while True:
        name_rva = struct.unpack_from("<I", image, entry + 12)[0]
        if name_rva == 0:
            return names
        start = file_offset(image, name_rva)
        names.append(image[start:image.index(b"\0", start)].decode("ascii"))
        entry += 20


def resources(image):
    """{(type, name): [data, ...]} from the resource directory, names as ids or strings."""
    rva, size = data_directory(image, 2)
    if not size:
        return {}
    offset = file_offset(image, rva)

    def at(data_rva):
        return file_offset(image, data_rva)

    def label(entry_id):
        if entry_id & 0x80000000:
            start = offset + (entry_id & 0x7FFFFFFF)
            length = struct.unpack_from("<H", image, start)[0]
            return image[start + 2:start + 2 + 2 * length].decode("utf-16-le")
        return entry_id

    found = {}

    def walk(directory, path):
        named, ids = struct.unpack_from("<HH", image, directory + 12)
        for i in range(named + ids):
            entry_id, target = struct.unpack_from("<II", image, directory + 16 + 8 * i)
            key = path + [label(entry_id)]
            if target & 0x80000000:
                walk(offset + (target & 0x7FFFFFFF), key)
            else:
                data_rva, size = struct.unpack_from("<II", image, offset + target)
                found.setdefault((key[0], key[1]), []).append(image[at(data_rva):at(data_rva) + size])

    walk(offset, [])
    return found


def version_strings(block):
    """The fixed file version and the StringFileInfo values of a version resource."""
    fixed = block.find(struct.pack("<I", 0xFEEF04BD))
    ms, ls = struct.unpack_from("<II", block, fixed + 8)
    numbers = (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
    text = block.decode("utf-16-le", errors="replace")
    values = {}
    for key in ("CompanyName", "FileDescription", "FileVersion", "LegalCopyright", "OriginalFilename",
                "ProductName", "ProductVersion"):
        start = text.find(key + "\0")
        if start < 0:
            continue
        start += len(key) + 1
        while text[start] == "\0":  # padding to a 32-bit boundary
            start += 1
        values[key] = text[start:text.find("\0", start)]
    return numbers, values


def main():
    exe, version = sys.argv[1], sys.argv[2]
    link_time = int(sys.argv[3]) if len(sys.argv) > 3 else None
    image = open(exe, "rb").read()
    check(image[:2] == b"MZ", "not a PE file")
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    check(image[pe:pe + 4] == b"PE\0\0", "no PE header")
    check(struct.unpack_from("<H", image, pe + 4)[0] == 0x8664, "not an x64 program")
    check(struct.unpack_from("<I", image, pe + 16)[0] == 0, "carries symbols: not stripped")
    if link_time is not None:
        stamp = struct.unpack_from("<I", image, pe + 8)[0]
        check(stamp == link_time, f"time {stamp} in the header, not {link_time}: two builds would differ")
    subsystem = struct.unpack_from("<H", image, pe + 24 + 68)[0]
    check(subsystem == 2, f"subsystem {subsystem}, not 2 (a GUI program that opens no console)")

    check(struct.unpack_from("<H", image, pe + 24)[0] == 0x20B, "not a PE32+ image")
    bundled = [name for name in imported_dlls(image) if NOT_SYSTEM_DLL.match(name)]
    check(not bundled, f"needs DLLs beside it: {', '.join(bundled)}")

    found = resources(image)
    check(any(t == RT_GROUP_ICON for t, _ in found), "no icon group")
    check(any(t == RT_ICON for t, _ in found), "no icons")

    versions = found.get((RT_VERSION, 1), [])
    check(len(versions) == 1, f"{len(versions)} version resources, not one")
    if versions:
        numbers, values = version_strings(versions[0])
        wanted = tuple(int(part) for part in version.split(".")) + (0,)
        check(numbers == wanted[:4], f"file version {numbers}, not {wanted[:4]}")
        check(values.get("FileVersion") == version, f"FileVersion {values.get('FileVersion')!r}")
        check(values.get("ProductVersion") == version, f"ProductVersion {values.get('ProductVersion')!r}")
        check(values.get("ProductName") == "Belvora", f"ProductName {values.get('ProductName')!r}")
        check(values.get("OriginalFilename") == "belvora.exe",
              f"OriginalFilename {values.get('OriginalFilename')!r}")
        for key in ("CompanyName", "FileDescription", "LegalCopyright"):
            check(bool(values.get(key)), f"no {key}")

    manifests = [data for (t, _), datas in found.items() if t == RT_MANIFEST for data in datas]
    check(len(manifests) == 1 and (RT_MANIFEST, 1) in found,
          f"{len(manifests)} manifests; there must be one, resource 1")
    if manifests:
        text = manifests[0].decode("utf-8")
        for needed in MANIFEST_MUST_HAVE:
            check(needed in text, f"the manifest lacks {needed}")

    for failure in failures:
        print(f"FAILED: {exe}: {failure}", file=sys.stderr)
    if not failures:
        print(f"{exe}: GUI program, stripped, system DLLs only, icon, version {version}, manifest")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
