// The helper's view tests lay text out and paint: one QApplication for the whole run, on the offscreen
// platform unless QT_QPA_PLATFORM says otherwise, so they need no display, and with the tests' own
// environment even when started by hand.

#include <cstdlib>

#include <gtest/gtest.h>
#include <QApplication>

#include "core/testing/test_environment.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Listing the tests (the build's test discovery) needs no application.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  corvelin::checkout::use_test_environment();
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
