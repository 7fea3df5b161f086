/*
 * Checks the matte pipeline from its arithmetic up to whole runs. Plain tests pin the sizing, the
 * erosion and the fringe curve to worked values, then drive model loading and the runner with
 * small generated graphs that can lack a name, give malformed alpha or fail after the first frame.
 * A fixture adds a grey source movie and a model store in a scratch folder, runs the whole job on
 * them and reads the matte movie back. Tests that build a session need ONNX Runtime and assert
 * that it loaded before going on. The last test wants a real model file and skips without one.
 */
#include "media/analysis/matte/rvm_matte.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>

extern "C" {
#include <libavutil/frame.h>
}

#include "core/files/testing/scratch_home.h"
#include "media/analysis/matte/frame_prefetcher.h"
#include "media/analysis/matte/rvm_runner.h"
#include "media/analysis/matte/testing/rvm_graphs.h"
#include "media/io/decode/video_frame_reader.h"
#include "media/jobs/job_context.h"
#include "media/jobs/model_store.h"
#include "media/jobs/testing/recording_job_context.h"
#include "media/onnx/testing/graph_builder.h"
#include "media/onnx/testing/loaded_runtime.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;
using testing::RecordingJobContext;
using testing::RVMGraph;

// The stand-in's model frame: small, so a run takes moments.
constexpr std::int64_t kModelWidth = 128;
// The 64 × 48 sources below are narrower in shape than 128 × 72, so they leave bars at the sides
// and the crop to the content rectangle is exercised as well.
constexpr std::int64_t kModelHeight = 72;

// Fixes the model frame's size; a plain RVMGraph leaves the sizes free, which makes the runner
// fall back to its default frame.
RVMGraph small_graph() {
  RVMGraph graph;
  graph.width = kModelWidth;
  graph.height = kModelHeight;
  return graph;
}

// A graph with free sizes lacking one name.
RVMGraph lacking(std::string name) {
  RVMGraph graph;
  graph.without = {std::move(name)};
  return graph;
}

// Builds the session from memory and puts it through from_session, so a test meets the same name
// and shape checks as a loaded file without writing one.
Result<LoadedModel, MediaError> session_of(const RVMGraph& graph) {
  auto session = onnx::Session::from_bytes(onnx::loaded_runtime(), graph.bytes());
  if (!session) return unexpected(MediaError::failed(session.error()));
  return LoadedModel::from_session(std::move(*session));
}

