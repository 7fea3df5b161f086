/*
 * Checks how a control and its copies pass on cancels and outcomes, and where an exporter's
 * warnings come from. The pipelines are built but never run, so each test plays the export's part
 * itself by calling attach and finished.
 */
#include "media/export/export_control.h"

#include <gtest/gtest.h>

#include "core/model/project.h"
#include "media/export/export_pipeline.h"

namespace corvelin::render {
namespace {

std::shared_ptr<ExportPipeline> pipeline() {
  return std::make_shared<ExportPipeline>(
      RenderContext::create(Project::create("p"), project_folder::ProjectFolder::create("/p"), nullptr, false,
                            std::nullopt),
      "/tmp/out.mov", ExportPreset::delivery(), nullptr, true);
}

TEST(ExportControl, CancelBeforeAttachStopsTheExport) {
  const ExportControl control;
  const ExportControl copy = control;
  // Cancelling the copy must show through the original, since both point at one state.
  copy.cancel();
  auto running = pipeline();
  EXPECT_TRUE(control.attach(running));
  EXPECT_TRUE(control.is_cancelled());
  EXPECT_FALSE(control.failure());
  EXPECT_FALSE(running->is_cancelled());  // nothing ran, so nothing needed stopping
}

TEST(ExportControl, CancelReachesTheAttachedPipelineUntilFinished) {
  const ExportControl control;
  auto running = pipeline();
  EXPECT_FALSE(control.attach(running));
  EXPECT_FALSE(control.failure());
  control.cancel();
  // A repeated cancel must do no harm while the pipeline is still attached.
  control.cancel();
  EXPECT_TRUE(running->is_cancelled());
  control.finished("Export cancelled.");
  EXPECT_EQ(control.failure(), "Export cancelled.");
  // The count falls back to the test's own pointer once finished has dropped the control's.
  EXPECT_EQ(running.use_count(), 1);  // detached
  control.cancel();
  EXPECT_TRUE(control.is_cancelled());

  const ExportControl succeeded;
  EXPECT_FALSE(succeeded.attach(pipeline()));
  succeeded.finished(std::nullopt);
  EXPECT_FALSE(succeeded.failure());
  EXPECT_FALSE(succeeded.is_cancelled());
}

TEST(ExportControl, ExporterWarningsComeFromItsPipeline) {
  Exporter exporter;
  // An exporter with no current pipeline answers with an empty list rather than reading through
  // null.
  EXPECT_TRUE(exporter.warnings().empty());
  auto running = pipeline();
  running->set_warnings({"Delivery 4K upscales the canvas"});
  exporter.set_current(running);
  EXPECT_EQ(exporter.warnings(), std::vector<std::string>{"Delivery 4K upscales the canvas"});
}

}  // namespace
}  // namespace corvelin::render
