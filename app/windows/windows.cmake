# SPDX-License-Identifier: GPL-3.0-or-later
# belvora.exe as a Windows program, and the portable folder that CPack packs
# into Belvora-<version>-windows-x64.zip: belvora.exe with Qt linked in
# statically, LICENSE, PROCITAJ.txt and LICENSES/ with Qt's licence texts.
# Included from app/CMakeLists.txt.

set(windows ${CMAKE_CURRENT_SOURCE_DIR}/windows)
set(generated ${CMAKE_CURRENT_BINARY_DIR}/windows)

# The resources: icon, version and manifest. The manifest is embedded through
# the .rc as resource 1, the one Windows reads at process creation; MinGW's
# own default manifest, where a toolchain has one, gives way to it at link
# time.
set(BELVORA_ICON ${PROJECT_SOURCE_DIR}/icon/belvora.ico)
set(BELVORA_MANIFEST ${generated}/belvora.manifest)
set(BELVORA_VERSION_COMMAS ${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0)
set(BELVORA_VERSION_QUAD ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0)
configure_file(${windows}/belvora.manifest.in ${BELVORA_MANIFEST} @ONLY)
configure_file(${windows}/belvora.rc.in ${generated}/belvora.rc @ONLY)
target_sources(belvora PRIVATE ${generated}/belvora.rc)
# The resource compiler reports no dependencies of its own.
set_source_files_properties(${generated}/belvora.rc PROPERTIES OBJECT_DEPENDS "${BELVORA_ICON};${BELVORA_MANIFEST}")

# Texts for Notepad: Windows line ends, and UTF-8 marked by its byte order
# mark, so that č, ć, š, ž and đ show right in every version of it.
function(belvora_windows_text template output)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${template})
    file(READ ${template} text)
    string(CONFIGURE "${text}" text @ONLY)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}")
    string(ASCII 239 187 191 bom)
    file(WRITE ${output}.tmp "${bom}${text}")
    file(COPY_FILE ${output}.tmp ${output} ONLY_IF_DIFFERENT)
    file(REMOVE ${output}.tmp)
endfunction()

belvora_windows_text(${windows}/PROCITAJ.txt ${generated}/PROCITAJ.txt)
install(TARGETS belvora RUNTIME DESTINATION .)
install(FILES ${generated}/PROCITAJ.txt DESTINATION .)

# Qt is linked into belvora.exe statically, with its default plugins for
# Windows: the windows platform and the windowsvista style. The LGPL asks
# for its licence texts beside the program, a word on where Qt's source is
# and a way to relink; scripts/qt-windows.sh leaves the texts and the name of
# the source package in the Qt folder's licenses/.
get_target_property(qt_core_type Qt6::Core TYPE)
if(NOT qt_core_type STREQUAL STATIC_LIBRARY)
    message(FATAL_ERROR "The Windows build links Qt statically: give it the Qt of scripts/qt-windows.sh "
                        "(-DBELVORA_QT_WINDOWS=<its folder>)")
endif()
cmake_path(GET Qt6_DIR PARENT_PATH qt_prefix) # <prefix>/lib/cmake
cmake_path(GET qt_prefix PARENT_PATH qt_prefix) # <prefix>/lib
cmake_path(GET qt_prefix PARENT_PATH qt_prefix)
set(qt_licenses ${qt_prefix}/licenses)
if(NOT EXISTS ${qt_licenses}/SOURCES.txt)
    message(FATAL_ERROR "No licence texts in ${qt_licenses}: the archive could not carry them. "
                        "Build Qt for Windows with scripts/qt-windows.sh.")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${qt_licenses}/SOURCES.txt)
file(STRINGS ${qt_licenses}/SOURCES.txt qt_source LIMIT_COUNT 1) # "qt6-base <Debian version>"
string(REPLACE " " "=" BELVORA_QT_SOURCE_APT "${qt_source}")
set(BELVORA_QT_SOURCE "${qt_source}")
set(BELVORA_QT_VERSION ${Qt6_VERSION})
belvora_windows_text(${windows}/Qt.txt ${generated}/Qt.txt)
# Every licence text of Qt Base but two that do not apply here: the
# commercial licence (Qt is used under the LGPL) and the documentation's.
file(GLOB qt_licence_texts ${qt_licenses}/*.txt ${qt_licenses}/*.copyright)
list(FILTER qt_licence_texts EXCLUDE REGEX "/(SOURCES|LicenseRef-Qt-Commercial|GFDL-[^/]*)\\.txt$")
install(FILES ${generated}/Qt.txt ${qt_licence_texts} DESTINATION LICENSES)
