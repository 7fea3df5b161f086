// Graphics on the timeline from end to end: a project assembled with the built-in renderers, its entries made by
// the render queue, the viewer drawing them from the cache, the stand-in of an edited graphic and an export frame
// waiting for a missing entry.

#include <gtest/gtest.h>

#include <cstdlib>

#include "core/files/project_folder.h"
#include "core/model/testing/test_timeline.h"
#include "media/composition/built_composition.h"
#include "media/composition/composition_assembler.h"
#include "media/composition/stream_sources.h"
#include "media/graphics_cache/attach.h"
#include "media/graphics_cache/graphic_movie.h"
#include "media/graphics_cache/graphic_store.h"
#include "media/graphics_cache/install_renderers.h"
#include "media/graphics_cache/painted_renderer_test_support.h"
#include "media/graphics_cache/render_queue.h"
#include "media/image/context.h"
#include "media/image/readback.h"
#include "media/io/testing/scratch_folder_test_support.h"
#include "media/playback/frame_output.h"
#include "media/playback/viewer.h"
#include "media/render/decode/av_decoder.h"
#include "media/render/decode/idle_trim.h"
#include "media/text/testing/test_font_config.h"

namespace corvelin::graphics_cache {
namespace {

using namespace std::chrono_literals;
using State = GraphicEntryState;
using testing_support::ScratchFolder;

// Asks `what` every 2 ms until it says true, so it must bear being called many times, and whatever
// it captures holds the values of the last call.
template <class What>
bool within_a_minute(What what) {
  const auto until = std::chrono::steady_clock::now() + 60s;
  while (std::chrono::steady_clock::now() < until) {
    if (what()) return true;
    std::this_thread::sleep_for(2ms);
  }
  // One last ask after the deadline, so that a thread held up past it doesn't miss something that
  // has come true meanwhile.
  return what();
}

// One second of timeline at 30 frames a second: the card fills the first 15 frames and the fading
// title the next 15. The tests rely on these ids and times.
Project card_and_title() {
  GraphicContent card;
  card.template_name = "sectionCard";
  card.props["title"] = ParamValue::string("Chapter one");
  TextContent title;
  title.text = "Moving";
  title.animationIn = "fade";
  title.animationDuration = Time::from_seconds(0.25);
  Project project = test_timeline::timeline({test_timeline::video(
      "v1", "Video", RippleMode::follow,
      {test_timeline::with_id(Clip::create(ClipContent::graphic(card), Time{}, Time::from_seconds(0.5)), "card"),
       test_timeline::with_id(Clip::create(ClipContent::text(title), Time::from_seconds(0.5), Time::from_seconds(0.5)),
                              "title")})});
  project.media.clear();
  project.settings.width = 320;
  project.settings.height = 180;
  project.settings.frameRate = FrameRate{30, 1};
  return project;
}

std::vector<std::uint8_t> pixels(const playback::Shown& shown) {
  // A failed read gives no bytes, which `largest_difference` counts as 256. That is more than two
  // channel values can differ by, so a failure can't pass for a match.
  return playback::CpuFrames().read(shown.frame).value_or(std::vector<std::uint8_t>{});
}

// The largest difference of one channel between two pictures of one size.
int largest_difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  if (a.size() != b.size() || a.empty()) return 256;
  int most = 0;
  for (std::size_t i = 0; i < a.size(); ++i) most = std::max(most, std::abs(int{a[i]} - int{b[i]}));
  return most;
}

// The first picture a frame source gives within a minute of asking again and again: graphic streams open on
// threads of their own, and until one has arrived the viewer's sources give nothing.
template <class Ask>
std::optional<image::Image> first_picture(Ask ask) {
  std::optional<image::Image> picture;
  within_a_minute([&] {
    picture = ask();
    return picture.has_value();
  });
  // The wait's own result isn't needed: an empty picture already says that the minute ran out.
  return picture;
}

// The graphic store and the render queue are shared by the whole process, so the store is told to
// forget before and after each test. GoogleTest makes a new fixture for each test, which gives
// each its own scratch folder as well.
class TimelineGraphics : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The font configuration is set before the renderers are installed, so no renderer is there to
    // look up a font without it.
    text::test_fonts::use_test_font_config();
    install_renderers();
  }
  void SetUp() override { GraphicStore::forget(); }
  void TearDown() override { GraphicStore::forget(); }

  // Gives null when the assembler builds nothing, so callers assert on the result before they use
  // its scene.
  std::shared_ptr<const render::BuiltComposition> build(Project project) const {
    render::CompositionAssembler assembler =
        render::CompositionAssembler::create(std::move(project), project_folder::ProjectFolder::create(folder.path()));
    std::optional<render::BuiltComposition> built = assembler.build();
    if (!built) return nullptr;
    return std::make_shared<const render::BuiltComposition>(std::move(*built));
  }

  ScratchFolder folder{"timeline-graphics"};
};

