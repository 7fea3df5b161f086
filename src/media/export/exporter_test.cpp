/*
 * Checks an Exporter's behaviour around its pipeline: an early cancel, the request for power, the
 * report to the control and the trace text. A blocker that records and refuses each request shows
 * whether a run got as far as asking.
 */
#include "media/export/exporter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "core/model/project.h"
#include "media/export/export_control.h"
#include "media/export/export_pipeline.h"
#include "media/export/power_assertion.h"

namespace corvelin::render {
namespace {

struct RecordingBlocker final : PowerBlocker {
  std::vector<std::pair<std::string, std::string>> asked;
  // Copies both views into strings, so the record outlives the call. Returning none is a refusal,
  // which leaves nothing to give back.
  std::optional<int> take(std::string_view what, std::string_view reason) override {
    asked.emplace_back(what, reason);
    return std::nullopt;
  }
  void give_back(int) override {}
};

std::filesystem::path output_path() {
  // The process id keeps test processes running at the same time from sharing a path.
  return std::filesystem::temp_directory_path() / ("exporter_test_" + std::to_string(getpid())) / "Final cut.mp4";
}

Exporter exporter_for(std::optional<ExportControl> control) {
  RenderContext context = RenderContext::create(Project::create("p"), project_folder::ProjectFolder::create("/p"),
                                                nullptr, false, std::nullopt);
  return Exporter(std::move(context), ExportPreset::delivery(), output_path(), std::move(control), true);
}

TEST(Exporter, CancelledBeforeTheRunEndsAtOnceWithoutTouchingTheOutput) {
  ExportControl control;
  control.cancel();
  // The exporter gets a copy of the control, yet sees the cancel made on this one: copies share
  // their state.
  Exporter through_control = exporter_for(control);
  RecordingBlocker blocker;
  through_control.power = &blocker;
  EXPECT_EQ(through_control.run(nullptr).error(), ExportError::cancelled());
  EXPECT_FALSE(control.failure());
  EXPECT_TRUE(blocker.asked.empty());
  EXPECT_FALSE(std::filesystem::exists(output_path()));

  Exporter own = exporter_for(std::nullopt);
  own.power = &blocker;
  // No pipeline exists yet, so this cancel is only remembered until run looks for it.
  own.cancel();
  EXPECT_EQ(own.run(nullptr).error(), ExportError::cancelled());
  EXPECT_TRUE(blocker.asked.empty());
}

TEST(Exporter, RunsWithoutAPowerAssertionAndReportsTheEnd) {
  ExportControl control;
  Exporter exporter = exporter_for(control);
  RecordingBlocker refusing;
  exporter.power = &refusing;
  const auto result = exporter.run(nullptr);
  // Checked fatally, because the next line reads the first entry.
  ASSERT_EQ(refusing.asked.size(), 1u);
  EXPECT_EQ(refusing.asked[0], (std::pair<std::string, std::string>{"sleep", "Nimbrello is exporting Final cut.mp4"}));
  // The pipeline ran: its outcome, whatever it is, reaches the control as text.
  EXPECT_EQ(control.failure(), result ? std::nullopt : std::optional<std::string>(result.error().text()));
  EXPECT_TRUE(exporter.warnings().empty());
}

TEST(Exporter, TraceSwitchAndLines) {
  EXPECT_FALSE(exporter::trace_on(nullptr));
  EXPECT_TRUE(exporter::trace_on(""));
  // The value itself is not read, so "0" turns tracing on too.
  EXPECT_TRUE(exporter::trace_on("0"));
  // Seconds are rounded to two decimals, 1.234 to 1.23, and padded to them, 12 to 12.00.
  EXPECT_EQ(exporter::trace_lines({{"measure", 1.234}, {"encode", 12.0}}),
            "export measure: 1.23 s\nexport encode: 12.00 s\n");
  EXPECT_EQ(exporter::trace_lines({}), "");
  EXPECT_EQ(exporter::power_reason("/a/b/Take 2.mov"), "Nimbrello is exporting Take 2.mov");
}

}  // namespace
}  // namespace corvelin::render
