# SPDX-FileCopyrightText: The Véletlen developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Windows only, included from packaging/: the program with its licences,
# as an NSIS installer (Start-menu entry, uninstaller, upgrades in place)
# and a portable zip.
# packaging/ names the packages and makes them (add_packages).
install(TARGETS veletlen RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSES/GPL-3.0-or-later.txt DESTINATION licenses)

# Qt is linked in statically under the LGPL-3: its licence texts, those of
# the libraries built into it, and where its source comes from.
find_path(QT_LICENSES_DIR LGPL-3.0-only.txt
    PATHS ${QT6_INSTALL_PREFIX}/licenses/qtbase/LICENSES NO_DEFAULT_PATH REQUIRED)
get_filename_component(qt_licenses ${QT_LICENSES_DIR} DIRECTORY)
file(READ ${qt_licenses}/debian-source-version qt_source_version)
string(STRIP "${qt_source_version}" qt_source_version)
configure_file(${CMAKE_CURRENT_LIST_DIR}/Qt.txt.in Qt.txt @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/Qt.txt DESTINATION licenses)
install(DIRECTORY ${qt_licenses}/ DESTINATION licenses/Qt)

include(${CMAKE_CURRENT_LIST_DIR}/identity.cmake)
set(CPACK_PACKAGE_VENDOR "${VELETLEN_PUBLISHER}")
set(CPACK_PACKAGE_FILE_NAME veletlen-${PROJECT_VERSION}-win64)
set(CPACK_GENERATOR NSIS ZIP)
# The symbols stay in build-windows/veletlen.exe; the packages ship it stripped.
set(CPACK_STRIP_FILES ON)
# The installer's script is this project's own (nsis/NSIS.template.in):
# CPack's assumes the program in bin\, runs the old uninstaller before
# asking for the folder and leaves it behind, and leaves a key of its own.
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR}/nsis)
# The folder in Program Files and the registry key keep to ASCII; what the
# user reads is the product's name.
set(CPACK_PACKAGE_INSTALL_DIRECTORY Veletlen)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Veletlen)
set(CPACK_NSIS_MUI_ICON ${CMAKE_BINARY_DIR}/app/MAINICON.ico)
set(CPACK_NSIS_MUI_UNIICON ${CMAKE_BINARY_DIR}/app/MAINICON.ico)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSES/GPL-3.0-or-later.txt)
set(CPACK_VELETLEN_PRODUCT_NAME "${VELETLEN_PRODUCT_NAME}")
set(CPACK_VELETLEN_DESCRIPTION "${VELETLEN_DESCRIPTION}")
set(CPACK_VELETLEN_INSTALLER_DESCRIPTION "${VELETLEN_PRODUCT_NAME} telepítő")
set(CPACK_VELETLEN_COPYRIGHT "${VELETLEN_COPYRIGHT}; ${VELETLEN_LICENCE}")
set(CPACK_VELETLEN_HOMEPAGE "${VELETLEN_HOMEPAGE}")
set(CPACK_VELETLEN_RUNNING_MUTEX "${VELETLEN_RUNNING_MUTEX}")
# The zip unpacks into one folder of its own name.
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
