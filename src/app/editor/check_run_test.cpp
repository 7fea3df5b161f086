/*
 * Runs a table of launches and port variable texts through controllers_plan, then checks
 * is_check_run directly on the same launches.
 */
#include "app/editor/check_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/shell/model/command_line.h"

namespace corvelin::app::editor {
namespace {

TEST(CheckRun, TheControllersServerStartsOutsideCheckRunsOrOnItsOwnPort) {
  Launch none;
  Launch quit_after;
  quit_after.quit_after = 5;
  Launch open;
  open.open = "/p/a.scrivala";
  Launch drive;
  drive.drive = "/p/check.drive";
  // Options are set here, but none of the three that make a check run, so the plan equals that of
  // a plain start.
  Launch play_on_top;
  play_on_top.play = true;
  play_on_top.on_top = true;
  play_on_top.library = "/p";
  struct Case {
    const Launch* launch;
    std::optional<std::string_view> variable;
    ControllersPlan plan;
  };
  // Each row is a launch, the variable's text and the expected plan; "65535" is the last port
  // taken and "65536" the first one refused.
  const std::vector<Case> cases = {
      {&none, std::nullopt, {9876, true}},
      {&play_on_top, std::nullopt, {9876, true}},
      {&quit_after, std::nullopt, {9876, false}},
      {&quit_after, "9900", {9900, true}},
      {&open, std::nullopt, {9876, false}},
      {&drive, std::nullopt, {9876, false}},
      {&drive, "65535", {65535, true}},
      // Trimmed, with an optional plus; 0 lets the system pick a port.
      {&drive, " 7000 ", {7000, true}},
      {&drive, "+9900", {9900, true}},
      {&drive, "0", {0, true}},
      // Not a port: as if unset.
      {&drive, "", {9876, false}},
      {&drive, "65536", {9876, false}},
      {&drive, "70000", {9876, false}},
      {&drive, "9900x", {9876, false}},
      {&none, "abc", {9876, true}},
  };
  // The failure message names the variable's text only, so rows that share it are told apart by
  // the plans printed.
  for (const Case& c : cases) {
    EXPECT_EQ(controllers_plan(*c.launch, c.variable), c.plan) << c.variable.value_or("(unset)");
  }
  EXPECT_TRUE(is_check_run(quit_after) && is_check_run(open) && is_check_run(drive));
  EXPECT_FALSE(is_check_run(none) || is_check_run(play_on_top));
}

}  // namespace
}  // namespace corvelin::app::editor
