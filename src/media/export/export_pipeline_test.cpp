/*
 * Checks the parts of an export that need no media: clamping the range, throttling progress, the
 * shared state with its error texts, and the search for where reading must begin. The pipeline
 * tests build a real object around an empty project and collect its progress in a vector. The
 * read-start tests describe clips and sync tables in a small timeline and pass the tables in
 * through a callback, so no source file is opened. Frames last 0.04 s there, which is why many
 * expected times lie 0.04 s before a round number.
 */
#include "media/export/export_pipeline.h"

#include <gtest/gtest.h>

#include <map>

#include "core/model/project.h"
#include "media/composition/built_composition.h"

namespace corvelin::render {
namespace {

Time seconds(double s) { return Time::from_seconds(s); }

// The callback keeps the raw `reports` pointer, so the vector must outlive the pipeline; with null
// the reports are discarded.
std::shared_ptr<ExportPipeline> pipeline(ExportPreset preset, std::vector<double>* reports = nullptr,
                                         std::string output = "/tmp/out.mov") {
  RenderContext context = RenderContext::create(Project::create("p"), project_folder::ProjectFolder::create("/p"),
                                                nullptr, false, std::nullopt);
  return std::make_shared<ExportPipeline>(
      std::move(context), output, std::move(preset),
      [reports](double x) {
        if (reports) reports->push_back(x);
      },
      true);
}

TEST(ExportPipeline, RangeIsClampedIntoTheTimeline) {
  struct Case {
    std::optional<TimeRange> range;
    TimeRange expected;
  };
  const Time total = seconds(60);
  // In order: no range, a start before 0, an end past the total, a start past the total, a
  // negative duration, and a range wholly before 0. The last runs from -20 s to -15 s, so both
  // ends are lifted to 0 and nothing is left.
  const Case cases[] = {
      {std::nullopt, {Time{0}, total}},
      {TimeRange{seconds(-5), seconds(10)}, {Time{0}, seconds(5)}},
      {TimeRange{seconds(50), seconds(20)}, {seconds(50), seconds(10)}},
      {TimeRange{seconds(70), seconds(5)}, {total, Time{0}}},
      {TimeRange{seconds(10), seconds(-5)}, {seconds(10), Time{0}}},
      {TimeRange{seconds(-20), seconds(5)}, {Time{0}, Time{0}}},
  };
  for (const Case& c : cases) {
    ExportPreset preset = ExportPreset::delivery();
    preset.range = c.range;
    EXPECT_EQ(pipeline(preset)->export_range(total), c.expected);
  }
}

TEST(ExportPipeline, ProgressIsThrottledExceptTheFinalReport) {
  // 0.001 passes as the first report and 0.004 is too close to it. 0.0105 is only 0.0045 above
  // 0.006, so 0.012 is the next to pass. 7 is clamped to 1, which makes the following 1.0 no rise
  // at all. NaN counts as 0 and is dropped as a fall, while the final -3 is clamped to 0 and still
  // reported.
  std::vector<double> reports;
  auto p = pipeline(ExportPreset::delivery(), &reports);
  p->report(false, 0.001);
  p->report(false, 0.004);
  p->report(false, 0.006);
  p->report(false, 0.0105);
  p->report(false, 0.012);
  p->report(false, 7);
  p->report(false, 1.0);
  p->report(true, 1.0);
  p->report(false, std::nan(""));
  p->report(true, -3);
  EXPECT_EQ(reports, (std::vector<double>{0.001, 0.006, 0.012, 1.0, 1.0, 0.0}));
}

TEST(ExportPipeline, SharedStateAndItsTexts) {
  // The upper-case extension checks that the comparison ignores case.
  auto p = pipeline(ExportPreset::delivery(), nullptr, "/tmp/Sound.WAV");
  EXPECT_TRUE(p->audio_only());
  EXPECT_FALSE(pipeline(ExportPreset::delivery(), nullptr, "/tmp/m4a")->audio_only());
  EXPECT_TRUE(pipeline(ExportPreset::delivery(), nullptr, "/tmp/a.m4a")->audio_only());
  EXPECT_EQ(p->preset().name, "Delivery 1080p");
  EXPECT_EQ(p->stream_wait, std::chrono::seconds(15));
  EXPECT_EQ(p->stall_limit, 120.0);
  EXPECT_EQ(p->timed("plan", [] { return 7; }), 7);
  // A step that returns nothing takes the other branch of `timed` and must still leave a timing.
  p->timed("nothing", [] {});
  const auto timings = p->timings();
  ASSERT_EQ(timings.size(), 2u);
  EXPECT_EQ(timings[0].first, "plan");
  EXPECT_EQ(timings[1].first, "nothing");
  EXPECT_GE(timings[0].second, 0.0);
  // Cancelling twice, here with no encoder set, must be harmless.
  p->cancel();
  p->cancel();
  EXPECT_TRUE(p->is_cancelled());

  EXPECT_EQ(ExportError::cancelled().text(), "Export cancelled.");
  EXPECT_EQ(ExportError::failed("the disk is full").text(), "Export failed: the disk is full");
  const ExportError plan_error{ExportPlanError{ExportPlanError::NoSuchFormat{"x", {"main"}}}};
  EXPECT_EQ(plan_error.text(), "No output format \"x\". This project has: main.");
  // The expected message comes from the same error code, since its wording depends on the
  // platform's library.
  EXPECT_EQ(ExportError::io(std::make_error_code(std::errc::no_such_file_or_directory)).text(),
            std::make_error_code(std::errc::no_such_file_or_directory).message());
}

// A composition of clips on picture lanes, each in a segment of its own, and sync tables by file.
struct Timeline {
  BuiltComposition composition;
  std::map<std::string, std::vector<TimeRange>> tables;

