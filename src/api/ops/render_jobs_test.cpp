#include "api/ops/render_jobs.h"

#include <gtest/gtest.h>

#include <fstream>

#include "api/codecs/service_json.h"
#include "api/testing/engine_fixture.h"
#include "api/testing/export_stand_in.h"
#include "media/export/export_preset.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;
using test_timeline::sec;

// A 1920 x 1080 canvas: "clip_early" (0-2 s) of clips/a.mov, "clip_late" (4-6 s) of clips/b.mov.
Project render_jobs_project() {
  Project project = Project::create("P");
  project.settings.width = 1920;
  project.settings.height = 1080;
  // The one alternate format: the outcome test renders it by its id, and the refusal of "circle"
  // lists it after "main".
  project.settings.alternateFormats.push_back(OutputFormat{"square", "Square", 1080, 1080});
  project.media = {MediaItem::with_id("med_a", "clips/a.mov", MediaKind::video, MediaRole::screen),
                   MediaItem::with_id("med_b", "clips/b.mov", MediaKind::video, MediaRole::screen)};
  // Nothing plays from 2 to 4 s, so a render of the first two seconds touches clip_early and med_a
  // but never clip_late or med_b. The warning filter is tested on that split.
  project.videoTracks.push_back(test_timeline::video(
      "trk_v", "Screen", RippleMode::off,
      {test_timeline::media_clip("clip_early", 0, 2, "med_a"), test_timeline::media_clip("clip_late", 4, 2, "med_b")}));
  return project;
}

// Delivery at 1080p over the first two seconds, with one warning of its own.
render::ExportPlan first_seconds_plan() {
  render::ExportPlan plan;
  plan.preset = render::ExportPreset::delivery();
  plan.preset.frame_height.reset();
  plan.preset.width = 1920;
  plan.preset.height = 1080;
  // The range decides which warnings survive: clip_early lies inside 0-2 s, clip_late starts at 4
  // s.
  plan.preset.range = TimeRange{Time{}, sec(2)};
  plan.warnings = {"The plan's own warning"};
  plan.source_width = plan.output_width = 1920;
  plan.source_height = plan.output_height = 1080;
  return plan;
}

// The parts of a published export that change from event to event. Progress is compared exactly,
// which works because a fraction is published as it was reported, without rounding.
struct Seen {
  ExportJobState state;
  double progress;
  std::optional<std::string> message;
  friend bool operator==(const Seen&, const Seen&) = default;
};

// Lets a failed comparison print readable events; an absent message prints as nothing, just as an
// empty one would.
std::ostream& operator<<(std::ostream& out, const Seen& seen) {
  return out << word_of(seen.state) << " " << seen.progress << " " << seen.message.value_or("");
}

class RenderJobs : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    open(true, render_jobs_project());
    service_->shutdown();
    service_ = EngineService::create(session_, true, nullptr, backend_);
  }

  Result<RenderJob, ServiceError> prepare(const fs::path& output, RenderProgress progress = {},
                                          render::ExportPlan plan = first_seconds_plan(),
                                          std::optional<std::vector<std::string>> tracks = std::nullopt) {
    // With no project passed, the job renders a copy of the live one. The engine-export flag is
    // set so that the folder test can see it arrive at the backend.
    return render_jobs::prepare_render(*service_, plan, output, std::nullopt, std::move(tracks), true,
                                       std::move(progress));
  }

  // The export events published since `events` subscribed, each checked to carry the job's output and preset.
  std::vector<Seen> export_events(http::EventSubscription& events, const fs::path& output) {
    std::vector<Seen> seen;
    std::optional<std::string> id;
    // Drains what is already queued without waiting, so it is called after the job has returned.
    // Events of other kinds are skipped.
    for (auto received = events.receive_now(); received.value; received = events.receive_now()) {
      if (received.value->kind != ServiceEventKind::export_) continue;
      const ExportJob& job = *received.value->export_;
      EXPECT_EQ(job.output, output.string());
      EXPECT_EQ(job.preset, "Delivery 1080p");
      // On the first event no id is known yet, so the job's id is compared with itself; from the
      // second on it must equal the one before.
      EXPECT_EQ(job.id, id.value_or(job.id)) << "one export, one id";
      id = job.id;
      seen.push_back({job.state, job.progress, job.message});
    }
    if (id) {
      // Searching backwards from position 0 can match only at the start, so this is a prefix
      // check. The prefix takes 4 of the 12 characters and leaves 8 for the rest.
      EXPECT_EQ(id->rfind("exp_", 0), 0u);
      EXPECT_EQ(id->size(), 12u);
    }
    return seen;
  }

  // Shared with the service, so a test can change fractions, warnings or the failure after SetUp
  // and the next job sees them.
  std::shared_ptr<ExportStandIn> backend_ = std::make_shared<ExportStandIn>();
};

