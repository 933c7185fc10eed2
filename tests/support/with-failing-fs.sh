#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command with a folder whose files the disk fails to read from a
# chosen byte on (tests/support/failing_fs.py, over FUSE), and unmounts it
# afterwards. The command finds the folder in BELVORA_FAILING_FOLDER and the
# file that chooses the failing byte in BELVORA_FAILING_CONTROL. With
# --windows first, both are given as a program under Wine sees them.
#
#   with-failing-fs.sh [--windows] COMMAND...
set -euo pipefail

windows=false
if [[ ${1:-} == --windows ]]; then
    windows=true
    shift
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/belvora-failing.XXXXXX")
mkdir "$work/backing" "$work/mount"
: >"$work/control"
/usr/bin/python3 "$(dirname "$0")/failing_fs.py" "$work/backing" "$work/mount" "$work/control" \
    >"$work/fs.log" 2>&1 &
fs=$!
# A mount that something still uses is let go lazily, and the file system's
# process is stopped before it is waited for, so that the cleanup never
# hangs; rm stays on this file system (a mount left behind is not entered).
cleanup() {
    umount "$work/mount" 2>/dev/null || umount -l "$work/mount" 2>/dev/null ||
        fusermount -uz "$work/mount" 2>/dev/null || true
    kill "$fs" 2>/dev/null || true
    wait "$fs" 2>/dev/null || true
    rm -rf --one-file-system "$work"
}
trap cleanup EXIT
for _ in $(seq 100); do
    mountpoint -q "$work/mount" && break
    if ! kill -0 "$fs" 2>/dev/null; then
        echo "the failing file system did not start:" >&2
        cat "$work/fs.log" >&2
        exit 1
    fi
    sleep 0.1
done
mountpoint -q "$work/mount" || { echo "the failing file system was not mounted" >&2; exit 1; }

if $windows; then
    # Wine's drive Z: is the root of the Unix file system.
    export BELVORA_FAILING_FOLDER="Z:$work/mount" BELVORA_FAILING_CONTROL="Z:$work/control"
else
    export BELVORA_FAILING_FOLDER="$work/mount" BELVORA_FAILING_CONTROL="$work/control"
fi
status=0
"$@" || status=$?
exit "$status"
