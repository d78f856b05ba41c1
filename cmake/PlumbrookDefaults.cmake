# Compiler settings shared by every target of the project.

find_program(PLUMBROOK_CCACHE ccache)
if(PLUMBROOK_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    set(CMAKE_CXX_COMPILER_LAUNCHER "${PLUMBROOK_CCACHE}")
endif()

# lld links several times faster than the default linker (scripts/lib.sh installs it).
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=lld" PLUMBROOK_HAVE_LLD)
if(PLUMBROOK_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
endif()

# Warnings, C++20 and the Qt string-safety defines.
function(plumbrook_set_defaults target)
    target_compile_features(${target} PUBLIC cxx_std_20)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
    target_compile_definitions(${target} PRIVATE QT_NO_CAST_FROM_ASCII QT_NO_FOREACH)
endfunction()

# Sanitized code is compiled at -Og: with the sanitizers it compiles in about a fifth less time than at
# -O1, and the tests still run on lightly optimised code. GCC's maybe-uninitialized analysis
# misreads the sanitizers' instrumentation (std::optional<QString> moves); the release tree checks
# the same libraries for it unsanitized.
set(PLUMBROOK_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all
    -Og -Wno-maybe-uninitialized)

# QML compiled ahead of time into C++ is what ships; the trees that only test can load the QML as
# written (it behaves the same) and skip compiling a C++ file for each QML file.
option(PLUMBROOK_QML_CACHEGEN "Compile the QML modules' files ahead of time" ON)
set(PLUMBROOK_QML_MODULE_OPTIONS "")
if(NOT PLUMBROOK_QML_CACHEGEN)
    set(PLUMBROOK_QML_MODULE_OPTIONS NO_CACHEGEN)
endif()

# The C++ that the QML compiler writes, one file for each QML file, is compiled in batches: each
# file names its own namespace, and apart these compiles took a fifth of a release build. The
# project's own sources in those targets are still compiled one by one.
option(PLUMBROOK_QML_CACHE_BATCHES "Compile the C++ generated from QML files in unity batches" OFF)
function(plumbrook_batch_qml_cache directory)
    get_property(targets DIRECTORY "${directory}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(sources ${target} SOURCES)
        if(NOT sources)
            continue()
        endif()
        list(FILTER sources INCLUDE REGEX "/\\.rcc/qmlcache/.*_qml\\.cpp$")
        if(sources)
            set_property(SOURCE ${sources} TARGET_DIRECTORY ${target} PROPERTY UNITY_GROUP qmlcache)
            set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
        endif()
    endforeach()
    get_property(children DIRECTORY "${directory}" PROPERTY SUBDIRECTORIES)
    foreach(child IN LISTS children)
        plumbrook_batch_qml_cache("${child}")
    endforeach()
endfunction()

# Makes a library's own headers, and only those, reachable as "<its folder under src/>/<path>"
# (for example "foundation/files/FileUtility.h"): by the library itself and by whatever links it.
# Each library gets an include root of its own in the build tree holding a link to its folder, so
# a library that includes another's header without linking it fails to compile. Subfolders that
# are libraries of their own (they have a CMakeLists.txt) are left out.
function(plumbrook_export_headers target)
    file(RELATIVE_PATH prefix "${PROJECT_SOURCE_DIR}/src" "${CMAKE_CURRENT_SOURCE_DIR}")
    set(root "${PROJECT_BINARY_DIR}/include/${target}")
    file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS
        RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}/*")
    set(own_children "")
    set(nested_library FALSE)
    foreach(child IN LISTS children)
        if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt")
            set(nested_library TRUE)
        elseif(IS_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/${child}" OR child MATCHES "\\.h$")
            list(APPEND own_children "${child}")
        endif()
    endforeach()
    get_filename_component(parent "${root}/${prefix}" DIRECTORY)
    file(MAKE_DIRECTORY "${parent}")
    if(nested_library)
        # Never make links inside the source folder through an earlier link to it.
        if(IS_SYMLINK "${root}/${prefix}")
            file(REMOVE "${root}/${prefix}")
        endif()
        file(MAKE_DIRECTORY "${root}/${prefix}")
        foreach(child IN LISTS own_children)
            file(CREATE_LINK "${CMAKE_CURRENT_SOURCE_DIR}/${child}" "${root}/${prefix}/${child}" SYMBOLIC)
        endforeach()
    else()
        file(CREATE_LINK "${CMAKE_CURRENT_SOURCE_DIR}" "${root}/${prefix}" SYMBOLIC RESULT failed)
        if(failed)
            message(FATAL_ERROR "Cannot link ${root}/${prefix} to ${CMAKE_CURRENT_SOURCE_DIR} (${failed}); "
                "remove ${root} and configure again")
        endif()
    endif()
    target_include_directories(${target} PUBLIC "${root}")
    plumbrook_check_headers_alone(${target} "${prefix}" "${own_children}")
endfunction()

# The layers, checked: each of the library's headers compiled alone, against only what the library
# states (its own include root and what it links PUBLIC). A header that needs a library linked
# PRIVATE, or one not linked at all, fails. Built by the target plumbrook_layers (scripts/test).
function(plumbrook_check_headers_alone target prefix children)
    set(headers "")
    foreach(child IN LISTS children)
        if(IS_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/${child}")
            file(GLOB_RECURSE found CONFIGURE_DEPENDS RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}"
                "${CMAKE_CURRENT_SOURCE_DIR}/${child}/*.h")
            list(APPEND headers ${found})
        else()
            list(APPEND headers "${child}")
        endif()
    endforeach()
    # A plugin's own headers are checked with the plugin (plumbrook_add_plugin).
    get_directory_property(plugin_headers PLUMBROOK_PLUGIN_HEADERS)
    if(plugin_headers)
        list(REMOVE_ITEM headers ${plugin_headers})
    endif()
    plumbrook_compile_headers_alone(${target} "${prefix}" "${headers}" ${target})
endfunction()

# Compiles each header "<prefix>/<header>" alone, in a source of its own, against only the targets
# that follow; the target plumbrook_layers builds them all.
function(plumbrook_compile_headers_alone target prefix headers)
    set(sources "")
    foreach(header IN LISTS headers)
        set(source "${CMAKE_CURRENT_BINARY_DIR}/${target}_headers_alone/${header}.cpp")
        set(written "")
        set(content "#include \"${prefix}/${header}\"\n")
        if(EXISTS "${source}")
            file(READ "${source}" written)
        endif()
        if(NOT written STREQUAL content)
            file(WRITE "${source}" "${content}")
        endif()
        list(APPEND sources "${source}")
    endforeach()
    if(NOT sources)
        return()
    endif()
    add_library(${target}_headers_alone OBJECT EXCLUDE_FROM_ALL ${sources})
    plumbrook_set_defaults(${target}_headers_alone)
    # Each header in a source of its own, never merged with others in a unity build.
    set_target_properties(${target}_headers_alone PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF UNITY_BUILD OFF)
    target_link_libraries(${target}_headers_alone PRIVATE ${ARGN})
    plumbrook_add_to_layers(${target}_headers_alone)
endfunction()

# What building plumbrook_layers checks (scripts/test builds it).
function(plumbrook_add_to_layers target)
    if(NOT TARGET plumbrook_layers)
        add_custom_target(plumbrook_layers)
    endif()
    add_dependencies(plumbrook_layers ${target})
endfunction()

# Every symbol a shared object of ours uses must be defined by what it links: a call that nothing
# on its link line defines fails the build, not the load. The app is linked statically and exports
# nothing, so a plugin it loads can resolve none of the app's symbols.
function(plumbrook_link_no_undefined target)
    target_link_options(${target} PRIVATE "LINKER:-z,defs")
endfunction()

# A plugin that the app loads when first used (platform/plugins/Plugins.h), built as
# lib<OUTPUT_NAME>.so into the plugin folder of the build tree and installed into that of the
# prefix. It links LIBRARIES and builds against the headers of the libraries in HEADERS_OF (the
# interface it implements) without linking them: what it uses of those must be defined inline,
# which linking with no undefined symbol checks. plumbrook_layers compiles its headers alone
# against the same, and links it. Add it before a library of the same folder, whose own check then
# leaves the plugin's headers out.
#
# plumbrook_add_plugin(<target> OUTPUT_NAME <name> CLASS_NAME <class> SOURCES <file>...
#     [LIBRARIES <target>...] [HEADERS_OF <target>...])
function(plumbrook_add_plugin target)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "" "OUTPUT_NAME;CLASS_NAME" "SOURCES;LIBRARIES;HEADERS_OF")
    if(ARG_UNPARSED_ARGUMENTS OR NOT ARG_OUTPUT_NAME OR NOT ARG_CLASS_NAME OR NOT ARG_SOURCES)
        message(FATAL_ERROR "plumbrook_add_plugin(${target}) needs OUTPUT_NAME, CLASS_NAME and SOURCES only")
    endif()
    # What the plugin and the check of its headers build against.
    add_library(${target}_against INTERFACE)
    foreach(library IN LISTS ARG_HEADERS_OF)
        target_include_directories(${target}_against INTERFACE
            $<TARGET_PROPERTY:${library},INTERFACE_INCLUDE_DIRECTORIES>)
    endforeach()
    target_link_libraries(${target}_against INTERFACE ${ARG_LIBRARIES})

    qt_add_plugin(${target} SHARED CLASS_NAME ${ARG_CLASS_NAME})
    target_sources(${target} PRIVATE ${ARG_SOURCES})
    plumbrook_set_defaults(${target})
    set_target_properties(${target} PROPERTIES
        OUTPUT_NAME ${ARG_OUTPUT_NAME}
        LIBRARY_OUTPUT_DIRECTORY ${PLUMBROOK_PLUGIN_OUTPUT_DIRECTORY}
        # Installed in <libdir>/plumbrook/plugins: the app's shared libraries are one folder up.
        INSTALL_RPATH "$ORIGIN/..")
    target_link_libraries(${target} PRIVATE ${target}_against)
    plumbrook_link_no_undefined(${target})
    install(TARGETS ${target} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/plumbrook/plugins)

    set(headers ${ARG_SOURCES})
    list(FILTER headers INCLUDE REGEX "\\.h$")
    set_property(DIRECTORY APPEND PROPERTY PLUMBROOK_PLUGIN_HEADERS ${headers})
    plumbrook_compile_headers_alone(${target} "${CMAKE_CURRENT_SOURCE_DIR}" "${headers}" ${target}_against)
    plumbrook_add_to_layers(${target})
endfunction()