TEST_F(RenderJobs, ProgressIsPublishedInStepsOfOnePercentAndEndsDone) {
  struct Case {
    const char* name;
    std::vector<double> reports;
    std::vector<double> published;
  };
  // In the first case 0.005 is only half a step past 0 and is dropped, 0.5 passes, 0.505 is
  // dropped, and 0.51 is a full step past 0.5. The final 1.0 is only 0.005 past 0.995 but passes
  // because it has reached the end. In the second case 0.305 and 0.309 are both measured from 0.3,
  // the last one published, not from each other.
  const Case cases[] = {
      {"the first report passes, then 1% steps", {0, 0.005, 0.5, 0.505, 0.51, 0.995, 1.0}, {0, 0.5, 0.51, 0.995, 1.0}},
      {"a first report above 0", {0.3, 0.305, 0.309}, {0.3}},
      {"reports at and past the end always pass", {1.0, 1.0, 1.5}, {1.0, 1.0, 1.5}},
      {"no reports", {}, {}},
  };
  for (const Case& c : cases) {
    backend_->fractions = c.reports;
    std::vector<double> handed_on;
    const fs::path output = dir_ / "out" / "movie.mp4";
    auto job = prepare(output, [&](double fraction) { handed_on.push_back(fraction); });
    ASSERT_TRUE(job.has_value()) << c.name;
    // Subscribing between preparing and calling catches the job's very first record.
    auto events = service_->events().subscribe();
    ASSERT_TRUE((*job)().has_value()) << c.name;

    // The job announces itself at 0 before the backend reports, so a reported 0 gives a second
    // event at 0. The closing event carries 1 even when nothing was reported.
    std::vector<Seen> want{{ExportJobState::running, 0, std::nullopt}};
    for (const double fraction : c.published) want.push_back({ExportJobState::running, fraction, std::nullopt});
    want.push_back({ExportJobState::done, 1, std::nullopt});
    EXPECT_EQ(export_events(events, output), want) << c.name;
    EXPECT_EQ(handed_on, c.reports) << c.name << ": the caller sees every report";
    EXPECT_TRUE(render_jobs::running_exports(*service_).empty()) << c.name;
  }
}

TEST_F(RenderJobs, ARunningExportIsListedWithItsLastPublishedProgress) {
  backend_->fractions = {0.25, 0.255, 0.6};
  std::vector<std::vector<ExportJob>> listed;
  // Called from inside the render, while the job is still running, so each listing is a look at
  // the record midway.
  backend_->after_report = [&](double) { listed.push_back(render_jobs::running_exports(*service_)); };
  const fs::path output = dir_ / "movie.mp4";
  auto job = prepare(output);
  ASSERT_TRUE(job.has_value());
  EXPECT_TRUE(render_jobs::running_exports(*service_).empty()) << "nothing is recorded before the job runs";
  ASSERT_TRUE((*job)().has_value());

  ASSERT_EQ(listed.size(), 3u);
  std::vector<double> progress;
  for (const auto& jobs : listed) {
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].state, ExportJobState::running);
    EXPECT_EQ(jobs[0].output, output.string());
    progress.push_back(jobs[0].progress);
  }
  // The report of 0.255 is within 1% of 0.25, so the record still shows 0.25 at the second look:
  // the throttle holds back the record as well as the event.
  EXPECT_EQ(progress, (std::vector<double>{0.25, 0.25, 0.6}));
  EXPECT_TRUE(render_jobs::running_exports(*service_).empty());
}

TEST_F(RenderJobs, AFailingBackendEndsTheRecordAsFailedWithItsMessage) {
  backend_->fractions = {0.2};
  backend_->failure = ServiceError::create(ServiceErrorCode::internalError, "Export failed: the disk is full");
  const fs::path output = dir_ / "movie.mp4";
  auto job = prepare(output);
  ASSERT_TRUE(job.has_value());
  auto events = service_->events().subscribe();
  const auto outcome = (*job)();
  ASSERT_FALSE(outcome.has_value());
  EXPECT_EQ(outcome.error(), *backend_->failure);

  // The failed event goes back to progress 0 rather than keeping the last 0.2, and takes its
  // message from the backend's error, which the caller also receives unchanged.
  const std::vector<Seen> want{{ExportJobState::running, 0, std::nullopt},
                               {ExportJobState::running, 0.2, std::nullopt},
                               {ExportJobState::failed, 0, "Export failed: the disk is full"}};
  EXPECT_EQ(export_events(events, output), want);
  EXPECT_TRUE(render_jobs::running_exports(*service_).empty());
}

