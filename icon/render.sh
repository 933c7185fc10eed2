#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders the icon from belvora.svg.
#   render.sh                     the sizes the program uses: PNGs for the
#                                 window, the about page's 32-pixel picture at
#                                 every usual screen scale (100 % to 400 %), a
#                                 Windows .ico and the window icon's raw pixels
#                                 (belvora-256.argb), beside belvora.svg. Run it
#                                 after changing the SVG and commit the results.
#   render.sh hicolor DIR NAME    the desktop's icon theme folders under DIR:
#                                 DIR/<N>x<N>/apps/NAME.png for the usual sizes
#                                 and DIR/scalable/apps/NAME.svg. The build runs
#                                 this; nothing of it is committed.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

if [[ ${1:-} == hicolor ]]; then
    if [[ $# -ne 3 ]]; then
        echo "usage: $0 hicolor DIR NAME" >&2
        exit 2
    fi
    out=$2 name=$3
    # Icons of this name left from an earlier run go first, so a size no
    # longer rendered does not linger.
    rm -f "$out"/*/apps/"$name".png "$out"/*/apps/"$name".svg
    for size in 16 22 24 32 48 64 128 256 512; do
        mkdir -p "$out/${size}x${size}/apps"
        rsvg-convert -w "$size" -h "$size" "$here/belvora.svg" -o "$out/${size}x${size}/apps/$name.png"
    done
    mkdir -p "$out/scalable/apps"
    cp "$here/belvora.svg" "$out/scalable/apps/$name.svg"
    exit 0
fi

cd "$here"
for size in 16 32 40 48 56 64 80 96 128 256; do
    rsvg-convert -w "$size" -h "$size" belvora.svg -o "belvora-$size.png"
done
python3 - <<'PY'
import struct
sizes = [16, 32, 48, 256]
images = [open(f"belvora-{s}.png", "rb").read() for s in sizes]
header = struct.pack("<HHH", 0, 1, len(images))
offset = 6 + 16 * len(images)
entries = b""
for size, data in zip(sizes, images):
    dim = 0 if size >= 256 else size
    entries += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
    offset += len(data)
open("belvora.ico", "wb").write(header + entries + b"".join(images))
PY
# The window's icon, as the pixels Qt keeps it in (QImage::Format_ARGB32, one
# little-endian 32-bit word per pixel: bytes B, G, R, A): the program shows it
# without decoding a PNG on its way to the first frame.
python3 - <<'PY'
import struct, zlib
data = open("belvora-256.png", "rb").read()
width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", data[16:29])
assert (depth, colour, interlace) == (8, 6, 0), "an 8-bit RGBA PNG without interlace"
chunks, at = b"", 8
while at < len(data):
    length, kind = struct.unpack(">I4s", data[at:at + 8])
    if kind == b"IDAT":
        chunks += data[at + 8:at + 8 + length]
    at += 12 + length
raw, stride, rows, previous = zlib.decompress(chunks), width * 4, [], bytearray(width * 4)
for y in range(height):
    kind, row = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
    for x in range(stride):
        a = row[x - 4] if x >= 4 else 0
        b = previous[x]
        c = previous[x - 4] if x >= 4 else 0
        if kind == 1:
            row[x] = (row[x] + a) & 255
        elif kind == 2:
            row[x] = (row[x] + b) & 255
        elif kind == 3:
            row[x] = (row[x] + (a + b) // 2) & 255
        elif kind == 4:
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            row[x] = (row[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
    rows.append(bytes(row))
    previous = row
pixels = bytearray()
for row in rows:
    for x in range(0, stride, 4):
        r, g, b, a = row[x:x + 4]
        pixels += bytes((b, g, r, a))
open("belvora-256.argb", "wb").write(pixels)
PY
