#include "media/composition/built_composition.h"

namespace corvelin::render {

const std::vector<StackNode>& BuiltComposition::layers_at(Time time) const {
  static const std::vector<StackNode> kNothing;
  for (const PlannedInstruction& instruction : instructions)
    if (instruction.start <= time && time < instruction.start + instruction.duration) return instruction.stack;
  return kNothing;
}

image::Image BuiltComposition::compose(Time time, bool checks_damage, const FrameSources& sources) const {
  return FrameComposer::for_frames(scene, checks_damage).compose(layers_at(time), time, sources);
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
    if (!(segment.start <= time_ && time_ < segment.start + segment.duration)) continue;
    const SceneClip* clip = composition_.scene->clip(segment.clip_id);
    if (!clip) return std::nullopt;
    std::optional<DecodedFrame> picture = decoder_.frame(segment.source, clip_source_time(*clip, time_));
    if (!picture) return std::nullopt;
    return image::Image::decoded(std::move(*picture));
  }
  return std::nullopt;
}

std::optional<image::Image> CompositionSources::graphic(const SceneClip&, const graphics::SceneGraphic&, Time) const {
  return std::nullopt;
}

}  // namespace corvelin::render
