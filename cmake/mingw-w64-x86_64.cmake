# SPDX-FileCopyrightText: The Véletlen developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Cross-building for 64-bit Windows with Debian's mingw-w64 compilers. The
# posix thread model: Qt's threads need std::thread and std::mutex.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(mingw_prefix x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_prefix}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_prefix}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_prefix}-windres)

# Libraries, headers and CMake packages only from the Windows side (and the
# prefixes given on top of it); programs from the build machine.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${mingw_prefix})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests and generators run through Wine; a private WINEPREFIX is the
# caller's to give.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    find_program(wine64_program wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
    if(wine64_program)
        set(CMAKE_CROSSCOMPILING_EMULATOR ${wine64_program})
    endif()
endif()
