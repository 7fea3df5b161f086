# Included by CTest when it starts (written by the build into its folder): the application's window goldens run
# in one process in shuffled orders, a few fixed seeds, so that a golden which passes only after (or only
# without) the tests its CTest entry happens to run before it fails here. The suites are those of the test
# sources that compare a picture with a golden, read afresh at each start, so a new golden joins by itself.
#
# Set by the includer: shuffled_program (corvelin_app_tests), shuffled_sources (the folder of the sources),
# shuffled_folder (the tests' working folder), shuffled_environment (their environment, a list) and
# shuffled_seeds (a list).

if(NOT EXISTS "${shuffled_program}")
  return()
endif()

file(GLOB_RECURSE shuffled_files "${shuffled_sources}/*_test.cpp")
set(shuffled_suites "")
foreach(source IN LISTS shuffled_files)
  file(READ "${source}" text)
  if(NOT text MATCHES "(check_golden|expect_window_goldens|expect_pictures|expect_mark_goldens|expect_golden)\\(")
    continue()
  endif()
  # The end-to-end scripts compare their own pictures in programs of their own.
  if(source MATCHES "/e2e/")
    continue()
  endif()
  string(REGEX MATCHALL "\nTEST(_F|_P)?\\(([A-Za-z0-9_]+)," tests "${text}")
  foreach(test IN LISTS tests)
    string(REGEX REPLACE "\nTEST(_F|_P)?\\(([A-Za-z0-9_]+)," "\\2" suite "${test}")
    list(APPEND shuffled_suites "${suite}")
  endforeach()
endforeach()
list(REMOVE_DUPLICATES shuffled_suites)
list(SORT shuffled_suites)
list(TRANSFORM shuffled_suites APPEND ".*")
list(JOIN shuffled_suites ":" shuffled_filter)

foreach(seed IN LISTS shuffled_seeds)
  set(name "WindowGoldens.Shuffled.${seed}")
  add_test("${name}" "${shuffled_program}" "--gtest_filter=${shuffled_filter}" "--gtest_shuffle"
           "--gtest_random_seed=${seed}")
  # A few hundred windows drawn twice over: long for one entry, so it starts among the first.
  set_tests_properties("${name}" PROPERTIES WORKING_DIRECTORY "${shuffled_folder}"
                       ENVIRONMENT "${shuffled_environment}" LABELS goldens-shuffled TIMEOUT 1500 COST 2000
                       FAIL_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
endforeach()
