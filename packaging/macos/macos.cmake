# SPDX-FileCopyrightText: The Véletlen developers
# SPDX-License-Identifier: GPL-3.0-or-later

# macOS only, included from app/: an application bundle whose icon is
# MAINICON, an .icns made by iconutil from the PNGs application/ renders for Qt (the
# file names an iconset needs, from those sizes).
find_program(ICONUTIL iconutil REQUIRED)
set(iconset ${CMAKE_CURRENT_BINARY_DIR}/MAINICON.iconset)
set(icns ${CMAKE_CURRENT_BINARY_DIR}/MAINICON.icns)
get_target_property(png application_frame MAINICON_DIR)
get_target_property(icon_sizes application_frame MAINICON_SIZES)
list(TRANSFORM icon_sizes REPLACE "(.+)" "${png}/\\1.png" OUTPUT_VARIABLE icon_files)
add_custom_command(OUTPUT ${icns}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${iconset}
    COMMAND ${CMAKE_COMMAND} -E copy ${png}/16.png ${iconset}/icon_16x16.png
    COMMAND ${CMAKE_COMMAND} -E copy ${png}/32.png ${iconset}/icon_16x16@2x.png
    COMMAND ${CMAKE_COMMAND} -E copy ${png}/32.png ${iconset}/icon_32x32.png
    COMMAND ${CMAKE_COMMAND} -E copy ${png}/64.png ${iconset}/icon_32x32@2x.png
    COMMAND ${CMAKE_COMMAND} -E copy ${png}/128.png ${iconset}/icon_128x128.png
    COMMAND ${CMAKE_COMMAND} -E copy ${png}/256.png ${iconset}/icon_128x128@2x.png
    COMMAND ${CMAKE_COMMAND} -E copy ${png}/256.png ${iconset}/icon_256x256.png
    COMMAND ${ICONUTIL} --convert icns --output ${icns} ${iconset}
    DEPENDS ${icon_files}
    VERBATIM)
target_sources(veletlen PRIVATE ${icns})
add_dependencies(veletlen mainicon_pictures)
set_source_files_properties(${icns} PROPERTIES MACOSX_PACKAGE_LOCATION Resources)
set_target_properties(veletlen PROPERTIES
    MACOSX_BUNDLE ON
    MACOSX_BUNDLE_BUNDLE_NAME "Véletlen"
    MACOSX_BUNDLE_GUI_IDENTIFIER hu.veletlen.veletlen
    MACOSX_BUNDLE_ICON_FILE MAINICON.icns
    MACOSX_BUNDLE_SHORT_VERSION_STRING ${PROJECT_VERSION}
    MACOSX_BUNDLE_BUNDLE_VERSION ${PROJECT_VERSION})
