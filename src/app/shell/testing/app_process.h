#pragma once
// For tests and benchmarks: corvelin-app (or any program) run as a child process in an environment of the
// caller's making, its standard error collected.

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace corvelin::app::testing {

struct Finished {
  int status = -1;    // the exit status; -1 when a signal ended it or it was killed for taking too long
  std::string error;  // what it wrote to standard error
};

// Each whole line of standard error as it arrives, without its line feed (a last unended line too).
using OnLine = std::function<void(std::string_view line)>;

// Runs `program` with the arguments and exactly the environment given (standard input and output are
// /dev/null), killing it after `timeout_seconds`; in `working_folder` when one is given.
Finished run_program(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                     const std::map<std::string, std::string>& environment, int timeout_seconds = 60,
                     const OnLine& on_line = {}, const std::filesystem::path& working_folder = {});

// A fresh home under the temporary folder with the XDG folders in it, and the environment of a headless
// run there: the offscreen platform, no display, no session bus, the tests' font configuration, and on the
// system's font search path a decoy font put before every family (core/testing/fonts_config.h), which that
// configuration never shows. Removed when destroyed.
class HeadlessHome {
 public:
  HeadlessHome();
  ~HeadlessHome();
  HeadlessHome(const HeadlessHome&) = delete;
  HeadlessHome& operator=(const HeadlessHome&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::map<std::string, std::string> environment() const;

 private:
  std::filesystem::path root_;
};

}  // namespace corvelin::app::testing
