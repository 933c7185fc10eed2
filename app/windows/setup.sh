#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the per-user installer Belvora-<version>-windows-x64-setup.exe from a
# program folder as `cmake --install --strip` makes it (the same folder the
# portable ZIP packs), with NSIS's makensis and app/windows/belvora.nsi.
#   setup.sh FOLDER VERSION OUTPUT EPOCH
# BELVORA_SETUP_COMPRESSOR=zlib makes a larger installer in a second instead
# of a quarter of a minute, for tests; a release leaves it unset.
# The installer's bytes depend on the folder's contents, the version and
# EPOCH alone (seconds since 1970, the commit's time): every file gets that
# time (NSIS stores each file's time, and the installed files get it back),
# and the files go in belvora.exe first and the rest in the order of their
# names, never in the order the file system lists them.
set -euo pipefail
[[ $# == 4 ]] || { echo "usage: $0 FOLDER VERSION OUTPUT EPOCH" >&2; exit 2; }
folder=$(cd "$1" && pwd -P) version=$2 output=$3 epoch=$4
here=$(cd "$(dirname "$0")" && pwd -P)
command -v makensis >/dev/null || { echo "No makensis: install Debian's package nsis" >&2; exit 1; }
[[ -f $folder/belvora.exe ]] || { echo "No belvora.exe in $folder" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/belvora-setup.XXXXXX")
trap 'rm -rf "$work"' EXIT

# What the installer copies and, in the reverse order, what the uninstaller
# removes: exactly these files and folders, nothing else in the program's
# folder (baza above all).
find "$folder" -exec touch -h -d "@$epoch" {} +
{
    echo "!macro BELVORA_INSTALL_FILES"
    (cd "$folder" && LC_ALL=C find . -mindepth 1 -type d | LC_ALL=C sort) | while read -r dir; do
        echo "  CreateDirectory \"\$INSTDIR\\$(echo "${dir#./}" | tr / '\\')\""
    done
    # belvora.exe first: when it cannot be written (the one file that a
    # running program holds), nothing else has changed yet; the rest in the
    # order of their names.
    (cd "$folder" && echo ./belvora.exe && LC_ALL=C find . -type f ! -path ./belvora.exe | LC_ALL=C sort) \
        | while read -r file; do
            name=${file#./}
            echo "  File \"/oname=$(echo "$name" | tr / '\\')\" \"$folder/$name\""
        done
    echo "!macroend"
    # The files; the folders come after the uninstaller has seen whether
    # every file went.
    echo "!macro BELVORA_UNINSTALL_FILES"
    (cd "$folder" && LC_ALL=C find . -type f | LC_ALL=C sort -r) | while read -r file; do
        echo "  Delete \"\$INSTDIR\\$(echo "${file#./}" | tr / '\\')\""
    done
    echo "!macroend"
    echo "!macro BELVORA_UNINSTALL_FOLDERS"
    (cd "$folder" && LC_ALL=C find . -mindepth 1 -type d | LC_ALL=C sort -r) | while read -r dir; do
        echo "  RMDir \"\$INSTDIR\\$(echo "${dir#./}" | tr / '\\')\""
    done
    echo "!macroend"
} >"$work/files.nsh"
# The program's size in bytes; the installer adds its uninstaller's and
# writes the sum, in KiB, for Settings.
size=$(find "$folder" -type f -printf '%s\n' | awk '{ total += $1 } END { printf "%d", total }')

mkdir -p "$(dirname "$output")"
output=$(cd "$(dirname "$output")" && pwd -P)/$(basename "$output")
makensis -V2 -INPUTCHARSET UTF8 -NOCD \
    "-DBELVORA_VERSION=$version" \
    "-DBELVORA_FILES=$work/files.nsh" \
    "-DBELVORA_SIZE=$size" \
    "-DBELVORA_ICON=$here/../../icon/belvora.ico" \
    "-DBELVORA_OUTPUT=$output" \
    ${BELVORA_SETUP_COMPRESSOR:+"-DBELVORA_COMPRESSOR=$BELVORA_SETUP_COMPRESSOR"} \
    "$here/belvora.nsi"
echo "$output"
