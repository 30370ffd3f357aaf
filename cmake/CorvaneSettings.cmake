# Warnings and sanitizers shared by every target of the project.
add_library(corvane_options INTERFACE)
target_compile_options(corvane_options INTERFACE -Wall -Wextra -Wno-unused-parameter)
# Headers are included from the repository root: #include "core/ColumnKey.h".
target_include_directories(corvane_options INTERFACE "${PROJECT_SOURCE_DIR}")
if(CORVANE_FUZZ)
    # The usual fuzzing build: -O1 runs nearly as fast as -O2 and compiles much sooner, and a
    # crash's stack trace needs line tables only.
    add_compile_options(-O1 -gline-tables-only)
    add_compile_options(-fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address)
elseif(CORVANE_SANITIZE)
    # Line tables are all a report needs, and -O1 keeps its stack traces whole: both make the
    # instrumented build far cheaper to compile and link than full debug information at -O2.
    add_compile_options(-O1 -g1)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

# Where the build puts the simulated core library, so the application and the tests find it.
set(CORVANE_CORE_BUILD_DIR "${PROJECT_BINARY_DIR}/simcore")

# Test programs compiled a few files at a time as one unit, so the Qt and GoogleTest templates
# they share are instantiated and compiled once per group rather than once per file. Off by
# default, where editing one test recompiles that file alone; CI turns it on for a cold build.
# Helpers in a test file's unnamed namespace then need names no other test of its program uses.
option(CORVANE_UNITY_TESTS "Compile each test program's files in groups" OFF)

# Precompiled Qt and standard headers. Off by default, so ccache keeps sharing objects between
# build folders; CI turns it on, where most of a cold build's time goes into parsing Qt headers
# again for every file. Every file must still include what it uses: the plain build checks that.
option(CORVANE_PCH "Precompile the Qt and standard headers most files include" OFF)
set(corvane_pch_core <QObject> <QString> <QStringList> <QVariant> <QHash> <QList> <QJsonObject>
    <algorithm> <functional> <map> <memory> <optional> <string> <vector>)
set(corvane_pch_widgets <QApplication> <QWidget> <QPainter> <QTimer> <QLabel> <QLineEdit>
    <QBoxLayout> <QEvent>)
# Not <QTest>: it reads macros naming each test's own folders, which would keep one test's
# precompiled headers from serving the others.
set(corvane_pch_tests <gtest/gtest.h>)

# corvane_precompile_headers(<target> [WIDGETS] [TESTS])
function(corvane_precompile_headers target)
    if(NOT CORVANE_PCH)
        return()
    endif()
    cmake_parse_arguments(ARG "WIDGETS;TESTS" "" "" ${ARGN})
    set(headers ${corvane_pch_core})
    if(ARG_WIDGETS)
        list(APPEND headers ${corvane_pch_widgets})
    endif()
    if(ARG_TESTS)
        list(APPEND headers ${corvane_pch_tests})
    endif()
    target_precompile_headers(${target} PRIVATE ${headers})
endfunction()
