# SPDX-License-Identifier: GPL-3.0-or-later
# Renders the pictures into a fresh folder and checks that each of them is
# there and not empty.
file(REMOVE_RECURSE "${OUTPUT}")
if(WINE)
    # The Windows build, under Wine: the folder as Windows sees it there.
    execute_process(COMMAND ${CMAKE_COMMAND} -E env "WINEPREFIX=${WINEPREFIX}" WINEDEBUG=-all
        "${WINE}" "${PROGRAM}" "Z:${OUTPUT}" RESULT_VARIABLE result)
else()
    execute_process(COMMAND "${PROGRAM}" "${OUTPUT}" RESULT_VARIABLE result)
endif()
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the screenshot program failed: ${result}")
endif()
foreach(name 1-podaci 2-posete 3-pretraga 4-o-programu 5-pomoc 6-pisanje-posete)
    set(picture "${OUTPUT}/${name}.png")
    if(NOT EXISTS "${picture}")
        message(FATAL_ERROR "missing ${picture}")
    endif()
    file(SIZE "${picture}" size)
    if(size LESS 2000)
        message(FATAL_ERROR "${picture} is only ${size} bytes")
    endif()
endforeach()
