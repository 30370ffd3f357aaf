# Warnings and sanitizers shared by every target of the project.
add_library(corvane_options INTERFACE)
target_compile_options(corvane_options INTERFACE -Wall -Wextra -Wno-unused-parameter)
# Headers are included from the repository root: #include "core/ColumnKey.h".
target_include_directories(corvane_options INTERFACE "${PROJECT_SOURCE_DIR}")
if(CORVANE_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address)
elseif(CORVANE_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

# Where the build puts the simulated core library, so the application and the tests find it.
set(CORVANE_CORE_BUILD_DIR "${PROJECT_BINARY_DIR}/simcore")
