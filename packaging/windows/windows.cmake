# SPDX-FileCopyrightText: The Véletlen developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Windows only, included from app/: the executable's resources. The icon
# MAINICON, an .ico built from the PNGs application/ renders for Qt's
# resources; the version information and the application manifest.
include(${CMAKE_CURRENT_LIST_DIR}/identity.cmake)
find_program(ICOTOOL icotool REQUIRED)
set(MAINICON_ICO ${CMAKE_CURRENT_BINARY_DIR}/MAINICON.ico)
get_target_property(icon_dir application_frame MAINICON_DIR)
get_target_property(icon_sizes application_frame MAINICON_SIZES)
list(TRANSFORM icon_sizes REPLACE "(.+)" "${icon_dir}/\\1.png" OUTPUT_VARIABLE icon_files)
set(small_pngs ${icon_files})
set(large_png ${icon_files})
list(FILTER small_pngs EXCLUDE REGEX "/256\\.png$")
list(FILTER large_png INCLUDE REGEX "/256\\.png$")
add_custom_command(OUTPUT ${MAINICON_ICO}
    # The 256 px picture stays PNG-compressed inside the .ico, as Windows expects.
    COMMAND ${ICOTOOL} --create --output=${MAINICON_ICO} ${small_pngs}
            --raw=${large_png}
    DEPENDS ${icon_files}
    VERBATIM)
set(VELETLEN_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/veletlen.manifest)
configure_file(${CMAKE_CURRENT_LIST_DIR}/veletlen.manifest.in ${VELETLEN_MANIFEST} @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/veletlen.rc.in veletlen.rc @ONLY)
target_sources(veletlen PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/veletlen.rc ${MAINICON_ICO})
add_dependencies(veletlen mainicon_pictures)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/veletlen.rc PROPERTIES OBJECT_DEPENDS "${MAINICON_ICO};${VELETLEN_MANIFEST}")
target_compile_definitions(veletlen PRIVATE VELETLEN_RUNNING_MUTEX="${VELETLEN_RUNNING_MUTEX}")
