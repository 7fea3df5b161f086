#pragma once
// For tests that open windows, read the menu bar or register fonts: Qt's application, made once for the
// rest of the run on the offscreen platform (unless the environment names another), never released, and
// drawing with the tests' own font configuration even when the test program was started by hand.

#include <QApplication>

#include <cstdlib>

#include "core/testing/fonts_config.h"

namespace corvelin::app::shell::testing {

inline void ensure_qt_application() {
  if (QApplication::instance()) return;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  corvelin::checkout::use_test_fonts_config();
  static int argc = 1;
  static char name[] = "corvelin_app_tests";
  static char* argv[] = {name, nullptr};
  (void)new QApplication(argc, argv);
}

}  // namespace corvelin::app::shell::testing
