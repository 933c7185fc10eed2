#!/usr/bin/env bash
# Renders the icon to the sizes the program uses: PNGs for the window and the
# about page, and a Windows .ico. Run it after changing belvora.svg.
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 32 48 256; do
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