TEST_F(TimelineGraphics, RenderAheadFillsTheCacheAndTheViewerDrawsFromIt) {
  const auto composition = build(card_and_title());
  ASSERT_TRUE(composition);
  const SceneClip* card = composition->scene->clip("card");
  const SceneClip* title = composition->scene->clip("title");
  ASSERT_TRUE(card && card->graphic);
  ASSERT_TRUE(title && title->graphic);
  EXPECT_EQ(card->graphic->renderer->name(), "sectionCard");
  EXPECT_EQ(title->graphic->renderer->name(), "movingText");
  const std::vector<graphics::SceneGraphic> graphics{*card->graphic, *title->graphic};
  GraphicRenderQueue& queue = GraphicRenderQueue::shared();
  // Nothing has been asked for yet in this fresh folder, so both entries must be idle; the later
  // states then come from render-ahead.
  EXPECT_EQ(queue.entry_states(graphics), (std::vector<State>{{State::Idle{}}, {State::Idle{}}}));

  auto playhead = std::make_shared<std::atomic<std::int64_t>>(0);
  // The clock is read before the start, so the time measured below is never shorter than the time
  // render-ahead has really had. If it is still under the delay, the states can't rightly have
  // moved past Queued.
  const auto asked = std::chrono::steady_clock::now();
  const GraphicRenderAhead ahead = GraphicRenderAhead::start(*composition->scene, playhead);
  ASSERT_TRUE(ahead.request());
  const std::vector<State> at_first = queue.entry_states(graphics);
  // A loaded machine may hold this thread past the wait; then the states have rightly moved on.
  if (std::chrono::steady_clock::now() - asked < GraphicRenderAhead::kDelay) {
    EXPECT_EQ(at_first, (std::vector<State>{{State::Queued{}}, {State::Queued{}}}))
        << "render-ahead waits half a second";
  }
  // Each graphic goes Queued, maybe Rendering, then Ready, never back.
  std::vector<std::size_t> seen(graphics.size(), 0);
  // The states are compared by their place in the variant: 1 is Queued, 2 Rendering and 3 Ready.
  // An idle entry, 0, or any other outcome fails at once rather than after a minute.
  ASSERT_TRUE(within_a_minute([&] {
    const std::vector<State> states = queue.entry_states(graphics);
    bool all_ready = true;
    for (std::size_t i = 0; i < states.size(); ++i) {
      const std::size_t now = states[i].value.index();
      EXPECT_TRUE(now == 1 || now == 2 || now == 3) << i << ": " << now;
      EXPECT_GE(now, seen[i]) << i;
      // The highest place seen so far is kept for each graphic, so an entry that drops from 3 back
      // to 2 fails the check above on the next look.
      seen[i] = std::max(seen[i], now);
      all_ready = all_ready && now == 3;
    }
    return all_ready;
  }));

  // The card from the cache looks like the card drawn directly, within what the codec changes. The seek opens
  // the card's stream; a later compose finds it open.
  const Time t{7 * composition->scene->frame_duration.flicks};
  playback::Picture picture(composition);
  picture.seek(t);
  std::vector<std::uint8_t> cached;
  // Composing can succeed before the stream has opened, so a picture alone proves nothing: a held
  // graphic with a value shows that the cache was read.
  const auto from_the_cache = [&] {
    if (!picture.held()) return false;
    const auto& held = picture.held()->graphics;
    return std::any_of(held.begin(), held.end(), [](const auto& entry) { return entry.second.has_value(); });
  };
  ASSERT_TRUE(within_a_minute([&] {
    // The pixels are overwritten on each try, so the ones kept are from the compose after which a
    // graphic was found held.
    cached = pixels(picture.compose_at(t));
    return from_the_cache();
  })) << "the viewer read a graphic stream";
  // The same frame again, this time from sources that draw the card directly, as the reference for
  // the cached one.
  render::CompositionSources direct_sources(*composition, av::platform::AvDecoder::shared(), t);
  const std::vector<std::uint8_t> direct = pixels(playback::draw(
      *composition, Rect{0, 0, composition->size.first, composition->size.second}, t, direct_sources, {}, nullptr));
  // Movies in the cache are encoded, so the two needn't match exactly: up to 24 of 255 may differ
  // in a channel.
  EXPECT_LE(largest_difference(cached, direct), 24);

  // Reading on, the title's stream is opened before its clip starts and let go once the clip is over.
  render::StreamSources sources(*composition, Time{}, composition->duration, std::nullopt);
  const std::string name = render::StreamSources::graphic_name(*title, *title->graphic);
  // At 0.2 s the title is still 0.3 s away, so its stream can be open only because the window
  // reaches ahead to it.
  sources.open_ahead(Time::from_seconds(0.2), render::StreamSources::kWindow);
  EXPECT_TRUE(sources.has_graphic(name, title->graphic->key));
  // The title ends at 1 s, the end of the timeline; from there its stream must be gone.
  sources.open_ahead(end_of(title->clip), render::StreamSources::kWindow);
  EXPECT_FALSE(sources.has_graphic(name, title->graphic->key));
}

