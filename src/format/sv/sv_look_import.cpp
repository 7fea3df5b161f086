/*
 * Turns an edit document's styling into a project look, and its layout regions and zooms into
 * timeline clips. `apply` runs the whole import: it updates the look, removes the project's layout
 * and zoom tracks, then appends new ones from `region_clips` and `zoom_clips`. Styling values are
 * passed to the `sv_look` readers as JSON. Region and zoom times count within a recorded segment,
 * so the timeline decides where, how often and how fast each of them plays.
 */
#include "format/sv/sv_look_import.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "core/kit/sv_look_json.h"
#include "core/model/project.h"
#include "core/numeric/saturating.h"
#include "format/package/package_layout.h"
#include "format/recording/edit_segments.h"
#include "format/sv/sv_package.h"

namespace corvelin::format::sv_look_import {
namespace {

CanvasAspect look_aspect(EditAspect aspect) {
  switch (aspect) {
    case EditAspect::landscape16x9: return CanvasAspect::ratio16x9;
    case EditAspect::portrait9x16: return CanvasAspect::ratio9x16;
    case EditAspect::square1x1: return CanvasAspect::ratio1x1;
    case EditAspect::portrait4x5: return CanvasAspect::ratio4x5;
    // Leaves the switch for the shared return below, which also answers for a value outside the
    // named ones.
    case EditAspect::original: break;
  }
  return CanvasAspect::original;
}

// Writes the value with its codec and parses the result again, because the `sv_look` readers take
// a `JSONValue`. A failed parse gives a default `JSONValue`, not an error.
template <class T>
JSONValue json_value(const T& value) {
  return JSONValue::from_json(JsonCodec<T>::write(value)).value_or(JSONValue());
}

// Returns a reference into `object`, or to a static null when the key is missing or `object` is no
// JSON object. The caller must keep `object` alive while using the result.
const JSONValue& member(const JSONValue& object, std::string_view key) {
  static const JSONValue null;
  const JSONObject* o = object.as_object();
  const JSONValue* found = o ? o->find(key) : nullptr;
  return found ? *found : null;
}

// A backdrop picture is named by a plain file name in the package's backdrops folder; any other name
// could point anywhere on the disk, so it leaves the canvas without a backdrop.
CanvasStyle with_package_backdrop(CanvasStyle style) {
  if (auto* image = std::get_if<CanvasBackdrop::Image>(&style.backdrop.value)) {
    if (PrompterProjectLayout::is_safe_leaf_name(image->path)) {
      image->path = "assets/backdrops/" + image->path;
    } else {
      // This assignment destroys the Image that `image` points to, so the pointer must not be used
      // after it.
      style.backdrop.value = CanvasBackdrop::None{};
    }
  }
  return style;
}

Time on_grid(double seconds) { return Time::from_seconds(seconds); }

Clip look_clip(std::string id, Time start, Time duration, ClipContent content) {
  Clip clip;
  clip.id = std::move(id);
  clip.start = start;
  clip.duration = duration;
  clip.content = std::move(content);
  return clip;
}

Track look_track(std::string id, std::string name, TrackKind kind, std::vector<Clip> clips) {
  Track track;
  track.id = std::move(id);
  track.name = std::move(name);
  track.kind = kind;
  track.clips = std::move(clips);
  track.targeted = true;
  track.rippleMode = RippleMode::cut;
  return track;
}

// Clips with the same start keep the order they were made in, so the result is the same on each
// run.
void sort_by_start(std::vector<Clip>& clips) {
  std::stable_sort(clips.begin(), clips.end(), [](const Clip& a, const Clip& b) { return a.start < b.start; });
}

// A ramp as the earlier editor reads it: 0.6 s when unset, within 0 to 3 s.
double ramp(std::optional<double> stored) {
  const double r = stored.value_or(0.6);
  // Unset gives 0.6 and 5 gives 3, but NaN, infinity, zero and negative values give 0. Infinity is
  // thus no ramp at all, not the longest one.
  if (!(std::isfinite(r) && r > 0)) return 0;
  return std::min(r, 3.0);
}

}  // namespace

void apply_look(std::optional<ProjectLook>& look, const EditDocument& document, std::optional<CanvasAspect> aspect) {
  // Starts from the existing look, so fields not assigned below, such as the fade, keep their
  // values. The caller's look is replaced in the last step, once everything has been converted.
  ProjectLook out = look.value_or(ProjectLook{});
  const JSONValue scene = json_value(EditScene{document.style, document.camera, document.screen});
  out.canvas = with_package_backdrop(sv_look::canvas_style(member(scene, "style")));
  out.camera = sv_look::bubble(member(scene, "camera"));
  out.screen = sv_look::screen(member(scene, "screen"));
  out.aspect = aspect.value_or(look_aspect(document.aspect));
  out.reframe = document.reframe == EditReframe::fill ? CanvasReframe::fill : CanvasReframe::fit;
  if (document.default_layout) {
    out.defaultLayout = sv_look::choice(json_value(*document.default_layout));
  } else {
    out.defaultLayout.reset();
  }
  const double motion_blur = document.style.sanitized().motion_blur;
  // 0.5 is the earlier editor's own default and is stored as unset, which also clears a value the
  // project had. Any other result, such as 0.25, is stored as it is.
  if (motion_blur == 0.5) {
    out.motionBlur.reset();
  } else {
    out.motionBlur = motion_blur;
  }
  look = std::move(out);
}

std::vector<Clip> region_clips(const SVPackage& package, const SVTimeline& timeline) {
  std::vector<Clip> clips;
  for (const EditLayoutRegion& region : sanitized_layouts(package.edit, package.manifest)) {
    const LayoutRegion content = sv_look::region(json_value(region));
    for (const SVPiece& piece : timeline.pieces(region.segment_index, region.start, region.end)) {
      const Time start = on_grid(piece.start);
      // Subtracts two times already on the grid. Rounding the length on its own could leave this
      // clip's end a step away from a clip that starts at the same second.
      const Time duration = on_grid(piece.end) - start;
      // Skipped before an id is made. Ids count the clips kept so far, so a piece too short for
      // the grid leaves no gap in the numbers. They follow the order of making, not the sorted
      // order.
      if (duration.flicks <= 0) continue;
      clips.push_back(look_clip(fmt::format("clip_svlayout{:03}", clips.size() + 1), start, duration,
                                ClipContent::layout(content)));
    }
  }
  sort_by_start(clips);
  return clips;
}

std::vector<Clip> zoom_clips(const SVPackage& package, const SVTimeline& timeline) {
  std::vector<Clip> clips;
  for (const EditZoom& zoom : sanitized_zooms(package.edit, package.manifest)) {
    const double length = std::max(zoom.end - zoom.start, 0.0);
    double ramp_in = 0, ramp_out = 0;
    if (length > 0) {
      ramp_in = ramp(zoom.ramp_in);
      ramp_out = ramp(zoom.ramp_out);
      const double both = ramp_in + ramp_out;
      // Ramps longer than the zoom shrink in proportion. For a 1 s zoom with 0.8 in and 0.6 out,
      // both are multiplied by 1 / 1.4, giving about 0.571 and 0.429, which fill the second
      // exactly.
      if (both > 0 && both > length) {
        ramp_in *= length / both;
        ramp_out *= length / both;
      }
    }
    ZoomRegion content;
    content.target = LayoutSource::screen;
    content.level = zoom.level;
    content.center = Point{zoom.center_x, zoom.center_y};
    content.rampIn = on_grid(ramp_in);
    content.rampOut = on_grid(ramp_out);
    content.continues = false;

    // Span by span, so a zoom reaching a clip's source end ends exactly where the clip does.
    for (const SVSpan& span : timeline.spans) {
      // Zoom times belong to one segment, so spans playing another segment are passed over even
      // when their numbers overlap.
      if (span.segment != zoom.segment_index) continue;
      const double low = std::max(span.source_start, zoom.start);
      const double high = std::min(span.source_end, zoom.end);
      // The overlap of zoom and span must exceed a microsecond. Written as a negated test so that
      // NaN is skipped too.
      if (!(high - low > 1e-6)) continue;
      const double s = span.start.seconds();
      // A zoom that reaches the source end takes the span's own end. Working it out again through
      // the speed could round to another grid step and leave the zoom short of the clip or past
      // it.
      const Time end = high >= span.source_end - 1e-9
                           ? span.start + span.duration
                           : on_grid(s + length_over_speed(high - span.source_start, span.speed));
      // Source time is divided by the speed: for a span from source 1/3 at 1.5x, a zoom starting
      // at source 1 begins (1 - 1/3) / 1.5, about 0.444 s, into the span.
      const Time start = on_grid(s + length_over_speed(low - span.source_start, span.speed));
      if (end <= start) continue;
      clips.push_back(
          look_clip(fmt::format("clip_svzoom{:03}", clips.size() + 1), start, end - start, ClipContent::zoom(content)));
    }
  }
  sort_by_start(clips);
  return clips;
}

void apply(Project& project, const SVPackage& package, const SVTimeline& timeline, std::optional<CanvasAspect> aspect) {
  apply_look(project.look, package.edit, aspect);
  TrackList& look_tracks = project.lookTracks;
  // Walks from the end, so erasing a track does not shift those still to be checked. Tracks are
  // chosen by kind and not by id, so layout and zoom tracks made elsewhere go too.
  for (std::size_t i = look_tracks.size(); i-- > 0;)
    if (const TrackKind kind = std::as_const(look_tracks)[i].kind; kind == TrackKind::layout || kind == TrackKind::zoom)
      look_tracks.erase(look_tracks.begin() + static_cast<std::ptrdiff_t>(i));
  // New tracks are appended after the ones that were kept, layout before zoom, and an empty list
  // adds no track.
  if (std::vector<Clip> layouts = region_clips(package, timeline); !layouts.empty())
    project.lookTracks.push_back(look_track("trk_svlayout", "Layout", TrackKind::layout, std::move(layouts)));
  if (std::vector<Clip> zooms = zoom_clips(package, timeline); !zooms.empty())
    project.lookTracks.push_back(look_track("trk_svzoom", "Zoom", TrackKind::zoom, std::move(zooms)));
}

}  // namespace corvelin::format::sv_look_import
