# SPDX-License-Identifier: GPL-3.0-or-later
# GoogleTest built from source with the project's own toolchain, for builds
# whose target is not the build machine: the build machine's libgtest cannot
# link into a Windows executable. Debian's libgtest-dev (or googletest)
# package puts the sources in /usr/src/googletest.
#
# Provides GTest::gtest and GTest::gtest_main as find_package(GTest) does.

set(BELVORA_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources, built when cross-compiling")
if(NOT EXISTS ${BELVORA_GOOGLETEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "No GoogleTest sources in ${BELVORA_GOOGLETEST_SOURCE}: install googletest "
                        "or set BELVORA_GOOGLETEST_SOURCE")
endif()

# GoogleTest's options honour normal variables. Static libraries only: the
# test executables must run without DLLs beside them.
set(BUILD_GMOCK OFF)
set(INSTALL_GTEST OFF)
set(BUILD_SHARED_LIBS OFF)

# SYSTEM: its headers raise no warnings in our code.
add_subdirectory(${BELVORA_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

# Our warnings-as-errors setting is for our code, not for GoogleTest's.
foreach(target gtest gtest_main)
    get_target_property(options ${target} COMPILE_OPTIONS)
    if(options)
        list(REMOVE_ITEM options -Werror /WX)
        set_property(TARGET ${target} PROPERTY COMPILE_OPTIONS ${options})
    endif()
endforeach()

if(NOT TARGET GTest::gtest)
    add_library(GTest::gtest ALIAS gtest)
endif()
if(NOT TARGET GTest::gtest_main)
    add_library(GTest::gtest_main ALIAS gtest_main)
endif()
