# SPDX-FileCopyrightText: The Véletlen developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Read by CTest as it starts (a TEST_INCLUDE_FILES of tests/CMakeLists.txt):
# one test PREFIX.FUNCTION for each test function that the Qt Test program
# lists (-functions, on Qt's offscreen platform), run as RUNNER PROGRAM
# FUNCTION with the properties given. Set before: qt_test_cmake (CMake
# itself), qt_test_program, qt_test_prefix, qt_test_runner,
# qt_test_properties.
# A program that is not built or lists nothing is one failing test, with
# the same properties, so that a label still finds it.
if(NOT EXISTS "${qt_test_program}")
    add_test(${qt_test_prefix}_NOT_BUILT "${qt_test_program}")
    set_tests_properties(${qt_test_prefix}_NOT_BUILT PROPERTIES ${qt_test_properties})
    return()
endif()
execute_process(COMMAND "${qt_test_cmake}" -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
                        "${qt_test_program}" -functions
                OUTPUT_VARIABLE listed ERROR_VARIABLE errors RESULT_VARIABLE status)
string(REGEX MATCHALL "[A-Za-z_][A-Za-z_0-9]*\\(\\)" functions "${listed}")
if(NOT status EQUAL 0 OR NOT functions)
    message(WARNING "${qt_test_program} -functions: ${status} ${errors}")
    add_test(${qt_test_prefix}_NOT_LISTED "${qt_test_cmake}" -E false)
    set_tests_properties(${qt_test_prefix}_NOT_LISTED PROPERTIES ${qt_test_properties})
    return()
endif()
foreach(function IN LISTS functions)
    string(REPLACE "()" "" function "${function}")
    add_test(${qt_test_prefix}.${function} ${qt_test_runner} "${qt_test_program}" ${function})
    set_tests_properties(${qt_test_prefix}.${function} PROPERTIES ${qt_test_properties})
endforeach()
