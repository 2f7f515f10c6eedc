# SPDX-FileCopyrightText: The Véletlen developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Release builds on GCC and Clang: the hardening a Debian-built program has,
# and no build path or build time in what is built. The user's or the
# distribution's CXXFLAGS and LDFLAGS come after these, so theirs win.
include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
    set(release_flags -fstack-protector-strong -Wformat -Werror=format-security)
    # Windows code probes every stack page anyway (__chkstk), and GCC 12's
    # clash protection fails there (internal error in seh_emit_stackalloc).
    if(NOT WIN32)
        list(APPEND release_flags -fstack-clash-protection)
    endif()
    # A level given by the user or the distribution is left as it is.
    if(NOT CMAKE_CXX_FLAGS MATCHES "_FORTIFY_SOURCE")
        list(PREPEND release_flags -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2)
    endif()
    if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i[3-6]86)$")
        list(APPEND release_flags -fcf-protection)
    endif()
    # Sources and generated files are named relative to the tree.
    list(APPEND release_flags -ffile-prefix-map=${PROJECT_SOURCE_DIR}=.)
    string(FIND "${PROJECT_BINARY_DIR}/" "${PROJECT_SOURCE_DIR}/" binary_in_source)
    if(NOT binary_in_source EQUAL 0)
        list(APPEND release_flags -ffile-prefix-map=${PROJECT_BINARY_DIR}=build)
    endif()
    list(JOIN release_flags " " release_flags)
    set(CMAKE_CXX_FLAGS "${release_flags} ${CMAKE_CXX_FLAGS}")
    if(WIN32)
        # PE has no RELRO; its counterparts are ASLR with a high-entropy
        # base and DEP. Linked statically, the stack protector's library
        # needs no DLL beside the program.
        set(release_link_flags "-Wl,--dynamicbase,--high-entropy-va,--nxcompat")
    else()
        set(release_link_flags "-Wl,-z,relro -Wl,-z,now")
    endif()
    foreach(kind IN ITEMS EXE SHARED MODULE)
        set(CMAKE_${kind}_LINKER_FLAGS "${release_link_flags} ${CMAKE_${kind}_LINKER_FLAGS}")
    endforeach()
endif()

# The time written into what is built (rcc's resource dates, the package's
# file dates): SOURCE_DATE_EPOCH as given at configure time, else the time of
# the last commit.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(VELETLEN_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
else()
    find_package(Git QUIET)
    if(GIT_FOUND)
        execute_process(COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} log -1 --format=%ct
            OUTPUT_VARIABLE VELETLEN_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    endif()
endif()
if(VELETLEN_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    # Every build step that CMake does not compile or link (rcc, the icon
    # renderer, gzip) runs with it.
    set_property(GLOBAL PROPERTY RULE_LAUNCH_CUSTOM
        "${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${VELETLEN_SOURCE_DATE_EPOCH}")
else()
    set(VELETLEN_SOURCE_DATE_EPOCH "")
endif()
