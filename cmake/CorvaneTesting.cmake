# corvane_add_test(<name> [HEADLESS] SOURCES <files...> LIBS <targets...>)
# One GoogleTest executable per area. HEADLESS tests get a QCoreApplication main (no GUI
# libraries), the others a QApplication on the offscreen platform. Every test runs with
# user defaults and temporary files in a folder of its own and knows where the simulated
# core library is (CORVANE_TEST_CORE).
function(corvane_add_test name)
    cmake_parse_arguments(ARG "HEADLESS" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    if(ARG_HEADLESS)
        set(test_main corvane_test_main_headless)
    else()
        set(test_main corvane_test_main_gui)
    endif()
    target_link_libraries(${name} PRIVATE corvane_options ${test_main} GTest::gtest GTest::gmock ${ARG_LIBS})
    if(TARGET corvane_core)
        add_dependencies(${name} corvane_core)
    endif()
    set(scratch "${CMAKE_CURRENT_BINARY_DIR}/${name}.home")
    file(MAKE_DIRECTORY "${scratch}/config" "${scratch}/tmp")
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen;XDG_CONFIG_HOME=${scratch}/config;TMPDIR=${scratch}/tmp;CORVANE_TEST_CORE=${CORVANE_CORE_BUILD_DIR}/libcorvane_core.so;CORVANE_TEST_BIN=${PROJECT_BINARY_DIR}"
            TIMEOUT 180)
endfunction()
