#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders the icon from belvora.svg.
#   render.sh                     the sizes the program uses: PNGs for the
#                                 window, the about page's 32-pixel picture at
#                                 every usual screen scale (100 % to 400 %), and
#                                 a Windows .ico, beside belvora.svg. Run it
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
