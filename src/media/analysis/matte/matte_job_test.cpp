/*
 * Runs the whole matte job on small grey movies written on the spot, with a segmenter whose
 * answers follow a frame's brightness or with none at all. A recording context collects the notes,
 * encoder requests and checkpoints, and the finished movie is read back as one level per frame.
 * The tests cover the fallback from the model, held and steadied frames, a single frame, and the
 * failures that must leave nothing behind.
 */
#include "media/analysis/matte/matte_job.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>

#include "core/files/testing/scratch_home.h"
#include "media/analysis/matte/matte_fallback.h"
#include "media/analysis/matte/rvm_matte.h"
#include "media/analysis/matte/testing/brightness_segmenter.h"
#include "media/analysis/matte/testing/rvm_graphs.h"
#include "media/io/decode/video_frame_reader.h"
#include "media/jobs/job_context.h"
#include "media/jobs/model_store.h"
#include "media/jobs/testing/recording_job_context.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;
using corvelin::testing::BrightnessSegmenter;
using corvelin::testing::RecordingJobContext;
using corvelin::testing::SegmenterScript;

const std::string kHowTo(RVMMatte::how_to_download);

class MatteJobTest : public ::testing::Test {
 protected:
  // The entry folder exists before each test, as the job is handed a folder to write into.
  void SetUp() override { fs::create_directories(folder()); }

  fs::path folder() const { return scratch_.root() / "entry"; }
  fs::path source() const { return scratch_.root() / "source.mov"; }
  fs::path movie() const { return folder() / "matte.mov"; }

  // Twenty frames: ten bright, then ten dark ones (level 30) for which the segmenter can be told to say nothing.
  void write_source() const {
    std::vector<std::uint8_t> levels(10, 180);
    // Resizing keeps the ten levels of 180 and appends ten of 30, which makes frames 0 to 9 bright
    // and 10 to 19 dark.
    levels.resize(20, 30);
    ASSERT_TRUE(corvelin::testing::write_grey_movie(source(), 64, 48, levels));
  }
  // The progress texts print the count the reader reports, so the expected texts take it from the
  // same place instead of assuming 20.
  std::uint64_t frame_count() const {
    return video_io::VideoFrameReader::open(source(), std::nullopt, false).value()->shape().frame_count;
  }

  static std::vector<std::pair<Time, int>> read_back(const fs::path& path) {
    return corvelin::testing::centre_levels(path);
  }

  // With the default script no level is silenced, so no frame is held from the one before.
  static MatteJobOptions with_segmenter(SegmenterScript script = {}) {
    MatteJobOptions options;
    options.store = RVMModelStore::standard();
    options.segmenters = BrightnessSegmenter::source(std::move(script));
    return options;
  }
  static MatteJobOptions without_segmenter() {
    MatteJobOptions options;
    options.store = RVMModelStore::standard();
    // The function itself is set but returns a null pointer, so the job has to call it to find out
    // that there is no segmenter.
    options.segmenters = [] { return std::unique_ptr<PersonSegmenter>(); };
    return options;
  }

  // Props are off throughout, which leaves the model and the steadying as the two choices a test
  // varies.
  static AnalysisSettings settings(bool model, bool steady) {
    AnalysisSettings settings;
    settings.matte_model = model;
    settings.matte_steady = steady;
    settings.matte_props = false;
    return settings;
  }

  ScratchHome scratch_{"matte-job"};
};

// The standard store has no model here: the segmentation makes the matte, says why and records the fallback.
TEST_F(MatteJobTest, WithoutTheModelTheSegmentationMakesTheMatteAndSaysWhy) {
  write_source();
  const std::uint64_t count = frame_count();
  RecordingJobContext context;
  auto made = matte_job::run(source(), settings(true, false), folder(), context, std::nullopt, with_segmenter());
  ASSERT_TRUE(made) << made.error().text();

  const std::string suffix = ", person segmentation (RVM unavailable)";
  // The notes are compared as one ordered list: the attempt to load the model, the reason for the
  // fallback, then one progress text a round. Rounds of 15 over 20 frames end at 15 and 20.
  EXPECT_EQ(
      context.notes,
      (std::vector<std::string>{
          "Loading RVM",
          "Made with the system's person segmentation: RVM unavailable (the matte model isn't downloaded). " + kHowTo,
          fmt::format("Frame 15 of {}{}", count, suffix), fmt::format("Frame 20 of {}{}", count, suffix)}));
  EXPECT_EQ(context.encoder_requests, 1);
  // Only the first round is followed by a checkpoint; the second one runs out of frames and
  // finishes the movie instead.
  EXPECT_EQ(context.checks, 1);
  EXPECT_EQ(MatteFallback::read(folder()),
            (MatteFallback{RVMModelStore::standard().stamp(), "the matte model isn't downloaded"}));

  const auto sources = read_back(source());
  const auto mattes = read_back(movie());
  ASSERT_EQ(mattes.size(), 20u);
  for (std::size_t i = 0; i < mattes.size(); ++i) {
    // Times must match exactly, so the matte stays in step with its source frame by frame, while
    // the levels may differ by up to 8.
    EXPECT_EQ(mattes[i].first, sources[i].first) << i;
    EXPECT_NEAR(mattes[i].second, sources[i].second, 8) << i;
  }
}

