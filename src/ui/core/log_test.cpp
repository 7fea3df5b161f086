#include "ui/core/log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/log/log.h"

namespace corvelin::ui {
namespace {

// Once sent to the program's log, the toolkit's messages are kept or dropped by its filter, under their target.
TEST(ToolkitLog, TheProgramsFilterDecidesTheToolkitsMessages) {
  struct Case {
    const char* filter;
    LogLevel level;
    bool written;
  };
  const std::vector<Case> cases = {
      {"warn", LogLevel::warn, true},
      {"warn", LogLevel::info, false},
      {"corvelin_ui=off,warn", LogLevel::error, false},
      {"corvelin_ui=debug", LogLevel::debug, true},
  };
  send_to_program_log();
  for (const Case& c : cases) {
    std::vector<std::string> skipped;
    log::set_up(log::Filter::parse(c.filter, skipped), false);
    ::testing::internal::CaptureStderr();
    log_line(c.level, "a toolkit message");
    const std::string written = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(written.find("corvelin_ui] a toolkit message") != std::string::npos, c.written)
        << c.filter << ": " << written;
  }
  (void)set_log_sink({});
}

}  // namespace
}  // namespace corvelin::ui
