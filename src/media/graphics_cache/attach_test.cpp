/*
 * Checks what `attach` writes onto clips, using a Fake renderer and a scratch project folder, so
 * that no picture is ever drawn. The fixture sets up a 1920x1080 scene; a test adds clips,
 * attaches them with a registry of its choice and reads the result back from the scene. Readiness
 * is set by hand through GraphicStore, which is shared between tests and therefore cleared before
 * and after each one. The later tests pass the attached graphics on to `missing_jobs` and
 * `stand_in`.
 */
#include "media/graphics_cache/attach.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "core/files/project_folder.h"
#include "core/hash/sha256.h"
#include "core/look/project_look.h"
#include "core/model/clip.h"
#include "core/model/testing/test_timeline.h"
#include "media/graphics_cache/graphic_store.h"
#include "media/graphics_cache/missing_jobs.h"
#include "media/graphics_cache/shown.h"
#include "media/io/testing/scratch_folder_test_support.h"

namespace corvelin::graphics_cache {
namespace {

namespace fs = std::filesystem;
using graphics::GraphicGlass;
using graphics::GraphicRenderers;
using graphics::GraphicStage;
using graphics::SceneGraphic;
using testing_support::ScratchFolder;

constexpr std::int64_t kSecondFlicks = 705'600'000;
// One 24th of a second: 705,600,000 / 24 = 29,400,000. A clip of one second starting on a frame
// therefore has 24 frames.
constexpr std::int64_t kFrameFlicks = 29'400'000;

// A renderer taking every graphic clip, with the interface answers a test sets.
class Fake final : public graphics::GraphicRenderer {
 public:
  explicit Fake(std::string name) : name_(std::move(name)) {}
  std::string name_;
  bool layers = false;
  bool alternate = false;
  bool whole_movies = false;
  std::optional<GraphicGlass> own_glass;

  std::string_view name() const override { return name_; }
  std::optional<GraphicStage> stage(const SceneClip& clip, const RenderScene&) const override {
    if (clip.clip.content.as_graphic() == nullptr || alternate) return std::nullopt;
    return GraphicStage::source;
  }
  std::optional<GraphicStage> alternate_stage(const SceneClip& clip, const RenderScene&) const override {
    if (clip.clip.content.as_graphic() == nullptr || !alternate) return std::nullopt;
    return GraphicStage::layer;
  }
  // Graphics of the template "card" look alike; any other template name is part of the key.
  std::string key_text(const SceneClip& saved, const RenderScene&) const override {
    const GraphicContent* content = saved.clip.content.as_graphic();
    // The text leaves out the clip's id, so two "card" clips with equal timing and size share one
    // key. Tests that need separate entries pass another template name.
    if (content == nullptr || content->template_name == "card") return name_ + "-key";
    return name_ + "-key " + content->template_name;
  }
  graphics::DrawnFrame draw(const graphics::GraphicJob&, std::int64_t) const override {
    return std::optional<text::Bitmap>{};
  }
  bool renders_layers() const override { return layers; }
  bool renders_file() const override { return whole_movies; }
  std::optional<GraphicGlass> glass(const SceneClip&, const RenderScene&) const override { return own_glass; }
};

// Glass that counts as panels, as opposed to the whole-picture glass that `layer_glass` makes.
// Tests tell the two apart by `whole`.
GraphicGlass panels() {
  GraphicGlass glass;
  glass.kind = 0;
  glass.whole = false;
  return glass;
}

SceneClip graphic_clip(std::string id, std::int64_t start, std::int64_t duration, std::vector<GraphicLayer> layers = {},
                       std::string template_name = "card") {
  GraphicContent content;
  content.template_name = std::move(template_name);
  content.layers = std::move(layers);
  SceneClip clip;
  clip.clip = Clip::create(ClipContent::graphic(content), Time{start}, Time{duration});
  clip.clip.id = std::move(id);
  return clip;
}

// Sets an environment variable for the length of a scope.
class Env {
 public:
  Env(const char* name, std::optional<std::string> value) : name_(name) {
    // The old value is copied into a string, because the pointer getenv returns may no longer be
    // good once the variable is changed. An empty optional as the new value unsets the variable.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~Env() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass string literals.
  const char* name_;
  std::optional<std::string> old_;
};

class Attach : public ::testing::Test {
 protected:
  void SetUp() override {
    GraphicStore::forget();
    scene.folder =
        std::make_shared<const project_folder::ProjectFolder>(project_folder::ProjectFolder::create(folder.path()));
    scene.canvas_width = 1920;
    scene.canvas_height = 1080;
    scene.frame_duration = Time{kFrameFlicks};
  }
  void TearDown() override { GraphicStore::forget(); }

