#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the Windows program from a clean copy of the repository: the missing
# Debian packages, Qt for Windows (scripts/qt-windows.sh; the first time about
# a quarter of an hour on two fast cores, more on slower ones; cached
# afterwards), a Release build of belvora.exe with MinGW-w64,
# the portable archive Belvora-<version>-windows-x64.zip, the per-user
# installer Belvora-<version>-windows-x64-setup.exe (NSIS, Debian's package
# nsis) and SHA256SUMS listing both. Prints the installer's path and then the
# archive's, as its last line.
#   scripts/windows.sh [BUILD_DIR]     (default build/win)
#
# The same commit gives the same archive and installer, byte for byte, wherever and
# whenever it is built (scripts/release-check.sh shows it): Qt for Windows
# is configured with the same prefix on every machine. The time is the
# commit's (SOURCE_DATE_EPOCH, from git unless given), no path of the source
# or build folder reaches the program, the linker writes no time stamp, and
# the archive lists its entries in a fixed order with fixed times and modes;
# the installer takes its files in the same order, each with the commit's
# time.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/win}
jobs=${BELVORA_JOBS:-$(nproc)}

if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
    SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null) || {
        echo "No commit to take the time from: run in a git clone, or give SOURCE_DATE_EPOCH" >&2
        exit 1
    }
fi
export SOURCE_DATE_EPOCH

bash scripts/deps.sh windows

echo "== Qt for Windows"
qt=$(bash scripts/qt-windows.sh | tail -n 1)
[[ -f $qt/.whole ]] || { echo "Qt for Windows is not whole: $qt" >&2; exit 1; }

echo "== belvora.exe"
mkdir -p "$build"
source_dir=$(pwd -P)
build_dir=$(cd "$build" && pwd -P)
# Names the compiler writes into the program (__FILE__ and the like) lose
# the folders they were built in.
prefix_maps="-ffile-prefix-map=$source_dir/= -ffile-prefix-map=$build_dir/="
cmake -S . -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS="$prefix_maps" \
    -DBELVORA_QT_WINDOWS="$qt" \
    -DBELVORA_TESTS=OFF
cmake --build "$build" -j "$jobs"

echo "== The archive"
name=$(sed -n 's/^set(CPACK_PACKAGE_FILE_NAME "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
[[ -n $name ]] || { echo "No archive name in $build/CPackConfig.cmake" >&2; exit 1; }
# The program folder as cmake --install makes it, stripped, packed into a
# ZIP that depends on its contents alone.
stage=$build/release
rm -rf "$stage" "$build/$name.zip" "$build/$name-setup.exe" "$build/SHA256SUMS"
cmake --install "$build" --prefix "$stage/$name" --strip >/dev/null
python3 cmake/reproducible_zip.py "$stage/$name" "$build/$name.zip" "$SOURCE_DATE_EPOCH"

echo "== The installer"
# The same program folder, installed per user by NSIS (app/windows/setup.sh).
version=${name#Belvora-} version=${version%-windows-x64}
setup=$name-setup.exe
bash app/windows/setup.sh "$stage/$name" "$version" "$build/$setup" "$SOURCE_DATE_EPOCH" >/dev/null
(cd "$build" && sha256sum "$name.zip" "$setup" >SHA256SUMS)
cat "$build/SHA256SUMS"
realpath "$build/$setup"
realpath "$build/$name.zip"