TEST_F(RenderJobs, FoldersAreMadeFirstAndRefusalsLeaveNoTrace) {
  const fs::path nested = dir_ / "a" / "b" / "c" / "movie.mp4";
  auto job = prepare(nested);
  ASSERT_TRUE(job.has_value());
  EXPECT_FALSE(fs::exists(dir_ / "a")) << "preparing writes nothing";
  ASSERT_TRUE((*job)().has_value());
  ASSERT_EQ(backend_->asked.size(), 1u);
  EXPECT_TRUE(backend_->asked[0].folder_there);
  EXPECT_TRUE(backend_->asked[0].engine_export);

  auto events = service_->events().subscribe();
  // The temporary stream closes at the end of the statement, leaving a plain file where the job
  // needs a folder. Preparing still succeeds, because folders are made only when the job runs.
  std::ofstream(dir_ / "plain") << "a file where a folder should be";
  auto blocked = prepare(dir_ / "plain" / "movie.mp4");
  ASSERT_TRUE(blocked.has_value());
  const auto outcome = (*blocked)();
  ASSERT_FALSE(outcome.has_value());
  EXPECT_EQ(outcome.error().known_code(), ServiceErrorCode::internalError);

  render::ExportPlan square = first_seconds_plan();
  square.format = "circle";
  // All three are refused while being prepared, so there is no job to call: the project file, a
  // file the project uses as media, and an unknown format.
  const std::pair<Result<RenderJob, ServiceError>, std::string> refused[] = {
      {prepare(dir_ / "p.vantle"), "invalid: p.vantle is a project file; save the export somewhere else."},
      {prepare(dir_ / "clips" / "b.mov"), "invalid: b.mov is media in this project; save the export somewhere else."},
      {prepare(dir_ / "x.mp4", {}, square), "notFound: No output format \"circle\". This project has: main, square."},
  };
  for (const auto& [prepared, want] : refused) {
    ASSERT_FALSE(prepared.has_value()) << want;
    EXPECT_EQ(prepared.error().code + ": " + prepared.error().message, want);
  }
  // Still the one request from the nested render: neither the blocked job nor the refused ones
  // reached the backend. The blocked job failed on its folder before it was recorded, so it
  // published no running or failed event either.
  EXPECT_EQ(backend_->asked.size(), 1u);
  EXPECT_FALSE(events.receive_now().value.has_value()) << "a job refused before it starts publishes nothing";
  EXPECT_TRUE(render_jobs::running_exports(*service_).empty());
}

TEST_F(RenderJobs, TheOutcomeDescribesWhatWasWritten) {
  // The plan's and the export's warnings, kept only where they concern the first two seconds.
  backend_->warnings = {"clip_late's matte isn't made yet", "Couldn't open clips/a.mov", "The plan's own warning"};
  auto movie = prepare(dir_ / "movie.mp4", {}, first_seconds_plan(), std::vector<std::string>{"Mic"});
  ASSERT_TRUE(movie.has_value());
  const auto outcome = (*movie)();
  ASSERT_TRUE(outcome.has_value()) << outcome.error().message;
  // The plan's warning comes first and appears once although the backend repeats it. The clip_late
  // warning is dropped, as that clip starts at 4 s, while clips/a.mov plays inside the range and
  // its warning stays. The duration of 7 differs from the two seconds asked for, so it can't have
  // come from the plan's range. There is no "format" key because the plan renders the canvas.
  EXPECT_EQ(service_json::encode(*outcome),
            R"({"audioBitrate":320000,"codec":"h264","duration":7,"elapsed":0.75,"height":1080,)"
            R"("integratedLUFS":-15.5,"loudnessTarget":-14,"path":")" +
                (dir_ / "movie.mp4").string() +
                R"(","preset":"Delivery 1080p","tracks":["Mic"],"truePeakCeiling":-1,"truePeakDBTP":-1.25,)"
                R"("videoBitrate":20000000,"warnings":["The plan's own warning","Couldn't open clips/a.mov"],)"
                R"("width":1920})");

  // Sound files, named in any case, carry no picture fields; an alternate format carries its id.
  render::ExportPlan square = first_seconds_plan();
  // With both loudness settings cleared, the outcome must leave its target absent instead of
  // filling in a default.
  square.format = "square";
  square.preset.loudness_target.reset();
  square.preset.true_peak_ceiling.reset();
  const std::tuple<const char*, render::ExportPlan, bool> files[] = {
      {"sound.WAV", first_seconds_plan(), false},
      {"sound.m4a", first_seconds_plan(), false},
      {"square.mov", square, true},
  };
  for (const auto& [name, plan, picture] : files) {
    auto job = prepare(dir_ / name, {}, plan);
    ASSERT_TRUE(job.has_value()) << name;
    const auto written = (*job)();
    ASSERT_TRUE(written.has_value()) << name;
    EXPECT_EQ(written->sound_only(), !picture) << name;
    EXPECT_EQ(written->width.has_value(), picture) << name;
    EXPECT_EQ(written->height.has_value(), picture) << name;
    EXPECT_EQ(written->codec.has_value(), picture) << name;
    EXPECT_EQ(written->videoBitrate.has_value(), picture) << name;
    // Checked for sound and picture files alike: the audio bitrate is the one encoding field that
    // both carry.
    EXPECT_EQ(written->audioBitrate, 320000) << name;
    EXPECT_EQ(written->format, plan.format) << name;
    EXPECT_EQ(written->loudnessTarget, plan.preset.loudness_target) << name;
    EXPECT_EQ(written->tracks, std::nullopt) << name;
    EXPECT_EQ(backend_->asked.back().format, plan.format) << name << ": the context renders the plan's format";
  }
}

}  // namespace
}  // namespace corvelin
