#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-builds the Qt-free layers (platform/runtime and data) with their tests
# for 64-bit Windows with MinGW-w64, and runs the tests under Wine with ctest.
# The Wine prefix lives in the build folder and is created on the first run.
# Exits non-zero on any failure, and ends with ctest's summary.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/windows
prefix=$PWD/$build/wineprefix
jobs=$(nproc)

bash scripts/deps.sh windows

echo "== Configure and build"
cmake -S . -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=Debug \
    -DBELVORA_GUI=OFF \
    -DBELVORA_WERROR=ON \
    -DBELVORA_WINEPREFIX="$prefix"
cmake --build "$build" -j "$jobs"

# The same Wine and settings as the tests get from the toolchain file.
wine=$(sed -n 's/^BELVORA_WINE:FILEPATH=//p' "$build/CMakeCache.txt")
if [[ -z $wine ]]; then
    echo "No Wine found to run the tests" >&2
    exit 1
fi
wineserver=$(dirname "$wine")/wineserver
[[ -x $wineserver ]] || wineserver=$(command -v wineserver)
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

echo
echo "== Wine prefix $prefix"
: >"$build/wine-start.log"
if [[ -d $prefix ]]; then
    # A server of this prefix left by an interrupted run goes first.
    "$wineserver" -k 2>/dev/null || true
    "$wineserver" -w
fi
if [[ ! -f $prefix/system.reg ]]; then
    echo "Creating it: Wine's first start takes a while"
    "$wine" wineboot --init </dev/null >>"$build/wine-start.log" 2>&1
    "$wineserver" -w
fi
# One Wine server and one set of Wine's services for the whole run. Started
# by a test, the services would outlive it holding ctest's output pipe, and
# ctest would wait seconds for each test until they quit. Their output goes
# to a log, never to a pipe that someone waits on.
"$wineserver" -p </dev/null >>"$build/wine-start.log" 2>&1
trap '"$wineserver" -k 2>/dev/null || true' EXIT
"$wine" cmd /c exit </dev/null >>"$build/wine-start.log" 2>&1

echo
echo "== Tests"
log=$build/ctest.log
status=0
# Now and then Wine fails to start a test's process at all: the test fails
# at once with no output, not even Google Test's first line, and a different
# test each time. Such a test gets a second run; a test that fails for real
# fails on that one too.
ctest --test-dir "$build" --output-on-failure --timeout 120 -j "$jobs" --repeat until-pass:2 2>&1 | tee "$log" || status=$?

echo
summary=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1 || true)
if [[ -z $summary ]]; then
    echo "ctest printed no summary" >&2
    exit 1
fi
echo "Windows: $summary"
exit "$status"
