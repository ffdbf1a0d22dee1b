# Helpers every folder uses. Include paths start at the repository root:
#   #include "platform/kernel/types.h"

include(GoogleTest)
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
if(VX_TESTS)
  find_package(GTest REQUIRED)
endif()

# The libraries share one precompiled header of standard headers; the test programs have theirs
# (tools/testmain). GCC's precompiled header is the same in every folder, and CMake makes it. clang
# writes the folder it was run in into its header, so every source that used a header CMake made
# would miss the compiler cache in a clone in another folder: for clang the build compiles the
# header itself, from standard input in the root folder (vx_clang_pch), and the cache runs in depend
# mode (CMakeLists.txt), since it could not preprocess a source against a header with no file.
set(VX_PRECOMPILED_HEADERS OFF)
if(CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$")
  set(VX_PRECOMPILED_HEADERS ON)
endif()

# The options the test programs' own code is compiled with beyond the build's: in the sanitizer
# build no optimisation, since the test macros cost more than half the build at -O1, while the code
# under test (the libraries) keeps its optimisation and every sanitizer check. Where the build counts
# edges for the fuzz targets, the tests' own code counts none: no fuzz target links it, and the
# counters cost a tenth of its compile.
set(VX_TEST_OPTIONS)
if(VX_SANITIZE)
  set(VX_TEST_OPTIONS -O0)
endif()
if(VX_SANITIZE AND VX_FUZZ_TARGETS)
  list(APPEND VX_TEST_OPTIONS -fno-sanitize-coverage=inline-8bit-counters,pc-table)
endif()

# vx_clang_pch(NAME target HEADER file [OPTIONS ...]): target `target` makes a clang precompiled
# header of `file`, compiled with the build's own options and OPTIONS, which must be those of every
# source that uses it (clang refuses a header made with other options). The header holds no path
# of the source or build folder, so the compiler cache keys its users alike in every clone.
function(vx_clang_pch)
  cmake_parse_arguments(A "" "NAME;HEADER" "OPTIONS" ${ARGN})
  string(TOUPPER "${CMAKE_BUILD_TYPE}" config)
  separate_arguments(flags UNIX_COMMAND "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${config}}")
  get_directory_property(options DIRECTORY ${CMAKE_SOURCE_DIR} COMPILE_OPTIONS)
  list(FILTER options EXCLUDE REGEX "^-ffile-prefix-map=")
  set(pch ${CMAKE_BINARY_DIR}/pch/${A_NAME}.pch)
  add_custom_command(OUTPUT ${pch}
    COMMAND sh -c "cd / && exec \"$@\" < \"${A_HEADER}\"" vx_clang_pch
      ${CMAKE_CXX_COMPILER} ${flags} ${options} ${CMAKE_CXX20_STANDARD_COMPILE_OPTION} ${A_OPTIONS}
      -Xclang -fno-pch-timestamp -Wno-pragma-once-outside-header
      -MD -MF ${pch}.d -MT ${pch} -x c++-header - -o ${pch}
    DEPENDS ${A_HEADER} DEPFILE ${pch}.d VERBATIM
    COMMENT "Precompiling ${A_HEADER}")
  add_custom_target(${A_NAME} DEPENDS ${pch})
  set_target_properties(${A_NAME} PROPERTIES VX_PCH_FILE ${pch})
endfunction()

# vx_use_precompiled_header(target pch_target): the C++ sources of `target` include the
# header `pch_target` made ahead of their own text.
function(vx_use_precompiled_header target pch_target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_precompile_headers(${target} REUSE_FROM ${pch_target})
    return()
  endif()
  get_target_property(pch ${pch_target} VX_PCH_FILE)
  target_compile_options(${target} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include-pch ${pch}>")
  add_dependencies(${target} ${pch_target})
  # Ninja learns of a header from the compiler's list of what a source read, which leaves the
  # precompiled header out: a new one rebuilds the sources by this.
  get_target_property(sources ${target} SOURCES)
  set_property(SOURCE ${sources} APPEND PROPERTY OBJECT_DEPENDS ${pch})
endfunction()

if(VX_PRECOMPILED_HEADERS)
  set(std_header ${CMAKE_CURRENT_LIST_DIR}/pch/std_headers.h)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_library(vx_stdpch STATIC ${CMAKE_CURRENT_LIST_DIR}/pch/std_headers.cpp)
    target_precompile_headers(vx_stdpch PRIVATE ${std_header})
  else()
    vx_clang_pch(NAME vx_stdpch HEADER ${std_header} OPTIONS ${CMAKE_CXX_COMPILE_OPTIONS_PIC})
  endif()
endif()

# A test source's own text is small beside the headers it reads and the inline code they bring,
# which every source compiled alone parses and compiles again: a test program compiles its own
# sources in batches of up to VX_UNITY_BATCH, each batch one file of the build folder that includes
# its members, in half the time. A batch names its members by their path under the source root, so
# the compiler cache keys it alike in every clone. The libraries compile their sources alone: a
# program takes a library's batch whole where it needs one member, and the programs grew by a
# third. -DVX_UNITY=OFF compiles every source alone, which also shows a source that leans on an
# include of the one before it in its batch.
option(VX_UNITY "Compile the test programs' own C++ sources in batches" ON)
set(VX_UNITY_BATCH 8)

# vx_compile_alone(source...): sources of this folder kept out of batches, since a name of theirs
# (a helper in an unnamed namespace, a constant) is also one of a neighbour's.
function(vx_compile_alone)
  set_source_files_properties(${ARGN} DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} PROPERTIES VX_COMPILED_ALONE TRUE)
endfunction()

# vx_unity_sources(VAR name source...): in VAR, what target `name` compiles in place of its
# sources: its C++ sources in batches of near equal size, the rest (C, generated, compiled alone)
# as they are.
function(vx_unity_sources var name)
  set(members)
  set(rest)
  foreach(source IN LISTS ARGN)
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    get_source_file_property(alone ${path} VX_COMPILED_ALONE)
    get_source_file_property(generated ${path} GENERATED)
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${path})
    # Compared as paths, not as a pattern: a build folder's path may hold a '+' or a '.'.
    cmake_path(IS_PREFIX CMAKE_BINARY_DIR ${path} NORMALIZE in_build)
    if(VX_UNITY AND path MATCHES "\\.cpp$" AND NOT relative MATCHES "^\\.\\./" AND NOT alone
       AND NOT generated AND NOT in_build)
      list(APPEND members ${relative})
    else()
      list(APPEND rest ${source})
    endif()
  endforeach()
  list(LENGTH members count)
  if(count LESS 2)
    set(${var} ${ARGN} PARENT_SCOPE)
    return()
  endif()
  math(EXPR batches "(${count} + ${VX_UNITY_BATCH} - 1) / ${VX_UNITY_BATCH}")
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/${name}.batches)
  set(index 0)
  foreach(batch RANGE 1 ${batches})
    # Members first..end-1 of this batch, spread evenly over the batches.
    math(EXPR end "${count} * ${batch} / ${batches}")
    set(text "// Compiled in place of its members (cmake/vx.cmake, vx_unity_sources).\n")
    while(index LESS end)
      list(GET members ${index} member)
      string(APPEND text "#include \"${member}\"\n")
      math(EXPR index "${index} + 1")
    endwhile()
    file(CONFIGURE OUTPUT ${folder}/batch${batch}.cpp CONTENT "${text}")
    list(APPEND rest ${folder}/batch${batch}.cpp)
  endforeach()
  set(${var} ${rest} PARENT_SCOPE)