  Timeline() {
    auto scene = std::make_shared<RenderScene>();
    scene->frame_duration = seconds(0.04);
    composition.scene = scene;
  }

  // A clip shown over [start, start + duration) reading `file` from `source_start`; with a matte file, also its
  // matte.
  void add(std::string id, double start, double duration, double source_start, double speed, std::string file,
           std::string matte = "") {
    SceneClip clip;
    clip.clip.start = seconds(start);
    clip.clip.duration = seconds(duration);
    clip.clip.sourceStart = seconds(source_start);
    clip.clip.speed = speed;
    clip.picture_track = av::SourceTrack{};
    clip.picture_track->path = file;
    if (!matte.empty()) {
      clip.matte_track = av::SourceTrack{};
      clip.matte_track->path = matte;
    }
    // The scene is copied, extended and swapped in rather than changed in place.
    auto scene = std::make_shared<RenderScene>(*composition.scene);
    scene->clips[id] = clip;
    composition.scene = scene;
    // Without a matte file the matte lane is none, so read_start passes over the matte track.
    LayerRef ref{0, matte.empty() ? std::nullopt : std::optional<std::size_t>(1), id, 0};
    composition.instructions.push_back({{StackNode{StackNode::Layer{ref}}}, seconds(start), seconds(duration)});
  }

  // Sync samples every `gop` seconds over `length` seconds.
  void gops(const std::string& file, double gop, double length) {
    // The last stretch is cut at `length`: a gop of 20 over 50 s would end with 40 to 50 s. Call
    // this once per file, because a second call would append earlier times after later ones and
    // the search needs sorted tables.
    for (double at = 0; at < length; at += gop)
      tables[file].push_back({seconds(at), seconds(std::min(gop, length - at))});
  }