// Each source goes through the three calculations in turn. The erosion is taken from the matte's
// height and not the source's, which is why 3840 × 2160 expects 3: its matte is 1080 high.
TEST(RVMMatte, MatteSizeContentRectangleAndErosionFollowTheSource) {
  struct Case {
    std::int64_t width, height, box_width, box_height;
    MatteSize matte;
    ContentRect content;  // in the 1280 × 720 model frame
    std::uint32_t erosion;
  };
  // For 640 × 480 the content scale is min(720 / 480, 1280 / 640) = 1.5, which gives 960 × 720
  // with (1280 − 960) / 2 = 160 on the left. For 1080 × 1920 it is 0.375, which gives 405 × 720,
  // and half of the remaining 875 is cut to 437.
  const Case cases[] = {
      {1920, 1080, 1920, 1080, {1920, 1080}, {0, 0, 1280, 720}, 3},
      {1080, 1920, 1920, 1080, {1080, 1920}, {437, 0, 405, 720}, 5},  // portrait: the box turns with it
      {3840, 2160, 1920, 1080, {1920, 1080}, {0, 0, 1280, 720}, 3},
      {999, 561, 1920, 1080, {1000, 562}, {0, 0, 1280, 719}, 3},  // never enlarged; halves away from zero
      {640, 480, 1920, 1080, {640, 480}, {160, 0, 960, 720}, 3},
      {4000, 1000, 1920, 1080, {1920, 480}, {0, 200, 1280, 320}, 3},
      {0, 1080, 1920, 1080, {2, 2}, {0, 0, 1280, 720}, 3},  // unknown size
      {1, 1, 1920, 1080, {2, 2}, {280, 0, 720, 720}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
    const MatteSize size = RVMMatte::matte_size(c.width, c.height, c.box_width, c.box_height);
    EXPECT_EQ(size, c.matte);
    EXPECT_EQ(RVMRunner::content_rect(1280, 720, c.width, c.height), c.content);
    EXPECT_EQ(RVMMatte::erosion_size(static_cast<std::uint32_t>(size.height)), c.erosion);
  }
  // The pairs sit on either side of the heights where the rounding steps up: 1.5, 2.5 and 3.5
  // times 1080 are 1620, 2700 and 3780.
  for (const auto& [height, size] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{
           {2, 3}, {1619, 3}, {1620, 5}, {2699, 5}, {2700, 7}, {3779, 7}, {3780, 9}})
    EXPECT_EQ(RVMMatte::erosion_size(height), size) << height;
}

TEST(RVMMatte, EdgeCleaningErodesThenCutsTheFringe) {
  const auto& curve = RVMMatte::fringe_curve();
  // Levels 76 and 77 lie on either side of the cut at 0.3 × 255 = 76.5. Level 200 gives (0.784 −
  // 0.3) / 0.7 × 255 = 176, the value the block below expects.
  for (const auto& [level, mapped] :
       std::vector<std::pair<int, int>>{{0, 0}, {76, 0}, {77, 1}, {128, 74}, {200, 176}, {254, 254}, {255, 255}})
    EXPECT_EQ(curve[static_cast<std::size_t>(level)], mapped) << level;
  // A curve that never falls keeps the order of the levels, so a more opaque pixel can't come out
  // more transparent than a fainter one.
  EXPECT_TRUE(std::is_sorted(curve.begin(), curve.end()));

  // A 4 × 4 block of 200 in an 8 × 6 matte: the 3 × 3 erosion leaves its 2 × 2 middle, mapped to 176.
  std::vector<std::uint8_t> matte(8 * 6, 0);
  // The block covers columns 2 to 5 and rows 1 to 4 and touches no border, so the result doesn't
  // depend on how the erosion treats the matte's edges.
  for (std::size_t y = 1; y < 5; ++y)
    for (std::size_t x = 2; x < 6; ++x) matte[y * 8 + x] = 200;
  const std::vector<std::uint8_t> cleaned = RVMMatte::clean_edge(matte, 8, 6);
  for (std::size_t y = 0; y < 6; ++y)
    for (std::size_t x = 0; x < 8; ++x)
      EXPECT_EQ(cleaned[y * 8 + x], (y == 2 || y == 3) && (x == 3 || x == 4) ? 176 : 0) << x << "," << y;
}

TEST(RVMModel, LoadingChecksTheNamesAndShapesTheRunUses) {
  ASSERT_TRUE(onnx::loaded_runtime()) << "ONNX Runtime did not load";
  struct Case {
    RVMGraph graph;
    std::string reason;  // empty: usable
  };
  // Takes the alpha from the fixed-size graph, where lacking() takes its name from a free-size
  // one.
  RVMGraph other_alpha = small_graph();
  other_alpha.without = {"pha"};
  // Each refused graph lacks a single name, so the reason has to give exactly that one. "fgr" is
  // required here although the runner doesn't ask the session for it.
  const Case cases[] = {
      {small_graph(), ""},
      {RVMGraph{}, ""},  // free sizes
      {lacking("r3i"), "The matte model has no input \"r3i\""},
      {lacking("downsample_ratio"), "The matte model has no input \"downsample_ratio\""},
      {lacking("src"), "The matte model has no input \"src\""},
      {lacking("r4o"), "The matte model has no output \"r4o\""},
      {other_alpha, "The matte model has no output \"pha\""},
      {lacking("fgr"), "The matte model has no output \"fgr\""},
  };
  for (const Case& c : cases) {
    auto model = session_of(c.graph);
    if (c.reason.empty()) {
      EXPECT_TRUE(model) << model.error().text();
    } else {
      ASSERT_FALSE(model);
      EXPECT_EQ(model.error().text(), c.reason);
    }
  }

  // A graph whose "src" isn't [1,3,H,W] is refused by its shape.
  onnx::GraphBuilder flat;
  // Four channels instead of three break the shape. "src" is the first name checked, so its shape
  // is reported before the state inputs this graph also lacks.
  flat.input("src", onnx::ElementType::float32, {onnx::fixed(1), onnx::fixed(4), onnx::fixed(8), onnx::fixed(8)});
  auto session = onnx::Session::from_bytes(
      onnx::loaded_runtime(),
      flat.node("Identity", {"src"}, {"pha"}).output("pha", onnx::ElementType::float32, {onnx::fixed(1)}).bytes());
  ASSERT_TRUE(session) << session.error();
  auto refused = LoadedModel::from_session(std::move(*session));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "The matte model's input \"src\" isn't of the expected shape");

  ScratchHome scratch("rvm-load");
  // The temporary stream closes at the end of the statement, so the text is on disk before load
  // opens the file.
  std::ofstream(scratch.root() / "not.onnx") << "not a model";
  auto garbage = LoadedModel::load(scratch.root() / "not.onnx");
  ASSERT_FALSE(garbage);
  // Only the start is compared, because the session's own message follows in the brackets.
  EXPECT_TRUE(garbage.error().text().starts_with("The matte model couldn't load (")) << garbage.error().text();
}