// A renderer that makes whole movies: a flat colour from the clip's "shade" property.
class FileRenderer final : public graphics::GraphicRenderer {
 public:
  std::string_view name() const override { return "painted file"; }
  std::optional<graphics::GraphicStage> stage(const SceneClip& clip, const RenderScene&) const override {
    if (clip.clip.content.as_graphic() == nullptr) return std::nullopt;
    return graphics::GraphicStage::source;
  }
  // The key is the shade alone, so 40 and 200 make two different entries of an otherwise equal
  // graphic.
  std::string key_text(const SceneClip& saved, const RenderScene&) const override {
    return fmt::format("{}", shade(saved));
  }
  // Never the source of a picture here: the frames come from `render_file`, and `renders_file`
  // says so. That answer is also what lets `stand_in` consider this renderer's graphics.
  graphics::DrawnFrame draw(const graphics::GraphicJob&, std::int64_t) const override {
    return std::optional<text::Bitmap>{};
  }
  bool renders_file() const override { return true; }
  Result<void, std::string> render_file(const graphics::GraphicJob& job, const std::filesystem::path& movie,
                                        const graphics::Cancelled& cancelled,
                                        const graphics::Progress& progress) const override {
    // Size, frame duration and frame count are taken from the graphic itself, so the movie fits
    // the entry it is made for.
    MovieSpec spec;
    spec.width = job.graphic.width;
    spec.height = job.graphic.height;
    spec.frame_duration = job.graphic.frame_duration;
    spec.frames = job.graphic.frames;
    const std::uint8_t value = shade(job.clip);
    auto made = write_frame_movie(spec, 2, cancelled, progress, movie, [&](std::int64_t) -> graphics::DrawnFrame {
      text::Bitmap bitmap;
      bitmap.width = spec.width;
      bitmap.height = spec.height;
      bitmap.data.assign(std::size_t{spec.width} * spec.height * 4, 255);
      // Four bytes a pixel, all 255 at first, then the first of each four set to the shade: 40
      // gives 40, 255, 255, 255. The tests therefore read back the red channel.
      for (std::size_t i = 0; i < bitmap.data.size(); i += 4) bitmap.data[i] = value;
      return std::optional(std::move(bitmap));
    });
    if (!made) return unexpected(made.error());
    return {};
  }

