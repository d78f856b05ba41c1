# The one way a test executable joins CTest.
#
# plumbrook_add_test(<name>
#     LABELS <label>...              unit, ui, integration
#     SOURCES <file>...
#     [LIBRARIES <target>...]
#     [TIMEOUT <seconds>]            per test case; 120 when not given
#     [ENVIRONMENT <VAR=value>...]   on top of QT_QPA_PLATFORM=offscreen
#     [TEST_PREFIX <prefix>]
#     [SANITIZED])                   the executable's own sources under ASan and UBSan,
#                                    labelled "sanitized", with the sanitizers' options
#                                    (every test of the sanitized tree is)
#
# A GoogleTest executable on the shared test main (tests/support/TestMain.cpp: a QApplication,
# offscreen, on a fresh PLUMBROOK_HOME). With PLUMBROOK_TEST_EACH_CASE (dev), every test case is a
# CTest test of its own, so each runs in a process and a home of its own; without it (the CI trees)
# the executable is one CTest test that runs its cases one after another in one process, which
# starts Qt once rather than once a case, and the test main ends it when a case outruns TIMEOUT.
# With PLUMBROOK_TEST_LABELS, a test with none of those labels is left out of the build and of
# CTest, and so is a unit or UI test of a subsystem named in PLUMBROOK_TESTS_IN_SANITIZED_TREE.
#
# gtest_discover_tests(... PROPERTIES ...) flattens list values (two labels, two variables) into
# separate arguments and loses them silently, so the properties are set here instead, by a CTest
# include file that runs after the discovered tests are known.

include(GoogleTest)

# A test executable run whole as one CTest test fails after this long, whatever its cases' limits.
set(PLUMBROOK_TEST_BINARY_TIMEOUT 1800)

# Leaks are checked against the suppressions for what Qt and the system libraries keep until exit;
# full stacks on allocation, since the frames that tell Qt's own from ours lie deep inside Qt.
set(PLUMBROOK_SANITIZER_ENVIRONMENT
    "ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0"
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/sanitizers/lsan.supp:print_suppressions=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")

function(plumbrook_add_test name)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "SANITIZED" "TIMEOUT;TEST_PREFIX"
        "LABELS;SOURCES;LIBRARIES;ENVIRONMENT")
    if(ARG_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "plumbrook_add_test(${name}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
    endif()
    if(NOT ARG_LABELS OR NOT ARG_SOURCES)
        message(FATAL_ERROR "plumbrook_add_test(${name}) needs LABELS and SOURCES")
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()

    set(selected FALSE)
    foreach(label IN LISTS ARG_LABELS)
        if(NOT PLUMBROOK_TEST_LABELS OR label IN_LIST PLUMBROOK_TEST_LABELS)
            set(selected TRUE)
        endif()
    endforeach()
    if(PLUMBROOK_TESTS_IN_SANITIZED_TREE)
        # The subsystem is the test's folder under tests/.
        file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}/tests" "${CMAKE_CURRENT_SOURCE_DIR}")
        string(REGEX REPLACE "/.*" "" subsystem "${folder}")
        set(other_labels ${ARG_LABELS})
        list(REMOVE_ITEM other_labels unit ui)
        if(subsystem IN_LIST PLUMBROOK_TESTS_IN_SANITIZED_TREE AND NOT other_labels)
            set(selected FALSE)
        endif()
    endif()
    if(PLUMBROOK_SANITIZED_SUBSYSTEMS)
        set(ARG_SANITIZED TRUE)
    endif()

    add_executable(${name} ${ARG_SOURCES})
    plumbrook_set_defaults(${name})
    target_link_libraries(${name} PRIVATE plumbrook_test_main ${ARG_LIBRARIES})
    if(NOT selected)
        # Still a target, for what its folder sets on it, but built only on request.
        set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
        return()
    endif()
    set_property(GLOBAL APPEND PROPERTY PLUMBROOK_TEST_TARGETS ${name})

    set(labels ${ARG_LABELS})
    set(environment QT_QPA_PLATFORM=offscreen ${ARG_ENVIRONMENT})
    if(ARG_SANITIZED)
        target_compile_options(${name} PRIVATE ${PLUMBROOK_SANITIZER_FLAGS})
        target_link_options(${name} PRIVATE ${PLUMBROOK_SANITIZER_FLAGS})
        list(APPEND labels sanitized)
        list(APPEND environment ${PLUMBROOK_SANITIZER_ENVIRONMENT})
    endif()
    list(REMOVE_DUPLICATES labels)

    if(PLUMBROOK_TEST_EACH_CASE)
        gtest_discover_tests(${name}
            TEST_PREFIX "${ARG_TEST_PREFIX}"
            TEST_LIST ${name}_TESTS
            DISCOVERY_TIMEOUT 60)
        plumbrook_set_discovered_test_properties(${name}_TESTS
            LABELS "${labels}" TIMEOUT "${ARG_TIMEOUT}" ENVIRONMENT "${environment}")
    else()
        add_test(NAME ${ARG_TEST_PREFIX}${name} COMMAND ${name})
        # Each case keeps its own limit, kept by the test main; the whole run's is only a backstop.
        list(APPEND environment PLUMBROOK_TEST_CASE_TIMEOUT=${ARG_TIMEOUT})
        set_tests_properties(${ARG_TEST_PREFIX}${name} PROPERTIES
            LABELS "${labels}" TIMEOUT ${PLUMBROOK_TEST_BINARY_TIMEOUT} ENVIRONMENT "${environment}")
    endif()
endfunction()

# Sets properties on the tests that gtest_discover_tests will list in the variable <list>, when
# CTest reads them. Values are lists, passed quoted.
function(plumbrook_set_discovered_test_properties list)
    set(properties "")
    math(EXPR last "${ARGC} - 1")
    foreach(index RANGE 1 ${last} 2)
        math(EXPR value_index "${index} + 1")
        set(property "${ARGV${index}}")
        set(value "${ARGV${value_index}}")
        if(value MATCHES "]==]")
            message(FATAL_ERROR "property ${property} of ${list}: value cannot hold ]==]")
        endif()
        string(APPEND properties "\n    ${property} [==[${value}]==]")
    endforeach()
    set(file "${CMAKE_CURRENT_BINARY_DIR}/${list}_properties.cmake")
    file(WRITE "${file}"
        "if(NOT \"\${${list}}\" STREQUAL \"\")\n"
        "  set_tests_properties(\${${list}} PROPERTIES${properties})\n"
        "endif()\n")
    # After the include file gtest_discover_tests added, which defines the list.
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${file}")
endfunction()
