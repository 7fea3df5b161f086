#include "api/seams/stand_ins.h"

#include <gtest/gtest.h>

namespace corvelin::seams {
namespace {

TEST(StandIns, RenderBackendRendersNothingAndKnowsNoFonts) {
  const std::shared_ptr<RenderBackend> backend = std::make_shared<UnavailableRenderBackend>();
  // Filled by position: size, project, folder, project file, format, analysis, use_proxies. A
  // field added to RenderContext before the last one shifts these values.
  RenderContext context{std::nullopt, Project::create("P"), "/tmp", {}, std::nullopt, nullptr, false};
  const auto frame = backend->frame(context, Time::from_seconds(1), std::nullopt);
  // Asserts rather than expects, because error() on the next line may only be read when the result
  // holds no value.
  ASSERT_FALSE(frame.has_value());
  EXPECT_EQ(frame.error().known_code(), ServiceErrorCode::notImplemented);
  EXPECT_FALSE(backend->loudness(context, Time{}, Time::from_seconds(1), Time::from_seconds(0.1)).has_value());
  EXPECT_FALSE(backend->compose_contact_sheet({}, 1, 64, 36).has_value());
  EXPECT_TRUE(backend->missing_fonts(context.project).empty());
  EXPECT_FALSE(backend->is_font_available("Inter"));
  EXPECT_TRUE(backend->register_project_fonts("/tmp").empty());
}

TEST(StandIns, AnalysisSourceHasNothingCached) {
  const std::shared_ptr<AnalysisSource> source = std::make_shared<EmptyAnalysisSource>();
  const MediaItem item = MediaItem::with_id("med_a", "a.mov", MediaKind::video, MediaRole::screen);
  EXPECT_EQ(source->transcript(item), std::nullopt);
  EXPECT_FALSE(source->is_ready(AnalysisKind::isolatedVoice, item));
  EXPECT_EQ(source->observe_jobs([](const std::vector<JobStatus>&) {}), 0u);
  EXPECT_TRUE(source->jobs().empty());
  EXPECT_FALSE(source->matte_model_missing());
  EXPECT_EQ(source->matte_path(item), std::nullopt);
}

TEST(StandIns, UnboundJobsReportNothingAndIgnoreRequests) {
  const std::shared_ptr<MediaJobs> jobs = unbound_media_jobs();
  EXPECT_NE(jobs, unbound_media_jobs());  // a fresh object on every call
  bool called = false;
  // The flag is captured by reference and checked only after both requests, so a notification sent
  // during observe or either request would fail the test.
  EXPECT_EQ(jobs->observe([&](const std::vector<JobStatus>&) { called = true; }), 0u);
  jobs->request(AnalysisKind::transcript, MediaItem::with_id("med_a", "a.mov", MediaKind::video, MediaRole::screen),
                Qos::user_initiated);
  jobs->request_needed(Project::create("P"));
  EXPECT_TRUE(jobs->jobs().empty());
  EXPECT_FALSE(called);
  const auto folder = project_folder::ProjectFolder::create("/tmp");
  const auto scan = jobs->scan_report(folder, Project::create("P"));
  ASSERT_FALSE(scan.has_value());
  EXPECT_EQ(scan.error().known_code(), ServiceErrorCode::notImplemented);
  // A scan probes through the same object; a file that isn't media is refused by the probe itself.
  JobsProbe probe(*jobs);
  EXPECT_FALSE(probe.probe("/tmp/notes.txt", folder, "med_b", MediaRole::other).has_value());
}

}  // namespace
}  // namespace corvelin::seams
