# Shared compile settings and small helpers for module, test and bench targets.

add_library(kiraru_options INTERFACE)
target_compile_options(kiraru_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wno-missing-field-initializers)
if(KIRARU_WERROR)
  target_compile_options(kiraru_options INTERFACE -Werror)
endif()
# GCC 12 warns about its own libstdc++ at -O3: `"text" + std::string(...)` inlines into a memcpy
# it calls overlapping (-Wrestrict, GCC bug 105651), and vector::insert of a short list into one
# it calls out of bounds or over-reading (-Warray-bounds, -Wstringop-overread/-overflow, GCC bug
# 107852); fixed in GCC 13. Nothing in our code to fix and the patterns are everywhere, so these
# are off for GCC 12's Release builds only; the -O2 builds, clang and the sanitizers still check.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  foreach(flag -Wno-restrict -Wno-array-bounds -Wno-stringop-overread -Wno-stringop-overflow)
    target_compile_options(kiraru_options INTERFACE $<$<CONFIG:Release>:${flag}>)
  endforeach()
endif()
if(KIRARU_FUZZ)
  # Coverage feedback for the library code the fuzz targets call, not only their own file.
  target_compile_options(kiraru_options INTERFACE -fsanitize=fuzzer-no-link)
endif()
if(KIRARU_SANITIZE OR KIRARU_FUZZ)
  target_compile_options(kiraru_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(kiraru_options INTERFACE -fsanitize=address,undefined)
endif()
if(KIRARU_FUZZ)
  # Coverage feedback from the libraries too, not only from the fuzz target's own file.
  target_compile_options(kiraru_options INTERFACE -fsanitize=fuzzer-no-link)
endif()

# kiraru_module(NAME SOURCES ... [DEPS ...] [PUBLIC_DEPS ...])
# One static library per folder; include paths are rooted at src/ so that
# includes read like "engine/storage/SettingsStore.h".
function(kiraru_module name)
  cmake_parse_arguments(M "" "" "SOURCES;DEPS;PUBLIC_DEPS" ${ARGN})
  if(M_SOURCES)
    add_library(${name} STATIC ${M_SOURCES})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC kiraru_options ${M_PUBLIC_DEPS} PRIVATE ${M_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE kiraru_options ${M_PUBLIC_DEPS} ${M_DEPS})
  endif()
endfunction()

# kiraru_test(NAME SOURCES ... DEPS ...) — a GoogleTest binary registered with CTest.
function(kiraru_test name)
  cmake_parse_arguments(T "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE kiraru_options ${T_DEPS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    KIRARU_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    KIRARU_BINARY_DIR="${CMAKE_BINARY_DIR}"
    KIRARU_ASSET_DIR="${KIRARU_ASSET_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
endfunction()

# kiraru_bench(NAME SOURCES ... DEPS ...) — a Google Benchmark binary, run by `make bench`.
function(kiraru_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE kiraru_options ${B_DEPS} benchmark::benchmark benchmark::benchmark_main)
  target_compile_definitions(${name} PRIVATE
    KIRARU_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    KIRARU_ASSET_DIR="${KIRARU_ASSET_DIR}")
  # `make bench` runs every binary in this folder.
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench-bin)
endfunction()

# kiraru_fuzz(NAME SOURCES ... DEPS ... [CORPUS DIR]) — a libFuzzer target (clang only), run by `make fuzz`.
# CORPUS is a folder of seed inputs in the repository.
function(kiraru_fuzz name)
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE kiraru_options ${F_DEPS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz-bin)
  if(F_CORPUS)
    file(WRITE ${CMAKE_BINARY_DIR}/fuzz-bin/${name}.seeds "${F_CORPUS}\n")
  endif()
endfunction()

# kiraru_make_pic_deferred(TARGET) — a shared library built from our static modules needs them
# compiled as position-independent code. Only those modules are, not every module: -fPIC keeps
# the compiler from inlining exported functions within a file. Runs once all targets exist.
function(kiraru_make_pic target)
  get_property(done GLOBAL PROPERTY KIRARU_PIC_DONE)
  if(target IN_LIST done OR NOT TARGET ${target})
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY KIRARU_PIC_DONE ${target})
  get_target_property(imported ${target} IMPORTED)
  if(imported)
    return()
  endif()
  get_target_property(type ${target} TYPE)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    set_property(TARGET ${target} PROPERTY POSITION_INDEPENDENT_CODE ON)
    get_target_property(deps ${target} LINK_LIBRARIES)
  else()
    set(deps)
  endif()
  get_target_property(interface_deps ${target} INTERFACE_LINK_LIBRARIES)
  foreach(dep IN LISTS deps interface_deps)
    # $<LINK_ONLY:x> and $<LINK_LIBRARY:FEATURE,x,y> name targets too.
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" dep "${dep}")
    string(REGEX REPLACE "^\\$<LINK_LIBRARY:[A-Z_]+,(.*)>$" "\\1" dep "${dep}")
    string(REPLACE "," ";" dep "${dep}")
    foreach(d IN LISTS dep)
      if(d AND TARGET "${d}")
        kiraru_make_pic("${d}")
      endif()
    endforeach()
  endforeach()
endfunction()

function(kiraru_make_pic_deferred target)
  # A deferred call reads its variables when it runs, so the name is written in now.
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL kiraru_make_pic [[${target}]])")
endfunction()
