#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A longer random walk through the real main window, by hand: walks of
# STEPS steps each (default 20000) from new seeds, one after another, for
# MINUTES minutes (default 10) or until one fails. A failing walk prints its
# seed and its steps, shrunk, as a table for a fixed case.
#   scripts/walk.sh [build folder]     (default build/asan, then build/test)
# Environment:
#   BELVORA_WALK_SEED     the first seed (each next walk takes the next one)
#   BELVORA_WALK_STEPS    steps per walk
#   BELVORA_WALK_MINUTES  how long to go on
#   BELVORA_WALK_WITHOUT  actions, paths or answers left out (Act, Path or
#                         Act.Path names, faults, axpress, axselect, axtext),
#                         comma-separated: to walk past a known fault
#   BELVORA_WALK_XCB=1    on Xvfb with the xcb platform and a window manager
#                         instead of offscreen, the mouse and keys going
#                         through the X server (xdotool's XTEST events)
#   BELVORA_WALK_TRACE=1  every step and what it left, on standard error
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-}
if [[ -z $build ]]; then
    build=build/asan
    [[ -x $build/tests/app/belvora_app_tests ]] || build=build/test
fi
tests=$build/tests/app/belvora_app_tests
if [[ ! -x $tests ]]; then
    echo "no $tests: build it first (cmake --build $build --target belvora_app_tests)" >&2
    exit 2
fi

steps=${BELVORA_WALK_STEPS:-20000}
minutes=${BELVORA_WALK_MINUTES:-10}
seed=${BELVORA_WALK_SEED:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

if [[ ${BELVORA_WALK_XCB:-} == 1 ]]; then
    for tool in Xvfb openbox xdotool; do
        command -v "$tool" >/dev/null || { echo "BELVORA_WALK_XCB needs $tool" >&2; exit 2; }
    done
    work=$(mktemp -d "${TMPDIR:-/tmp}/belvora-walk.XXXXXX")
    source scripts/xvfb.sh
    openbox_pid=
    trap '[[ -n $openbox_pid ]] && kill "$openbox_pid" 2>/dev/null; stop_xvfb; rm -rf "$work"' EXIT
    start_xvfb "$work"
    DISPLAY=$xvfb_display openbox >/dev/null 2>&1 &
    openbox_pid=$!
    sleep 1
    export DISPLAY=$xvfb_display QT_QPA_PLATFORM=xcb BELVORA_WALK_XTEST=1
else
    export QT_QPA_PLATFORM=offscreen
fi

begin=$SECONDS
walks=0
status=0
while ((SECONDS - begin < minutes * 60)); do
    echo "== walk $((walks + 1)): BELVORA_WALK_SEED=$seed BELVORA_WALK_STEPS=$steps"
    set +e
    BELVORA_WALK_SEED=$seed BELVORA_WALK_STEPS=$steps "$tests" \
        --gtest_filter=Walk.RandomStepsKeepTheWindowAndTheFilesInAgreement 2>&1 \
        | grep -v 'does not support propagateSizeHints'
    status=${PIPESTATUS[0]}
    set -e
    walks=$((walks + 1))
    ((status == 0)) || break
    ((SECONDS - begin < minutes * 60)) || break
    seed=$((seed + 1))
done
echo "walk: $walks walks of $steps steps in $((SECONDS - begin)) s, $([[ $status == 0 ]] && echo "every one passed" || echo "the last one FAILED (seed $seed)")"
exit "$status"