  // A clip without a numeric shade counts as 0. The number is cast to one byte, so tests must keep
  // it between 0 and 255.
  static std::uint8_t shade(const SceneClip& clip) {
    const GraphicContent* content = clip.clip.content.as_graphic();
    if (content == nullptr) return 0;
    const auto found = content->props.find("shade");
    if (found == content->props.end() || !found->second.as_number()) return 0;
    return static_cast<std::uint8_t>(*found->second.as_number());
  }
};

// The composition of one painted graphic of that shade, attached with the file renderer.
std::shared_ptr<render::BuiltComposition> painted(const std::shared_ptr<const render::BuiltComposition>& base,
                                                  double shade) {
  // The scene is held by pointer, so copying the composition alone would share it with the base.
  // Copying the scene as well lets two shades be painted from one base without either changing the
  // other.
  auto composition = std::make_shared<render::BuiltComposition>(*base);
  auto scene = std::make_shared<RenderScene>(*base->scene);
  SceneClip& clip = scene->clips.at("card");
  std::get<GraphicContent>(clip.clip.content.value).props["shade"] = ParamValue::number(shade);
  // The copied graphic still belongs to the built-in card renderer and its key to the old props,
  // so it is dropped before the file renderer is attached.
  clip.graphic.reset();
  attach(*scene, graphics::GraphicRenderers({std::make_shared<FileRenderer>()}));
  composition->scene = std::move(scene);
  return composition;
}

TEST_F(TimelineGraphics, AnEditedGraphicShowsItsLastPictureUntilItsNewEntryIsMade) {
  const auto base = build(card_and_title());
  ASSERT_TRUE(base);
  const auto before = painted(base, 40);
  const auto after = painted(base, 200);
  const graphics::SceneGraphic& old_graphic = *before->scene->clip("card")->graphic;
  const graphics::SceneGraphic& new_graphic = *after->scene->clip("card")->graphic;
  ASSERT_NE(old_graphic.key, new_graphic.key);
  const SceneClip& clip = *before->scene->clip("card");
  ASSERT_TRUE(GraphicStore::make(graphics::GraphicJob::for_graphic(clip, old_graphic, *before->scene), 2, {}, {}));

  const Time t = Time::from_seconds(0.1);
  // The red of the picture's top left pixel.
  const auto red_of = [&](const std::optional<image::Image>& picture) -> int {
    // No picture gives -1, which is outside both 40 ± 4 and 200 ± 4, so a missing picture fails
    // the comparison instead of crashing it.
    if (!picture) return -1;
    auto bitmap = idle_trim::shared_context().render_rgba8(*picture, Rect{0, 0, 1, 1});
    return bitmap && bitmap->bytes.size() >= 4 ? bitmap->bytes[0] : -1;
  };
  {
    render::StreamSources sources(*before, t, before->duration, std::nullopt);
    EXPECT_NEAR(red_of(first_picture([&] { return sources.graphic(*before->scene->clip("card"), old_graphic, t); })),
                40, 4);
  }
  {
    // The new graphic is asked for by its own key, yet must come out as 40: its entry doesn't
    // exist, so only the old movie can supply a picture.
    render::StreamSources sources(*after, t, after->duration, std::nullopt);
    EXPECT_NEAR(red_of(first_picture([&] { return sources.graphic(*after->scene->clip("card"), new_graphic, t); })), 40,
                4)
        << "the stand-in";
    const SceneClip& edited = *after->scene->clip("card");
    ASSERT_TRUE(GraphicStore::make(graphics::GraphicJob::for_graphic(edited, new_graphic, *after->scene), 2, {}, {}));
  }
  // Sources opened afresh once the new entry is made, so they start without the stream that stood
  // in above.
  render::StreamSources sources(*after, t, after->duration, std::nullopt);
  EXPECT_NEAR(red_of(first_picture([&] { return sources.graphic(*after->scene->clip("card"), new_graphic, t); })), 200,
              4);
}