TEST_F(MatteJobTest, HeldFramesAndSteadyingShowInTheMovieAndTheProgress) {
  write_source();
  const std::uint64_t count = frame_count();
  RecordingJobContext context;
  // The script is silent below level 60, so it answers for the frames at 180 and says nothing for
  // those at 30.
  auto made = matte_job::run(source(), settings(false, true), folder(), context, std::nullopt,
                             with_segmenter({.silent = [](std::uint8_t level) { return level < 60; }, .before = {}}));
  ASSERT_TRUE(made) << made.error().text();
  // Steadied, the first round of 15 appends takes 19 frames, 9 of them dark and held.
  EXPECT_EQ(context.notes,
            (std::vector<std::string>{fmt::format("Frame 15 of {}, 9 held from the frame before", count),
                                      fmt::format("Frame 20 of {}, 10 held from the frame before", count)}));
  // The settings never asked for the model, so using the segmentation is no fallback and leaves no
  // record.
  EXPECT_FALSE(fs::exists(folder() / MatteFallback::file_name));
  const auto mattes = read_back(movie());
  ASSERT_EQ(mattes.size(), 20u);
  for (const auto& [time, level] : mattes) EXPECT_NEAR(level, 180, 8);  // the bright matte held over the dark
}

TEST_F(MatteJobTest, AOneFrameSourceGivesOneMatteFrame) {
  ASSERT_TRUE(corvelin::testing::write_grey_movie(source(), 64, 48, {140}));
  // A lone frame has no neighbour to be steadied or held against, so both settings must still give
  // exactly one matte. The second pass writes into a folder that already holds the first pass's
  // movie.
  for (const bool steady : {false, true}) {
    SCOPED_TRACE(steady);
    RecordingJobContext context;
    MatteJobOptions options = with_segmenter();
    // The pipeline raises zero workers to one; with none, nobody would take the decoded frame.
    options.workers = 0;
    ASSERT_TRUE(matte_job::run(source(), settings(false, steady), folder(), context, std::nullopt, options));
    const auto mattes = read_back(movie());
    ASSERT_EQ(mattes.size(), 1u);
    EXPECT_NEAR(mattes[0].second, 140, 8);
  }
}

TEST_F(MatteJobTest, FailuresLeaveNoMovie) {
  write_source();
  RVMModelStore unreachable = RVMModelStore::make(scratch_.root() / "none", "rvm.onnx", "https://m.invalid/r", "00");
  // A fetch that always fails gives a reason other than "not downloaded", so the expected error
  // names "no route" and carries no advice on how to download.
  unreachable.fetch = std::make_shared<const RVMModelStore::Fetch>(
      [](const std::string&) -> Result<fs::path, MediaError> { return unexpected(MediaError::failed("no route")); });
  MatteJobOptions unreachable_options = without_segmenter();
  unreachable_options.store = unreachable;
  std::ofstream(scratch_.root() / "broken.mov") << "not a movie";
  // Opened here only to obtain the reader's own error, which the job must pass on unchanged.
  const auto unreadable = video_io::VideoFrameReader::open(scratch_.root() / "broken.mov", std::nullopt, false);
  ASSERT_FALSE(unreadable);

  struct Case {
    std::string label;
    AnalysisSettings settings;
    MatteJobOptions options;
    fs::path source;
    // Which checkpoint answers with a cancellation, or none. With 1 the job stops after its first
    // round, when 15 frames are already in the movie, so this case checks that a movie in progress
    // is removed.
    std::optional<int> cancel_at;
    MediaError error;
  };
  const Case cases[] = {
      {"no model, no segmentation", settings(true, true), without_segmenter(), source(), std::nullopt,
       MediaError::failed("Cutout mattes need the matte model on this computer (the matte model isn't "
                          "downloaded). " +
                          kHowTo)},
      {"model unreachable, no segmentation", settings(true, true), unreachable_options, source(), std::nullopt,
       MediaError::failed("Cutout mattes need the matte model on this computer (no route).")},
      {"segmentation only, and none", settings(false, true), without_segmenter(), source(), std::nullopt,
       MediaError::failed("This computer has no person segmentation for cutout mattes.")},
      {"cancelled at the first checkpoint", settings(false, true), with_segmenter(), source(), 1, cancellation_error()},
      {"unreadable source", settings(false, false), with_segmenter(), scratch_.root() / "broken.mov", std::nullopt,
       unreadable.error()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    RecordingJobContext context(c.cancel_at);
    auto made = matte_job::run(c.source, c.settings, folder(), context, std::nullopt, c.options);
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error(), c.error);
    EXPECT_FALSE(fs::exists(movie()));
    // The two cases that ask for the model fail before the record is written, and the other three
    // never ask for it.
    EXPECT_FALSE(fs::exists(folder() / MatteFallback::file_name));  // no fallback where no matte was made
  }
}

}  // namespace
}  // namespace corvelin
