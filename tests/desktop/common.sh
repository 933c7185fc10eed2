# shellcheck shell=bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What the desktop and package tests share: a temporary folder removed at the
# end, failing with a message, and the size of a PNG image.
set -euo pipefail

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAILED: $*" >&2
    exit 1
}

# Prints "WIDTHxHEIGHT" of a PNG file, read from its header.
png_size() {
    local bytes
    read -r -a bytes < <(od -An -tu1 -N24 "$1" | tr -s ' \n' '  ')
    [[ ${bytes[*]:0:8} == "137 80 78 71 13 10 26 10" ]] || fail "$1 is not a PNG image"
    echo "$(((bytes[16] << 24) | (bytes[17] << 16) | (bytes[18] << 8) | bytes[19]))x$(((bytes[20] << 24) | (bytes[21] << 16) | (bytes[22] << 8) | bytes[23]))"
}
