// The UI tests' main: one QApplication for the whole run, on the offscreen platform unless
// QT_QPA_PLATFORM says otherwise, so the tests need no display, and in the tests' environment (their
// own font configuration among it) even when started by hand.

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
  // Death tests run in a fresh copy of the process rather than a fork of one with Qt's threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