TEST(RVMRunner, FirstFrameStartsFromZeroStatesAndLaterFramesGetTheStatesBack) {
  ASSERT_TRUE(onnx::loaded_runtime()) << "ONNX Runtime did not load";
  auto model = session_of(small_graph());
  ASSERT_TRUE(model) << model.error().text();
  // The content rectangle is 96 × 72 and the matte 64 × 48, so predict has to go through the
  // resize as well as the crop.
  auto runner = RVMRunner::create(*model, 64, 48, 64, 48);
  ASSERT_TRUE(runner) << runner.error().text();
  EXPECT_EQ(runner->content(), (ContentRect{16, 0, 96, 72}));

  // Reads the states the next run would be given, and checks that this graph keeps them at a
  // single value each.
  const auto state_levels = [&] {
    std::vector<float> levels;
    for (const onnx::NamedTensor& state : runner->states()) {
      EXPECT_EQ(state.shape, (std::vector<std::int64_t>{1, 1, 1, 1})) << state.name;
      levels.push_back(state.values<float>()->at(0));
    }
    return levels;
  };
  EXPECT_EQ(state_levels(), std::vector<float>(4, 0.0F));

  // A picture of 0.8 inside the content rectangle and black around it, which the crop leaves out.
  std::vector<float> src(static_cast<std::size_t>(3 * kModelWidth * kModelHeight), 0.0F);
  // The offset is the one the runner uses for planar input: plane c starts at c × 72 rows, each
  // row is 128 wide, and the picture starts at column 16 and is 96 wide.
  for (std::size_t c = 0; c < 3; ++c)
    for (std::size_t y = 0; y < 72; ++y)
      std::fill_n(src.begin() + static_cast<std::ptrdiff_t>((c * 72 + y) * 128 + 16), 96, 0.8F);
  // The levels can climb by one a run only if each run is given the states of the run before.
  // States that stayed at zero would give 1 every time.
  for (float expected : {1.0F, 2.0F, 3.0F}) {
    const auto matte = runner->predict(src);
    ASSERT_TRUE(matte);
    ASSERT_EQ(matte->size(), 64u * 48u);
    // 0.8 is 204 of 255, which the fringe curve takes to 182, at the edges too.
    EXPECT_TRUE(std::all_of(matte->begin(), matte->end(), [](std::uint8_t v) { return v >= 181 && v <= 183; }));
    EXPECT_EQ(state_levels(), std::vector<float>(4, expected));
  }
  EXPECT_FALSE(runner->predict(std::vector<float>(10, 0.0F)));  // not the model frame
}

TEST(RVMRunner, MalformedAlphaGivesNoMatteAndKeepsTheStates) {
  ASSERT_TRUE(onnx::loaded_runtime()) << "ONNX Runtime did not load";
  RVMGraph graph = small_graph();
  graph.malformed_alpha = true;
  auto model = session_of(graph);
  ASSERT_TRUE(model) << model.error().text();
  auto runner = RVMRunner::create(*model, 64, 48, 64, 48);
  ASSERT_TRUE(runner);
  // The runner tests the alpha before it takes over any new state, so after this refusal the
  // states must still hold their starting zeros.
  EXPECT_FALSE(runner->predict(std::vector<float>(static_cast<std::size_t>(3 * kModelWidth * kModelHeight), 0.5F)));
  for (const onnx::NamedTensor& state : runner->states()) EXPECT_EQ(state.values<float>()->at(0), 0.0F);
}

// A run over a grey source movie with the stand-in model installed in a store of its own.
class RVMRun : public ::testing::Test {
 protected:
  // A failed assertion in SetUp keeps the test body from running, so the tests below can rely on
  // the runtime without checking it again.
  void SetUp() override {
    ASSERT_TRUE(onnx::loaded_runtime()) << "ONNX Runtime did not load";
    fs::create_directories(folder());
  }