endfunction()

# vx_soname(VAR library_file): the name a program loads the shared library by (its SONAME), for
# a library that is loaded on first use rather than linked: the development link named by
# find_library is there only with the library's development package.
function(vx_soname var file)
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${file} OUTPUT_VARIABLE headers ERROR_QUIET)
  if(NOT headers MATCHES "SONAME +([^ \r\n]+)")
    message(FATAL_ERROR "no SONAME in ${file}")
  endif()
  set(${var} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

# vx_library(NAME name [SOURCES ...] [LIBS ...] [PRIVATE_LIBS ...] [OWN_HEADERS])
# Without SOURCES, every .cpp/.c of the folder and its subfolders is taken, except tests/ and fuzz/.
# OWN_HEADERS: the library's sources do not use the shared precompiled header, since a package
# adds options to them that it was not made with (GCC would warn and parse the headers anyway).
function(vx_library)
  cmake_parse_arguments(A "OWN_HEADERS" "NAME" "SOURCES;LIBS;PRIVATE_LIBS" ${ARGN})
  if(NOT A_SOURCES)
    # Globbed relative to the folder, so the filter sees only the folder's own subfolders: the
    # folders the source tree sits in may be named tools or tests too (a clone under ~/tools/).
    file(GLOB_RECURSE A_SOURCES CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
      ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
    list(FILTER A_SOURCES EXCLUDE REGEX "(^|/)(tests|fuzz|tools)/")
  endif()
  add_library(${A_NAME} STATIC ${A_SOURCES})
  target_include_directories(${A_NAME} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${A_NAME} PUBLIC ${A_LIBS} PRIVATE ${A_PRIVATE_LIBS})
  if(TARGET vx_stdpch AND NOT A_OWN_HEADERS)
    vx_use_precompiled_header(${A_NAME} vx_stdpch)
  endif()
endfunction()

# Appends to the properties file text in `var` the properties given to the discovered tests of
# `list` whose names match `regex`, and `others` (when not empty) to the rest.
function(vx_case_properties var list regex properties others)
  string(CONCAT text "${${var}}  foreach(test IN LISTS ${list})\n    if(test MATCHES [==[${regex}]==])\n"
    "      set_tests_properties(\${test} PROPERTIES ${properties})\n")
  if(others)
    string(APPEND text "    else()\n      set_tests_properties(\${test} PROPERTIES ${others})\n")
  endif()
  set(${var} "${text}    endif()\n  endforeach()\n" PARENT_SCOPE)
endfunction()

# The test programs' own code, and the test helpers', is compiled with VX_TEST_OPTIONS. The owner
# of the tests' precompiled header (tools/testmain) is too, since the header is only used under the
# options it was made with.
function(vx_test_compile_options target)
  target_compile_options(${target} PRIVATE ${VX_TEST_OPTIONS})
endfunction()

# vx_test_support(NAME name SOURCE file): a test helper that many test programs list among their
# sources (`file` relative to the source root) is compiled once, into a library of its own; vx_test()
# links that library in place of the source. The programs' own libraries resolve what it uses.
function(vx_test_support)
  cmake_parse_arguments(A "" "NAME;SOURCE" "" ${ARGN})
  add_library(${A_NAME} STATIC ${CMAKE_SOURCE_DIR}/${A_SOURCE})
  target_link_libraries(${A_NAME} PRIVATE vx_testmain GTest::gtest)
  vx_test_compile_options(${A_NAME})
  set_property(GLOBAL PROPERTY "VX_TEST_SUPPORT:${CMAKE_SOURCE_DIR}/${A_SOURCE}" ${A_NAME})
endfunction()

# vx_test(NAME name LABELS label... SOURCES ... [LIBS ...] [TIMEOUT s] [RESOURCE_LOCK name] [SERIAL]
#         [RESOURCE_GROUPS groups] [LINES regex] [FIRST regex])
# Each test case runs in its own process with a fresh system root (see tools/testmain).
# LINES names the cases (a regular expression on the ctest name) that mostly wait, on a real-time
# call or a modem's time-outs, in a program whose other cases keep a processor busy: those take a
# "lines" slot and start early, the rest a "cpus" slot. FIRST names cases that keep a processor
# busy for long (a minute or more): they start early too, so they do not end the run alone.
function(vx_test)
  if(NOT VX_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "SERIAL" "NAME;TIMEOUT;LINES;FIRST" "LABELS;SOURCES;LIBS;RESOURCE_LOCK;RESOURCE_GROUPS" ${ARGN})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 120)
  endif()
  set(sources)
  set(support)
  foreach(source IN LISTS A_SOURCES)
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    get_property(library GLOBAL PROPERTY "VX_TEST_SUPPORT:${path}")
    if(library)
      list(APPEND support ${library})
    else()
      list(APPEND sources ${source})
    endif()
  endforeach()
  vx_unity_sources(sources ${A_NAME} ${sources})
  add_executable(${A_NAME} ${sources})
  target_link_libraries(${A_NAME} PRIVATE ${support} ${A_LIBS} vx_testmain GTest::gtest GTest::gmock)
  vx_test_compile_options(${A_NAME})
  if(TARGET vx_testpch)
    vx_use_precompiled_header(${A_NAME} vx_testpch)
  endif()
  # gtest_discover_tests flattens list-valued PROPERTIES, so the properties are applied by a file
  # of our own that ctest includes after discovery, to the list of tests discovery produced.
  # Each value is one bracket argument, so lists (labels, environment) stay whole.
  set(env "TZ=UTC;LANG=C.UTF-8;LC_ALL=C.UTF-8;VX_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  string(APPEND env ";VX_BUILD_DIR=${CMAKE_BINARY_DIR};VX_MODULE_PATH=${VX_MODULE_DIR}")
  set(args " LABELS [==[${A_LABELS}]==] TIMEOUT ${A_TIMEOUT} ENVIRONMENT [==[${env}]==]")
  if(A_RESOURCE_LOCK)
    string(APPEND args " RESOURCE_LOCK [==[${A_RESOURCE_LOCK}]==]")
  endif()
  # Under scripts/test's resource spec, a real-time call (an e2e- label: it mostly waits on the
  # line) takes a "lines" slot and every other test a "cpus" slot, so calls run side by side
  # without crowding out the tests that need a processor. Plain ctest ignores the groups. A
  # program of e2e- tests that keep a processor busy instead says RESOURCE_GROUPS "cpus:1".
  # End-to-end tests also start first (a high COST), so a run without earlier timings does not
  # leave the longest tests for its end.
  set(e2e FALSE)
  foreach(label IN LISTS A_LABELS)
    if(label MATCHES "^e2e-")
      set(e2e TRUE)
    endif()
  endforeach()
  if(e2e OR A_RESOURCE_GROUPS MATCHES "lines")
    string(APPEND args " COST 1000")
  endif()
  if(NOT A_RESOURCE_GROUPS)
    if(e2e)
      set(A_RESOURCE_GROUPS "lines:1")
    else()
      set(A_RESOURCE_GROUPS "cpus:1")
    endif()
  endif()
  # ctest adds resource groups up when a test's are set twice, so each test gets them once.
  set(groups "RESOURCE_GROUPS [==[${A_RESOURCE_GROUPS}]==]")
  if(NOT A_LINES)
    string(APPEND args " ${groups}")
  endif()
  if(A_SERIAL)
    string(APPEND args " RUN_SERIAL TRUE")
  endif()
  # The cases are listed when the program is linked: listing them when ctest starts rewrote the
  # list file while another ctest on the same build could be reading it.
  gtest_discover_tests(${A_NAME} DISCOVERY_MODE POST_BUILD DISCOVERY_TIMEOUT 120 TEST_LIST ${A_NAME}_TESTS)
  set(props_file ${CMAKE_CURRENT_BINARY_DIR}/${A_NAME}_properties.cmake)
  set(props "if(${A_NAME}_TESTS)\n  set_tests_properties(\${${A_NAME}_TESTS} PROPERTIES${args})\n")
  if(A_LINES)
    vx_case_properties(props ${A_NAME}_TESTS "${A_LINES}" "RESOURCE_GROUPS lines:1 COST 1000" "${groups}")
  endif()
  if(A_FIRST)
    vx_case_properties(props ${A_NAME}_TESTS "${A_FIRST}" "COST 1000" "")
  endif()
  file(WRITE ${props_file} "${props}endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${props_file})
endfunction()

# vx_fuzzer(NAME fuzz_<what> SOURCES ... [LIBS ...])
# Built in the fuzz configuration (clang, -DVX_FUZZ=ON) and in clang's sanitizer build, where only
# the target's own files get the full fuzzer instrumentation; scripts/fuzz runs every target.
function(vx_fuzzer)
  if(NOT VX_FUZZ_TARGETS)
    return()
  endif()
  cmake_parse_arguments(A "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${A_NAME} ${A_SOURCES})
  target_link_libraries(${A_NAME} PRIVATE ${A_LIBS})
  if(NOT VX_FUZZ)
    target_compile_options(${A_NAME} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
  target_link_options(${A_NAME} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${A_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  set_property(GLOBAL APPEND PROPERTY VX_FUZZERS ${A_NAME})
  if(NOT TARGET fuzzers)
    add_custom_target(fuzzers)
  endif()
  add_dependencies(fuzzers ${A_NAME})
endfunction()

# vx_bench(NAME name SOURCES ... [LIBS ...]): bench/run NAME runs bench_<name>.
function(vx_bench)
  if(NOT VX_BENCH)
    return()
  endif()
  cmake_parse_arguments(A "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(bench_${A_NAME} ${A_SOURCES})
  target_link_libraries(bench_${A_NAME} PRIVATE ${A_LIBS})
  set_target_properties(bench_${A_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  if(NOT TARGET benches)
    add_custom_target(benches)
  endif()
  add_dependencies(benches bench_${A_NAME})
endfunction()
