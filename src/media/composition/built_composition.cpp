#include "media/composition/built_composition.h"

#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

#include "media/graphics_cache/graphic_store.h"
#include "media/graphics_cache/render_queue.h"
#include "media/render/renderers/graphic_renderer.h"

namespace corvelin::render {

// Spans are half-open: with instructions over 0-2 s and 2-5 s, time 2 s picks the second. A time
// outside them all gets the static empty stack, so the returned reference stays valid.
const std::vector<StackNode>& BuiltComposition::layers_at(Time time) const {
  static const std::vector<StackNode> kNothing;
  for (const PlannedInstruction& instruction : instructions)
    if (instruction.start <= time && time < instruction.start + instruction.duration) return instruction.stack;
  return kNothing;
}

image::Image BuiltComposition::compose(Time time, bool checks_damage, const FrameSources& sources,
                                       bool leaves_out_covered) const {
  FrameComposer composer = FrameComposer::for_frames(scene, checks_damage);
  composer.leaves_out_covered = leaves_out_covered;
  return composer.compose(layers_at(time), time, sources);
}

std::optional<SourceComposite> BuiltComposition::compose_source(Time time, std::string_view media_id,
                                                                const FrameSources& sources) const {
  return FrameComposer::for_sources(scene).compose_source(layers_at(time), media_id, time, sources);
}

image::Image BuiltComposition::compose_stand_ins(Time time, const FrameSources& sources) const {
  return FrameComposer::for_stand_ins(scene).compose(layers_at(time), time, sources);
}

std::optional<image::Image> CompositionSources::frame(std::size_t lane) const {
  if (lane >= composition_.lanes.size() || !composition_.scene) return std::nullopt;
  for (const PlacedSegment& segment : composition_.lanes[lane]) {
    // The first segment covering time_ decides; if its clip or its frame is missing, no later
    // segment is tried.
    if (!(segment.start <= time_ && time_ < segment.start + segment.duration)) continue;
    const SceneClip* clip = composition_.scene->clip(segment.clip_id);
    if (!clip) return std::nullopt;
    std::optional<DecodedFrame> picture = decoder_.frame(segment.source, clip_source_time(*clip, time_));
    if (!picture) return std::nullopt;
    return image::Image::decoded(std::move(*picture));
  }
  return std::nullopt;
}

std::optional<image::Image> CompositionSources::graphic(const SceneClip& clip, const graphics::SceneGraphic& graphic,
                                                        Time time) const {
  const bool renders_file = graphic.renderer && graphic.renderer->renders_file();
  // The index counts from the clip's start, not the composition's; without one the graphic gives
  // no picture.
  const std::optional<std::int64_t> index = graphic.shown_index((time - clip.clip.start).flicks);
  if (std::getenv("CORVELIN_GRAPHIC_TRACE") != nullptr) {
    std::fprintf(stderr, "%s\n",
                 fmt::format("graphics cache: a frame grab asks for {} ({}, renders a file {}, frame {}, ready {})",
                             clip.clip.id, graphic.renderer ? graphic.renderer->name() : std::string_view("none"),
                             renders_file, index ? fmt::format("Some({})", *index) : std::string("None"),
                             graphics_cache::GraphicStore::is_ready(graphic.folder))
                     .c_str());
  }
  if (!renders_file || !index || !composition_.scene) return std::nullopt;
  // A ready entry skips the making; otherwise this call can block for up to kGraphicWait.
  if (!graphics_cache::GraphicStore::is_ready(graphic.folder) &&
      !graphics_cache::make_for_export(clip, graphic, *composition_.scene, kGraphicWait))
    return std::nullopt;
  graphics_cache::GraphicStore::mark_used(graphic.folder);
  Result<av::LoadedSource, MediaError> loaded = decoder_.load(graphic.folder / "frames.mov");
  if (!loaded || !loaded->video) return std::nullopt;
  const std::int64_t fd = graphic.frame_duration;
  // Aims at the middle of the frame so that rounding can't land on a neighbour: with a duration of
  // 100, index 3 asks for 350, well inside 300-400.
  std::optional<DecodedFrame> picture = decoder_.frame(*loaded->video, Time{*index * fd + fd / 2});
  if (!picture) return std::nullopt;
  return image::Image::decoded(std::move(*picture));
}

}  // namespace corvelin::render