  Time read_start(double start) const {
    return ExportPipeline::read_start(seconds(start), composition,
                                      [&](const av::SourceTrack& track) -> std::optional<std::vector<TimeRange>> {
                                        auto found = tables.find(track.path.string());
                                        // None stands for a source that can be read from anywhere,
                                        // which is how "none.mov" behaves in the tests.
                                        if (found == tables.end()) return std::nullopt;
                                        return found->second;
                                      });
  }
};

TEST(ExportPipeline, ReadStartReachesBackToTheSyncSample) {
  const Time frame = seconds(0.04);
  Timeline timeline;
  timeline.add("title", 0, 10, 0, 1, "none.mov");  // a picture without a sync table
  timeline.add("long", 10, 20, 0, 1, "long.mov");
  timeline.gops("long.mov", 20, 40);
  EXPECT_EQ(timeline.read_start(5), seconds(5));
  // At 13 s the source is 3 s past its sync sample, so the step back is 3.04 s, to 9.96 s. That
  // lies in the title, which has no table, and the search ends.
  EXPECT_EQ(timeline.read_start(13), seconds(10) - frame);  // the long GOP's sync sample, one frame early
  EXPECT_EQ(timeline.read_start(10), seconds(10));          // already at the sync sample
  EXPECT_EQ(timeline.read_start(60), seconds(60));          // past the timeline

  Timeline fast;
  fast.add("fast", 30, 10, 0, 2, "long.mov");
  fast.gops("long.mov", 20, 40);
  EXPECT_EQ(fast.read_start(34), seconds(30) - frame);  // 8 s of source at double speed is 4 s of timeline

  Timeline aligned;
  aligned.add("aligned", 40, 10, 2, 1, "short.mov");
  aligned.gops("short.mov", 2, 20);
  EXPECT_EQ(aligned.read_start(40), seconds(40));
  // Back to the sync sample of source 4 s, one frame before it lies in the previous GOP: back to source 2 s.
  EXPECT_EQ(aligned.read_start(43), seconds(40) - frame);
}

TEST(ExportPipeline, ReadStartRepeatsThroughEarlierSegmentsAtMostEightTimes) {
  const Time frame = seconds(0.04);
  Timeline chained;
  chained.add("title", 0, 10, 0, 1, "none.mov");
  chained.add("long", 10, 20, 0, 1, "long.mov");
  chained.add("fast", 30, 10, 0, 2, "long.mov");
  chained.gops("long.mov", 20, 40);
  // From 34 s the fast clip leads to 29.96 s, inside the long clip. Its source is then 19.96 s
  // past the sync sample, which leads on to 9.96 s.
  EXPECT_EQ(chained.read_start(34), seconds(10) - frame);

  Timeline gops;
  gops.add("clip", 0, 30, 0, 1, "one.mov");
  gops.gops("one.mov", 1, 30);
  // The first round gives 19.96 s and each later one goes back exactly one second more, so the
  // eighth ends at 12.96 s. Without the limit the search would go on to the start of the clip.
  EXPECT_EQ(gops.read_start(20.5), seconds(13) - frame);
}

TEST(ExportPipeline, ReadStartNeverGoesBeforeZeroAndTakesTheEarliestLayer) {
  const Time frame = seconds(0.04);
  Timeline first;
  first.add("late", 0, 10, 5, 1, "long.mov");
  first.gops("long.mov", 20, 40);
  // The source is at 6 s with its sync sample at 0, so the step would reach -5.04 s and is clamped
  // to 0.
  EXPECT_EQ(first.read_start(1), Time{0});

  Timeline mattes;
  mattes.add("cut", 10, 10, 0, 1, "picture.mov", "matte.mov");
  mattes.gops("picture.mov", 1, 20);
  mattes.gops("matte.mov", 4, 20);
  // The picture alone would need only 12.96 s, but the matte's sync sample is 3.5 s back, and the
  // earlier of the two wins.
  EXPECT_EQ(mattes.read_start(13.5), seconds(10) - frame);
  EXPECT_EQ(mattes.read_start(10.5), seconds(10) - frame);
}

}  // namespace
}  // namespace corvelin::render
