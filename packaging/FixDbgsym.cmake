# SPDX-FileCopyrightText: The Véletlen developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Run by cpack after the packages are made (CPACK_POST_BUILD_SCRIPTS). CMake
# 3.25 writes the debug-symbol package's md5sums with the absolute staging
# path, which dpkg cannot check and which differs from build to build. The
# package is rebuilt from its own contents with the paths relative, and with
# the documentation link to the program's package that Debian's debug-symbol
# packages carry.
foreach(file IN LISTS CPACK_PACKAGE_FILES)
    if(NOT file MATCHES "\\.ddeb$")
        continue()
    endif()
    get_filename_component(name ${file} NAME_WE)
    string(REGEX REPLACE "_.*" "" package "${name}")
    string(REGEX REPLACE "-dbgsym$" "" main_package "${package}")
    set(tree ${CPACK_TOPLEVEL_DIRECTORY}/dbgsym-rebuild)
    file(REMOVE_RECURSE ${tree})
    execute_process(COMMAND dpkg-deb --raw-extract ${file} ${tree} COMMAND_ERROR_IS_FATAL ANY)
    # Debug files are data, not programs.
    execute_process(COMMAND find ${tree}/usr/lib/debug -type f -exec chmod 0644 {} + COMMAND_ERROR_IS_FATAL ANY)
    file(MAKE_DIRECTORY ${tree}/usr/share/doc)
    file(CREATE_LINK ${main_package} ${tree}/usr/share/doc/${package} SYMBOLIC)
    execute_process(
        COMMAND sh -c "find . -path ./DEBIAN -prune -o -type f -printf '%P\\n' | LC_ALL=C sort | xargs -r md5sum >DEBIAN/md5sums"
        WORKING_DIRECTORY ${tree} COMMAND_ERROR_IS_FATAL ANY)
    if(DEFINED ENV{SOURCE_DATE_EPOCH})
        execute_process(COMMAND find ${tree} -exec touch -h -d @$ENV{SOURCE_DATE_EPOCH} {} +
            COMMAND_ERROR_IS_FATAL ANY)
    endif()
    execute_process(COMMAND dpkg-deb --root-owner-group -Zxz --build ${tree} ${file}
        OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE_RECURSE ${tree})
endforeach()