  fs::path folder() const { return scratch_.root() / "entry"; }
  fs::path source() const { return scratch_.root() / "source.mov"; }

  // The store holding this graph as its checked file.
  RVMModelStore store_with(const RVMGraph& graph) const {
    // The checksum is taken from the file just written, so the store agrees with this very graph.
    // Each call writes to the same path, so a store made by an earlier call then points at the
    // newer file.
    const fs::path models = scratch_.root() / "models";
    fs::create_directories(models);
    EXPECT_TRUE(graph.write(models / "rvm.onnx"));
    auto digest = RVMModelStore::checksum(models / "rvm.onnx");
    EXPECT_TRUE(digest);
    return RVMModelStore::make(models, "rvm.onnx", "https://models.invalid/rvm.onnx", digest.value_or(""));
  }

  // Ten bright frames (luma 180, alpha about 0.75) then ten dark ones (luma 60, alpha below the fringe).
  void write_source() const {
    // The resize fills only the new places, so entries 0 to 9 stay at 180 and 10 to 19 become 60.
    std::vector<std::uint8_t> levels(10, 180);
    levels.resize(20, 60);
    ASSERT_TRUE(testing::write_grey_movie(source(), 64, 48, levels));
  }

  // Decodes a movie to its end. On an error it records a test failure and returns the frames read
  // so far, so callers compare the size before they index.
  std::vector<video_io::VideoFrame> read_back(const fs::path& movie) const {
    std::vector<video_io::VideoFrame> frames;
    auto reader = video_io::VideoFrameReader::open(movie, std::nullopt, false);
    EXPECT_TRUE(reader) << debug_text(reader.error());
    if (!reader) return frames;
    while (true) {
      auto frame = (*reader)->next();
      EXPECT_TRUE(frame);
      // A result that holds no frame is the end of the movie; a result that is an error has
      // already failed the line above.
      if (!frame || !*frame) break;
      frames.push_back(std::move(**frame));
    }
    return frames;
  }

  // Rows lie linesize bytes apart, which can be more than the width because of padding, so y must
  // be multiplied by linesize and not by the width.
  static std::uint8_t luma_at(const video_io::VideoFrame& frame, std::size_t x, std::size_t y) {
    const AVFrame& picture = frame.buffer->frame();
    return picture.data[0][y * static_cast<std::size_t>(picture.linesize[0]) + x];
  }

  ScratchHome scratch_{"rvm-run"};
};

TEST_F(RVMRun, MattesEveryFrameInRoundsOfFifteenAndTheMovieReadsBack) {
  write_source();
  const AnalysisSettings settings;
  RecordingJobContext context;
  auto outcome = RVMMatte::run(source(), settings, folder(), context, std::nullopt, store_with(small_graph()));
  ASSERT_TRUE(outcome) << debug_text(outcome.error());
  EXPECT_EQ(*outcome, RVMOutcome(MadeWithModel{}));

  const std::vector<video_io::VideoFrame> sources = read_back(source());
  // The progress text shows the count the track's shape gives, so the expected notes take it from
  // the reader instead of assuming 20.
  const std::uint64_t count =
      video_io::VideoFrameReader::open(source(), std::nullopt, false).value()->shape().frame_count;
  ASSERT_EQ(sources.size(), 20u);
  EXPECT_EQ(context.notes, (std::vector<std::string>{"Loading RVM", fmt::format("Frame 15 of {} (RVM)", count),
                                                     fmt::format("Frame 20 of {} (RVM)", count)}));
  EXPECT_EQ(context.checks, 1);  // one checkpoint between the two rounds
  EXPECT_EQ(context.encoder_requests, 1);

  const std::vector<video_io::VideoFrame> mattes = read_back(folder() / "matte.mov");
  // An assertion that stops the test, since the loop below indexes both lists with the same i.
  ASSERT_EQ(mattes.size(), sources.size());
  for (std::size_t i = 0; i < mattes.size(); ++i) {
    SCOPED_TRACE(i);
    // A matte has to carry its source frame's time, or it would slide against the picture it
    // belongs to.
    EXPECT_EQ(mattes[i].time, sources[i].time);
    EXPECT_EQ(mattes[i].buffer->frame().width, 64);
    EXPECT_EQ(mattes[i].buffer->frame().height, 48);
    // Luma 180 reads as 0.749, which the fringe curve takes to 164; luma 60 (0.2) is cut away.
    EXPECT_NEAR(luma_at(mattes[i], 32, 24), i < 10 ? 164 : 0, 6);
  }
}

