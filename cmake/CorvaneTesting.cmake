# In the sanitized build the test programs are not optimised: their own speed hardly matters (the
# libraries under test stay at -O1), while optimising instrumented GoogleTest and Qt templates is
# most of what compiling a test costs. A test program and the main whose precompiled headers it
# reuses must agree on this.
function(corvane_test_optimisation target)
    if(CORVANE_SANITIZE)
        target_compile_options(${target} PRIVATE -O0)
    endif()
endfunction()

# main() of every test program of a kind (gui: a QApplication on the offscreen platform;
# headless: a QCoreApplication), compiled once; its precompiled headers serve every test of
# that kind, instead of each test compiling the same headers again.
function(corvane_test_main kind)
    set(target corvane_test_main_${kind})
    if(TARGET ${target})
        return()
    endif()
    # main() sets the test's environment (user defaults and temporary files in a folder of its
    # own, the simulated core's path) before anything reads it. Its settings are defined in
    # the file rather than on the command line, which the precompiled headers must share with
    # every test.
    set(main "${CMAKE_CURRENT_BINARY_DIR}/corvane_test_main_${kind}.cpp")
    set(gui "")
    if(kind STREQUAL "gui")
        set(gui "#define CORVANE_TEST_GUI 1")
    endif()
    file(CONFIGURE OUTPUT "${main}" @ONLY CONTENT [[
// main() of the @kind@ tests, made by CorvaneTesting.cmake.
#define CORVANE_TEST_CORE_PATH "@CORVANE_CORE_BUILD_DIR@/libcorvane_core.so"
#define CORVANE_TEST_BIN_DIR "@PROJECT_BINARY_DIR@"
@gui@
#include "tests/support/TestMain.cpp"
]])
    add_library(${target} OBJECT "${main}")
    set_target_properties(${target} PROPERTIES AUTOMOC OFF)
    corvane_test_optimisation(${target})
    target_link_libraries(${target} PUBLIC corvane_options corvane_background GTest::gtest)
    if(kind STREQUAL "gui")
        target_link_libraries(${target} PUBLIC Qt6::Widgets corvane_test_case_guard)
        corvane_precompile_headers(${target} WIDGETS TESTS)
    else()
        target_link_libraries(${target} PUBLIC Qt6::Core)
        corvane_precompile_headers(${target} TESTS)
    endif()
endfunction()

# corvane_add_test(<name> [HEADLESS] [LOCALE] SOURCES <files...> LIBS <targets...>
#                  [SCREEN <offscreen screen configuration>] [SCALE <factor>])
# One GoogleTest executable per area. HEADLESS tests get a QCoreApplication main (no GUI
# libraries), the others a QApplication on the offscreen platform. Every test runs with
# user defaults and temporary files in a folder of its own and knows where the simulated
# core library is (CORVANE_TEST_CORE). LOCALE marks the tests of code that reads or writes
# numbers or the system's texts: they carry the label "locale", and CI runs them once more in a
# comma-decimal locale (ctest -L locale). SCREEN gives the offscreen platform the screens of a
# configuration file, SCALE runs the program at that QT_SCALE_FACTOR: a user's screen.
function(corvane_add_test name)
    cmake_parse_arguments(ARG "HEADLESS;LOCALE" "SCREEN;SCALE" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    corvane_test_optimisation(${name})
    if(CORVANE_UNITY_TESTS)
        set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 6)
        # A test's fixture lives in an unnamed namespace; included into a group's file, GCC no
        # longer sees it as the main file's own and warns of every test derived from it.
        target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
    endif()
    # The program's own folder for user defaults and temporary files (TestMain finds it beside
    # the program).
    set(scratch "${CMAKE_CURRENT_BINARY_DIR}/${name}.home")
    file(MAKE_DIRECTORY "${scratch}/config" "${scratch}/tmp")
    if(ARG_HEADLESS)
        set(kind headless)
        target_link_libraries(${name} PRIVATE Qt6::Core)
    else()
        set(kind gui)
        target_link_libraries(${name} PRIVATE Qt6::Widgets)
    endif()
    corvane_test_main(${kind})
    target_link_libraries(${name} PRIVATE corvane_test_main_${kind})
    if(CORVANE_PCH)
        target_precompile_headers(${name} REUSE_FROM corvane_test_main_${kind})
    endif()
    target_link_libraries(${name} PRIVATE corvane_options Qt6::Test GTest::gtest GTest::gmock ${ARG_LIBS})
    if(TARGET corvane_core)
        add_dependencies(${name} corvane_core)
    endif()
    set(labels "")
    if(ARG_LOCALE)
        set(labels locale)
    endif()
    set(platform "offscreen")
    if(ARG_SCREEN)
        set(platform "offscreen:configfile=${ARG_SCREEN}")
    endif()
    # A property's value passes the discovery as one word: the scale goes in a property of its own.
    set(scale "")
    if(ARG_SCALE)
        set(scale ENVIRONMENT_MODIFICATION "QT_SCALE_FACTOR=set:${ARG_SCALE}")
    endif()
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=${platform}" ${scale} TIMEOUT 180
            LABELS "${labels}")
endfunction()
