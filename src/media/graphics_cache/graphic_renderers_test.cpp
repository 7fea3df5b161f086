/*
 * Checks how clips are matched to renderers, what goes into a cache key, when pictures are really
 * drawn, and that a finished entry reaches the disk. Small builders make the clips, and the
 * fixture sets up the fonts and renderers before the first test, because two tests look clips up
 * in the shared registry. job_of turns a clip into a drawing job. The last test runs the whole
 * path: find a renderer, build the key text, hash it into a folder name and have the store make
 * the movie there.
 */
#include "media/render/renderers/graphic_renderers.h"

#include <gtest/gtest.h>

#include "core/section_card/section_card_props.h"
#include "media/graphics_cache/graphic_store.h"
#include "media/graphics_cache/install_renderers.h"
#include "media/graphics_cache/moving_text_graphic.h"
#include "media/graphics_cache/section_card_graphic.h"
#include "media/io/testing/scratch_folder_test_support.h"
#include "media/plan/template_drawers.h"
#include "media/text/testing/test_font_config.h"

namespace corvelin::graphics_cache {
namespace {

using graphics::GraphicRenderers;
using graphics::GraphicStage;

// One second in flicks, the unit of Time. It divides evenly by common frame rates: a frame at 24
// per second is exactly 29,400,000.
constexpr std::int64_t kSecond = 705'600'000;

// The animation's length is set even when no animation is named, so still and animated clips
// differ only in animationIn.
SceneClip text_clip(std::optional<std::string> in, double duration_seconds = 0.5) {
  TextContent text;
  text.text = "Hello";
  text.animationIn = std::move(in);
  text.animationDuration = Time::from_seconds(duration_seconds);
  SceneClip clip;
  clip.clip = Clip::create(ClipContent::text(text), Time{kSecond}, Time{3 * kSecond});
  clip.clip.id = "clip_text";
  return clip;
}

// Replaces the clip's video properties with fresh ones holding this single effect, so a second
// call would lose the first effect. The id is copied from type before type is moved away; the
// other order would copy a moved-from string.
SceneClip with_effect(SceneClip clip, std::string type, bool enabled) {
  Effect effect;
  effect.id = type;
  effect.type = std::move(type);
  effect.enabled = enabled;
  clip.clip.video = VideoProperties{};
  clip.clip.video->effects.push_back(effect);
  return clip;
}

// Keys lie one second apart and their value is their index: a count of 2 gives 0 at 0 s and 1 at 1
// s, so the opacity changes. A count of 1 leaves a lone key with nothing to move towards.
SceneClip with_opacity_keys(SceneClip clip, int count) {
  for (int i = 0; i < count; ++i) {
    clip.clip.keyframes["video.opacity"].push_back(Keyframe{Time{i * kSecond}, ParamValue::number(i), {}});
  }
  return clip;
}

SceneClip graphic_clip(std::string template_name, std::string title = "Chapter") {
  GraphicContent graphic;
  graphic.template_name = std::move(template_name);
  graphic.props["title"] = ParamValue::string(std::move(title));
  SceneClip clip;
  clip.clip = Clip::create(ClipContent::graphic(graphic), Time{}, Time{4 * kSecond});
  clip.clip.id = "clip_card";
  return clip;
}

class Registry : public ::testing::Test {
 protected:
  // GoogleTest runs this once for the suite, not once per test. The font setup comes first so that
  // it is in place before any renderer is installed.
  static void SetUpTestSuite() {
    text::test_fonts::use_test_font_config();
    install_renderers();
  }
  RenderScene scene;
};

// An enabled blur keeps the clip away from movingText, while a disabled blur or an enabled drop
// shadow does not. Text also needs something that moves: a named animation with a length above
// zero, or two opacity keys.
TEST_F(Registry, ChoosesTheRendererAndStageOfAClip) {
  struct Case {
    std::string label;
    SceneClip clip;
    // Empty when no renderer should take the clip.
    std::optional<std::pair<std::string_view, GraphicStage>> expected;
  };
  const Case cases[] = {
      {"fading text", text_clip("fade"), {{"movingText", GraphicStage::layer}}},
      {"blur on", with_effect(text_clip("fade"), "blur", true), std::nullopt},
      {"blur off", with_effect(text_clip("fade"), "blur", false), {{"movingText", GraphicStage::layer}}},
      {"drop shadow", with_effect(text_clip("fade"), "dropShadow", true), {{"movingText", GraphicStage::layer}}},
      {"animation of no length", text_clip("fade", 0), std::nullopt},
      {"still text", text_clip(std::nullopt), std::nullopt},
      {"one opacity key", with_opacity_keys(text_clip(std::nullopt), 1), std::nullopt},
      {"two opacity keys", with_opacity_keys(text_clip(std::nullopt), 2), {{"movingText", GraphicStage::layer}}},
      {"section card", graphic_clip("sectionCard"), {{"sectionCard", GraphicStage::source}}},
      {"visual without a composition", graphic_clip("hyperframes"), std::nullopt},
  };
  for (const Case& c : cases) {
    const auto found = GraphicRenderers::shared().find(c.clip, scene);
    if (!c.expected) {
      EXPECT_FALSE(found) << c.label;
      continue;
    }
    // ASSERT leaves the test on failure, which matters because the next lines dereference found.
    ASSERT_TRUE(found) << c.label;
    EXPECT_EQ(found->first->name(), c.expected->first) << c.label;
    EXPECT_EQ(found->second, c.expected->second) << c.label;
    EXPECT_TRUE(GraphicRenderers::shared().alternates(c.clip, scene, found->first->name()).empty()) << c.label;
  }
  std::vector<std::string_view> order;
  for (const auto& renderer : GraphicRenderers::shared().renderers()) order.push_back(renderer->name());
  // The order is part of the behaviour, because find settles on the first renderer that takes a
  // clip.
  EXPECT_EQ(order, (std::vector<std::string_view>{"sectionCard", "movingText", "webkit", "hyperframes"}));
  EXPECT_FALSE(GraphicRenderers::shared().draws_template("sectionCard"));
  EXPECT_FALSE(graphics::draws_template("sectionCard"));
}

// A renderer that takes every clip as an alternate.
class Taker final : public graphics::GraphicRenderer {
 public:
  // takes decides only what stage answers; alternate_stage offers the clip either way.
  explicit Taker(std::string name, bool takes) : name_(std::move(name)), takes_(takes) {}
  std::string_view name() const override { return name_; }
  std::optional<GraphicStage> stage(const SceneClip&, const RenderScene&) const override {
    return takes_ ? std::optional(GraphicStage::source) : std::nullopt;
  }
  std::string key_text(const SceneClip&, const RenderScene&) const override { return name_; }
  graphics::DrawnFrame draw(const graphics::GraphicJob&, std::int64_t) const override {
    return std::optional<text::Bitmap>{};
  }
  // Answers layer where stage answers source, so a test can tell which of the two the registry
  // asked.
  std::optional<GraphicStage> alternate_stage(const SceneClip&, const RenderScene&) const override {
    return GraphicStage::layer;
  }
  bool draws_template(std::string_view name) const override { return name == name_; }