// Frames whose prediction fails repeat the last matte, or are all zero before there is one, and are counted.
TEST_F(RVMRun, FramesThatCannotBeMattedAreHeldFromTheFrameBefore) {
  write_source();
  struct Case {
    std::string label;
    RVMGraph graph;
    int held;
    std::uint8_t level;  // of every matte frame
  };
  // With this graph there is never a matte to repeat, so the zero fallback is what gets written.
  // The next one gives a single good matte that the other 19 frames must reuse.
  RVMGraph malformed = small_graph();
  malformed.malformed_alpha = true;
  RVMGraph first_only = small_graph();
  first_only.fails_after_first = true;
  const Case cases[] = {
      {"every frame fails", malformed, 20, 0},
      {"only the first works", first_only, 19, 164},  // the bright first frame's matte, over the dark frames too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    RecordingJobContext context;
    // Both cases write to the same folder, so the second run has to replace the first one's movie
    // for its level of 164 to be found.
    auto outcome = RVMMatte::run(source(), AnalysisSettings{}, folder(), context, std::nullopt, store_with(c.graph));
    ASSERT_TRUE(outcome) << debug_text(outcome.error());
    EXPECT_EQ(*outcome, RVMOutcome(MadeWithModel{}));
    ASSERT_EQ(context.notes.size(), 3u);
    // This note comes after 15 of the 20 frames. The last five fail in both cases, so it counts
    // five fewer than the total: 15 of 20, and 14 of 19.
    EXPECT_TRUE(context.notes[1].ends_with(fmt::format("(RVM), {} held from the frame before", c.held - 5)))
        << context.notes[1];
    EXPECT_TRUE(context.notes[2].ends_with(fmt::format("(RVM), {} held from the frame before", c.held)))
        << context.notes[2];
    const std::vector<video_io::VideoFrame> mattes = read_back(folder() / "matte.mov");
    ASSERT_EQ(mattes.size(), 20u);
    for (const video_io::VideoFrame& matte : mattes) EXPECT_NEAR(luma_at(matte, 32, 24), c.level, 6);
  }
}

TEST_F(RVMRun, AnUnusableModelIsAnOutcomeWithItsReasonAndMakesNoMovie) {
  write_source();
  // The graph is a valid ONNX model that lacks one state output, so the session opens and the name
  // check is what refuses it.
  RVMGraph mismatched = small_graph();
  mismatched.without = {"r2o"};
  struct Case {
    std::string label;
    RVMModelStore store;
    std::string reason;
  };
  // The first case needs the standard store to find no model file.
  const Case cases[] = {
      {"absent", RVMModelStore::standard(), "the matte model isn't downloaded"},
      {"mismatched", store_with(mismatched), "The matte model has no output \"r2o\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    RecordingJobContext context;
    auto outcome = RVMMatte::run(source(), AnalysisSettings{}, folder(), context, std::nullopt, c.store);
    ASSERT_TRUE(outcome) << debug_text(outcome.error());
    EXPECT_EQ(*outcome, RVMOutcome(ModelUnusable{c.reason}));
    EXPECT_FALSE(fs::exists(folder() / "matte.mov"));
    // A single note shows that the run stopped before the first round.
    EXPECT_EQ(context.notes, std::vector<std::string>{"Loading RVM"});
  }
}

TEST_F(RVMRun, FailuresAreErrorsAndLeaveNoMovie) {
  write_source();
  // Cancelled while the model is fetched.
  RVMModelStore cancelled = RVMModelStore::make(scratch_.root() / "none", "rvm.onnx", "https://m.invalid/r", "00");
  // Replacing the fetch makes the store fail with a cancellation. load_model must pass it on as an
  // error and not wrap it in ModelUnusable as it does other store errors.
  cancelled.fetch = std::make_shared<const RVMModelStore::Fetch>(
      [](const std::string&) -> Result<fs::path, MediaError> { return unexpected(cancellation_error()); });
  RecordingJobContext loading;
  auto outcome = RVMMatte::run(source(), AnalysisSettings{}, folder(), loading, std::nullopt, cancelled);
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error(), cancellation_error());

  // Cancelled at the checkpoint after the first round: the movie begun is removed.
  RecordingJobContext checkpoint(1);
  outcome = RVMMatte::run(source(), AnalysisSettings{}, folder(), checkpoint, std::nullopt, store_with(small_graph()));
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error(), cancellation_error());
  // The writer existed by then, so this tests the clean-up after a failure, not merely that no
  // movie was begun.
  EXPECT_FALSE(fs::exists(folder() / "matte.mov"));

  // A source that isn't a movie: the reader's own error.
  std::ofstream(scratch_.root() / "broken.mov") << "not a movie";
  // The expected error comes from opening the same file directly, so the test holds whatever words
  // the reader uses.
  const auto expected = video_io::VideoFrameReader::open(scratch_.root() / "broken.mov", std::nullopt, false);
  ASSERT_FALSE(expected);
  RecordingJobContext broken;
  outcome = RVMMatte::run(scratch_.root() / "broken.mov", AnalysisSettings{}, folder(), broken, std::nullopt,
                          store_with(small_graph()));
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error(), expected.error());
  EXPECT_FALSE(fs::exists(folder() / "matte.mov"));
}

