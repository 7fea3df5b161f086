# Included by CTest when it starts (a test program's include file, written by corvelin_library): lists the
# program's GoogleTest tests and adds them as CTest entries of whole suites, each entry's tests run by one start of
# the program: a start loads the program's hundred and more shared libraries, and under the sanitizers that costs
# more than most tests do. The tests that must run alone (suites_serial) or that take ten seconds or more
# (suites_slow) are entries of their own, so they keep their place in CTest's order; the rest of their suite stays
# in its suite's entry.
#
# Set by the includer: suites_program (the test program), suites_listing (the file of entries this writes),
# suites_include (the includer, written when the build is configured), suites_folder (the tests' working folder),
# suites_environment (their environment, a list), suites_serial and suites_slow (patterns over "Suite.Test").

if(NOT EXISTS "${suites_program}")
  get_filename_component(suites_name "${suites_program}" NAME)
  add_test("${suites_name}_NOT_BUILT" "${suites_name}_NOT_BUILT")
  return()
endif()

if(NOT EXISTS "${suites_listing}" OR "${suites_program}" IS_NEWER_THAN "${suites_listing}"
   OR "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${suites_listing}"
   OR "${suites_include}" IS_NEWER_THAN "${suites_listing}")
  execute_process(COMMAND "${suites_program}" --gtest_list_tests WORKING_DIRECTORY "${suites_folder}" TIMEOUT 60
                  OUTPUT_VARIABLE listed ERROR_VARIABLE listing_errors RESULT_VARIABLE listing_result)
  if(NOT listing_result EQUAL 0)
    message(FATAL_ERROR
            "Listing the tests of ${suites_program} failed (${listing_result}):\n${listed}${listing_errors}")
  endif()
  # The type and value comments of typed and parameterised tests go first: only they can hold a ";".
  string(REGEX REPLACE "  # [^\n]*" "" listed "${listed}")
  string(REPLACE ";" "" listed "${listed}")
  string(REPLACE "\n" ";" lines "${listed}")

  set(suites "")
  set(suite "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ ]+)\\.$")
      set(suite "${CMAKE_MATCH_1}")
      list(APPEND suites "${suite}")
      set("tests_${suite}" "")
    elseif(NOT suite STREQUAL "" AND line MATCHES "^  ([^ ]+)$")
      list(APPEND "tests_${suite}" "${CMAKE_MATCH_1}")
    endif()
  endforeach()

  # An entry is marked skipped only when every one of its tests skipped and nothing came after GoogleTest's
  # summary (no failure, no sanitizer report); a test of its own when it says it skipped.
  string(CONCAT all_skipped "\\[  PASSED  \\] 0 tests\\.\n"
                           "\\[  SKIPPED \\] [0-9]+ tests?, listed below:\n(\\[  SKIPPED \\] [^\n]*\n)*$")
  set(skipped "\\[  SKIPPED \\]")
  set(common "WORKING_DIRECTORY [==[${suites_folder}]==] ENVIRONMENT [==[${suites_environment}]==]")
  set(entries "set(suites_all_skipped [==[${all_skipped}]==])\n")

  # Small suites share an entry with the suites after them in the program, until it holds at least this many
  # tests (most suites have one to three). The entry is named "First..Last" after its suites, which are its labels.
  set(pack_size 16)
  set(pack "")
  set(pack_count 0)
  set(pack_left_out "")
  macro(suites_close_pack)
    if(NOT pack STREQUAL "")
      list(GET pack 0 first)
      list(GET pack -1 last)
      set(entry "${first}")
      if(NOT first STREQUAL last)
        set(entry "${first}..${last}")
      endif()
      list(TRANSFORM pack APPEND ".*" OUTPUT_VARIABLE patterns)
      list(JOIN patterns ":" filter)
      if(NOT pack_left_out STREQUAL "")
        list(JOIN pack_left_out ":" left_out)
        string(APPEND filter "-${left_out}")
      endif()
      # More tests, more time: with no timings of an earlier run, CTest starts the larger entries first.
      string(APPEND entries "add_test([==[${entry}]==] [==[${suites_program}]==] [==[--gtest_filter=${filter}]==])\n"
                            "set_tests_properties([==[${entry}]==] PROPERTIES ${common} COST ${pack_count}\n"
                            "  LABELS [==[${pack}]==] SKIP_REGULAR_EXPRESSION \"\${suites_all_skipped}\")\n")
      set(pack "")
      set(pack_count 0)
      set(pack_left_out "")
    endif()
  endmacro()

  foreach(suite IN LISTS suites)
    if(suite MATCHES "^DISABLED_")
      continue()
    endif()
    set(together 0)
    set(apart "")
    foreach(test IN LISTS "tests_${suite}")
      if(test MATCHES "^DISABLED_")
        continue()
      endif()
      set(name "${suite}.${test}")
      if(name MATCHES "${suites_serial}")
        set(property "RUN_SERIAL TRUE")
      elseif(name MATCHES "${suites_slow}")
        set(property "COST 1000")
      else()
        math(EXPR together "${together} + 1")
        continue()
      endif()
      list(APPEND apart "${name}")
      string(APPEND entries "add_test([==[${name}]==] [==[${suites_program}]==] [==[--gtest_filter=${name}]==])\n"
                            "set_tests_properties([==[${name}]==] PROPERTIES ${common} ${property}\n"
                            "  SKIP_REGULAR_EXPRESSION [==[${skipped}]==])\n")
    endforeach()
    if(together GREATER 0)
      list(APPEND pack "${suite}")
      list(APPEND pack_left_out ${apart})
      math(EXPR pack_count "${pack_count} + ${together}")
      if(pack_count GREATER_EQUAL pack_size)
        suites_close_pack()
      endif()
    endif()
  endforeach()
  suites_close_pack()
  file(WRITE "${suites_listing}" "${entries}")
endif()
include("${suites_listing}")
