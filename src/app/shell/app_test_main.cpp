// The application's tests, in the tests' environment even when started by hand: each starts from the same
// process-wide state (testing/clean_start.h), so that what a test draws does not depend on the tests that ran
// before it in the same process.

#include <gtest/gtest.h>

#include "app/shell/testing/clean_start.h"
#include "core/testing/test_environment.h"

int main(int argc, char** argv) {
  corvelin::checkout::use_test_environment();
  testing::InitGoogleTest(&argc, argv);
  corvelin::app::testing::start_each_test_clean();
  return RUN_ALL_TESTS();
}
