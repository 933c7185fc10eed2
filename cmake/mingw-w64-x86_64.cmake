# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-compiling for 64-bit Windows with MinGW-w64 (posix thread model, for
# std::thread and friends), from Debian's g++-mingw-w64-x86-64-posix.
#
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DBELVORA_QT_WINDOWS=$(bash scripts/qt-windows.sh | tail -n 1)
#
# Without BELVORA_QT_WINDOWS only the Qt-free layers build (-DBELVORA_GUI=OFF).
#
# Programs built this way run under Wine, which CMake uses for tests and for
# anything else that runs a freshly built executable.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(BELVORA_MINGW_TRIPLE x86_64-w64-mingw32)

find_program(CMAKE_C_COMPILER NAMES ${BELVORA_MINGW_TRIPLE}-gcc-posix ${BELVORA_MINGW_TRIPLE}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${BELVORA_MINGW_TRIPLE}-g++-posix ${BELVORA_MINGW_TRIPLE}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${BELVORA_MINGW_TRIPLE}-windres windres REQUIRED)

# Headers and libraries come from the MinGW sysroot only; programs (code
# generators, moc and the like) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${BELVORA_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The static Qt for Windows that scripts/qt-windows.sh builds, where given
# (-DBELVORA_QT_WINDOWS=<its folder>): its libraries and CMake packages are
# searched as part of the sysroot, and its code generators (moc, rcc, uic)
# are the build machine's Qt of the same version.
if(BELVORA_QT_WINDOWS)
    list(APPEND CMAKE_FIND_ROOT_PATH ${BELVORA_QT_WINDOWS})
    set(QT_HOST_PATH /usr)
    set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES BELVORA_QT_WINDOWS)

# No MinGW runtime DLLs to ship next to the executables, and no link time in
# their headers: the same sources link to the same bytes.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -Wl,--no-insert-timestamp")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++ -Wl,--no-insert-timestamp")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++ -Wl,--no-insert-timestamp")

# Wine runs what we build: Debian 12 installs the 64-bit loader as
# /usr/lib/wine/wine64 without putting it on the PATH.
#
# It runs headless and quiet, in a prefix of its own under the build folder
# (BELVORA_WINEPREFIX to put it elsewhere), so that a fresh build folder gets
# a fresh prefix and the user's ~/.wine is left alone. Mono and Gecko are
# switched off: nothing we run needs them, and their installers would ask.
# Wine creates a missing prefix on its first start, which takes a while;
# scripts/windows-tests.sh does that before the tests run.
find_program(BELVORA_WINE NAMES wine64 wine PATHS /usr/lib/wine /usr/lib64/wine NO_CMAKE_FIND_ROOT_PATH)
if(BELVORA_WINE)
    if(NOT BELVORA_WINEPREFIX)
        set(BELVORA_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
    endif()
    set(CMAKE_CROSSCOMPILING_EMULATOR
        ${CMAKE_COMMAND} -E env
        WINEPREFIX=${BELVORA_WINEPREFIX}
        WINEDEBUG=-all
        "WINEDLLOVERRIDES=mscoree,mshtml="
        ${BELVORA_WINE})
endif()
