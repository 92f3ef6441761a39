# Build settings shared by every target of the suite, and the helpers that
# declare tests, fuzz targets and benchmarks.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  # The test programs share a precompiled test framework; ccache caches
  # compiles that use it only when told to ignore its timestamps.
  set(suite_launcher env
      CCACHE_SLOPPINESS=pch_defines,time_macros
      ${CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${suite_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${suite_launcher})
endif()

# mold links the few hundred test programs many times faster than the
# default linker.
find_program(SUITE_MOLD ld.mold)
if(SUITE_MOLD)
  add_link_options(-fuse-ld=mold)
endif()

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE RelWithDebInfo)
endif()

add_compile_options(-Wall -Wextra)
option(SUITE_WERROR "Treat warnings as errors" OFF)
if(SUITE_WERROR)
  add_compile_options(-Werror)
endif()
# Four-character codes are multi-character literals throughout the kits.
add_compile_options(-Wno-multichar)

set(SUITE_FUZZ OFF)
if(SUITE_SANITIZE OR SUITE_TSAN)
  # The checks are the same at -O1, which compiles much faster; line tables
  # are all a sanitizer report needs for its stacks. These come after the
  # build type's flags, so they win.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_compile_options(-O1 -gline-tables-only)
  else()
    add_compile_options(-O1 -g1)
  endif()
endif()
if(SUITE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # Coverage for the fuzz targets; the fuzzers run as short tests.
    add_compile_options(-fsanitize=fuzzer-no-link)
    set(SUITE_FUZZ ON)
  endif()
endif()
if(SUITE_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# The tests' and benchmarks' shared fixtures use the test framework.
if(SUITE_TESTS OR SUITE_BENCHMARKS)
  find_package(GTest REQUIRED)
endif()
if(SUITE_TESTS)
  enable_testing()
  include(GoogleTest)
  # Every test program and what it runs (programs, add-ons, data it declares
  # with add_dependencies): what a build that only tests must make. The
  # ThreadSanitizer build makes this instead of everything.
  add_custom_target(suite_test_programs)
  # The test framework's header, precompiled once for every test program:
  # parsing it was most of the work of compiling a small test. Made here, at
  # the top, so no folder's own definitions go into it.
  file(CONFIGURE OUTPUT suite_gtest_pch.cpp CONTENT "// The precompiled test framework's owner.\n")
  add_library(suite_gtest_pch OBJECT ${CMAKE_BINARY_DIR}/suite_gtest_pch.cpp)
  target_link_libraries(suite_gtest_pch PRIVATE GTest::gtest)
  target_precompile_headers(suite_gtest_pch PRIVATE <gtest/gtest.h>)
  # A test's own code is mostly assertions, which take the compiler far
  # longer to optimise than they take to run; the code under test keeps the
  # build's flags. g++ makes the least of them at -Og (less than at -O0,
  # which inlines nothing, or -O1). Under the sanitizers the test's code is
  # instrumented just as well unoptimised. Test programs need no fuzzing
  # coverage.
  set(SUITE_TEST_OPTIONS)
  if(SUITE_SANITIZE OR SUITE_TSAN)
    list(APPEND SUITE_TEST_OPTIONS -O0)
  elseif(CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo)$")
    list(APPEND SUITE_TEST_OPTIONS -Og)
  endif()
  if(SUITE_FUZZ)
    list(APPEND SUITE_TEST_OPTIONS -fno-sanitize=fuzzer-no-link)
  endif()
  # The precompiled header must see the same optimisation as its users.
  target_compile_options(suite_gtest_pch PRIVATE ${SUITE_TEST_OPTIONS})
endif()
if(SUITE_BENCHMARKS)
  find_package(benchmark REQUIRED)
endif()
# Every header of a tests folder compiled alone, first in a file of its own,
# against what it is given: a shared fixture that leans on what its
# includers happened to include before it, or on a library its kit does not
# link, fails here and not in the next test that includes it.
# scripts/check-configurations builds the target suite_fixture_headers.
option(SUITE_FIXTURE_HEADERS "Compile every tests folder's header alone (suite_fixture_headers)" OFF)
if(SUITE_FIXTURE_HEADERS AND SUITE_TESTS)
  add_custom_target(suite_fixture_headers)
endif()

# suite_headers_alone(<target> <folder> <libs...>)
# One object per <folder>/*.h, each a file holding only the header's
# include, compiled with <libs> as the folder's tests are.
function(suite_headers_alone target dir)
  if(NOT TARGET suite_fixture_headers)
    return()
  endif()
  file(GLOB headers CONFIGURE_DEPENDS ${dir}/*.h)
  if(NOT headers)
    return()
  endif()
  set(sources)
  foreach(header ${headers})
    get_filename_component(name ${header} NAME)
    set(source ${CMAKE_CURRENT_BINARY_DIR}/${target}/${name}.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "#include \"${header}\"\n")
    list(APPEND sources ${source})
  endforeach()
  add_library(${target} OBJECT ${sources})
  target_link_libraries(${target} PRIVATE ${ARGN})
  target_compile_options(${target} PRIVATE ${SUITE_TEST_OPTIONS})
  add_dependencies(suite_fixture_headers ${target})
endfunction()

# suite_testkit(<name> <folder> [LIBS <libs...>])
# A library's fixtures for other libraries' tests and benchmarks: the
# folder's headers and what they use. Declared only when tests or benchmarks
# are built, so a users' build needs no test framework.
function(suite_testkit name dir)
  if(NOT SUITE_TESTS AND NOT SUITE_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  add_library(${name} INTERFACE)
  target_include_directories(${name} INTERFACE ${dir})
  target_link_libraries(${name} INTERFACE ${ARG_LIBS})
  # A kit's headers stand on the kit alone; its folder's tests need not
  # check them again.
  get_filename_component(dir ${dir} ABSOLUTE)
  set_property(GLOBAL APPEND PROPERTY SUITE_TESTKIT_FOLDERS ${dir})
  suite_headers_alone(${name}_headers ${dir} ${name})
endfunction()

# suite_tests(<folder-of-tests> LIBS <libs...>)
# Every tests/*_test.cpp of the folder becomes one GoogleTest program whose
# cases are registered with CTest. Tests run in their own build folder.
function(suite_tests dir)
  if(NOT SUITE_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  get_filename_component(folder ${dir} ABSOLUTE)
  get_property(kits GLOBAL PROPERTY SUITE_TESTKIT_FOLDERS)
  if(NOT folder IN_LIST kits)
    file(RELATIVE_PATH path ${PROJECT_SOURCE_DIR} ${folder})
    string(MAKE_C_IDENTIFIER "${path}_headers" target)
    suite_headers_alone(${target} ${folder} ${ARG_LIBS} testsupport GTest::gtest)
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  foreach(src ${sources})
    get_filename_component(name ${src} NAME_WE)
    # The ThreadSanitizer build runs only the threaded tests.
    if(SUITE_TSAN AND NOT name IN_LIST SUITE_TSAN_TESTS)
      continue()
    endif()
    add_executable(${name} ${src})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} testsupport GTest::gtest GTest::gtest_main)
    target_compile_options(${name} PRIVATE ${SUITE_TEST_OPTIONS})
    target_precompile_headers(${name} REUSE_FROM suite_gtest_pch)
    add_dependencies(suite_test_programs ${name})
    set(properties TIMEOUT 120)
    # Programs on a virtual X server compare what a real display shows
    # within a time budget: they run alone.
    if(name MATCHES "_xvfb_test$")
      list(APPEND properties RUN_SERIAL TRUE)
    endif()
    gtest_discover_tests(${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                         DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
  endforeach()
endfunction()

# suite_fuzzers(<folder> LIBS <libs...>)
# Every <folder>/*_fuzz.cpp is a libFuzzer target (clang sanitizer build only),
# run as a test for SUITE_FUZZ_SECONDS from the seeds in <folder>/corpus/<name>.
function(suite_fuzzers dir)
  if(NOT SUITE_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*_fuzz.cpp)
  foreach(src ${sources})
    get_filename_component(name ${src} NAME_WE)
    add_executable(${name} ${src})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    # testsupport's headers (fuzzinput.h) for splitting inputs and scratch files.
    if(TARGET testsupport)
      target_link_libraries(${name} PRIVATE testsupport)
    endif()
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set(work ${CMAKE_CURRENT_BINARY_DIR}/${name}-corpus)
    set(seeds)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/corpus/${name})
      set(seeds ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/corpus/${name})
    endif()
    add_test(NAME fuzz.${name}
             COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1
                     $<TARGET_FILE:${name}> -max_total_time=${SUITE_FUZZ_SECONDS}
                     -rss_limit_mb=2048 -timeout=20 -print_final_stats=0 ${work} ${seeds}
             WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(fuzz.${name} PROPERTIES TIMEOUT 300 LABELS fuzz)
    file(MAKE_DIRECTORY ${work})
  endforeach()
endfunction()

# suite_benchmarks(<folder> LIBS <libs...>)
# Every <folder>/*_bench.cpp is a Google Benchmark program (release builds).
function(suite_benchmarks dir)
  if(NOT SUITE_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*_bench.cpp)
  foreach(src ${sources})
    get_filename_component(name ${src} NAME_WE)
    add_executable(${name} ${src})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} testsupport benchmark::benchmark)
  endforeach()
endfunction()

# suite_host_exports(<program> LIBS <archives...>)
# A program that loads add-ons carries every object of the archives its
# add-ons use and exports them, so an add-on's kit symbols resolve against
# the program itself when it is loaded (RTLD_NOW). Each archive is taken
# whole once, at the front of the link (the later, ordinary mentions then
# add nothing); the kits' archives name each other, so the list is taken
# as one group.
function(suite_host_exports target)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
  set(archives)
  foreach(lib ${ARG_LIBS})
    list(APPEND archives $<TARGET_FILE:${lib}>)
  endforeach()
  # One option group: CMake would merge repeated flags.
  target_link_options(${target} PRIVATE "LINKER:--whole-archive" ${archives}
                      "LINKER:--no-whole-archive")
endfunction()
