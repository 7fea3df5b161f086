/*
 * Tests the production step by step: first the scripts, takes and primary files that make yields,
 * then prompter samples and marks on their own, and last the calibration of prompter words with
 * and without a transcript. Small builders create snapshots, segments, media items and samples, so
 * that a test spells out just the values it is about. FakeAnalysis stands in for the project's
 * analysis and returns the transcripts put into its map by media id. The final test carries one
 * result on into a project, to check when it counts as current.
 */
#include "format/sv/sv_production.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/model/project.h"
#include "core/script/script_text.h"
#include "format/sv/sv_package.h"
#include "format/testing/sv_test_fakes.h"
#include "format/testing/sv_test_package.h"

namespace corvelin::format {
namespace {

// NaN compares false with everything, so it gets past a plain range check; the tests use it as a
// marker time and as a progress value.
constexpr double kProductionNaN = std::numeric_limits<double>::quiet_NaN();

// Every snapshot has the same id and capture date, so two of them differ only in the name and
// chapters passed in.
PrompterProjectScriptSnapshot snapshot(std::string name, std::vector<std::string> chapters) {
  return PrompterProjectScriptSnapshot{.id = *Uuid::parse(kTestSessionId),
                                       .friendly_name = std::move(name),
                                       .chapters = std::move(chapters),
                                       .captured_at = Date{800'000'000}};
}

RecordingSegment segment(std::int64_t index, std::int64_t take, double duration = 4) {
  RecordingSegment s;
  s.index = index;
  s.take = take;
  s.duration = duration;
  return s;
}

// A zero offset leaves takeOffset unset instead of storing zero, so most tests run through the
// fallback for a missing offset.
MediaItem item(std::string id, std::optional<std::string> take_id = std::nullopt, Time offset = {}) {
  MediaItem m = MediaItem::with_id(std::move(id), "x.mov", MediaKind::video, MediaRole::camera);
  m.takeID = std::move(take_id);
  if (offset != Time{}) m.takeOffset = offset;
  return m;
}

// The segment index stays 0 because the production code does not read it; make picks samples by
// their key in the package's map.
SVPrompterSample sample(double t, double progress, bool playing = true, std::optional<double> wpm = std::nullopt,
                        std::optional<std::int64_t> chapter = std::nullopt) {
  return SVPrompterSample{
      .segment_index = 0, .t = t, .chapter = chapter, .progress = progress, .is_playing = playing, .wpm = wpm};
}

// "w0 w1 ... w{n-1}." as one chapter of one line.
std::string words_text(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += fmt::format("{}w{}", i ? " " : "", i);
  return text + ".";
}

Time seconds(double s) { return Time::from_seconds(s); }

// Two recordings with the same chapter texts must share one script, and it keeps the name from
// recording 0. Segment 2 belongs to recording 0 and segment 5 to recording 1, which the take names
// show as 1 and 2.
TEST(SVProduction, ScriptsAreSharedAndTakesNamedAfterTheirRecording) {
  SVPackage package = in_memory_package();
  package.scripts.emplace(0, snapshot("Intro", {"Hello there.", "Second chapter."}));
  package.scripts.emplace(1, snapshot("Intro again", {"Hello there.", "Second chapter."}));
  package.recording_folders = {{0, "recordings/A"}, {1, "recordings/B"}};
  package.manifest.segments = {segment(5, 7), segment(2, 3)};  // out of order on purpose
  package.manifest.segments[0].status = RecordingSegmentStatus::rejected;
  package.manifest.segments[0].retake_of = RecordingRetakeReference{1};
  package.recording_of_segment = {{2, 0}, {5, 1}};
  package.segment_in_recording = {{2, 2}};  // segment 5's own index is not known

  const std::map<std::int64_t, SVSegmentFiles> files = {
      {2, {{"camera", item("med_sv02camera")}}},
      {5, {{"camera", item("med_sv05camera")}}},
  };
  const auto production = sv_production::make(package, files, FakeAnalysis{});
  ASSERT_TRUE(production);
  ASSERT_EQ(production->scripts.size(), 1u);
  const ProductionScript& script = production->scripts[0];
  EXPECT_EQ(script.id, "scr_" + script_text::fingerprint({"Hello there.", "Second chapter."}).substr(0, 12));
  EXPECT_EQ(script.name, "Intro");
  EXPECT_EQ(script.source, "local");
  EXPECT_EQ(script.sourceID, "0A1B2C3D-4E5F-4A7B-8C9D-0E1F2A3B4C5D");
  EXPECT_EQ(script.lines.size(), 2u);

  // The manifest lists segment 5 first, so finding segment 2 here proves the sorting by index.
  ASSERT_EQ(production->takes.size(), 2u);
  const ProductionTake& first = production->takes[0];
  EXPECT_EQ(first.name, "Recording 1, segment 2 (take 3)");
  EXPECT_EQ(first.script, script.id);
  EXPECT_EQ(first.recording, "recordings/A");
  EXPECT_EQ(first.segment, 2);
  EXPECT_EQ(first.duration, seconds(4));
  EXPECT_EQ(first.status, ProductionTakeStatus::good);
  EXPECT_FALSE(first.alignment);
  const ProductionTake& second = production->takes[1];
  // The 5 is the package-wide index, used because segment_in_recording has no entry for it.
  EXPECT_EQ(second.name, "Recording 2, segment 5 (take 7)");
  EXPECT_EQ(second.script, script.id);
  EXPECT_EQ(second.status, ProductionTakeStatus::rejected);
  // The 1 is the chapter held by the retake reference, not a segment or take number.
  EXPECT_EQ(second.retakeOf, 1);
}

// Covers three rules at once: the order of the media ids, the file chosen as voice, and the take
// id, which is the primary's takeID or else its item id.
TEST(SVProduction, PrimaryFileAndTakeId) {
  struct Case {
    const char* what;
    RecordingSessionShape shape;
    SVSegmentFiles files;
    std::vector<std::string> media_ids;
    std::string voice;
    std::string take_id;
  };
  // In the first case the reference source is absent, so the only file leads. In the last the
  // voice is the screen although the camera still comes first in the media ids: list order and
  // choice of primary are separate.
  const Case cases[] = {
      {"screen alone in a camera session", RecordingSessionShape::camera, {{"screen", item("s")}}, {"s"}, "s", "s"},
      {"camera first, then the other files by name",
       RecordingSessionShape::camera,
       {{"mic", item("m", "take_sv01")}, {"camera", item("c", "take_sv01")}, {"aux", item("a", "take_sv01")}},
       {"c", "a", "m"},
       "c",
       "take_sv01"},
      {"screen leads a screen-only session",
       RecordingSessionShape::screenOnly,
       {{"camera", item("c")}, {"screen", item("s")}},
       {"c", "s"},
       "s",
       "s"},
  };
  for (const Case& c : cases) {
    SVPackage package = in_memory_package(c.shape);
    package.manifest.segments = {segment(1, 1)};
    const auto production = sv_production::make(package, {{1, c.files}}, FakeAnalysis{});
    ASSERT_TRUE(production) << c.what;
    const ProductionTake& take = production->takes.at(0);
    EXPECT_EQ(take.mediaIDs, c.media_ids) << c.what;
    EXPECT_EQ(take.voiceMediaID, c.voice) << c.what;
    EXPECT_EQ(take.id, c.take_id) << c.what;
    // The package has no scripts, so the take must name none.
    EXPECT_FALSE(take.script) << c.what;
  }
}

TEST(SVProduction, NoFilesNoProduction) {
  SVPackage package = in_memory_package();
  package.manifest.segments = {segment(1, 1)};
  EXPECT_FALSE(sv_production::make(package, {}, FakeAnalysis{}));
  // A segment entry with an empty file map counts the same as no entry at all.
  EXPECT_FALSE(sv_production::make(package, {{1, {}}}, FakeAnalysis{}));
}

// Sorted, the samples at 0.5, 1 and 2 s share one state and leave the first. The one at 3 s
// differs by its missing pace, and of the paused ones at 4, 5 and 6 s the first and the last stay.
// With the offset of 1 s that gives 1.5, 4, 5 and 7 s.
TEST(SVProduction, PrompterSamplesCollapseRunsAndKeepTheLast) {
  const Time offset = seconds(1);
  const auto samples = sv_production::prompter_samples(
      {
          sample(2.0, 0.1, true, 150), sample(0.5, 0.1, true, 150),  // sorted first
          sample(1.0, 0.1, true, 150),                               // same state as the one before: dropped
          sample(3.0, 0.1, true, 0),                                 // speed 0 carries none, so the state changes
          sample(4.0, 0.2, false, 150),                              // paused: no speed
          sample(5.0, 0.2, false), sample(6.0, 0.2, false),          // the last is kept
      },
      offset);
  ASSERT_EQ(samples.size(), 4u);
  EXPECT_EQ(samples[0].time, seconds(1.5));
  EXPECT_EQ(samples[0].wpm, 150);
  EXPECT_EQ(samples[1].time, seconds(4));
  EXPECT_FALSE(samples[1].wpm);
  EXPECT_EQ(samples[2].time, seconds(5));
  EXPECT_FALSE(samples[2].playing);
  EXPECT_FALSE(samples[2].wpm);
  EXPECT_EQ(samples[3].time, seconds(7));

  // A single sample is both first and last, and is kept.
  ASSERT_EQ(sv_production::prompter_samples({sample(1.5, 0.3)}, Time{}).size(), 1u);
  // Compares the raw count, which pins the resolution of Time: 1.5 s as 1,058,400,000 units makes
  // 705,600,000 to the second.
  EXPECT_EQ(sv_production::prompter_samples({sample(1.5, 0.3)}, Time{})[0].time, Time{1'058'400'000});
  // A chapter that differs keeps the sample.
  EXPECT_EQ(sv_production::prompter_samples({sample(1, 0.3), sample(2, 0.3, true, {}, 1), sample(3, 0.3)}, {}).size(),
            3u);
}

// Of five markers two remain: one belongs to segment 2, one lies below 0 and one has a NaN time.
// Time 0 is allowed and lands on the offset itself.
TEST(SVProduction, MarksOfOneSegment) {
  const std::vector<RecordingMarker> markers = {
      {.segment_index = 1, .time_in_segment = 1.5, .type = RecordingMarkerType::retake, .name = "Again", .note = "x"},
      {.segment_index = 2,
       .time_in_segment = 1.0,
       .type = RecordingMarkerType::cue,
       .name = "Other",
       .note = std::nullopt},
      {.segment_index = 1,
       .time_in_segment = -0.5,
       .type = RecordingMarkerType::cue,
       .name = "Early",
       .note = std::nullopt},
      {.segment_index = 1,
       .time_in_segment = kProductionNaN,
       .type = RecordingMarkerType::cue,
       .name = "Never",
       .note = std::nullopt},
      {.segment_index = 1,
       .time_in_segment = 0,
       .type = RecordingMarkerType::chapter,
       .name = "Start",
       .note = std::nullopt},
  };
  const auto marks = sv_production::marks(markers, 1, seconds(0.5));
  ASSERT_EQ(marks.size(), 2u);
  // The mark at 2 s comes before the one at 0.5 s, because marks keep the order of the marker list
  // and are not sorted by time.
  EXPECT_EQ(marks[0], (ProductionTakeMark{seconds(2), ProductionTakeMarkKind::retake, "Again", "x"}));
  EXPECT_EQ(marks[1], (ProductionTakeMark{seconds(0.5), ProductionTakeMarkKind::chapter, "Start", std::nullopt}));
}

// One segment recorded against a script of `words` words, its prompter at the given progress values.
SVPackage calibration_package(int words, const std::vector<SVPrompterSample>& samples) {
  SVPackage package = in_memory_package();
  package.scripts.emplace(0, snapshot("Words", {words_text(words)}));
  package.manifest.segments = {segment(1, 1, 20)};
  package.prompter_samples[1] = samples;
  return package;
}

// With no transcript there are no pairs to fit, so progress is scaled by the last word, 100. The
// values give 50, 120 cut to 100, -30 raised to 0, and NaN taken as 0.
TEST(SVProduction, ProportionalCalibrationWithoutTranscripts) {
  SVPackage package =
      calibration_package(101, {sample(1, 0.5), sample(2, 1.2), sample(3, -0.3), sample(4, kProductionNaN)});
  const auto production = sv_production::make(package, {{1, {{"camera", item("c")}}}}, FakeAnalysis{});
  ASSERT_TRUE(production);
  const ProductionTake& take = production->takes[0];
  EXPECT_EQ(take.prompterWords, ProductionTakePrompterWords::proportional);
  std::vector<std::optional<std::int64_t>> words;
  for (const auto& s : take.prompter) words.push_back(s.word);
  EXPECT_EQ(words, (std::vector<std::optional<std::int64_t>>{50, 100, 0, 0}));
}

TEST(SVProduction, CalibratedFromAlignedTranscriptAndCurrentUntilTheWordsChange) {
  // Word i is heard from second i + 1 of the take (its file starts 1 s in); sample i, at take time
  // 2i + 2.5, comes just after word 2i + 1 began.
  std::vector<SVPrompterSample> samples;
  // Progress and word run at different scales here: each step of 0.2 covers two words, and 0.05
  // belongs to word 1. The line through those points is 0.5 + 10 * progress.
  for (int i = 0; i < 5; ++i) samples.push_back(sample(2 * i + 1.5, 0.05 + 0.2 * i));
  SVPackage package = calibration_package(10, samples);
  FakeAnalysis analysis;
  SVRawTranscript transcript{.engine = "test", .words = {}};
  // Word times are in the file's own time, starting at 0. The camera item's offset of 1 s is what
  // moves them onto the take.
  for (int i = 0; i < 10; ++i) transcript.words.push_back({fmt::format("w{}", i), seconds(i), seconds(i + 0.5)});
  analysis.transcripts["c"] = transcript;

  const MediaItem camera = item("c", "take_sv01", seconds(1));
  const auto production = sv_production::make(package, {{1, {{"camera", camera}}}}, analysis);
  ASSERT_TRUE(production);
  const ProductionTake& take = production->takes[0];
  ASSERT_TRUE(take.alignment);
  EXPECT_EQ(take.alignment->engine, "test");
  EXPECT_EQ(take.readings.size(), 1u);
  EXPECT_EQ(take.prompterWords, ProductionTakePrompterWords::calibrated);
  std::vector<std::optional<std::int64_t>> words;
  for (const auto& s : take.prompter) words.push_back(s.word);
  // Progress alone would give 0, 2, 4, 6 and 8, for instance 0.05 * 9 = 0.45, rounded to 0. These
  // numbers therefore show that the fitted line was used.
  EXPECT_EQ(words, (std::vector<std::optional<std::int64_t>>{1, 3, 5, 7, 9}));

  const auto heard = sv_production::heard_words(camera, analysis);
  ASSERT_EQ(heard.size(), 10u);
  // The word starts at 0 in the file, so 1 s shows that the offset was added.
  EXPECT_EQ(heard[0].start, seconds(1));

  Project project = Project::create("Twin");
  // The media item must be in the project, since is_current passes over a take whose voice file it
  // cannot find, and the checks for false below would fail.
  project.media = {camera};
  project.production = *production;
  EXPECT_TRUE(sv_production::is_current(project, analysis));

  FakeAnalysis changed = analysis;
  // Dropping one word keeps a transcript in place but changes what was heard, so this reaches the
  // aligner's comparison, unlike the empty analysis after it.
  changed.transcripts["c"].words.pop_back();
  EXPECT_FALSE(sv_production::is_current(project, changed));
  EXPECT_FALSE(sv_production::is_current(project, FakeAnalysis{}));  // an alignment but no words any more

  project.production->takes[0].alignment.reset();
  EXPECT_FALSE(sv_production::is_current(project, analysis));  // words but no alignment
  // Neither words nor alignment: the two sides agree again.
  EXPECT_TRUE(sv_production::is_current(project, FakeAnalysis{}));

  project.production->takes[0].script.reset();
  EXPECT_TRUE(sv_production::is_current(project, analysis));  // nothing to compare against
  project.production.reset();
  EXPECT_TRUE(sv_production::is_current(project, analysis));
}

}  // namespace
}  // namespace corvelin::format