  fs::path root() const { return scene.folder->cache_folder() / "graphic"; }
  // With no argument the registry holds the fixture's fake alone.
  GraphicRenderers registry(std::vector<std::shared_ptr<const graphics::GraphicRenderer>> renderers = {}) const {
    if (renderers.empty()) renderers.push_back(fake);
    return GraphicRenderers(std::move(renderers));
  }
  void add(SceneClip clip) {
    // The id is copied out first, because the clip holding it is moved in the same call that uses
    // it as the key. Adding an id again replaces the clip along with any graphics attached to it.
    std::string id = clip.clip.id;
    scene.clips.insert_or_assign(std::move(id), std::move(clip));
  }
  const SceneClip& clip(const std::string& id) const { return scene.clips.at(id); }

  ScratchFolder folder{"attach"};
  RenderScene scene;
  std::shared_ptr<Fake> fake = std::make_shared<Fake>("fake");
};

TEST_F(Attach, WritesTheKeyTextOfAClipAndItsKey) {
  add(graphic_clip("c1", 0, kSecondFlicks));
  attach(scene, registry());
  const SceneClip& c = clip("c1");
  ASSERT_TRUE(c.graphic);
  // Pins the exact key text, since the key is its hash: any change to the wording or order here
  // gives every graphic a new key and so a new entry folder.
  const std::string expected =
      "corvelin-graphic|v1|fake|source|fake-key|1920x1080|frame 29400000|phase 0|frames 24|duration 705600000|"
      "prores4444";
  EXPECT_EQ(c.graphic->key_text, expected);
  EXPECT_EQ(c.graphic->key, sha256_hex(expected));
  EXPECT_EQ(c.graphic->folder, root() / c.graphic->key);
  // The stem is the key text without the picture size, so entries that differ in size alone have
  // the same stem.
  EXPECT_EQ(c.graphic->stems,
            (std::vector<std::string>{"corvelin-graphic|v1|fake|source|fake-key|frame 29400000|phase 0|frames 24|"
                                      "duration 705600000|prores4444"}));
  EXPECT_EQ(c.graphic->renderer, fake);
  EXPECT_TRUE(c.graphics.empty());
}

TEST_F(Attach, EdgeCasesOfTheCacheSwitchSizeAndFrameGrid) {
  struct Case {
    std::string label;
    std::optional<std::string> cache_env;
    double width = 1920, height = 1080;
    std::int64_t fd = kFrameFlicks;
    std::int64_t start = 0, duration = kSecondFlicks;
    std::optional<Rect> target;
    // Expected: none for no graphic; else size, phase, frames and a text the key text contains.
    bool attached = true;
    std::uint32_t w = 1920, h = 1080;
    std::int64_t phase = 0, frames = 24;
    std::string in_key = "";
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The negative start is half a frame before 0: the first frame time inside the clip is 0, which
  // gives a phase of 14,700,000, and the end at 44,100,000 lets in the frame at 29,400,000 as
  // well, so there are 2. With frame duration 0 the grid step is 1 flick, so 14,700 flicks hold
  // 14,700 frames while the key still says "frame 0".
  const Case cases[] = {
      {"cache off with 0", "0", 1920, 1080, kFrameFlicks, 0, kSecondFlicks, {}, false},
      {"cache on with 00",
       "00",
       1920,
       1080,
       kFrameFlicks,
       0,
       kSecondFlicks,
       {},
       true,
       1920,
       1080,
       0,
       24,
       "|frames 24|"},
      {"cache on with false",
       "false",
       1920,
       1080,
       kFrameFlicks,
       0,
       kSecondFlicks,
       {},
       true,
       1920,
       1080,
       0,
       24,
       "|1920x1080|"},
      {"canvas 1 x 1080", {}, 1, 1080, kFrameFlicks, 0, kSecondFlicks, {}, false},
      {"canvas NaN wide", {}, nan, 1080, kFrameFlicks, 0, kSecondFlicks, {}, false},
      {"odd canvas rounds halves up",
       {},
       1280.5,
       719.5,
       kFrameFlicks,
       0,
       kSecondFlicks,
       {},
       true,
       1281,
       720,
       0,
       24,
       "|1281x720|"},
      {"duration 0", {}, 1920, 1080, kFrameFlicks, kSecondFlicks, 0, {}, false},
      // 14,700 flicks is the saved grid's step; one flick after the frame time 14,699.
      {"start one flick after a frame time",
       {},
       1920,
       1080,
       14'699,
       14'700,
       14'699 * 3,
       {},
       true,
       1920,
       1080,
       14'698,
       3,
       "|phase 14698|frames 3|"},
      {"negative start",
       {},
       1920,
       1080,
       kFrameFlicks,
       -kFrameFlicks / 2,
       kFrameFlicks * 2,
       {},
       true,
       1920,
       1080,
       kFrameFlicks / 2,
       2,
       "|phase 14700000|frames 2|"},
      {"frame duration 0 counts as 1 and is written 0",
       {},
       1920,
       1080,
       0,
       0,
       14'700,
       {},
       true,
       1920,
       1080,
       0,
       14'700,
       "|frame 0|phase 0|frames 14700|"},
      {"target box rounds",
       {},
       1920,
       1080,
       kFrameFlicks,
       0,
       kSecondFlicks,
       Rect{5, 5, 640.5, 359.4},
       true,
       641,
       359,
       0,
       24,
       "|641x359|"},
      {"target box NaN and negative become 2",
       {},
       1920,
       1080,
       kFrameFlicks,
       0,
       kSecondFlicks,
       Rect{0, 0, nan, -30},
       true,
       2,
       2,
       0,
       24,
       "|2x2|"},
  };
  for (const Case& c : cases) {
    // Lives for one round of the loop, so the variable is put back before the next case sets its
    // own.
    const Env env("CORVELIN_GRAPHIC_CACHE", c.cache_env);
    // All cases use the id "c". Clearing makes sure that a case expecting no graphic can't see one
    // left by the case before.
    scene.clips.clear();
    scene.canvas_width = c.width;
    scene.canvas_height = c.height;
    scene.frame_duration = Time{c.fd};
    SceneClip made = graphic_clip("c", c.start, c.duration);
    if (c.target) made.key = SceneKey{"other", *c.target};
    add(made);
    attach(scene, registry());
    const SceneClip& got = clip("c");
    if (!c.attached) {
      EXPECT_FALSE(got.graphic) << c.label;
      EXPECT_TRUE(got.graphics.empty()) << c.label;
      continue;
    }
    ASSERT_TRUE(got.graphic) << c.label;
    EXPECT_EQ(got.graphic->width, c.w) << c.label;
    EXPECT_EQ(got.graphic->height, c.h) << c.label;
    EXPECT_EQ(got.graphic->phase, c.phase) << c.label;
    EXPECT_EQ(got.graphic->frames, c.frames) << c.label;
    // The scene's value is kept as given, including the 0 that the grid counts as 1.
    EXPECT_EQ(got.graphic->frame_duration, c.fd) << c.label;
    EXPECT_NE(got.graphic->key_text.find(c.in_key), std::string::npos) << c.label << ": " << got.graphic->key_text;
  }
}

TEST_F(Attach, ExtremeTimesNeverOverflow) {
  const std::int64_t max = std::numeric_limits<std::int64_t>::max();
  const std::int64_t min = std::numeric_limits<std::int64_t>::min();
  // The longest possible frame makes the products in the grid arithmetic as large as they can be,
  // and the clips add starts at both ends of the 64-bit range.
  scene.frame_duration = Time{max};
  add(graphic_clip("huge fd", 0, kSecondFlicks));
  add(graphic_clip("from the minimum", min, kSecondFlicks));
  add(graphic_clip("to the maximum", max - kSecondFlicks, kSecondFlicks));
  attach(scene, registry());
  for (const auto& [id, c] : scene.clips) {
    // The two clips at the limits may be left without a graphic; if they have one, its numbers
    // must still be in range.
    if (!c.graphic) continue;
    EXPECT_GE(c.graphic->frames, 1) << id;
    EXPECT_GE(c.graphic->phase, 0) << id;
  }
  // A frame of the maximum length: the clip at 0 holds frame 0 only.
  ASSERT_TRUE(clip("huge fd").graphic);
  EXPECT_EQ(clip("huge fd").graphic->frames, 1);
}

TEST_F(Attach, TimesAreTakenAsSavedOnTheSampleGrid) {
  // 11 flicks is saved as 0; the frame grid and the key come from the saved time.
  scene.frame_duration = Time{10};
  add(graphic_clip("c", 11, 14'700 * 2));
  attach(scene, registry());
  ASSERT_TRUE(clip("c").graphic);
  // Taken from the live start of 11, the first frame would be at 20 and the phase 9. From the
  // saved start of 0 it is 0, and 29,400 / 10 gives the 2,940 frames.
  EXPECT_EQ(clip("c").graphic->phase, 0);
  EXPECT_EQ(clip("c").graphic->frames, 2940);
  EXPECT_EQ(as_saved(clip("c").clip).start, Time{});
}

TEST_F(Attach, DepthLayersAndGlassMaterial) {
  fake->layers = true;
  GlassMaterial material;
  material.tint = "rgba(255, 0, 0, 0.5)";
  material.blur = 10;
  // Two layers become two graphics, and one layer becomes a whole-clip graphic. The first layer of
  // "two" has no material and the fake has no glass yet, so that layer must end up without any.
  add(graphic_clip("two", 0, kSecondFlicks, {{"a", Depth::background, std::nullopt}, {"b", Depth::front, material}}));
  add(graphic_clip("one", 0, kSecondFlicks, {{"a", Depth::background, material}}));
  attach(scene, registry());

  const SceneClip& two = clip("two");
  EXPECT_FALSE(two.graphic);
  ASSERT_EQ(two.graphics.size(), 2u);
  EXPECT_TRUE(two.graphics[0].key_text.ends_with("|prores4444|layer a"));
  EXPECT_TRUE(two.graphics[1].key_text.ends_with("|prores4444|layer b"));
  EXPECT_EQ(two.graphics[0].layer, std::pair(std::string("a"), Depth::background));
  EXPECT_FALSE(two.graphics[0].glass);
  ASSERT_TRUE(two.graphics[1].glass);
  EXPECT_TRUE(two.graphics[1].glass->whole);
  EXPECT_DOUBLE_EQ(two.graphics[1].glass->tint_alpha, 0.5);
  EXPECT_DOUBLE_EQ(two.graphics[1].glass->blur, 10);
  EXPECT_NE(two.graphics[0].key, two.graphics[1].key);

  const SceneClip& one = clip("one");
  ASSERT_TRUE(one.graphic);
  EXPECT_TRUE(one.graphics.empty());
  ASSERT_TRUE(one.graphic->glass);
  EXPECT_TRUE(one.graphic->glass->whole);
  // Glass that comes from a layer's material leaves no mark in the key; the renderer's own glass,
  // tried below, does.
  EXPECT_EQ(one.graphic->key_text.find("glass mask"), std::string::npos);

  // The renderer's own glass wins over the layer's, and is named in the key.
  fake->own_glass = panels();
  attach(scene, registry());
  ASSERT_TRUE(clip("one").graphic->glass);
  // `whole` is false in the fake's glass and true in the layer's, so it shows which of the two was
  // used.
  EXPECT_FALSE(clip("one").graphic->glass->whole);
  EXPECT_TRUE(clip("one").graphic->key_text.ends_with("|prores4444|glass mask 1"));
}

TEST_F(Attach, LayerGlassDefaultsAndLimits) {
  struct Case {
    std::string label;
    GlassMaterial material;
    RGBA tint;
    double alpha, blur, edge;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // The materials list blur, tint and edge in that order. The infinite values must give the
  // defaults 24 and 0.6, not the upper limit of 1 for the edge, and a tint that isn't a colour
  // must give white at 0.2.
  const Case cases[] = {
      {"defaults", {}, {1, 1, 1, 1}, 0.2, 24, 0.6},
      {"edge 3 and blur -5", {-5.0, std::nullopt, 3.0}, {1, 1, 1, 1}, 0.2, 0, 1},
      {"edge below 0", {std::nullopt, std::nullopt, -1.0}, {1, 1, 1, 1}, 0.2, 24, 0},
      {"not a colour", {std::nullopt, "glass", std::nullopt}, {1, 1, 1, 1}, 0.2, 24, 0.6},
      {"infinite blur and edge", {inf, std::nullopt, inf}, {1, 1, 1, 1}, 0.2, 24, 0.6},
      {"opaque blue", {std::nullopt, "#0000ff", std::nullopt}, {0, 0, 1, 1}, 1, 24, 0.6},
  };
  for (const Case& c : cases) {
    const GraphicGlass glass = layer_glass(c.material);
    EXPECT_EQ(glass.kind, 1) << c.label;
    ASSERT_TRUE(glass.tint) << c.label;
    EXPECT_EQ(*glass.tint, c.tint) << c.label;
    EXPECT_DOUBLE_EQ(glass.tint_alpha, c.alpha) << c.label;
    // The shade follows the tint's alpha, so both are compared with the same number.
    EXPECT_DOUBLE_EQ(glass.shade, c.alpha) << c.label;
    EXPECT_DOUBLE_EQ(glass.blur, c.blur) << c.label;
    EXPECT_DOUBLE_EQ(glass.edge, c.edge) << c.label;
    EXPECT_TRUE(glass.whole) << c.label;
    EXPECT_EQ(glass.shadow, 1) << c.label;
  }
}

TEST_F(Attach, AReadyAlternateStandsInForMissingMainEntries) {
  auto alternate = std::make_shared<Fake>("alternate");
  alternate->alternate = true;
  add(graphic_clip("c", 0, kSecondFlicks));
  const GraphicRenderers renderers = registry({fake, alternate});

  // Where the alternate's entry would be.
  attach(scene, GraphicRenderers({alternate}));
  EXPECT_FALSE(clip("c").graphic);  // an alternate is never chosen first
  SceneClip live = clip("c");
  SceneClip saved = live;
  saved.clip = as_saved(live.clip);
  // Repeats by hand what `attach` works out for this clip: canvas size, phase 0 and 24 frames. Any
  // difference would give another key, and the entry marked ready below would not be the one that
  // `attach` looks for.
  const EntrySpec spec{root(), "prores4444", 1920, 1080, 0, 24};
  // The stage is part of the key, so it must be the one the fake returns from `alternate_stage`.
  const Entries theirs = entries(alternate, GraphicStage::layer, live, saved, scene, spec);
  ASSERT_TRUE(theirs.graphic);
  // Only the store's record is set, with no movie made; the choice in `attach` asks for nothing
  // more.
  GraphicStore::set_ready(theirs.graphic->folder, true);

  ::testing::internal::CaptureStderr();
  {
    // The inner scope ends the tracing before the later call to `attach`, which runs after the
    // capture has stopped.
    const Env trace("CORVELIN_GRAPHIC_TRACE", "1");
    attach(scene, renderers);
  }
  const std::string said = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(clip("c").graphic);
  EXPECT_EQ(clip("c").graphic->key, theirs.graphic->key);
  EXPECT_EQ(clip("c").graphic->renderer, alternate);
  // The line names the first-choice renderer although the entry in use is the alternate's, which
  // the check on `renderer` above confirms.
  EXPECT_EQ(said, "graphics cache: c drawn ahead by fake (1 entries, ready true)\n");
  // The family's stems: main's, then the alternate's.
  ASSERT_EQ(clip("c").graphic->stems.size(), 2u);
  EXPECT_NE(clip("c").graphic->stems[0].find("|fake|"), std::string::npos);
  EXPECT_NE(clip("c").graphic->stems[1].find("|alternate|"), std::string::npos);

  // A graphic with glass panels: the alternate without panels doesn't do.
  fake->own_glass = panels();
  attach(scene, renderers);
  ASSERT_TRUE(clip("c").graphic);
  EXPECT_EQ(clip("c").graphic->renderer, fake);
  EXPECT_TRUE(clip("c").graphic->has_panels());
}

TEST_F(Attach, AGraphicOnTheVisualPaneTakesTheVisualBox) {
  // A look whose track "Visuals" feeds the visual pane, shown alone from 1 s to 2 s.
  Project project = test_timeline::timeline({test_timeline::video("Visuals", "Visuals", RippleMode::cut,
                                                                  {test_timeline::media_clip("visuals-clip", 0, 10)})});
  project.look = ProjectLook{};
  project.look->camera = LayoutBubble{};
  project.look->canvas = CanvasStyle{};
  project.look->canvas->padding = 0.1;
  LayoutRegion region;
  region.arrangement = LayoutArrangement{};
  region.arrangement->base = LayoutSource::visual;
  project.lookTracks.push_back(test_timeline::layout_track(
      "l", RippleMode::cut,
      {test_timeline::with_id(Clip::create(ClipContent::layout(region), Time{kSecondFlicks}, Time{kSecondFlicks}),
                              "v")}));
  scene.look_scene = LookScene::make(project, std::nullopt);
  ASSERT_TRUE(scene.look_scene);
  // The middle of a clip running from 1 s to 2 s, the same moment at which `attach` looks up the
  // box.
  const std::optional<Rect> box = LookScene::visual_box(*scene.look_scene, Time{kSecondFlicks * 3 / 2}, 1920, 1080);
  ASSERT_TRUE(box);
  const std::pair<std::uint32_t, std::uint32_t> visual{static_cast<std::uint32_t>(std::round(std::abs(box->width))),
                                                       static_cast<std::uint32_t>(std::round(std::abs(box->height)))};
  // Guards the test itself: if the box were as large as the canvas, the sizes below couldn't show
  // which of the two was used.
  ASSERT_NE(visual, (std::pair<std::uint32_t, std::uint32_t>{1920, 1080}));

  // Each clip tests one condition. The second has its middle at 3.5 s, after the visual span; the
  // third is on a track that doesn't feed the pane; the last has a box of its own, which wins over
  // the visual one.
  add(graphic_clip("in the visual span", kSecondFlicks, kSecondFlicks));
  add(graphic_clip("after it", 3 * kSecondFlicks, kSecondFlicks));
  SceneClip other_track = graphic_clip("on another track", kSecondFlicks, kSecondFlicks);
  other_track.track_index = 4;
  add(other_track);
  SceneClip keyed = graphic_clip("keyed", kSecondFlicks, kSecondFlicks);
  keyed.key = SceneKey{"in the visual span", Rect{0, 0, 300, 200}};
  add(keyed);
  attach(scene, registry());
  const auto size = [&](const std::string& id) {
    return std::pair<std::uint32_t, std::uint32_t>{clip(id).graphic->width, clip(id).graphic->height};
  };
  EXPECT_EQ(size("in the visual span"), visual);
  EXPECT_EQ(size("after it"), (std::pair<std::uint32_t, std::uint32_t>{1920, 1080}));
  EXPECT_EQ(size("on another track"), (std::pair<std::uint32_t, std::uint32_t>{1920, 1080}));
  EXPECT_EQ(size("keyed"), (std::pair<std::uint32_t, std::uint32_t>{300, 200}));
}

TEST_F(Attach, ManyClipsAttachInOnePass) {
  for (int i = 0; i < 10'000; ++i) {
    std::string id = fmt::format("c{:05}", i);
    // The id doubles as the template name to give each clip its own key. As "card" clips, all of
    // them would share one, being equally long and each starting on a frame.
    add(graphic_clip(id, i * kFrameFlicks, kFrameFlicks, {}, id));
  }
  attach(scene, registry());
  EXPECT_EQ(all_keys(scene.clips).size(), 10'000u);
}

TEST_F(Attach, MissingJobsOfAWindowOnceEach) {
  add(graphic_clip("a", 0, kSecondFlicks));
  add(graphic_clip("b", 0, kSecondFlicks));  // the same graphic as a
  add(graphic_clip("c", 2 * kSecondFlicks, kSecondFlicks, {}, "c"));
  add(graphic_clip("d", kSecondFlicks / 2, kSecondFlicks / 4, {}, "d"));
  attach(scene, registry());
  ASSERT_EQ(clip("a").graphic->key, clip("b").graphic->key);

  const auto ids = [](const std::vector<graphics::GraphicJob>& jobs) {
    std::vector<std::string> out;
    for (const auto& job : jobs) out.push_back(job.clip.clip.id);
    return out;
  };
  // The jobs come in order of start time, 0, 0.5 and 2 s, not of id. Clips a and b share an entry,
  // so one job covers both.
  EXPECT_EQ(ids(missing_jobs(scene)), (std::vector<std::string>{"a", "d", "c"}));
  // A window starting where a and b end leaves them out; one ending where c starts leaves c out.
  EXPECT_EQ(ids(missing_jobs(scene, TimeWindow{Time{kSecondFlicks}, Time{kSecondFlicks}})), std::vector<std::string>{});
  // The window runs from one flick before 1 s to one flick after 2 s, so it just touches the end
  // of a and the start of c. Clip d is over at 0.75 s and stays out.
  EXPECT_EQ(ids(missing_jobs(scene, TimeWindow{Time{kSecondFlicks - 1}, Time{kSecondFlicks + 2}})),
            (std::vector<std::string>{"a", "c"}));
  GraphicStore::set_ready(clip("c").graphic->folder, true);
  EXPECT_EQ(ids(missing_jobs(scene)), (std::vector<std::string>{"a", "d"}));
  // Keys and stems are counted for all clips, ready or not, so marking c ready changes neither
  // number.
  EXPECT_EQ(all_keys(scene.clips).size(), 3u);
  EXPECT_EQ(all_stems(scene.clips).size(), 3u);
}

TEST_F(Attach, StandInIsTheLastOtherEntryShownWhileReady) {
  fake->whole_movies = true;
  add(graphic_clip("c", 0, kSecondFlicks));
  attach(scene, registry());
  const SceneGraphic before = *clip("c").graphic;
  // Adding the same id replaces the clip. The longer duration changes both the duration and the
  // frame count in the key text, hence a different entry.
  add(graphic_clip("c", 0, 2 * kSecondFlicks));  // edited: a new entry
  attach(scene, registry());
  const SceneGraphic after = *clip("c").graphic;
  ASSERT_NE(before.key, after.key);

  // What was shown is remembered by name, so this test uses a name that no other test here does.
  const std::string name = "stand-in test c";
  EXPECT_FALSE(stand_in(name, after)) << "nothing shown yet";
  GraphicStore::set_ready(before.folder, true);
  remember_shown(name, before);
  ASSERT_TRUE(stand_in(name, after));
  EXPECT_EQ(stand_in(name, after)->key, before.key);
  EXPECT_FALSE(stand_in(name, before)) << "the same key";
  // Readiness is asked for at each call: the remembered entry stops being offered once it is no
  // longer ready.
  GraphicStore::set_ready(before.folder, false);
  EXPECT_FALSE(stand_in(name, after)) << "evicted";

  // Frame-drawn graphics get no stand-in.
  fake->whole_movies = false;
  GraphicStore::set_ready(before.folder, true);
  EXPECT_FALSE(stand_in(name, after));
}

}  // namespace
}  // namespace corvelin::graphics_cache