 private:
  std::string name_;
  bool takes_;
};

// Renderer a refuses the clip and b, c and d take it, so find stops at b. The alternates leave out
// b and keep the others in registry order; a is among them because alternate_stage is what counts
// there.
TEST_F(Registry, FindTakesTheFirstAndAlternatesKeepOrderWithoutTheChosen) {
  const GraphicRenderers registry({std::make_shared<Taker>("a", false), std::make_shared<Taker>("b", true),
                                   std::make_shared<Taker>("c", true), std::make_shared<Taker>("d", true)});
  const SceneClip clip = text_clip(std::nullopt);
  const auto found = registry.find(clip, scene);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->first->name(), "b");
  std::vector<std::string_view> names;
  for (const auto& [renderer, stage] : registry.alternates(clip, scene, "b")) {
    names.push_back(renderer->name());
    EXPECT_EQ(stage, GraphicStage::layer);
  }
  EXPECT_EQ(names, (std::vector<std::string_view>{"a", "c", "d"}));
  EXPECT_TRUE(registry.draws_template("c"));
  EXPECT_FALSE(registry.draws_template("e"));
  // Taker doesn't override render_file, so this is the base class's answer: an error that carries
  // the renderer's name.
  const auto render = registry.renderers()[0]->render_file({}, "x.mov", nullptr, nullptr);
  EXPECT_EQ(render.error(), "a draws frames; it doesn't make movies");
}

// Clips with the same pictures must share one key text, or the same movie would be made twice.
// Identity, name, place on the timeline, tags and link group are changed together and must leave
// the text alone.
TEST_F(Registry, MovingTextKeyTextsIgnoreWhatDoesNotChangeThePictures) {
  const MovingTextGraphic renderer;
  const SceneClip base = text_clip("fade");
  SceneClip other = base;
  other.clip.id = "clip_other";
  other.clip.name = "A name";
  other.clip.start = Time{9 * kSecond};
  other.clip.tags = {"kit:color={brand.accent}"};
  other.clip.linkGroup = "group";
  EXPECT_EQ(renderer.key_text(base, scene), renderer.key_text(other, scene));
  // Without this check, two empty texts would satisfy the comparison above.
  EXPECT_FALSE(renderer.key_text(base, scene).empty());

  SceneClip changed = base;
  std::get<TextContent>(changed.clip.content.value).text = "Goodbye";
  EXPECT_NE(renderer.key_text(base, scene), renderer.key_text(changed, scene));
  // The clip is the same on both sides here and only the scene differs, so the scene takes part in
  // the key text too.
  RenderScene formatted;
  formatted.format = "";
  EXPECT_NE(renderer.key_text(base, scene), renderer.key_text(base, formatted));
  EXPECT_EQ(renderer.key_text(graphic_clip("sectionCard"), scene), "");
}

// Builds its own scene, apart from the fixture's, with canvas and graphic of the same size.
// Renderer, stage, key and folder are not filled in: calling draw directly works without them, but
// GraphicStore::make needs them.
graphics::GraphicJob job_of(const SceneClip& clip, std::uint32_t width, std::uint32_t height) {
  RenderScene scene;
  scene.canvas_width = width;
  scene.canvas_height = height;
  scene.frame_duration = Time{kSecond / 24};
  graphics::SceneGraphic graphic;
  graphic.width = width;
  graphic.height = height;
  return graphics::GraphicJob::for_graphic(clip, graphic, scene);
}

TEST_F(Registry, SectionCardsAtRestAreDrawnOncePerHoldKey) {
  const SectionCardGraphic renderer;
  const auto draw_at_rest = [&](const std::string& title) {
    SceneClip clip = graphic_clip("sectionCard", title);
    std::get<GraphicContent>(clip.clip.content.value).props["cursor"] = ParamValue::boolean(false);
    const auto drawn = renderer.draw(job_of(clip, 64, 36), 2 * kSecond);
    EXPECT_TRUE(drawn && drawn->has_value());
    return SectionCardGraphic::resting_drawn();
  };
  // The counter is static and may have moved earlier in the process, so the test counts from where
  // it stands now.
  const std::uint64_t start = SectionCardGraphic::resting_drawn();
  for (const char* title : {"A", "B", "C", "D"}) draw_at_rest(title);
  EXPECT_EQ(SectionCardGraphic::resting_drawn(), start + 4);
  EXPECT_EQ(draw_at_rest("A"), start + 4);  // held
  // Reuse doesn't renew a held card: A was used just before this, yet A goes and B, C, D and E
  // stay.
  EXPECT_EQ(draw_at_rest("E"), start + 5);  // the fifth drops the oldest, A
  EXPECT_EQ(draw_at_rest("D"), start + 5);
  EXPECT_EQ(draw_at_rest("A"), start + 6);  // drawn again

  // In motion a card is drawn every time, and a card that is not a graphic shows nothing.
  const auto moving = renderer.draw(job_of(graphic_clip("sectionCard", "A"), 64, 36), kSecond / 10);
  EXPECT_EQ(SectionCardGraphic::resting_drawn(), start + 6);
  ASSERT_TRUE(moving && moving->has_value());
  EXPECT_EQ((*moving)->width, 64u);
  const auto none = renderer.draw(job_of(text_clip("fade"), 64, 36), 2 * kSecond);
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->has_value());
}

