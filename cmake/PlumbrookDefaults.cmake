# Compiler settings shared by every target of the project.

find_program(PLUMBROOK_CCACHE ccache)
if(PLUMBROOK_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    set(CMAKE_CXX_COMPILER_LAUNCHER "${PLUMBROOK_CCACHE}")
endif()

# Warnings, C++20 and the Qt string-safety defines.
function(plumbrook_set_defaults target)
    target_compile_features(${target} PUBLIC cxx_std_20)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
    target_compile_definitions(${target} PRIVATE QT_NO_CAST_FROM_ASCII QT_NO_FOREACH)
endfunction()

set(PLUMBROOK_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
