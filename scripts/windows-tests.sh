#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-builds the whole program with its tests for 64-bit Windows with
# MinGW-w64 against the static Qt of scripts/qt-windows.sh (built first when
# its cache is missing, a quarter of an hour or more), and runs the tests under Wine with
# ctest, on an X server of their own: Wine needs a display even for Qt's
# offscreen platform, whose event dispatcher makes a hidden window.
# The Wine prefix lives in the build folder and is created on the first run.
# Exits non-zero on any failure, and ends with ctest's summary.
#
#   scripts/windows-tests.sh [all|build|test]
#
# `build` stops once the suite is built, and `test` runs what `build` built:
# scripts/test.sh starts the fuzzing between the two.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/windows
prefix=$PWD/$build/wineprefix
jobs=${BELVORA_JOBS:-$(nproc)}
# A test that has not ended by then is stopped (and, with --repeat below, run
# once more); the crash explorer, the kill test and the archive's test have
# longer limits of their own.
timeout=60
part=${1:-all}
case $part in
    all | build | test) ;;
    *) echo "usage: $0 [all|build|test]" >&2; exit 2 ;;
esac

bash scripts/deps.sh windows

if [[ $part != test ]]; then
    echo "== Qt for Windows"
    # Its output goes on to the same standard error, never by opening
    # /dev/stderr again, which would cut short a log file standing there.
    qt=$(bash scripts/qt-windows.sh | tee >(cat >&2) | tail -n 1)

    echo "== Configure and build"
    # Debug without debug information: the assertions stay, and linking the
    # static Qt into each test executable takes seconds instead of minutes.
    cmake -S . -B "$build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
        -DCMAKE_BUILD_TYPE=Debug \
        -DCMAKE_CXX_FLAGS_DEBUG=-O0 \
        -DBELVORA_QT_WINDOWS="$qt" \
        -DBELVORA_WERROR=ON \
        -DBELVORA_WINEPREFIX="$prefix"
    cmake --build "$build" -j "$jobs"
fi
[[ $part == build ]] && exit 0

# The same Wine and settings as the tests get from the toolchain file.
wine=$(sed -n 's/^BELVORA_WINE:FILEPATH=//p' "$build/CMakeCache.txt")
if [[ -z $wine ]]; then
    echo "No Wine found to run the tests" >&2
    exit 1
fi
wineserver=$(dirname "$wine")/wineserver
[[ -x $wineserver ]] || wineserver=$(command -v wineserver)
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

work=$(mktemp -d "${TMPDIR:-/tmp}/belvora-windows.XXXXXX")
source scripts/xvfb.sh
trap 'stop_xvfb; rm -rf "$work"' EXIT
start_xvfb "$work"
export DISPLAY=$xvfb_display
echo
echo "== X server $DISPLAY, Wine prefix $prefix"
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
trap '"$wineserver" -k 2>/dev/null || true; stop_xvfb; rm -rf "$work"' EXIT
"$wine" cmd /c exit </dev/null >>"$build/wine-start.log" 2>&1
# Wine has no Microsoft Sans Serif, the windows' font; Liberation Sans, of
# Arial's widths, draws it, under that name, as a font substitute would.
"$wine" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Microsoft Sans Serif' /t REG_SZ \
    /d 'Liberation Sans' /f </dev/null >>"$build/wine-start.log" 2>&1

# Qt's offscreen platform on Windows reads its fonts from QT_QPA_FONTDIR
# only; the tests get the same stand-in fonts as on Linux. Wine passes no
# QT_* variable of the Unix environment on, so it is set in the prefix's
# own user environment.
"$wine" reg add 'HKCU\Environment' /v QT_QPA_FONTDIR /t REG_SZ \
    /d 'Z:\usr\share\fonts\truetype\liberation2' /f </dev/null >>"$build/wine-start.log" 2>&1

echo
echo "== Tests"
log=$build/ctest.log
status=0
# Now and then Wine fails to start a test's process at all: the test fails
# at once with no output, not even Google Test's first line, and a different
# test each time; or a test that passed does not end (its process stays after
# Google Test's last line) until the timeout stops it. Such a test gets a
# second run; a test that fails for real fails on that one too.
ctest --test-dir "$build" --output-on-failure --timeout "$timeout" -j "$jobs" --repeat until-pass:2 2>&1 | tee "$log" || status=$?

echo
summary=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1 || true)
if [[ -z $summary ]]; then
    echo "ctest printed no summary" >&2
    exit 1
fi
echo "Windows: $summary"
exit "$status"
