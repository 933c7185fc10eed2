#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Where start-up spends its work: runs a program under callgrind on a private
# Xvfb server and counts its instructions from process start until its first
# frame has been handed to the X server (the end of the first backing-store
# flush), then stops it. Instruction counts do not depend on how busy the
# machine is, so they compare runs taken at different times.
#
#   scripts/profile-start.sh [build folder]
#
# Profiles, from the Release build in build/bench (or the folder given):
# the program started in an empty program folder, the empty window and the
# window with one label that bench/ judges it against. Prints each one's count
# in the UI thread, which draws the frame (work on other threads runs beside
# it), and the program's top functions, inclusive; the callgrind files stay in
# build/profile-start/ for callgrind_annotate or KCachegrind.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/bench}
out=$PWD/build/profile-start
command -v valgrind >/dev/null || { echo "valgrind is not installed" >&2; exit 3; }
for program in app/belvora bench/belvora_empty_window bench/belvora_label_window; do
    [[ -x $build/$program ]] || { echo "$build/$program is not built" >&2; exit 3; }
done

rm -rf "$out"
mkdir -p "$out/empty"
cp "$build/app/belvora" "$out/empty/belvora"

source scripts/xvfb.sh
trap stop_xvfb EXIT
start_xvfb "$out"

# The first frame goes to the X server in QBackingStore::flush; callgrind
# writes a profile when that returns, and the program is ended then.
profile() {
    local name=$1 program=$2
    (
        cd "$(dirname "$program")"
        DISPLAY=$xvfb_display QT_QPA_PLATFORM=xcb valgrind --tool=callgrind --separate-threads=yes \
            --callgrind-out-file="$out/$name.%p" --dump-after='QBackingStore::flush*' \
            --dump-instr=no --collect-systime=no "./$(basename "$program")" >/dev/null 2>&1 &
        local pid=$!
        for _ in $(seq 600); do
            compgen -G "$out/$name.*.1-01" >/dev/null && break
            sleep 0.1
        done
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    )
    local main
    main=$(compgen -G "$out/$name.*.1-01" | head -n 1 || true)
    if [[ -z $main ]]; then
        echo "$name: no frame within a minute" >&2
        return 1
    fi
    # Thread 1 draws the frame; work on other threads ran beside it.
    mv "$main" "$out/$name.callgrind"
    rm -f "$out/$name".[0-9]*
    local total
    total=$(grep -m1 '^summary:' "$out/$name.callgrind" | awk '{print $2}')
    printf '%-14s %14s instructions in the UI thread to the first frame\n' "$name" "$(printf "%'d" "$total")"
}

cp "$build/bench/belvora_empty_window" "$out/empty_window"
cp "$build/bench/belvora_label_window" "$out/label_window"
profile program "$out/empty/belvora"
profile empty_window "$out/empty_window"
profile label_window "$out/label_window"

echo
echo "== the program's top functions in the UI thread, inclusive"
callgrind_annotate --inclusive=yes --threshold=99 "$out/program.callgrind" 2>/dev/null | sed -n '1,60p'
