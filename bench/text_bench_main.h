#pragma once
// The main of the toolkit's text and window benchmarks: an offscreen Qt application (widgets too, for
// windows) with the test fonts registered.

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>

#include "ui/testing/test_fonts.h"

namespace bench {

inline int run_text_benchmarks(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  if (!corvelin::ui::testing::register_test_fonts()) return 1;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench
