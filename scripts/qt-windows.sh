#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Qt that the Windows build links: Qt Base (Core, Gui, Widgets,
# Test and the windows, offscreen and minimal platform plugins), static, cross-compiled with MinGW-w64 from Debian's own source packages, of
# the same version as the host tools that qt6-base-dev-tools gives.
#
# The result goes to a cache folder outside the repository, keyed by the Qt
# version and the build options:
#   ${BELVORA_CACHE:-~/.cache/belvora}/qt-<version>-mingw-static-<key>
# If that folder is there and whole, nothing is done. A folder counts as
# whole only once its marker file `.whole` is written, which is the last step;
# a folder without it is left over from a broken run and is built again.
#
# Prints the folder as its last line of output. Takes about 15 minutes of two
# fast cores, and more than twice that on slower ones. Needs the packages of
# `scripts/deps.sh windows`.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)

cache=${BELVORA_CACHE:-$HOME/.cache/belvora}
jobs=${BELVORA_JOBS:-$(nproc)}

base_version=$(dpkg-query -W -f '${Version}' qt6-base-dev-tools)
qt_version=${base_version%%+*}
mingw_version=$(x86_64-w64-mingw32-g++-posix -dumpfullversion)

# Only what the program and its tests link. The tablet library's header is
# not in Debian's source, so tablet events go; OpenGL stays on because the
# windows platform plugin of this version does not compile without it (it is
# loaded at run time, if at all), and so does Direct2D: without it Qt Gui
# leaves out the DirectWrite font database that the plugin refers to.
options=(
    -DCMAKE_BUILD_TYPE=Release
    -DBUILD_SHARED_LIBS=OFF
    -DQT_BUILD_EXAMPLES=OFF
    -DQT_BUILD_TESTS=OFF
    -DFEATURE_sql=OFF
    -DFEATURE_network=OFF
    -DFEATURE_dbus=OFF
    -DFEATURE_printsupport=OFF
    -DFEATURE_concurrent=OFF
    -DFEATURE_xml=OFF
    -DFEATURE_tabletevent=OFF
    -DFEATURE_vulkan=OFF
    -DFEATURE_jpeg=OFF
    -DFEATURE_gif=OFF
    # The Direct2D platform plugin compiles the windows plugin's sources a
    # second time; nothing loads it.
    -DFEATURE_direct2d1_1=OFF
    # Neither the program nor its tests use any of these; each is a part of
    # Qt Core, Gui or Widgets of its own that nothing else of what they link
    # needs.
    -DFEATURE_sharedmemory=OFF
    -DFEATURE_systemsemaphore=OFF
    -DFEATURE_jalalicalendar=OFF
    -DFEATURE_islamiccivilcalendar=OFF
    -DFEATURE_textmarkdownreader=OFF
    -DFEATURE_textmarkdownwriter=OFF
    -DFEATURE_textodfwriter=OFF
    -DFEATURE_pdf=OFF
    -DFEATURE_movie=OFF
    -DFEATURE_systemtrayicon=OFF
    -DFEATURE_picture=OFF
    -DFEATURE_undogroup=OFF
    -DFEATURE_undostack=OFF
    -DFEATURE_undocommand=OFF
    -DFEATURE_imageformat_ppm=OFF
    -DFEATURE_imageformat_xbm=OFF
    -DFEATURE_style_stylesheet=OFF
    -DFEATURE_commandlinkbutton=OFF
    -DFEATURE_datetimeedit=OFF
    -DFEATURE_calendarwidget=OFF
    -DFEATURE_splashscreen=OFF
    -DFEATURE_lcdnumber=OFF
    -DFEATURE_fontcombobox=OFF
    -DFEATURE_toolbox=OFF
    -DFEATURE_dockwidget=OFF
    -DFEATURE_mdiarea=OFF
    -DFEATURE_dial=OFF
    -DFEATURE_graphicsview=OFF
    -DFEATURE_syntaxhighlighter=OFF
    -DFEATURE_keysequenceedit=OFF
    -DFEATURE_colordialog=OFF
    -DFEATURE_filedialog=OFF
    -DFEATURE_fontdialog=OFF
    -DFEATURE_errormessage=OFF
    -DFEATURE_wizard=OFF
    -DFEATURE_datawidgetmapper=OFF
    -DFEATURE_columnview=OFF
    -DFEATURE_undoview=OFF
    # A static program links its plugins in and loads none: without this Qt
    # would still look for plugin DLLs under its compiled-in prefix on the
    # user's drive.
    -DFEATURE_library=OFF
    # Qt packs its copy of the MIME database with the time of its own build,
    # which would differ between any two builds of the release; nothing here
    # asks for a MIME type.
    -DFEATURE_mimetype_database=OFF
)

key=$(printf '%s\n' "$base_version" "$mingw_version" "${options[@]}" /qt | sha256sum | cut -c1-12)
prefix=$cache/qt-$qt_version-mingw-static-$key

if [[ -f $prefix/.whole ]]; then
    echo "Qt for Windows is already built"
    echo "$prefix"
    exit 0
fi

echo "== Qt $qt_version for Windows, into $prefix"
work=$cache/work-$key
rm -rf "$prefix" "$work"
mkdir -p "$work/apt/lists/partial" "$work/apt/parts" "$work/src"

# Sources of our own, so that the machine's apt configuration stays as it is.
cat >"$work/apt/sources.list" <<'EOF'
deb-src http://deb.debian.org/debian bookworm main
deb-src http://deb.debian.org/debian bookworm-updates main
deb-src http://deb.debian.org/debian-security bookworm-security main
EOF
apt=(-o "Dir::Etc::SourceList=$work/apt/sources.list"
     -o "Dir::Etc::SourceParts=$work/apt/parts"
     -o "Dir::State::Lists=$work/apt/lists")
apt-get "${apt[@]}" update -q
(cd "$work/src" && apt-get "${apt[@]}" source -q "qt6-base=$base_version")
base_src=$(find "$work/src" -maxdepth 1 -type d -name 'qt6-base-*' | head -n 1)

# MinGW-w64 with the posix thread model, as the program itself uses. It stays
# in the folder: Qt's own toolchain file there loads it.
mkdir -p "$prefix"
cat >"$prefix/mingw-toolchain.cmake" <<'EOF'
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
EOF

# The prefix Qt is configured with is written into every program that links
# it; it is the same on every machine, so that the release carries no path of
# the machine that built it. Qt is installed into the cache all the same (its
# CMake files find their own folder), and the build folder's name is mapped
# away from the names the compiler writes.
qt_prefix=/qt

start=$SECONDS
echo "== Qt Base"
cmake -S "$base_src" -B "$work/build-base" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$prefix/mingw-toolchain.cmake" \
    -DCMAKE_INSTALL_PREFIX="$qt_prefix" \
    -DCMAKE_C_FLAGS="-ffile-prefix-map=$work=/qt-build" \
    -DCMAKE_CXX_FLAGS="-ffile-prefix-map=$work=/qt-build" \
    -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    "${options[@]}"
cmake --build "$work/build-base" -j "$jobs"
cmake --install "$work/build-base" --prefix "$prefix"

# The licence texts of what is linked into the program, for the archive.
mkdir -p "$prefix/licenses"
cp "$base_src"/LICENSES/*.txt "$prefix/licenses/" 2>/dev/null || true
cp "$base_src/debian/copyright" "$prefix/licenses/qt6-base.copyright"
printf '%s\n' "qt6-base $base_version" >"$prefix/licenses/SOURCES.txt"

rm -rf "$work"
echo "Built in $(((SECONDS - start) / 60)) min"
touch "$prefix/.whole"
echo "$prefix"
