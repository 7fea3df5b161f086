/*
 * Picks out the text clips that move, builds the text that identifies their drawing, and draws one
 * frame at a time through the frame composer. The choice and the key text both start from the
 * clip's resolved text, and the key text also takes in the effect definitions and fonts the
 * picture depends on. Drawing works from the job alone, with times counted from the clip's start.
 */
#include "media/graphics_cache/moving_text_graphic.h"

#include <fmt/format.h>

#include "core/json/number_text.h"
#include "core/json/writer.h"
#include "core/params/debug_text.h"
#include "core/params/effect_registry.h"
#include "media/image/context.h"
#include "media/image/readback.h"
#include "media/image/render_error.h"
#include "media/render/compose/frame_composer.h"
#include "media/render/compose/frame_sources.h"
#include "media/render/decode/idle_trim.h"
#include "media/text/resolved_text.h"
#include "media/text/text_renderer.h"

namespace corvelin::graphics_cache {

namespace {

// Used only to word a failed read: an offset of 352'800'000 flicks is reported as 0.5 s.
constexpr double kFlicksPerSecond = 705'600'000.0;

// The some(...) wrapper keeps a value that is set apart from one that is absent.
std::string optional_colour(const std::optional<RGBA>& v) { return v ? "some(" + debug_text(*v) + ")" : "none"; }
std::string optional_number(const std::optional<double>& v) {
  return v ? "some(" + shortest_double_text(*v) + ")" : "none";
}
std::string optional_point(const std::optional<Point>& v) { return v ? "some(" + debug_text(*v) + ")" : "none"; }
std::string optional_animation(const std::optional<text::TextAnimation>& v) {
  return v ? std::string(text::text_animation_word(*v)) : "none";
}

// Takes in each parameter's key and whether a filter exists, not the filter's behaviour, so a
// change inside a filter leaves this text as it was. Strings are quoted and escaped, which keeps a
// separator inside a name from reading as the end of a field.
std::string definition_text(const EffectDefinition* definition) {
  if (definition == nullptr) return "absent";
  std::string params;
  for (const ParamDefinition& p : definition->params) params += fmt::format("{:?};", p.key);
  return fmt::format("EffectDefinition({:?},{:?},{:?},{},{:?},[{}],{})", definition->type, definition->name,
                     definition->category, static_cast<int>(definition->domain), definition->summary, params,
                     definition->image_filter ? "filter" : "none");
}

}  // namespace

std::string diagnostic_text(const text::ResolvedText& r) {
  const TextStyleResolved& s = r.style;
  std::string words = "none";
  if (r.words) {
    // An empty word list gives "some([])", distinct from "none" for no list. Times are written as
    // whole flicks, so no rounding can make two timings look alike.
    words = "some([";
    for (const TimedWord& w : *r.words) words += fmt::format("({:?},{},{})", w.text, w.start.flicks, w.end.flicks);
    words += "])";
  }
  return fmt::format(
      "ResolvedText(text: {:?}, style: (font: {:?}, size: {}, weight: {}, color: {}, stroke: {}, stroke_width: {}, "
      "background: {}, alignment: {:?}, uppercase: {}, shadow: {}, line_spacing: {}), in: {}, out: {}, "
      "duration: {}, position: {}, highlight: {}, first_line_scale: {}, first_line_color: {}, line_height: {}, "
      "box_padding: {}, safe_margin: {}, words: {})",
      r.text, s.font, shortest_double_text(s.size), shortest_double_text(s.weight), debug_text(s.color),
      optional_colour(s.stroke_color), shortest_double_text(s.stroke_width), optional_colour(s.background_color),
      s.alignment, s.uppercase, s.shadow, shortest_double_text(s.line_spacing), optional_animation(r.animation_in),
      optional_animation(r.animation_out), r.animation_duration.flicks, optional_point(r.position),
      debug_text(r.highlight_color), shortest_double_text(r.first_line_scale), optional_colour(r.first_line_color),
      optional_number(r.line_height), optional_point(r.box_padding), optional_number(r.safe_margin), words);
}

std::optional<graphics::GraphicStage> MovingTextGraphic::stage(const SceneClip& clip, const RenderScene&) const {
  const TextContent* content = clip.clip.content.as_text();
  if (content == nullptr) return std::nullopt;
  if (clip.clip.video) {
    for (const Effect& effect : clip.clip.video->effects) {
      if (!effect.enabled) continue;
      // One enabled effect outside these three rules the clip out, however it moves; disabled
      // effects don't count.
      if (effect.type != "border" && effect.type != "dropShadow" && effect.type != "roundedCorners") {
        return std::nullopt;
      }
    }
  }
  const text::ResolvedText resolved = text::ResolvedText::create(*content);
  // An animation with zero duration doesn't count as movement.
  bool moves = (resolved.animation_in || resolved.animation_out) && resolved.animation_duration.flicks > 0;
  for (const auto& [name, keyframes] : clip.clip.keyframes) {
    // A single keyframe holds one constant value, so it takes two or more to move the picture, and
    // only properties under "video." are considered.
    if (name.starts_with("video.") && keyframes.size() > 1) moves = true;
  }
  if (!moves) return std::nullopt;
  return graphics::GraphicStage::layer;
}

std::string MovingTextGraphic::key_text(const SceneClip& saved, const RenderScene& scene) const {
  const TextContent* content = saved.clip.content.as_text();
  if (content == nullptr) return {};
  const text::ResolvedText resolved = text::ResolvedText::create(*content);
  // Works on a copy with its identity, place on the timeline and audio cleared, so clips that
  // differ only there give the same text. Moving a title from 2 s to 5 s therefore keeps its text,
  // while its duration and content still count.
  Clip cleared = saved.clip;
  cleared.id.clear();
  cleared.name.reset();
  cleared.start = Time{};
  cleared.tags.clear();
  cleared.linkGroup.reset();
  cleared.audio.reset();

  const EffectRegistry& registry = scene.registry ? *scene.registry : EffectRegistry::standard();
  std::string styles;
  // The same three effects that stage() lets through, so a type added there belongs here too. The
  // fixed order keeps the text repeatable.
  for (const std::string_view type : {"roundedCorners", "border", "dropShadow"}) {
    if (!styles.empty()) styles += ';';
    styles += fmt::format("{}={}", type, definition_text(registry.definition(type)));
  }
  std::vector<text::Font> faces;
  // The size 12 is the same for every clip; the real size is already in the resolved text. A face
  // that can't be made is left out of the list.
  if (auto face = text::make_font(resolved.style.font, 12, resolved.style.weight)) faces.push_back(*face);
  if (auto face = text::make_font("system", 12, 400)) faces.push_back(*face);
  return fmt::format("{}|{}|format {}|styles {}|fonts {}", to_compact(JsonCodec<Clip>::write(cleared)),
                     diagnostic_text(resolved), scene.format ? fmt::format("some({:?})", *scene.format) : "none",
                     styles, graphics::fonts_identity(faces));
}

// Has three outcomes: a bitmap, an empty optional when the job has no scene or the composer gives
// no layer, and an error when the pixels can't be read back.
graphics::DrawnFrame MovingTextGraphic::draw(const graphics::GraphicJob& job, std::int64_t t) const {
  const std::uint32_t width = job.graphic.width;
  const std::uint32_t height = job.graphic.height;
  if (!job.scene) return std::optional<text::Bitmap>{};
  const FrameComposer composer = FrameComposer::for_frames(job.scene, false);
  const NoFrameSources sources;
  const Rect area{0, 0, static_cast<double>(width), static_cast<double>(height)};
  const image::Image canvas = image::Image::color(RGBA{0, 0, 0, 0}).cropped(area);
  render::LayerRef ref;
  ref.clip_id = job.clip.clip.id;
  ref.track = job.clip.track_index;
  // The composer takes timeline time, so the clip's start is added to t: a clip starting at
  // 705'600'000 flicks with t at 29'400'000 is composed at 735'000'000.
  const std::optional<image::Image> layer = composer.layer(ref, canvas, Time{job.clip.clip.start.flicks + t}, sources);
  if (!layer) return std::optional<text::Bitmap>{};
  idle_trim::start();
  auto read = image::Context::shared().read(*layer, area, image::TextureFormat::rgba8);
  if (!read) {
    return unexpected(fmt::format("drawing frame {} s of the title failed: {}",
                                  shortest_double_text(static_cast<double>(t) / kFlicksPerSecond), read.error().text));
  }
  text::Bitmap bitmap;
  bitmap.width = width;
  bitmap.height = height;
  bitmap.data = std::move(read->bytes);
  return std::optional<text::Bitmap>(std::move(bitmap));
}

}  // namespace corvelin::graphics_cache
