#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the Windows program from a clean copy of the repository: the missing
# Debian packages, Qt for Windows (scripts/qt-windows.sh; about 40 minutes the
# first time, cached afterwards), a Release build of belvora.exe with MinGW-w64,
# and the portable archive Belvora-<version>-windows-x64.zip made by CPack.
# Prints the archive's path as its last line.
#   scripts/windows.sh [BUILD_DIR]     (default build/win)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/win}
jobs=${BELVORA_JOBS:-$(nproc)}

bash scripts/deps.sh windows

echo "== Qt for Windows"
qt=$(bash scripts/qt-windows.sh | tail -n 1)
[[ -f $qt/.whole ]] || { echo "Qt for Windows is not whole: $qt" >&2; exit 1; }

echo "== belvora.exe"
cmake -S . -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=Release \
    -DBELVORA_QT_WINDOWS="$qt" \
    -DBELVORA_TESTS=OFF
cmake --build "$build" -j "$jobs"

echo "== The archive"
(cd "$build" && cpack -G ZIP)
archive=$(sed -n 's/^set(CPACK_PACKAGE_FILE_NAME "\(.*\)")$/\1/p' "$build/CPackConfig.cmake").zip
[[ -f $build/$archive ]] || { echo "cpack made no $archive" >&2; exit 1; }
realpath "$build/$archive"
