/*
 * Works out what a composition needs before it is rendered: which part of a segment cannot be
 * decoded, how large the canvas is, how far a clip is ever enlarged, and how small its video may
 * be decoded. The largest shown scale and the canvas size are the kind of input the decode size
 * takes, so an underestimate in either would cost sharpness.
 */
#include "media/render/composition_assembler.h"

#include <algorithm>
#include <cmath>

#include "core/look/zoom.h"
#include "media/av/leading_frames.h"
#include "media/render/plan/planner_stages.h"

namespace corvelin::render {

// Splits a segment that starts inside an undecodable stretch into the lost range and what remains;
// none means that nothing is lost. A freeze frame shows one source picture, so it is lost whole.
std::optional<UndecodableStart> CompositionAssembler::undecodable_start(
    const PlannedSegment& segment, const av::leading_frames::LeadingFrameMap& stretches) {
  const TimeRange* stretch = stretches.range_at(std::max(segment.source_start, Time{}));
  if (!stretch) return std::nullopt;
  if (segment.freeze_frame) return UndecodableStart{{segment.start, segment.duration}, std::nullopt};
  const double speed = segment.speed > 0 ? segment.speed : 1.0;
  // Measured from the real source start, even a negative one: from -0.5 with a stretch ending at
  // 1, 1.5 s are skipped.
  Time skip = stretch->end() - segment.source_start;
  // Source time becomes timeline time: one second of source at speed 2 takes 0.5 s.
  if (speed != 1.0) skip = render_planner::media_time(skip, 1.0 / speed);
  const Time new_start = segment.start + skip;
  const Time end = segment.start + segment.duration;
  if (new_start >= end) return UndecodableStart{{segment.start, segment.duration}, std::nullopt};
  PlannedSegment trimmed = segment;
  trimmed.start = new_start;
  trimmed.duration = end - new_start;
  trimmed.source_start = stretch->end();
  return UndecodableStart{{segment.start, skip}, std::move(trimmed)};
}

std::pair<double, double> CompositionAssembler::composition_size() const {
  std::pair<double, double> size{static_cast<double>(project.settings.width),
                                 static_cast<double>(project.settings.height)};
  if (output_size) {
    size = *output_size;
  } else if (format) {
    for (const OutputFormat& alternate : project.settings.alternateFormats)
      if (alternate.name == *format) {
        size = {static_cast<double>(alternate.width), static_cast<double>(alternate.height)};
        break;
      }
  }
  // Halving, rounding and doubling gives the nearest even side, with odd ones going up: 1081
  // becomes 1082.
  const auto even = [](double side) { return std::max(2.0, 2 * std::round(side / 2)); };
  return {even(size.first), even(size.second)};
}

double CompositionAssembler::shown_scale(const Clip& clip, const std::optional<MediaItem>& media, const Track* zooms) {
  double scale = clip.video ? clip.video->transform.scale : 1;
  if (const auto keyframes = clip.keyframes.find("video.transform.scale"); keyframes != clip.keyframes.end())
    for (const Keyframe& keyframe : keyframes->second)
      if (const double* value = keyframe.value.as_number(); value && *value > scale) scale = *value;
  if (!media || (media->role != MediaRole::camera && media->role != MediaRole::screen)) return scale;

  const LayoutSource pane = media->role == MediaRole::camera ? LayoutSource::camera : LayoutSource::screen;
  double zoom = 1;
  if (zooms)
    for (const Clip& zoom_clip : zooms->clips) {
      const ZoomRegion* region = zoom_clip.content.as_zoom();
      if (!region || region->target != pane) continue;
      // The smaller side decides, and its floor of 0.25 caps the factor at 4. A rect takes
      // precedence over a level.
      const double factor = region->rect ? 1 / std::max(0.25, std::min(region->rect->width, region->rect->height))
                                         : region->level.value_or(ZoomRegion::kShownLevel);
      zoom = std::max(zoom, factor);
    }
  return std::max(1.0, scale) * std::min(4.0, std::max(1.0, zoom));
}

std::optional<av::FrameSize> CompositionAssembler::fitted_decode_size(double scale, double width, double height,
                                                                      const av::quicktime::TrackTransform& transform,
                                                                      std::pair<double, double> output) {
  // Negating the whole test also turns away values that are not numbers.
  if (!(scale > 0 && width >= 2 && height >= 2)) return std::nullopt;
  const bool turned = std::abs(transform.b) > std::abs(transform.a);
  const double shown_width = turned ? height : width;
  const double shown_height = turned ? width : height;
  // The larger ratio is the one that fills the output in both directions.
  scale *= std::max(output.first / shown_width, output.second / shown_height);
  // Above 70 % no reduced size is offered.
  if (!std::isfinite(scale) || scale > 0.7) return std::nullopt;
  const auto side = [scale](double natural) {
    return static_cast<std::uint32_t>(std::max(16.0, 2 * std::ceil(natural * scale / 2)));
  };
  return av::FrameSize{side(width), side(height)};
}

}  // namespace corvelin::render
