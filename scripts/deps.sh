#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages that are missing, and only those.
#   scripts/deps.sh run      what building and starting the program needs
#   scripts/deps.sh test     that, plus what the tests and benchmarks need
#   scripts/deps.sh fuzz     clang 14 with its sanitizer and libFuzzer runtimes
#   scripts/deps.sh windows  the MinGW cross compiler, Wine, GoogleTest's sources
# Several sets may be named at once (scripts/test.sh names three): apt's lists
# are then updated, and the packages installed, once.
set -euo pipefail

run_packages=(cmake ninja-build g++ qt6-base-dev libgl-dev fonts-liberation2 librsvg2-bin)
test_packages=(libgtest-dev googletest libbenchmark-dev clang-format xvfb xauth dbus at-spi2-core python3-pyatspi
    libx11-dev libxdamage-dev desktop-file-utils appstream libglib2.0-bin python3-fusepy xdotool
    orca speech-dispatcher speech-dispatcher-espeak-ng speech-dispatcher-audio-plugins espeak-ng openbox)
fuzz_packages=(cmake ninja-build clang-14 libclang-rt-14-dev)
# The screen-reader tests listen to the real program with Orca, speaking
# through speech-dispatcher and espeak-ng into a null output, on a desktop of
# their own with openbox as its window manager.
# The Windows Qt is built from Debian's source (dpkg-dev unpacks it) with
# Debian's host tools of the same version (moc, rcc, uic; their CMake files
# come with qt6-base-dev); its tests run under Wine on an X server of their
# own, where xdotool finds the program's window. NSIS makes the installer.
# The read-error tests, on both systems, fail reads from a chosen byte on in a
# FUSE file system written with fusepy.
windows_packages=(cmake ninja-build g++-mingw-w64-x86-64-posix wine64 googletest dpkg-dev qt6-base-dev-tools
    xvfb xauth fonts-liberation2 qt6-base-dev xz-utils xdotool python3 nsis python3-fusepy)

wanted=()
for set in "${@:-run}"; do
    case $set in
        run) wanted+=("${run_packages[@]}") ;;
        test) wanted+=("${run_packages[@]}" "${test_packages[@]}") ;;
        fuzz) wanted+=("${fuzz_packages[@]}") ;;
        windows) wanted+=("${windows_packages[@]}") ;;
        *) echo "usage: $0 run|test|fuzz|windows..." >&2; exit 2 ;;
    esac
done
mapfile -t wanted < <(printf '%s\n' "${wanted[@]}" | sort -u)

missing=()
for package in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if ((${#missing[@]} > 0)); then
    echo "Installing: ${missing[*]}"
    sudo=()
    if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi
    "${sudo[@]}" apt-get update
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
