# Project-wide compile settings, applied through one INTERFACE target so that every target of ours
# gets the same strict Qt defines and warnings.
add_library(kestrix_flags INTERFACE)
target_compile_definitions(kestrix_flags INTERFACE
    QT_NO_CAST_TO_ASCII
    QT_NO_CAST_FROM_BYTEARRAY
    QT_NO_URL_CAST_FROM_STRING
    QT_STRICT_ITERATORS
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_USE_QSTRINGBUILDER
    QT_DISABLE_DEPRECATED_BEFORE=0x050F00
    _GLIBCXX_ASSERTIONS)
target_compile_options(kestrix_flags INTERFACE -Wall -Wextra -Wpedantic -Werror=return-type -Wno-unused-parameter)

# The test build treats warnings as errors so that they are fixed when they appear; the run build does
# not, because a newer compiler on a user's machine must not stop the program from building.
option(KESTRIX_WERROR "Treat compiler warnings as errors" OFF)
if(KESTRIX_WERROR)
    target_compile_options(kestrix_flags INTERFACE -Werror)
endif()

# ThreadSanitizer builds only the core and the tests of its threaded parts (tests/CMakeLists.txt), in a
# folder of its own: it cannot share a process with AddressSanitizer.
option(KESTRIX_TSAN "Build the core and its threaded tests with ThreadSanitizer" OFF)
if(KESTRIX_TSAN AND KESTRIX_SANITIZE)
    message(FATAL_ERROR "KESTRIX_TSAN and KESTRIX_SANITIZE exclude each other: use two build folders")
endif()

set(KESTRIX_FUZZ OFF)
if(KESTRIX_TSAN)
    target_compile_options(kestrix_flags INTERFACE -fsanitize=thread -fno-omit-frame-pointer
        -DQT_FORCE_ASSERTS)
    target_link_options(kestrix_flags INTERFACE -fsanitize=thread)
elseif(KESTRIX_SANITIZE)
    set(san -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    # vptr checks misfire across the Qt libraries, which are built without RTTI instrumentation.
    list(APPEND san -fno-sanitize=vptr)
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        # The function check trips over Qt's slot trampolines; libFuzzer needs coverage hooks in the code it fuzzes.
        list(APPEND san -fno-sanitize=function -fsanitize=fuzzer-no-link)
        set(KESTRIX_FUZZ ON)
    endif()
    target_compile_options(kestrix_flags INTERFACE ${san} -DQT_FORCE_ASSERTS)
    target_link_options(kestrix_flags INTERFACE -fsanitize=address,undefined)
else()
    target_compile_definitions(kestrix_flags INTERFACE $<$<CONFIG:Release,RelWithDebInfo>:_FORTIFY_SOURCE=2>)
endif()

# With Ninja, moc for a target reruns only when a header it already knew changes, so a header added
# later (picked up by a folder glob) would never be moc'ed in an existing build folder. Listing the
# target's headers as inputs of its moc step makes a new header rerun it.
function(kestrix_moc_new_headers target)
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.h$")
    set_property(TARGET ${target} APPEND PROPERTY AUTOGEN_TARGET_DEPENDS ${sources})
endfunction()
