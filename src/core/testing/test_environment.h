#pragma once
// For tests: the environment CTest gives every test (cmake/corvelin.cmake, CORVELIN_TEST_ENVIRONMENT), set by a
// test program started by hand for whatever the environment does not name already, so that one test run alone
// with a filter behaves as it does in its entry: the test-process marker (no key store, loopback services only),
// UTC, GIO's in-memory settings and the tests' own font configuration.

#include <cstdlib>
#include <ctime>

#include "core/testing/fonts_config.h"

namespace corvelin::checkout {

// Call it first in a test program's main, before anything reads the environment.
inline void use_test_environment() {
  setenv("CORVELIN_TESTING", "1", 0);
  setenv("TZ", "UTC", 0);
  tzset();
  setenv("GSETTINGS_BACKEND", "memory", 0);
  use_test_fonts_config();
}

}  // namespace corvelin::checkout