TEST_F(RVMRun, PrefetcherHandsFramesOutInOrderAndStopsMidway) {
  write_source();
  // Read without the prefetcher, these frames give the order and times that the prefetched ones
  // are compared with.
  const std::vector<video_io::VideoFrame> direct = read_back(source());
  {
    auto reader = video_io::VideoFrameReader::open(source(), std::nullopt, false);
    ASSERT_TRUE(reader);
    // Twenty frames pass through a depth of three, so the order has to hold across many refills.
    auto prefetcher = FramePrefetcher::start(std::shared_ptr(std::move(*reader)), 3);
    ASSERT_TRUE(prefetcher) << prefetcher.error().text();
    for (const video_io::VideoFrame& frame : direct) {
      auto next = prefetcher->next();
      ASSERT_TRUE(next && *next);
      EXPECT_EQ((*next)->time, frame.time);
    }
    for (int i = 0; i < 2; ++i) {  // the end stays the end
      auto end = prefetcher->next();
      ASSERT_TRUE(end);
      EXPECT_FALSE(*end);
    }
  }
  // Stopped with the decoder waiting for room: the thread is joined and nothing more comes out.
  auto reader = video_io::VideoFrameReader::open(source(), std::nullopt, false);
  ASSERT_TRUE(reader);
  // With a depth of one, most of the twenty frames are still undecoded when stop is called, which
  // is what makes this a stop midway.
  auto prefetcher = FramePrefetcher::start(std::shared_ptr(std::move(*reader)), 1);
  ASSERT_TRUE(prefetcher);
  ASSERT_TRUE(prefetcher->next());
  prefetcher->stop();
  // After a stop, next gives the ordinary end of frames and not an error.
  auto after = prefetcher->next();
  ASSERT_TRUE(after);
  EXPECT_FALSE(*after);
  // Stopping a second time must do no harm.
  prefetcher->stop();
}

// The published model, when CORVELIN_RVM_MODEL names its ONNX file: it loads, mattes a frame and hands its
// states back.
TEST(RVMRealModel, LoadsAndMattesAFrame) {
  const char* path = std::getenv("CORVELIN_RVM_MODEL");
  // An unset and an empty variable both skip the test, so a machine without the model file still
  // passes.
  if (path == nullptr || *path == '\0') GTEST_SKIP() << "CORVELIN_RVM_MODEL names no model file";
  ASSERT_TRUE(onnx::loaded_runtime()) << "ONNX Runtime did not load";
  auto model = LoadedModel::load(path);
  ASSERT_TRUE(model) << model.error().text();
  auto runner = RVMRunner::create(*model, 1920, 1080, 1920, 1080);
  ASSERT_TRUE(runner) << runner.error().text();
  // predict takes a whole model frame as three planes, so the length follows the size the model
  // fixes or, with free sizes, the runner's default.
  const std::vector<float> grey(static_cast<std::size_t>(3 * runner->model_width() * runner->model_height()), 0.5F);
  // The second pass is the one that feeds back states the model made itself, whose shapes differ
  // from the single zeros of the first.
  for (int i = 0; i < 2; ++i) {
    const auto matte = runner->predict(grey);
    ASSERT_TRUE(matte);
    EXPECT_EQ(matte->size(), 1920u * 1080u);
  }
  // If a state still had the starting shape, the runner would not have taken over what the model
  // returned.
  for (const onnx::NamedTensor& state : runner->states())
    EXPECT_NE(state.shape, (std::vector<std::int64_t>{1, 1, 1, 1})) << state.name;
}

}  // namespace
}  // namespace corvelin
