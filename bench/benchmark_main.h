#pragma once
// The main of a benchmark that leaves scratch files behind: runs the benchmarks the command line names, then
// removes the scratch (a file or a whole folder).

#include <filesystem>
#include <system_error>

#include <benchmark/benchmark.h>

namespace corvelin::bench {

// `scratch` is asked after the run, so a benchmark that makes its scratch on first use names it there; an empty
// path removes nothing.
template <class Scratch>
int run_benchmarks(int argc, char** argv, Scratch scratch) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const std::filesystem::path made = scratch();
  std::error_code ignored;
  if (!made.empty()) std::filesystem::remove_all(made, ignored);
  return 0;
}

}  // namespace corvelin::bench