// Checks both ways a frame grab treats a graphic: one drawn frame by frame is left to direct
// drawing, while one that comes as a whole movie has its entry made before the picture is
// returned.
TEST_F(TimelineGraphics, AFrameGrabMakesAWholeMovieGraphicFirst) {
  const auto base = build(card_and_title());
  ASSERT_TRUE(base);
  const Time t{3 * base->scene->frame_duration.flicks};
  // A card drawn frame by frame is drawn directly: the grab asks nothing of the cache.
  const SceneClip& card = *base->scene->clip("card");
  render::CompositionSources grab(*base, av::platform::AvDecoder::shared(), t);
  EXPECT_FALSE(grab.graphic(card, *card.graphic, t));
  // Still idle, so the grab didn't quietly queue a rendering whose result it wouldn't use.
  EXPECT_EQ(GraphicRenderQueue::shared().entry_states({*card.graphic}).front(), State{State::Idle{}});

  const auto composition = painted(base, 120);
  const SceneClip& clip = *composition->scene->clip("card");
  // Without this check, the readiness asserted after the grab could come from an entry that was
  // there before.
  ASSERT_FALSE(GraphicStore::is_ready(clip.graphic->folder));
  render::CompositionSources sources(*composition, av::platform::AvDecoder::shared(), t);
  // Asked once, without `first_picture`: the call itself must wait until the movie is made and
  // give its frame.
  const std::optional<image::Image> picture = sources.graphic(clip, *clip.graphic, t);
  ASSERT_TRUE(picture);
  EXPECT_TRUE(GraphicStore::is_ready(clip.graphic->folder));
  auto bitmap = idle_trim::shared_context().render_rgba8(*picture, Rect{0, 0, 1, 1});
  ASSERT_TRUE(bitmap && bitmap->bytes.size() >= 4);
  EXPECT_NEAR(bitmap->bytes[0], 120, 4);
}

TEST_F(TimelineGraphics, AnExportFrameWaitsForItsMissingEntry) {
  const auto composition = build(card_and_title());
  ASSERT_TRUE(composition);
  const SceneClip& card = *composition->scene->clip("card");
  ASSERT_FALSE(GraphicStore::is_ready(card.graphic->folder));
  // The export asks for the entries of the whole timeline, while the test reads only one frame of
  // the card.
  const ExportGraphics graphics = ExportGraphics::start(*composition->scene, Time{}, composition->duration);
  ASSERT_TRUE(graphics.request());
  const Time t{7 * composition->scene->frame_duration.flicks};
  // The last argument lets the sources wait up to 20 seconds for a missing entry. The viewer-like
  // sources in the tests above pass none, which is why those are asked again and again.
  render::StreamSources sources(*composition, t, composition->duration, std::chrono::nanoseconds(20s));
  // A single ask must be enough here: an export can't come back for a frame it has already passed.
  EXPECT_TRUE(sources.graphic(card, *card.graphic, t));
  EXPECT_TRUE(GraphicStore::is_ready(card.graphic->folder));
  // A wait that ended with the entry made must not be left recorded as a failure.
  EXPECT_FALSE(sources.failure());
  // The export asked for the title too: its making ends before the test's folder goes, or the shared queue's
  // worker would still be writing into it as the process ends.
  EXPECT_TRUE(
      GraphicRenderQueue::shared().wait_for(*composition->scene->clip("title")->graphic, std::chrono::seconds(60)));
}

}  // namespace
}  // namespace corvelin::graphics_cache