TEST_F(Registry, MovingTextIsDrawnOnlyWhereVisible) {
  const MovingTextGraphic renderer;
  const graphics::GraphicJob job = job_of(text_clip("fade"), 64, 36);
  // Sums the alpha bytes, the last of each four-byte pixel, at offsets 3, 7, 11 and so on. A 64 by
  // 36 frame has 2,304 pixels, so the sum is at most 587,520 and fits an int. No frame gives 0,
  // just like a fully transparent one.
  const auto alpha_of = [&](std::int64_t t) {
    const auto drawn = renderer.draw(job, t);
    EXPECT_TRUE(drawn) << drawn.error();
    int total = 0;
    if (drawn && drawn->has_value()) {
      EXPECT_EQ((*drawn)->width, 64u);
      EXPECT_EQ((*drawn)->height, 36u);
      EXPECT_EQ((*drawn)->data.size(), 64u * 36u * 4u);
      for (std::size_t i = 3; i < (*drawn)->data.size(); i += 4) total += (*drawn)->data[i];
    }
    return total;
  };
  // At the start of its fade-in the title is not visible: nothing, or a fully transparent frame.
  EXPECT_EQ(alpha_of(0), 0);
  // The fade lasts half a second, so it is over by now.
  EXPECT_GT(alpha_of(kSecond), 0);
}

