# One static library per src/<name> folder, sources found by glob, tests beside them.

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

set(CORVELIN_TEST_ENVIRONMENT "CORVELIN_TESTING=1;TZ=UTC")
if(CORVELIN_SANITIZE)
  # Leaks inside the system libraries the UI stands on (Qt, fontconfig, GLib) are theirs, not ours.
  list(APPEND CORVELIN_TEST_ENVIRONMENT "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/scripts/lsan-suppressions.txt")
endif()

# corvelin_library(<name> DEPS <targets...> [TEST_DEPS <targets...>])
# A file named *_test_main.cpp in the library's folder is its tests' main, in place of gtest_main.
function(corvelin_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;TEST_DEPS" ${ARGN})
  set(dir ${PROJECT_SOURCE_DIR}/src/${name})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  file(GLOB_RECURSE test_main CONFIGURE_DEPENDS ${dir}/*_test_main.cpp)
  if(tests OR test_main)
    list(REMOVE_ITEM sources ${tests} ${test_main})
  endif()
  if(test_main)
    set(test_runner GTest::gtest)
  else()
    set(test_runner GTest::gtest_main)
  endif()
  add_library(corvelin_${name} STATIC ${sources})
  target_include_directories(corvelin_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(corvelin_${name} PRIVATE ${CORVELIN_WARNINGS})
  target_link_libraries(corvelin_${name} PUBLIC ${ARG_DEPS})
  add_library(corvelin::${name} ALIAS corvelin_${name})

  if(CORVELIN_TESTS AND tests)
    add_executable(corvelin_${name}_tests ${tests} ${test_main})
    target_compile_options(corvelin_${name}_tests PRIVATE ${CORVELIN_WARNINGS})
    target_link_libraries(corvelin_${name}_tests PRIVATE corvelin_${name} ${ARG_TEST_DEPS} GTest::gtest GTest::gmock ${test_runner})
    target_compile_definitions(corvelin_${name}_tests PRIVATE CORVELIN_TESTDATA="${PROJECT_SOURCE_DIR}/testdata")
    gtest_discover_tests(corvelin_${name}_tests
      DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "${CORVELIN_TEST_ENVIRONMENT}")
  endif()
endfunction()
