/*
 * Checks how a graphic turns a clip time into a frame number, which glass box it reports for a
 * frame, and that the job QoS belongs to one thread. The graphics come from one helper with ten
 * frames at 24 a second. Its fake renderer matters only for saying whether it renders a file,
 * which changes what is shown between frame times.
 */
#include "media/render/graphics/scene_graphic.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <thread>

#include "media/io/testing/scratch_folder_test_support.h"
#include "media/render/renderers/graphic_renderer.h"

namespace corvelin::graphics {
namespace {

constexpr std::int64_t kFrame = 29'400'000;  // 24 frames a second

// Only renders_file varies. The other overrides return empty answers, so nothing here can depend
// on a real drawing.
class MovieMaker final : public GraphicRenderer {
 public:
  explicit MovieMaker(bool makes_movies) : makes_movies_(makes_movies) {}
  std::string_view name() const override { return "fake"; }
  std::optional<GraphicStage> stage(const SceneClip&, const RenderScene&) const override { return std::nullopt; }
  std::string key_text(const SceneClip&, const RenderScene&) const override { return {}; }
  DrawnFrame draw(const GraphicJob&, std::int64_t) const override { return std::optional<text::Bitmap>{}; }
  bool renders_file() const override { return makes_movies_; }

 private:
  bool makes_movies_;
};

SceneGraphic graphic_of(std::int64_t phase, bool makes_movies = false) {
  SceneGraphic g;
  g.frame_duration = kFrame;
  g.phase = phase;
  g.frames = 10;
  g.renderer = std::make_shared<MovieMaker>(makes_movies);
  return g;
}

TEST(SceneGraphic, IndexSnapsToTheFrameGrid) {
  struct Case {
    std::int64_t phase;
    std::int64_t t;
    FrameIndex expected;
  };
  // The tolerance is 29'400, a thousandth of a frame, on either side. Beyond it the nearest number
  // still comes back, but marked as off the grid. Frame -1 turns up twice: with phase kFrame the
  // time 0 is inside the clip and becomes frame 0, while -kFrame lies before the clip and stays
  // -1.
  const Case cases[] = {
      {0, 0, {true, 0}},
      {0, 3 * kFrame + 29'400, {true, 3}},
      {0, 3 * kFrame + 29'401, {false, 3}},
      {0, 3 * kFrame - 29'400, {true, 3}},
      {0, 3 * kFrame - 29'401, {false, 3}},
      {kFrame, 0, {true, 0}},         // one frame before the first frame time, still inside the clip
      {0, -kFrame, {false, -1}},      // before the clip
      {0, 10 * kFrame, {true, 9}},    // one frame after the last
      {0, 11 * kFrame, {false, 11}},  // two frames after
      {0, kFrame / 2 + kFrame, {false, 2}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(graphic_of(c.phase).index(c.t), c.expected) << c.phase << " " << c.t;
  }
  // With no frame length or no frames there is no grid, so the time itself comes back, marked as
  // off it.
  SceneGraphic none = graphic_of(0);
  none.frame_duration = 0;
  EXPECT_EQ(none.index(12345), (FrameIndex{false, 12345}));
  none = graphic_of(0);
  none.frames = 0;
  EXPECT_EQ(none.index(kFrame), (FrameIndex{false, kFrame}));
}

TEST(SceneGraphic, ShownIndexOffTheGridOnlyForMovies) {
  struct Case {
    std::int64_t t;
    std::optional<std::int64_t> drawn;
    std::optional<std::int64_t> movie;
  };
  // On the grid both kinds agree. Between frame times a drawn graphic has no answer, while a movie
  // gives the nearest frame as long as it has one there.
  const Case cases[] = {
      {2 * kFrame, 2, 2},
      {2 * kFrame + 29'400, 2, 2},
      {kFrame + kFrame / 2, std::nullopt, 2},  // halfway: the later frame
      {10 * kFrame, 9, 9},
      {10 * kFrame + kFrame / 2, std::nullopt, std::nullopt},  // past the end of the movie
      {-kFrame / 2, std::nullopt, std::nullopt},               // before the clip
  };
  for (const Case& c : cases) {
    EXPECT_EQ(graphic_of(0, false).shown_index(c.t), c.drawn) << c.t;
    EXPECT_EQ(graphic_of(0, true).shown_index(c.t), c.movie) << c.t;
  }
}

TEST(SceneGraphic, MaskBoxReadsTheRecordedBoxesOfPanelsOnly) {
  const testing_support::ScratchFolder folder("scene-graphic");
  // The temporary stream closes at the end of the statement, so the file is complete before
  // mask_box reads it.
  std::ofstream(folder / "glass.json") << "[[10,3,4,5],null]\n";
  SceneGraphic g = graphic_of(0);
  g.folder = folder.path();
  EXPECT_EQ(g.mask_box(0), MaskBox{MaskBoxUnknown{}});  // no glass at all
  g.glass = GraphicGlass{};
  // Whole glass gives unknown even though the file holds a box for frame 0.
  g.glass->whole = true;
  EXPECT_EQ(g.mask_box(0), MaskBox{MaskBoxUnknown{}});
  g.glass->whole = false;
  EXPECT_EQ(g.mask_box(0), MaskBox{(GlassBox{10, 3, 4, 5})});
  // A recorded null means a frame without glass; an index outside the list means unknown.
  EXPECT_EQ(g.mask_box(1), MaskBox{NoGlass{}});
  EXPECT_EQ(g.mask_box(2), MaskBox{MaskBoxUnknown{}});
  EXPECT_EQ(g.mask_box(-1), MaskBox{MaskBoxUnknown{}});

  // Only the folder changes, so the cut-off JSON alone accounts for the unknown box.
  const testing_support::ScratchFolder broken("scene-graphic-broken");
  std::ofstream(broken / "glass.json") << "[[10,3,4";
  g.folder = broken.path();
  EXPECT_EQ(g.mask_box(0), MaskBox{MaskBoxUnknown{}});
}

TEST(SceneGraphic, FontsIdentityOfNoFontsIsEmpty) { EXPECT_EQ(fonts_identity({}), ""); }

TEST(SceneGraphic, JobQosIsUtilityUntilSetAndStaysWithItsThread) {
  // Starts at a value no check expects, so a thread that wrote nothing would fail the test.
  std::uint8_t seen = 9;
  std::thread([&] { seen = job_qos(); }).join();
  EXPECT_EQ(seen, 1);
  set_job_qos(2);
  std::thread([&] { seen = job_qos(); }).join();
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(job_qos(), 2);
  // Puts this thread back to 1 for tests that run later in the same process.
  set_job_qos(1);
}

}  // namespace
}  // namespace corvelin::graphics