TEST_F(Registry, ASectionCardAndAMovingTitleBecomeEntries) {
  const testing_support::ScratchFolder project("graphic-renderers-entries");
  for (const SceneClip& clip : {graphic_clip("sectionCard"), text_clip("fade")}) {
    const auto found = GraphicRenderers::shared().find(clip, scene);
    ASSERT_TRUE(found);
    graphics::GraphicJob job = job_of(clip, 64, 36);
    job.graphic.renderer = found->first;
    job.graphic.stage = found->second;
    job.graphic.frame_duration = kSecond / 24;
    job.graphic.frames = 6;
    job.graphic.phase = 0;
    // The parts must repeat what the job says, since make stores the key and key text as given and
    // doesn't work them out again.
    KeyParts parts;
    parts.renderer = std::string(found->first->name());
    parts.stage = found->second;
    parts.renderer_key_text = found->first->key_text(clip, scene);
    parts.width = 64;
    parts.height = 36;
    parts.frame_duration = job.graphic.frame_duration;
    parts.frames = 6;
    parts.duration = clip.clip.duration.flicks;
    parts.codec_word = std::string(codec_word(codec()));
    // Each of these three lines needs the one before it: the text is hashed into the key, and the
    // key names the folder.
    job.graphic.key_text = key_text(parts);
    job.graphic.key = key_of(job.graphic.key_text);
    job.graphic.folder = project / "graphic" / job.graphic.key;
    const auto made = GraphicStore::make(job, 2, nullptr, nullptr);
    ASSERT_TRUE(made) << found->first->name() << ": " << made.error();
    EXPECT_EQ(made->frames, 6u);
    EXPECT_GT(made->bytes, 0u);
    EXPECT_TRUE(GraphicStore::is_ready(job.graphic.folder));
  }
}

}  // namespace
}  // namespace corvelin::graphics_cache
