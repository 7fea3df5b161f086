# One static library per folder or layer of src/, sources found by glob, tests beside them.

set(CORVELIN_WARNINGS -Wall -Wextra)
if(CORVELIN_WERROR)
  list(APPEND CORVELIN_WARNINGS -Werror)
endif()

if(CORVELIN_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
  if(CORVELIN_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link)
  endif()
endif()

# corvelin_library(<name> [FOLDERS <folders...>] [DEPS <targets...>] [TEST_DEPS <targets...>])
#
# Makes the static library corvelin_<name> (alias corvelin::<name>). Without FOLDERS it holds the folder
# src/<name> and every folder below it; with FOLDERS, exactly the files of the listed folders (paths below
# src/, folders below them not included), which is how one folder tree is cut into layers. A library of
# headers only is an INTERFACE library. The *_test.cpp files of its folders build into
# corvelin_<name>_tests, linked with the library and TEST_DEPS (a test may drive its library through a
# higher one, as the edit operations' tests do through the dispatcher).
#
# Each library may include only its own headers and those of the corvelin libraries it depends on, directly
# or not; the include_order test checks that (corvelin_include_order_test, after the last library).
function(corvelin_library name)
  cmake_parse_arguments(ARG "" "" "FOLDERS;DEPS;TEST_DEPS" ${ARGN})
  set(sources "")
  set(tests "")
  if(ARG_FOLDERS)
    set(owned ${ARG_FOLDERS})
    foreach(folder ${ARG_FOLDERS})
      file(GLOB found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp ${PROJECT_SOURCE_DIR}/src/${folder}/*.h)
      file(GLOB found_tests CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${folder}/*_test.cpp)
      list(APPEND sources ${found})
      list(APPEND tests ${found_tests})
    endforeach()
  else()
    set(owned "${name}/**")
    set(dir ${PROJECT_SOURCE_DIR}/src/${name})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
    file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  endif()
  if(tests)
    list(REMOVE_ITEM sources ${tests})
  endif()

  set(compiled ${sources})
  list(FILTER compiled INCLUDE REGEX "\\.cpp$")
  if(compiled)
    add_library(corvelin_${name} STATIC ${sources})
    target_include_directories(corvelin_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_compile_options(corvelin_${name} PRIVATE ${CORVELIN_WARNINGS})
    target_link_libraries(corvelin_${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(corvelin_${name} INTERFACE ${sources})
    target_include_directories(corvelin_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(corvelin_${name} INTERFACE ${ARG_DEPS})
  endif()
  add_library(corvelin::${name} ALIAS corvelin_${name})
  set_property(GLOBAL APPEND PROPERTY CORVELIN_LIBRARIES ${name})
  set_property(GLOBAL PROPERTY CORVELIN_${name}_FOLDERS ${owned})
  set_property(GLOBAL PROPERTY CORVELIN_${name}_DEPS ${ARG_DEPS})
  set_property(GLOBAL PROPERTY CORVELIN_${name}_SOURCES ${sources})

  if(CORVELIN_TESTS AND tests)
    add_executable(corvelin_${name}_tests ${tests})
    target_compile_options(corvelin_${name}_tests PRIVATE ${CORVELIN_WARNINGS})
    target_link_libraries(corvelin_${name}_tests PRIVATE corvelin_${name} ${ARG_TEST_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_definitions(corvelin_${name}_tests PRIVATE CORVELIN_TESTDATA="${PROJECT_SOURCE_DIR}/testdata")
    gtest_discover_tests(corvelin_${name}_tests
      DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "CORVELIN_TESTING=1;TZ=UTC")
  endif()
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

# Adds the include_order test, which fails when a library's own (non-test) source includes a header of a
# corvelin library it does not depend on: targets alone miss an include of a header-only part.
function(corvelin_include_order_test)
  if(NOT CORVELIN_TESTS)
    return()
  endif()
  get_property(libraries GLOBAL PROPERTY CORVELIN_LIBRARIES)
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
endfunction()
