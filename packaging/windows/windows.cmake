# SPDX-FileCopyrightText: The Véletlen developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Windows only, included from app/: the icon MAINICON as a resource of
# the executable, an .ico built from the PNGs rendered for Qt's resources.
find_program(ICOTOOL icotool REQUIRED)
set(MAINICON_ICO ${CMAKE_CURRENT_BINARY_DIR}/MAINICON.ico)
get_target_property(icon_dir veletlen MAINICON_DIR)
get_target_property(icon_sizes veletlen MAINICON_SIZES)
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
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/veletlen.rc.in veletlen.rc @ONLY)
target_sources(veletlen PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/veletlen.rc ${MAINICON_ICO})
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/veletlen.rc PROPERTIES OBJECT_DEPENDS ${MAINICON_ICO})
