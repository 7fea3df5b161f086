# One static library per folder or layer of src/, sources found by glob, tests beside them.

set(CORVELIN_WARNINGS -Wall -Wextra)
if(CORVELIN_WERROR)
  list(APPEND CORVELIN_WARNINGS -Werror)
endif()

if(CORVELIN_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
  # Every test runs in a program of its own, started some five thousand times a run: linked at a fixed address,
  # a start is spared the loader's two million relocations of the sanitizers' records (a quarter of its time).
  # The code stays position-independent: compiled for a fixed address, the programs take copies of the shared
  # libraries' data (libxcb's extension records among them), and with those the RandR monitor tests failed.
  add_link_options(-no-pie)
  if(CORVELIN_FUZZ)
    # The fuzz targets' coverage, in all they can link. The tests' own sources are never linked into one, so they
    # are compiled without it: a fifth of their compile time, and none of their comparisons traced when they run.
    add_compile_options(-fsanitize=fuzzer-no-link)
    set(CORVELIN_TEST_NO_COVERAGE -fno-sanitize=fuzzer-no-link)
  endif()
endif()

# Flags for the test executables' own sources and the libraries' test support, after the build type's (the
# sanitizer preset builds them at -O0: under the sanitizers optimising test code costs far more compile time than
# it saves at run time).
set(CORVELIN_TEST_CXX_FLAGS "" CACHE STRING "Extra compile flags for the *_test.cpp sources and test support")

# Flags for the libraries' own sources, after the build type's, except in the libraries CORVELIN_OPTIMISED_LIBRARIES
# names. The sanitizer preset builds the others at -O0: optimising instrumented code is most of its compile time
# (at -O1 a library batch took 1.7x as long), while a test run spends its time in the layout, picture, sound and
# file code of the libraries it names, which stay optimised (the layout's, too, because its deepest trees overflow
# the stack in frames unoptimised under the sanitizers).
set(CORVELIN_LIBRARY_CXX_FLAGS "" CACHE STRING "Extra compile flags for library sources")
set(CORVELIN_OPTIMISED_LIBRARIES "" CACHE STRING
    "Libraries (names as in corvelin_library) left out of CORVELIN_LIBRARY_CXX_FLAGS")

# lld links the large test executables several times faster than the default linker; used where installed.
option(CORVELIN_LLD "Link with lld where it is installed" ON)
if(CORVELIN_LLD)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld CORVELIN_HAS_LLD)
  if(CORVELIN_HAS_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

# A unity batch is one object file, so a static library's member brings every function of its batch into whatever
# links it. Per-function sections and the linker's garbage collection keep only what a caller reaches: without them
# each fuzz target and test executable carried most of the engine, and the sanitizer build alone outgrew a CI disk.
# Debug sections are compressed in the linked executables for the same reason.
add_compile_options(-ffunction-sections -fdata-sections)
add_link_options(-Wl,--gc-sections -Wl,--compress-debug-sections=zlib)
# Static libraries are thin archives: they name their objects instead of holding a second copy of each, which
# was nearly half the object bytes again in every build folder (3.7 GB of the sanitizer build's).
set(CMAKE_CXX_ARCHIVE_CREATE "<CMAKE_AR> qc --thin <TARGET> <LINK_FLAGS> <OBJECTS>")
set(CMAKE_CXX_ARCHIVE_APPEND "<CMAKE_AR> q --thin <TARGET> <LINK_FLAGS> <OBJECTS>")

# The compiler cache, where installed, unless a launcher is already given. Paths below the checkout's parent
# are hashed relative to the build folder and the working folder is left out, so a clone in another folder on
# the same machine (as CI makes) hits the cache filled by this one.
option(CORVELIN_CCACHE "Compile through ccache where it is installed" ON)
if(CORVELIN_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  find_program(CORVELIN_CCACHE_PROGRAM ccache)
  if(CORVELIN_CCACHE_PROGRAM)
    get_filename_component(checkout_parent ${PROJECT_SOURCE_DIR} DIRECTORY)
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${checkout_parent} CCACHE_NOHASHDIR=1
        ${CORVELIN_CCACHE_PROGRAM})
  endif()
endif()
# The file names that __FILE__ and source locations give (GoogleTest's assertions among them) are never absolute,
# or every object that expands one would differ from a clone's in another folder and miss the cache: through the
# compiler cache, which passes the include paths below the checkout's parent relative to the build folder, they
# are relative to the build folder; without it this map makes them relative to the checkout.
add_compile_options(-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=)

# Unity batches: every library, test-support library and test executable compiles several of its sources per
# translation unit, so the headers they share are parsed once per batch instead of once per source (tests measured
# about a third of the CPU time, libraries about half). Batches follow the sorted source list, so a folder's files
# share batches. CORVELIN_UNITY_EXCEPTIONS (set in CMakeLists.txt) names the targets that need another batch size or
# none: "<target>:<N>" or "<target>:off", <target> being the name without "corvelin_" (core_editing,
# core_editing_tests, core_editing_testing). A single source that cannot share a batch gets
# SKIP_UNITY_BUILD_INCLUSION instead.
option(CORVELIN_UNITY "Compile libraries and tests as unity batches" ON)
set(CORVELIN_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per unity batch")

function(_corvelin_unity target)
  if(NOT CORVELIN_UNITY)
    return()
  endif()
  string(REGEX REPLACE "^corvelin_" "" key ${target})
  set(batch ${CORVELIN_UNITY_BATCH_SIZE})
  foreach(entry ${CORVELIN_UNITY_EXCEPTIONS})
    if(entry MATCHES "^${key}:(off|[0-9]+)$")
      set(batch ${CMAKE_MATCH_1})
    endif()
  endforeach()
  if(batch STREQUAL "off" OR batch LESS 2)
    return()
  endif()
  # The batches are written once every source's properties are known (corvelin_write_unity_batches).
  set_property(GLOBAL APPEND PROPERTY CORVELIN_UNITY_TARGETS ${target})
  set_property(TARGET ${target} PROPERTY CORVELIN_UNITY_BATCH_SIZE ${batch})
  # A batch includes its sources, so g++ takes a source's own class with a member of an anonymous-namespace type
  # for a header's and warns that other translation units would see it differently; no other unit includes it.
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
endfunction()

# Writes the unity batches of every target _corvelin_unity marked, after the last target (CMakeLists.txt's end,
# where every source property is set). A batch includes its sources by their path below src/, which every target
# has on its include path, rather than CMake's own batches' absolute paths: the batch's text is then the same in
# every clone, and the compiler cache finds a clone's objects without running the preprocessor. Like CMake's, a
# batch takes the target's .cpp sources in order, leaving out those marked SKIP_UNITY_BUILD_INCLUSION or carrying
# compile settings of their own; sources outside src/ (generated ones) compile on their own.
function(corvelin_write_unity_batches)
  get_property(targets GLOBAL PROPERTY CORVELIN_UNITY_TARGETS)
  set(src ${PROJECT_SOURCE_DIR}/src)
  foreach(target ${targets})
    get_target_property(size ${target} CORVELIN_UNITY_BATCH_SIZE)
    get_target_property(sources ${target} SOURCES)
    set(members "")
    foreach(source ${sources})
      if(NOT source MATCHES "\\.cpp$")
        continue()
      endif()
      cmake_path(IS_PREFIX src "${source}" NORMALIZE below_src)
      if(NOT below_src)
        continue()
      endif()
      set(alone FALSE)
      foreach(property SKIP_UNITY_BUILD_INCLUSION HEADER_FILE_ONLY COMPILE_OPTIONS COMPILE_DEFINITIONS COMPILE_FLAGS
                       INCLUDE_DIRECTORIES)
        get_source_file_property(value "${source}" ${property})
        if(value)
          set(alone TRUE)
        endif()
      endforeach()
      if(NOT alone)
        list(APPEND members "${source}")
      endif()
    endforeach()
    list(LENGTH members count)
    if(count LESS 2)
      continue()
    endif()
    set(batches "")
    set(first 0)
    while(first LESS count)
      list(SUBLIST members ${first} ${size} batch_members)
      set(text "")
      foreach(source ${batch_members})
        file(RELATIVE_PATH path ${src} "${source}")
        string(APPEND text "#include \"${path}\"\n")
      endforeach()
      list(LENGTH batches index)
      set(file ${CMAKE_BINARY_DIR}/unity/${target}/batch_${index}.cpp)
      file(GENERATE OUTPUT ${file} CONTENT "${text}")
      list(APPEND batches ${file})
      math(EXPR first "${first} + ${size}")
    endwhile()
    set_source_files_properties(${members} PROPERTIES HEADER_FILE_ONLY ON)
    target_sources(${target} PRIVATE ${batches})
  endforeach()
endfunction()

# Jobs at once from the machine's cores and memory: a unity batch or a large link can take well over a gigabyte,
# so on a small machine the memory, not the cores, sets how many run together. Ninja pools cap compiles and links
# whatever -j says; CORVELIN_COMPILE_JOBS and CORVELIN_LINK_JOBS override the computed figures.
#
# The allowances of a compile and of a link are their preset's own (CMakePresets.json): the largest its build was
# measured to take (scripts/build-cost.sh prints them beside the allowances), with a margin of about a fifth. The
# application's unity batches peak near 1.9 GB at -O1 and -O2 alike, its tests' at 2.3 GB at -O0, the same batches
# with full debug info at 2.7 GB; without a preset the allowances are the largest measured. The pools share the
# machine: the compiles leave room for one link beside them and the links for one compile, and both leave
# CORVELIN_RESERVED_MEMORY_MB to the system and the rest of the machine's work, so that the compiles a pool allows
# fit in the memory even when every one of them is as large as the largest measured.
set(CORVELIN_COMPILE_MEMORY_MB 3328 CACHE STRING "Memory to allow each compile when sizing the compile pool (MiB)")
set(CORVELIN_LINK_MEMORY_MB 2560 CACHE STRING "Memory to allow each link when sizing the link pool (MiB)")
set(CORVELIN_RESERVED_MEMORY_MB 2048 CACHE STRING
    "Memory the pools leave to the system and the rest of the machine's work (MiB)")
set(CORVELIN_COMPILE_JOBS "" CACHE STRING "Compiles at once (empty: from cores and memory)")
set(CORVELIN_LINK_JOBS "" CACHE STRING "Links at once (empty: from cores and memory)")
cmake_host_system_information(RESULT corvelin_cores QUERY NUMBER_OF_LOGICAL_CORES)
cmake_host_system_information(RESULT corvelin_memory_mb QUERY TOTAL_PHYSICAL_MEMORY)
# How many jobs of `per_job_mb` fit beside one job of `beside_mb`, at least one and never more than the cores.
function(_corvelin_pool_size out override per_job_mb beside_mb)
  if(override)
    set(${out} ${override} PARENT_SCOPE)
    return()
  endif()
  math(EXPR jobs "(${corvelin_memory_mb} - ${CORVELIN_RESERVED_MEMORY_MB} - ${beside_mb}) / ${per_job_mb}")
  if(jobs GREATER corvelin_cores)
    set(jobs ${corvelin_cores})
  endif()
  if(jobs LESS 1)
    set(jobs 1)
  endif()
  set(${out} ${jobs} PARENT_SCOPE)
endfunction()
if(CMAKE_GENERATOR MATCHES "Ninja")
  _corvelin_pool_size(compile_jobs "${CORVELIN_COMPILE_JOBS}" ${CORVELIN_COMPILE_MEMORY_MB} ${CORVELIN_LINK_MEMORY_MB})
  _corvelin_pool_size(link_jobs "${CORVELIN_LINK_JOBS}" ${CORVELIN_LINK_MEMORY_MB} ${CORVELIN_COMPILE_MEMORY_MB})
  set_property(GLOBAL APPEND PROPERTY JOB_POOLS corvelin_compile=${compile_jobs} corvelin_link=${link_jobs})
  set(CMAKE_JOB_POOL_COMPILE corvelin_compile)
  set(CMAKE_JOB_POOL_LINK corvelin_link)
  set(compile_from "${CORVELIN_COMPILE_MEMORY_MB} MiB each")
  if(CORVELIN_COMPILE_JOBS)
    set(compile_from "as CORVELIN_COMPILE_JOBS says")
  endif()
  set(link_from "${CORVELIN_LINK_MEMORY_MB} MiB each")
  if(CORVELIN_LINK_JOBS)
    set(link_from "as CORVELIN_LINK_JOBS says")
  endif()
  message(STATUS "Corvelin: at most ${compile_jobs} compiles (${compile_from}) and ${link_jobs} links (${link_from}) "
                 "at once, of ${corvelin_memory_mb} MiB of memory (${CORVELIN_RESERVED_MEMORY_MB} MiB left to the "
                 "rest of the machine) and ${corvelin_cores} cores")
endif()

# GIO's in-memory settings: a test reads none of the developer's desktop settings, and no settings backend
# starts a thread that reads the environment while a test sets a variable. The tests' own font configuration
# (core/testing/fonts_config.h): pictures are drawn in the same fonts on every machine, whatever else it has.
set(CORVELIN_TEST_ENVIRONMENT "CORVELIN_TESTING=1;TZ=UTC;GSETTINGS_BACKEND=memory"
    "FONTCONFIG_FILE=${PROJECT_SOURCE_DIR}/testdata/fonts/fonts.conf")
if(CORVELIN_SANITIZE)
  # Leaks inside the system libraries the UI stands on (Qt, fontconfig, GLib) are theirs, not ours.
  list(APPEND CORVELIN_TEST_ENVIRONMENT "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/scripts/lsan-suppressions.txt")
endif()

# Tests that record live sources, or run a take's engine, against the wall clock: sharing the processors with
# other tests' encoders makes them miss pictures and timings, so each runs with nothing else beside it.
set(CORVELIN_SERIAL_TESTS
    "^(TakeOverX|TakeEndToEnd|EngineOnATakeClock)\\.|^Engine\\.ACameraLedTake")

# Tests that take ten seconds or more (browsers, real-time captures, long sounds under the sanitizers): CTest starts
# them first, so a clean build folder, with no timings of an earlier run, does not end its run waiting on one of
# them alone. The media fixtures and include_order, added by name, carry the same COST; the program's end-to-end
# runs (CMakeLists.txt) a higher one.
set(CORVELIN_SLOW_TESTS
    "^(PageConfinement|ScrollCapture|WebSession|SoundSync|LoudnessMeter|PageCaptureHook|PageSessionOnSite|WpeProcess\
|StillCapture|ExportEndToEnd|CatalogCrash|X11Capture|AnalysisEndToEndTest|WebViewGraphic|LongSession|ControllerDeadlines)\\.\
|^AssetNormaliserTest\\.SoundsOverTwenty|^RoomsView\\.TinyAndHuge|^MachineFonts\\.TheRendererAddOns")

# corvelin_library(<name> [FOLDERS <folders...>] [DEPS <targets...>] [TEST_DEPS <targets...>])
#
# Makes the static library corvelin_<name> (alias corvelin::<name>). Without FOLDERS it holds the folder
# src/<name> and every folder below it; with FOLDERS, exactly the files of the listed folders (paths below
# src/, folders below them not included, unless an entry ends in "/**", which takes the folder and every folder
# below it), which is how one folder tree is cut into layers. A library of headers only is an INTERFACE library.
# The *_test.cpp files of its folders build into corvelin_<name>_tests, linked with the library and TEST_DEPS
# (a test may drive its library through a higher one, as the edit operations' tests do through the dispatcher).
# A file named *_test_main.cpp among them is the tests' main, in place of gtest_main.
#
# What only tests use lives in a folder named "testing" beside them (any folder of the library may have one):
# never part of the library; its sources build into corvelin_<name>_testing, which the library's tests link and
# benchmarks or other libraries' tests may link too.
#
# Each library may include only its own headers and those of the corvelin libraries it depends on, directly
# or not; the include_order test checks that (corvelin_check_layers, after the last library).
#
# WHOLE_ARCHIVE: users (tests included) link every object of the library, so that objects reached only
# through their static registrars (the engine's operation modules) are not dropped by the linker.
function(corvelin_library name)
  cmake_parse_arguments(ARG "WHOLE_ARCHIVE" "" "FOLDERS;DEPS;TEST_DEPS" ${ARGN})
  set(sources "")
  set(tests "")
  set(test_main "")
  set(support "")
  if(NOT ARG_FOLDERS)
    set(ARG_FOLDERS "${name}/**")
  endif()
  set(owned "")
  foreach(folder ${ARG_FOLDERS})
    if(folder MATCHES "^(.*)/\\*\\*$")
      set(dir ${PROJECT_SOURCE_DIR}/src/${CMAKE_MATCH_1})
      set(glob GLOB_RECURSE)
      list(APPEND owned ${folder})
    else()
      set(dir ${PROJECT_SOURCE_DIR}/src/${folder})
      set(glob GLOB)
      list(APPEND owned ${folder} ${folder}/testing)
      file(GLOB found_support CONFIGURE_DEPENDS ${dir}/testing/*.cpp ${dir}/testing/*.h)
      file(GLOB found_support_tests CONFIGURE_DEPENDS ${dir}/testing/*_test.cpp)
      list(APPEND support ${found_support})
      list(APPEND tests ${found_support_tests})
    endif()
    file(${glob} found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
    file(${glob} found_tests CONFIGURE_DEPENDS ${dir}/*_test.cpp)
    file(${glob} found_main CONFIGURE_DEPENDS ${dir}/*_test_main.cpp)
    list(APPEND sources ${found})
    list(APPEND tests ${found_tests})
    list(APPEND test_main ${found_main})
  endforeach()
  foreach(source ${sources})
    if(source MATCHES "/testing/")
      list(APPEND support ${source})
    endif()
  endforeach()
  list(FILTER support EXCLUDE REGEX "_test(_main)?\\.cpp$")
  list(REMOVE_DUPLICATES support)
  if(tests OR test_main OR support)
    list(REMOVE_ITEM sources ${tests} ${test_main} ${support})
  endif()
  if(test_main)
    set(test_runner GTest::gtest)
  else()
    set(test_runner GTest::gtest_main)
  endif()

  set(compiled ${sources})
  list(FILTER compiled INCLUDE REGEX "\\.cpp$")
  if(compiled)
    add_library(corvelin_${name} STATIC ${sources})
    target_include_directories(corvelin_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_compile_options(corvelin_${name} PRIVATE ${CORVELIN_WARNINGS})
    if(NOT name IN_LIST CORVELIN_OPTIMISED_LIBRARIES)
      target_compile_options(corvelin_${name} PRIVATE ${CORVELIN_LIBRARY_CXX_FLAGS})
    endif()
    target_link_libraries(corvelin_${name} PUBLIC ${ARG_DEPS})
    _corvelin_unity(corvelin_${name})
  else()
    add_library(corvelin_${name} INTERFACE ${sources})
    target_include_directories(corvelin_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(corvelin_${name} INTERFACE ${ARG_DEPS})
  endif()
  if(ARG_WHOLE_ARCHIVE)
    add_library(corvelin_${name}_whole INTERFACE)
    target_link_libraries(corvelin_${name}_whole INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,corvelin_${name}>")
    add_library(corvelin::${name} ALIAS corvelin_${name}_whole)
  else()
    add_library(corvelin::${name} ALIAS corvelin_${name})
  endif()
  set(support_compiled ${support})
  list(FILTER support_compiled INCLUDE REGEX "\\.cpp$")
  # Test support links GoogleTest, which only builds with tests found (the release preset has neither).
  if(support_compiled AND CORVELIN_TESTS)
    add_library(corvelin_${name}_testing STATIC ${support})
    target_compile_options(corvelin_${name}_testing PRIVATE ${CORVELIN_WARNINGS} ${CORVELIN_TEST_CXX_FLAGS})
    target_link_libraries(corvelin_${name}_testing PUBLIC corvelin::${name} GTest::gtest GTest::gmock)
    if(TARGET corvelin_core_base_testing AND NOT name STREQUAL "core_base")
      target_link_libraries(corvelin_${name}_testing PUBLIC corvelin_core_base_testing)
    endif()
    _corvelin_unity(corvelin_${name}_testing)
    add_library(corvelin::${name}_testing ALIAS corvelin_${name}_testing)
  endif()
  set_property(GLOBAL APPEND PROPERTY CORVELIN_LIBRARIES ${name})
  set_property(GLOBAL PROPERTY CORVELIN_${name}_FOLDERS ${owned})
  set_property(GLOBAL PROPERTY CORVELIN_${name}_DEPS ${ARG_DEPS})
  set_property(GLOBAL PROPERTY CORVELIN_${name}_SOURCES ${sources})

  if(CORVELIN_TESTS AND tests)
    add_executable(corvelin_${name}_tests ${tests} ${test_main})
    target_compile_options(corvelin_${name}_tests PRIVATE ${CORVELIN_WARNINGS} ${CORVELIN_TEST_NO_COVERAGE}
                           ${CORVELIN_TEST_CXX_FLAGS})
    target_link_libraries(corvelin_${name}_tests PRIVATE corvelin::${name} ${ARG_TEST_DEPS} GTest::gtest GTest::gmock ${test_runner})
    if(TARGET corvelin_${name}_testing)
      target_link_libraries(corvelin_${name}_tests PRIVATE corvelin_${name}_testing)
    endif()
    # The checkout's and the build's folders (core/testing/checkout.h).
    if(TARGET corvelin_core_base_testing)
      target_link_libraries(corvelin_${name}_tests PRIVATE corvelin_core_base_testing)
    endif()
    _corvelin_unity(corvelin_${name}_tests)
    # Listed when ctest starts, not after every link, as entries of whole suites (cmake/gtest_suites.cmake).
    set(include_file ${CMAKE_CURRENT_BINARY_DIR}/corvelin_${name}_tests_include.cmake)
    string(CONCAT include_content
      "set(suites_program [==[$<TARGET_FILE:corvelin_${name}_tests>]==])\n"
      "set(suites_listing [==[${CMAKE_CURRENT_BINARY_DIR}/corvelin_${name}_tests_suites.cmake]==])\n"
      "set(suites_include [==[${include_file}]==])\n"
      "set(suites_folder [==[${CMAKE_CURRENT_BINARY_DIR}]==])\n"
      "set(suites_environment [==[${CORVELIN_TEST_ENVIRONMENT}]==])\n"
      "set(suites_serial [==[${CORVELIN_SERIAL_TESTS}]==])\n"
      "set(suites_slow [==[${CORVELIN_SLOW_TESTS}]==])\n"
      "include([==[${PROJECT_SOURCE_DIR}/cmake/gtest_suites.cmake]==])\n")
    file(GENERATE OUTPUT ${include_file} CONTENT "${include_content}")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
  endif()
endfunction()

# corvelin_program(<name> <source> DEPS <targets...>)
#
# Makes the executable <name> from one source below src/ (its main), linked with DEPS. Its folder belongs to
# the program alone (no library may hold it), and the include_order test checks the source like a library's.
function(corvelin_program name source)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  set(path ${PROJECT_SOURCE_DIR}/src/${source})
  add_executable(${name} ${path})
  target_compile_options(${name} PRIVATE ${CORVELIN_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  get_filename_component(folder ${source} DIRECTORY)
  string(MAKE_C_IDENTIFIER "program_${name}" key)
  set_property(GLOBAL APPEND PROPERTY CORVELIN_LIBRARIES ${key})
  set_property(GLOBAL PROPERTY CORVELIN_${key}_FOLDERS ${folder})
  set_property(GLOBAL PROPERTY CORVELIN_${key}_DEPS ${ARG_DEPS})
  set_property(GLOBAL PROPERTY CORVELIN_${key}_SOURCES ${path})
endfunction()

# corvelin_test_helper(<name> <source under tools/> <tests target> DEPS ...): a program that tests start as a process
# of its own (one they kill, or one beside them), built before the tests that start it.
function(corvelin_test_helper name source tests)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_executable(${name} ${PROJECT_SOURCE_DIR}/tools/${source})
  target_compile_options(${name} PRIVATE ${CORVELIN_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  add_dependencies(${tests} ${name})
endfunction()

# corvelin_umbrella(<name> <libraries...>): corvelin::<name>, an INTERFACE library linking the given
# corvelin libraries, so users of a whole folder tree (core) need not list its layers.
function(corvelin_umbrella name)
  set(deps "")
  foreach(library ${ARGN})
    list(APPEND deps corvelin::${library})
  endforeach()
  add_library(corvelin_${name} INTERFACE)
  target_link_libraries(corvelin_${name} INTERFACE ${deps})
  add_library(corvelin::${name} ALIAS corvelin_${name})
  set_property(GLOBAL APPEND PROPERTY CORVELIN_LIBRARIES ${name})
  set_property(GLOBAL PROPERTY CORVELIN_${name}_FOLDERS "")
  set_property(GLOBAL PROPERTY CORVELIN_${name}_DEPS ${deps})
  set_property(GLOBAL PROPERTY CORVELIN_${name}_SOURCES "")
endfunction()

# The folders a corvelin library may include from: its own and those of every corvelin library it depends on.
function(_corvelin_reachable_folders name out)
  set(seen "")
  set(folders "")
  set(queue ${name})
  while(queue)
    list(POP_FRONT queue current)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    get_property(own GLOBAL PROPERTY CORVELIN_${current}_FOLDERS)
    list(APPEND folders ${own})
    get_property(deps GLOBAL PROPERTY CORVELIN_${current}_DEPS)
    foreach(dep ${deps})
      if(dep MATCHES "^corvelin::(.+)$")
        list(APPEND queue ${CMAKE_MATCH_1})
      endif()
    endforeach()
  endwhile()
  set(${out} ${folders} PARENT_SCOPE)
endfunction()

# Run after the last library. Stops the configuration when a folder of src/ with sources belongs to no library
# (a folder tree cut into layers picks up no new folder by itself), and adds the include_order test, which
# fails when a library's own (non-test) source includes a header of a corvelin library it does not depend on:
# targets alone miss an include of a header-only part.
function(corvelin_check_layers)
  get_property(libraries GLOBAL PROPERTY CORVELIN_LIBRARIES)
  set(owned "")
  foreach(library ${libraries})
    get_property(own GLOBAL PROPERTY CORVELIN_${library}_FOLDERS)
    list(APPEND owned ${own})
  endforeach()
  file(GLOB_RECURSE all_sources CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/src
       ${PROJECT_SOURCE_DIR}/src/*.cpp ${PROJECT_SOURCE_DIR}/src/*.h)
  # Each folder once: a folder holds a dozen sources, and this loop is most of a configure's time otherwise.
  set(folders "")
  foreach(source ${all_sources})
    get_filename_component(folder ${source} DIRECTORY)
    list(APPEND folders ${folder})
  endforeach()
  list(REMOVE_DUPLICATES folders)
  set(orphans "")
  foreach(folder ${folders})
    set(found FALSE)
    foreach(entry ${owned})
      if(entry STREQUAL folder)
        set(found TRUE)
      elseif(entry MATCHES "^(.*)/\\*\\*$")
        set(root ${CMAKE_MATCH_1})
        string(FIND "${folder}/" "${root}/" at)
        if(at EQUAL 0)
          set(found TRUE)
        endif()
      endif()
    endforeach()
    if(NOT found)
      list(APPEND orphans ${folder})
    endif()
  endforeach()
  if(orphans)
    message(FATAL_ERROR "src/ folders with sources that no library holds: ${orphans}. Add each to the FOLDERS "
                        "of the corvelin_library of its layer (CMakeLists.txt).")
  endif()

  if(NOT CORVELIN_TESTS)
    return()
  endif()
  set(text "# Generated by cmake/corvelin.cmake: each library's folders, sources and reachable folders.\n")
  string(APPEND text "set(LIBRARIES \"${libraries}\")\n")
  foreach(library ${libraries})
    get_property(own GLOBAL PROPERTY CORVELIN_${library}_FOLDERS)
    get_property(sources GLOBAL PROPERTY CORVELIN_${library}_SOURCES)
    _corvelin_reachable_folders(${library} reachable)
    string(APPEND text "set(${library}_FOLDERS \"${own}\")\n")
    string(APPEND text "set(${library}_SOURCES \"${sources}\")\n")
    string(APPEND text "set(${library}_REACHABLE \"${reachable}\")\n")
  endforeach()
  file(WRITE ${PROJECT_BINARY_DIR}/include_order_layers.cmake "${text}")
  add_test(NAME include_order
    COMMAND ${CMAKE_COMMAND} -DLAYERS=${PROJECT_BINARY_DIR}/include_order_layers.cmake
            -DSOURCE_DIR=${PROJECT_SOURCE_DIR}/src -P ${PROJECT_SOURCE_DIR}/cmake/include_order.cmake)
  set_tests_properties(include_order PROPERTIES COST 1000)
endfunction()

# corvelin_setup_cache(<variable> <folder> <doc>)
#
# The cache variable <variable> (a path): the environment variable of the same name when set, else <folder> in
# corvelin's part of the user's cache folder ($XDG_CACHE_HOME, else ~/.cache), where scripts/setup.sh puts what it
# fetches by the same rule.
function(corvelin_setup_cache variable folder doc)
  if(NOT "$ENV{${variable}}" STREQUAL "")
    set(default $ENV{${variable}})
  elseif(NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
    set(default $ENV{XDG_CACHE_HOME}/corvelin/${folder})
  else()
    set(default $ENV{HOME}/.cache/corvelin/${folder})
  endif()
  set(${variable} ${default} CACHE PATH "${doc}")
endfunction()
