# corvane_add_test(<name> [HEADLESS] [LOCALE] SOURCES <files...> LIBS <targets...>)
# One GoogleTest executable per area. HEADLESS tests get a QCoreApplication main (no GUI
# libraries), the others a QApplication on the offscreen platform. Every test runs with
# user defaults and temporary files in a folder of its own and knows where the simulated
# core library is (CORVANE_TEST_CORE). LOCALE marks the tests of code that reads or writes
# numbers or the system's texts: they carry the label "locale", and CI runs them once more in a
# comma-decimal locale (ctest -L locale).
function(corvane_add_test name)
    cmake_parse_arguments(ARG "HEADLESS;LOCALE" "" "SOURCES;LIBS" ${ARGN})
    # main() is compiled into each test so it can set the test's own environment (user
    # defaults and temporary files in a folder of its own, the simulated core's path)
    # before anything reads it.
    add_executable(${name} ${ARG_SOURCES} "${PROJECT_SOURCE_DIR}/tests/support/TestMain.cpp")
    set(scratch "${CMAKE_CURRENT_BINARY_DIR}/${name}.home")
    file(MAKE_DIRECTORY "${scratch}/config" "${scratch}/tmp")
    target_compile_definitions(${name} PRIVATE
        CORVANE_TEST_SCRATCH="${scratch}"
        CORVANE_TEST_CORE_PATH="${CORVANE_CORE_BUILD_DIR}/libcorvane_core.so"
        CORVANE_TEST_BIN_DIR="${PROJECT_BINARY_DIR}")
    if(ARG_HEADLESS)
        target_link_libraries(${name} PRIVATE Qt6::Core)
        corvane_precompile_headers(${name} TESTS)
    else()
        target_compile_definitions(${name} PRIVATE CORVANE_TEST_GUI=1)
        target_link_libraries(${name} PRIVATE Qt6::Widgets)
        corvane_precompile_headers(${name} WIDGETS TESTS)
    endif()
    target_link_libraries(${name} PRIVATE corvane_options Qt6::Test GTest::gtest GTest::gmock ${ARG_LIBS})
    if(TARGET corvane_core)
        add_dependencies(${name} corvane_core)
    endif()
    set(labels "")
    if(ARG_LOCALE)
        set(labels locale)
    endif()
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 180 LABELS "${labels}")
endfunction()
