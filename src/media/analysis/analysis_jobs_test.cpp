#include "media/analysis/analysis_jobs.h"

#include <gtest/gtest.h>

#include "media/io/testing/scratch_folder_test_support.h"
#include "media/jobs/testing/recording_job_context.h"

namespace corvelin {
namespace {

TEST(AnalysisJobs, KindsWithoutAJobInThisBuildSaySoWithoutTouchingTheSource) {
  testing_support::ScratchFolder scratch("analysis-jobs");
  const MediaItem item = MediaItem::with_id("med_1", "camera.mov", MediaKind::video, MediaRole::camera);
  const struct {
    AnalysisKind kind;
    MediaError error;
  } cases[] = {
      {AnalysisKind::proxy, MediaError::failed("Making proxies isn't in this build yet (T4b).")},
      {AnalysisKind::converted,
       MediaError::failed("Converting video this computer can't decode isn't in this build yet (T7).")},
      // Without the model there is no segmentation to fall back on here, and no fallback is recorded.
      {AnalysisKind::matte,
       MediaError::failed(
           "Cutout mattes need the matte model on this computer (the matte model isn't downloaded). To get it, run "
           "`nimbrello models download matte`, or use Download on a camera take's matte in Nimbrello. Nothing "
           "downloads it by itself.")},
      // The isolated voice reaches its job, whose reader can't open a missing file.
      {AnalysisKind::isolatedVoice, MediaError::not_applicable("missing.mov has no audio")},
  };
  // The standard store's refusal, but never a model someone installed on this computer.
  RVMModelStore no_model = RVMModelStore::standard();
  no_model.folder = scratch.path() / "models";
  for (const auto& c : cases) {
    SCOPED_TRACE(word_of(c.kind));
    testing::RecordingJobContext context;
    const Result<void, MediaError> ran =
        AnalysisJobs::run(c.kind, scratch.path() / "missing.mov", item, AnalysisSettings{}, scratch.path(), context,
                          std::nullopt, ParakeetModels::create(scratch.path() / "models"), no_model);
    ASSERT_FALSE(ran);
    EXPECT_EQ(ran.error(), c.error) << ran.error().text();
    EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));
  }
}

}  // namespace
}  // namespace corvelin
