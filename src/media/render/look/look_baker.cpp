/*
 * Rewrites a copy of a project so that its look is carried by ordinary clip placements, sampled
 * frame by frame, plus a backdrop track. bake_with() drives it: a look without a layout only gets
 * its zooms baked, while one with panes has each fed clip placed where its pane is drawn, the
 * Visual clips moved and the backdrop added. A Bake passes through these steps and collects notes
 * and counts. The scene refers to tracks by index, so clips are baked before tracks are inserted,
 * and the look is reduced last.
 */
#include "media/render/look/look_baker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <set>

#include <fmt/format.h>

#include "core/clip_settings/clip_parameters.h"
#include "core/files/project_folder.h"
#include "core/framing/zoom_track.h"
#include "core/look/project_look.h"
#include "core/numeric/saturating.h"
#include "media/image/context.h"
#include "media/image/geometry.h"
#include "media/plan/clip_formats.h"
#include "media/render/colour/working_colour.h"
#include "media/render/decode/idle_trim.h"
#include "media/render/geometry/look_geometry.h"
#include "media/render/look/baked_look_writer.h"
#include "media/render/scene/look_scene.h"
#include "media/render/scene/scene_zooms.h"

namespace corvelin::look_baker {
namespace {

constexpr double kBorderAlpha = 0.65;

// What one bake works with and what it finds along the way.
struct Bake {
  double width = 0;  // the canvas
  double height = 0;
  FrameRate rate;
  SceneZooms zooms;
  std::vector<std::string> notes;
  std::uint64_t clips = 0;
  std::uint64_t keyframes = 0;
  // Pane baking.
  std::optional<Time> out_of_order;  // the first sample at which the look draws panes out of track order
  // Clips on show in the Visual pane for at least one sampled frame. They are kept by id, because
  // move_under_sources() looks for them across all video tracks.
  std::vector<std::string> visual_ids;
  std::uint64_t visual_graphics = 0;
  bool mirrored = false;
};

// A fraction whose denominator is 0 (an empty canvas or source) is 0, not infinite: the copy never gets values
// that can't be stored.
double ratio(double a, double b) { return b == 0 ? 0 : a / b; }

// NaN needs its own test: std::clamp would hand it back unchanged, as its comparisons with NaN are
// false.
double unit(double v) { return std::isnan(v) ? 0 : std::clamp(v, 0.0, 1.0); }

// Canvas pixels as px@1080.
double px1080(double length, const Bake& bake) {
  // On a 3840 × 2160 canvas 20 pixels become 20 × 1080 / 2160 = 10. The lower bound of 1 keeps an
  // empty canvas from dividing by 0.
  return length * 1080 / std::max(std::min(bake.width, bake.height), 1.0);
}

double max_x(const Rect& r) { return r.x + r.width; }
double max_y(const Rect& r) { return r.y + r.height; }
double mid_x(const Rect& r) { return r.x + r.width / 2; }
double mid_y(const Rect& r) { return r.y + r.height / 2; }

// The part of a `sw` × `sh` source left visible by the crop, in source pixels.
Rect visible_part(const VideoProperties& video, double sw, double sh) {
  // Crops that overlap leave an empty rect, not a negative one: with a width of 1000, left 0.7 and
  // right 0.5 give left = 700 and right = max(500, 700) = 700.
  const double left = sw * unit(video.crop.left);
  const double top = sh * unit(video.crop.top);
  const double right = std::max(sw * (1 - unit(video.crop.right)), left);
  const double bottom = std::max(sh * (1 - unit(video.crop.bottom)), top);
  return Rect{left, top, right - left, bottom - top};
}

// The clip's own placement, for samples that no pane or zoom changes. Opacity is passed separately
// so that bake_panes() can hide a clip with 0 and leave the rest as it was.
LookBakerPose identity_pose(const VideoProperties& video, double opacity) {
  LookBakerPose pose;
  pose.crop_left = video.crop.left;
  pose.crop_top = video.crop.top;
  pose.crop_right = video.crop.right;
  pose.crop_bottom = video.crop.bottom;
  pose.position = video.transform.position;
  pose.scale = video.transform.scale;
  pose.opacity = opacity;
  return pose;
}

// The source a media item feeds when its clip is baked under a zoom alone.
std::optional<LayoutSource> zoom_source(MediaRole role) {
  if (role == MediaRole::camera) return LayoutSource::camera;
  if (role == MediaRole::screen) return LayoutSource::screen;
  return std::nullopt;
}

// The item's size when it can be placed in a pane of `source`: known and above 0, with video (or a picture, in the
// Visual pane).
std::optional<std::pair<double, double>> pane_item_size(const MediaItem& item, LayoutSource source) {
  if (!item.width || !item.height || *item.width <= 0 || *item.height <= 0) return std::nullopt;
  if (!item.hasVideo && !(source == LayoutSource::visual && item.kind == MediaKind::image)) return std::nullopt;
  return std::pair{static_cast<double>(*item.width), static_cast<double>(*item.height)};
}

const MediaItem* media_of(const Project& project, const Clip& clip) {
  const MediaContent* media = clip.content.as_media();
  return media ? project.media_item(media->mediaID) : nullptr;
}

// The end is exclusive, so where two clips meet only the later one covers the shared moment.
bool contains(const Clip& clip, Time t) { return clip.start <= t && t < end_of(clip); }

// Per source, the aspect of the visible picture of the clip feeding it at `t`.
SourceAspects aspects_at(Time t, const LookScene& scene, const Project& project, const Bake& bake) {
  SourceAspects aspects;
  for (const auto& [index, source] : scene.sources) {
    // The first entry that yields an aspect settles its source. A later track feeding the same
    // source is asked only when the earlier ones had no usable clip at `t`.
    if (aspects.contains(source)) continue;
    if (source == LayoutSource::visual && !LookScene::shows_visual(scene, t)) continue;
    if (index >= project.videoTracks.size() || project.videoTracks[index].hidden) continue;
    const std::vector<Clip>& clips = project.videoTracks[index].clips;
    const auto clip =
        std::find_if(clips.begin(), clips.end(), [t](const Clip& c) { return c.enabled && contains(c, t); });
    if (clip == clips.end()) continue;
    std::optional<std::pair<double, double>> size;
    // A graphic has no media item to take a size from, so the scene works it out from the canvas.
    if (clip->content.as_graphic() && source == LayoutSource::visual) {
      size = LookScene::visual_size(scene, *clip, bake.width, bake.height);
    } else if (const MediaItem* item = media_of(project, *clip)) {
      size = pane_item_size(*item, source);
    }
    if (!size) continue;
    const VideoProperties video = clip_resolved_video(*clip, t - clip->start);
    const Rect visible = visible_part(video, size->first, size->second);
    // A clip that is fully transparent or cropped to nothing gives no aspect, which also keeps the
    // division away from 0.
    if (video.opacity > 0 && visible.width != 0 && visible.height != 0) {
      aspects[source] = std::abs(visible.width / visible.height);
    }
  }
  return aspects;
}

// The clip's placement that shows `pane` as the plan draws it.
LookBakerPose pane_pose(const PaneDraw& pane, const LookPlan& plan, const VideoProperties& video, double sw, double sh,
                        const Bake& bake) {
  const double w = bake.width;
  const double h = bake.height;
  const Rect& box = pane.placement.rect;
  const Rect visible = visible_part(video, sw, sh);
  Rect shown = visible;
  // The window is in fractions of the visible part. For a visible 1920 × 1080 at the origin, a
  // window of 0.25, 0.25, 0.5, 0.5 shows 960 × 540 from (480, 270). The intersection keeps it from
  // reaching into what the clip's crop removed.
  if (const std::optional<Rect>& z = pane.window) {
    shown = image::intersection(Rect{visible.x + visible.width * z->x, visible.y + visible.height * z->y,
                                     visible.width * z->width, visible.height * z->height},
                                visible);
  }
  // A filling pane cuts the longer side down to the box's aspect around the centre, since the copy
  // scales both axes alike. For a 540 × 540 box, a shown 1920 × 1080 becomes 1080 wide, starting
  // at 960 - 540 = 420.
  if (pane.placement.fills && box.height != 0 && shown.height != 0 && !std::isnan(shown.height)) {
    const double aspect = std::abs(box.width / box.height);
    if (std::abs(shown.width) / std::abs(shown.height) > aspect) {
      const double centre = mid_x(shown);
      shown.width = aspect * std::abs(shown.height);
      shown.x = centre - shown.width / 2;
    } else {
      const double centre = mid_y(shown);
      shown.height = std::abs(shown.width) / aspect;
      shown.y = centre - shown.height / 2;
    }
  }
  // `k` is canvas pixels per source pixel in the pane, and `fit` the same for a whole source
  // fitted into the canvas, which is what a scale of 1 means. In a 540 box showing 1080 source
  // pixels k is 0.5; with source and canvas both 1920 × 1080 fit is 1, so the scale is 0.5.
  const double k = shown.width == 0 || std::isnan(shown.width) ? 0 : std::abs(box.width / shown.width);
  const double fit = sw > 0 && sh > 0 ? std::min(h / sh, w / sw) : 0;

  LookBakerPose pose;
  pose.crop_left = image::min_x(shown) / sw;
  pose.crop_top = image::min_y(shown) / sh;
  pose.crop_right = 1 - max_x(shown) / sw;
  pose.crop_bottom = 1 - max_y(shown) / sh;
  // The position is where the centre of the uncropped source lands, as a fraction of the canvas.
  // With the box at x = 1380, k = 0.5 and 420 cropped on the left of a 1920 source, that is 1380 +
  // 0.5 × (960 - 420) = 1650, or about 0.859 of a 1920 canvas.
  pose.position = Point{ratio(image::min_x(box) + k * (sw / 2 - image::min_x(shown)), w),
                        ratio(image::min_y(box) + k * (sh / 2 - image::min_y(shown)), h)};
  pose.scale = fit == 0 ? 0 : k / fit;
  pose.opacity = video.opacity;
  pose.corner_radius = px1080(pane.placement.corner_radius, bake);

  const ItemFraming& framing = framing_of(plan.geometry.canvas, pane.placement.source);
  pose.border_colour = working_colour(framing.insetColor);
  // Replaces whatever alpha the inset colour carried.
  pose.border_colour.a = kBorderAlpha;
  // The shadow grows with the box's shorter side, and strengths over 1 count as 1. A 540 box at
  // strength 0.5 on a 1080-high landscape canvas gets a blur of 10.8, a distance of 4.05 and an
  // opacity of 27.5 percent.
  if (box.width > 0 && box.height > 0 && std::isfinite(framing.shadow) && framing.shadow > 0) {
    const double s = std::min(framing.shadow, 1.0);
    const double m = std::min(box.width, box.height);
    pose.shadow_blur = px1080(m * s * 0.04, bake);
    pose.shadow_distance = px1080(m * s * 0.015, bake);
    pose.shadow_opacity = s * 0.55 * 100;
    // A shadow without blur or opacity is cleared as a whole, so that no distance is left over by
    // itself.
    if (pose.shadow_blur == 0 || pose.shadow_opacity == 0)
      pose.shadow_blur = pose.shadow_distance = pose.shadow_opacity = 0;
  }
  // The border is measured on the canvas, not the box, so equal insets look equally thick in panes
  // of different size. It stops at 2 percent of the shorter side, 21.6 pixels on 1080, and is at
  // least one canvas pixel.
  if (w > 0 && h > 0 && std::isfinite(framing.inset) && framing.inset > 0) {
    const double b = std::min(w, h) * std::min(framing.inset, 0.02);
    if (b > 0) pose.border_width = px1080(std::max(b, 1.0), bake);
  }
  return pose;
}

// The clip's placement under a zoom: the zoom's window of the visible part, landing where that part's centre was.
LookBakerPose zoomed_pose(const VideoProperties& video, const std::optional<ZoomState>& zoom, double sw, double sh,
                          const Bake& bake) {
  LookBakerPose pose = identity_pose(video, video.opacity);
  if (!zoom) return pose;
  const double w = bake.width;
  const double h = bake.height;
  const Rect visible = visible_part(video, sw, sh);
  const Rect window = image::standardized(zoom->window(visible, sw, sh));
  // Only a window narrower than the visible part changes anything; otherwise the clip keeps its
  // own placement. The negated comparison also returns early when the visible width is NaN.
  if (window.width == 0 || std::isnan(window.width) || !(visible.width > std::abs(window.width))) return pose;

  const double scale = video.transform.scale;
  // `f` is canvas pixels per source pixel before the zoom and `g` the same under it, while (cx,
  // cy) is where the visible part's centre stands on the canvas.
  const double f = sw > 0 && sh > 0 ? scale * std::min(w / sw, h / sh) : 0;
  const double g = f * visible.width / std::abs(window.width);
  const double cx = w * video.transform.position.x + f * (mid_x(visible) - sw / 2);
  const double cy = h * video.transform.position.y + f * (mid_y(visible) - sh / 2);
  // Solved so that the window's centre lands on (cx, cy). With source and canvas 1920 × 1080, a
  // centred clip at scale 1 and a 960 × 540 window in the top left corner, g = 2 and x = (960 - 2
  // × (480 - 960)) / 1920 = 1, so the position is (1, 1) and the scale 2.
  pose.position = Point{ratio(cx - g * (mid_x(window) - sw / 2), w), ratio(cy - g * (mid_y(window) - sh / 2), h)};
  pose.scale = scale * visible.width / std::abs(window.width);
  pose.crop_left = image::min_x(window) / sw;
  pose.crop_top = image::min_y(window) / sh;
  pose.crop_right = 1 - max_x(window) / sw;
  pose.crop_bottom = 1 - max_y(window) / sh;
  return pose;
}

// Whether the panes, in drawing order, come from video tracks in ascending order: the copy can draw nothing else.
bool draws_in_track_order(const std::vector<PaneDraw>& panes, const LookScene& scene) {
  std::vector<std::size_t> tracks;
  for (const PaneDraw& pane : panes) {
    // A pane that no track feeds is passed over, as the copy has no clip to draw for it. Panes
    // drawn from track 2 and then track 1 give {2, 1}, which isn't sorted.
    const auto fed = std::find_if(scene.sources.begin(), scene.sources.end(),
                                  [&pane](const auto& entry) { return entry.second == pane.placement.source; });
    if (fed != scene.sources.end()) tracks.push_back(fed->first);
  }
  return std::is_sorted(tracks.begin(), tracks.end());
}

void add(Bake& bake, Clip& clip, const LookBakerPoses& poses, std::optional<LayoutSource> source) {
  bake.keyframes += write(poses, clip, source);
  ++bake.clips;
}

// Screen and camera clips under the zooms, for a project whose look lays nothing out.
void bake_zooms(Project& project, Bake& bake) {
  for (Track& track : project.videoTracks) {
    for (Clip& clip : track.clips) {
      if (!clip.enabled) continue;
      const MediaItem* item = media_of(project, clip);
      if (item == nullptr) continue;
      const std::optional<LayoutSource> source = zoom_source(item->role);
      if (!source || !item->hasVideo || !item->width || !item->height || *item->width <= 0 || *item->height <= 0) {
        continue;
      }
      const auto sw = static_cast<double>(*item->width);
      const auto sh = static_cast<double>(*item->height);
      // The clip's values at its start are the yardstick for whether it needs rewriting. Position
      // isn't compared, because a zoom moves the clip only together with its scale and crop.
      const VideoProperties still = clip_resolved_video(clip, Time{});
      LookBakerPoses poses;
      bool zoomed = false;
      for (const Time t : frame_times(clip, bake.rate)) {
        const VideoProperties video = clip_resolved_video(clip, t - clip.start);
        // Zooms are looked up in project time, while the clip's own properties are resolved
        // relative to its start.
        std::optional<ZoomState> zoom = track_zoom(*bake.zooms.zooms, t);
        if (zoom && zoom->target == *source && zoom->amount > 0) {
          zoom = SceneFollow::adjusted(bake.zooms.follow, *zoom, *source, false, t.seconds());
        } else {
          // A zoom aimed at the other source, or one of no strength, is dropped. The sample then
          // holds the clip's own placement, to which the keyframes return between zooms.
          zoom.reset();
        }
        const LookBakerPose pose = zoomed_pose(video, zoom, sw, sh, bake);
        zoomed = zoomed || pose.crop_left != still.crop.left || pose.crop_top != still.crop.top ||
                 pose.crop_right != still.crop.right || pose.crop_bottom != still.crop.bottom ||
                 pose.scale != still.transform.scale;
        poses.emplace_back(t, pose);
      }
      // A clip that no sample changed is left alone and isn't counted.
      if (zoomed) add(bake, clip, poses, std::nullopt);
    }
  }
}

// The clips of the tracks that feed the panes, placed where the panes draw them. `before` is the project as the
// look sees it, before any clip was rewritten.
void bake_panes(Project& project, const Project& before, const LookScene& scene, Bake& bake) {
  for (const auto& [index, source] : scene.sources) {
    if (index >= project.videoTracks.size()) continue;
    const bool visual = source == LayoutSource::visual;
    for (Clip& clip : project.videoTracks[index].clips) {
      // A clip with a framing of its own is drawn where it stands, in no pane: the copy keeps it so.
      if (!clip.enabled || clip_formats::is_framed_in_format(clip, std::nullopt)) continue;
      const std::vector<Time> times = frame_times(clip, bake.rate);
      const bool shown = visual && std::any_of(times.begin(), times.end(),
                                               [&scene](Time t) { return LookScene::shows_visual(scene, t); });
      // Recorded before the size check below, because a graphic has no media size and is skipped
      // there, yet must still be moved under the screen and camera and mentioned in the notes.
      if (shown) {
        bake.visual_ids.push_back(clip.id);
        if (clip.content.as_graphic()) ++bake.visual_graphics;
      }
      const MediaItem* item = media_of(project, clip);
      const auto size = item ? pane_item_size(*item, source) : std::nullopt;
      // A Visual clip whose frames all fall where the pane isn't shown keeps its placement without
      // keyframes.
      if (!size || (visual && !shown)) continue;

      LookBakerPoses poses;
      for (const Time t : times) {
        const VideoProperties video = clip_resolved_video(clip, t - clip.start);
        // Where the layout shows no Visual pane the clip stands as it was placed, unlike a missing
        // screen or camera pane, which hides its clip.
        if (visual && !LookScene::shows_visual(scene, t)) {
          poses.emplace_back(t, identity_pose(video, video.opacity));
          continue;
        }
        // The aspects come from `before`: clips already handled in this loop carry baked crops,
        // which would change the shape the layout sees and so the panes of the clips that follow.
        const LookPlan plan =
            LookScene::plan(scene, t, aspects_at(t, scene, before, bake), bake.zooms, bake.width, bake.height);
        // A layout dissolve becomes a cut at its middle.
        const std::vector<PaneDraw>& panes = plan.next_panes && plan.mix >= 0.5 ? *plan.next_panes : plan.panes;
        // Only the first such moment found is kept, for the note. Visual clips don't set it, since
        // they are moved to a track of their own afterwards.
        if (!bake.out_of_order && !visual && !draws_in_track_order(panes, scene)) bake.out_of_order = t;
        const auto pane = std::find_if(panes.begin(), panes.end(),
                                       [source](const PaneDraw& p) { return p.placement.source == source; });
        if (pane == panes.end()) {
          poses.emplace_back(t, identity_pose(video, 0));  // hidden while the layout shows no pane for it
          continue;
        }
        bake.mirrored = bake.mirrored || pane->placement.mirrored;
        poses.emplace_back(t, pane_pose(*pane, plan, video, size->first, size->second, bake));
      }
      if (!poses.empty()) add(bake, clip, poses, source);
    }
  }
}

// The clips shown in the Visual pane, moved onto a track of their own right under the lowest screen or camera
// track, since the copy can only draw them in track order.
void move_under_sources(Project& project, const LookScene& scene, const std::vector<std::string>& ids) {
  const auto target = std::find_if(scene.sources.begin(), scene.sources.end(),
                                   [](const auto& entry) { return entry.second != LayoutSource::visual; });
  // With no screen or camera track there is nothing to go under, so the clips stay where they are.
  if (target == scene.sources.end()) return;
  const std::set<std::string> moving(ids.begin(), ids.end());
  std::vector<Clip> taken;
  std::optional<Track> shape;  // from the first track that loses clips
  for (Track& track : project.videoTracks) {
    // The stable partition keeps the remaining clips in order and gathers the leaving ones at the
    // back, where they can be moved out and erased in one go.
    const auto kept = std::stable_partition(track.clips.begin(), track.clips.end(),
                                            [&moving](const Clip& c) { return !moving.contains(c.id); });
    if (kept == track.clips.end()) continue;
    if (!shape) {
      shape = Track{};
      shape->name = track.name;
      shape->rippleMode = track.rippleMode;
    }
    std::move(kept, track.clips.end(), std::back_inserter(taken));
    track.clips.erase(kept, track.clips.end());
  }
  if (!shape) return;
  // The clips may come from several tracks, so they are put in time order again; clips with equal
  // starts keep the order of their tracks.
  std::stable_sort(taken.begin(), taken.end(), [](const Clip& a, const Clip& b) { return a.start < b.start; });
  shape->id = std::string(kVisualsTrack);
  shape->kind = TrackKind::video;
  shape->clips = std::move(taken);
  // Inserting at the target's index pushes that track and those above it up by one, so the scene's
  // track indexes no longer match the project from here on.
  const std::size_t at = std::min(target->first, project.videoTracks.size());
  project.videoTracks.insert(project.videoTracks.begin() + static_cast<std::ptrdiff_t>(at), std::move(*shape));
}

// One clip showing `content` from the first clip's start to the project's end, on a new bottom video track.
void insert_backdrop(Project& project, ClipContent content) {
  const Time end = project.duration();
  if (end <= Time{}) return;
  // The earliest start over the video, audio and look tracks. With the first clip at 2 s and the
  // project ending at 10 s, the backdrop starts at 2 s and lasts 8 s.
  std::optional<Time> start;
  for (const Track* track : project.video_audio_and_look_tracks()) {
    for (const Clip& clip : track->clips) start = start ? std::min(*start, clip.start) : clip.start;
  }
  Clip clip = Clip::create(std::move(content), start.value_or(Time{}), end - start.value_or(Time{}));
  clip.id = std::string(kBackdropClip);
  clip.name = "Backdrop";
  Track track;
  track.id = std::string(kBackdropTrack);
  track.kind = TrackKind::video;
  track.name = "Backdrop";
  track.clips.push_back(std::move(clip));
  track.rippleMode = RippleMode::follow;
  // The front of the list is the bottom of the picture, so every other video track is drawn over
  // this one.
  project.videoTracks.insert(project.videoTracks.begin(), std::move(track));
}

void add_backdrop(Project& project, const CanvasBackdrop& backdrop, const project_folder::ProjectFolder& folder,
                  const std::string& plate_path, image::Context* context, const Bake& bake,
                  std::optional<BakedPlate>& out) {
  if (std::holds_alternative<CanvasBackdrop::None>(backdrop.value)) return;
  // A solid colour needs no picture: a generated clip shows it, and `out` stays empty.
  if (const auto* solid = std::get_if<CanvasBackdrop::Solid>(&backdrop.value)) {
    insert_backdrop(project, ClipContent::solid(working_colour(solid->color)));
    return;
  }
  auto drawn = plate(backdrop, folder, bake.width, bake.height, context ? *context : idle_trim::shared_context());
  // A backdrop that fails to draw doesn't stop the bake. The message goes to stderr, not into the
  // notes, and the copy keeps its baked clips.
  if (!drawn) {
    std::fputs(fmt::format("corvelin: the baked look's backdrop couldn't be drawn, so the copy has none: {}\n",
                           drawn.error().text)
                   .c_str(),
               stderr);
    return;
  }
  // Drawing went well but the canvas has no area, so there is no picture to show.
  if (!*drawn) return;
  // The item refers to `plate_path`, but no file is written here: the pixels go back through
  // `out`, and the path has to hold the picture before the copy can show it.
  MediaItem item = MediaItem::with_id(std::string(kBackdropMedia), plate_path, MediaKind::image, MediaRole::image);
  item.width = saturating_cast<std::int64_t>(bake.width);
  item.height = saturating_cast<std::int64_t>(bake.height);
  item.hasVideo = true;
  project.media.push_back(std::move(item));
  insert_backdrop(project, ClipContent::media(std::string(kBackdropMedia)));
  out = std::move(**drawn);
}

std::string joined_ids(const std::vector<OutputFormat>& formats) {
  std::string out;
  for (const OutputFormat& f : formats) out += (out.empty() ? "" : ", ") + f.id;
  return out;
}

BakedLook bake_with(const Project& project, const std::optional<TimeRange>& range,
                    const project_folder::ProjectFolder& folder, const std::string& plate_path,
                    image::Context* context) {
  // All later work is done on this copy, trimmed to the range if there is one; the caller's
  // project isn't changed.
  BakedLook out{range ? trimmed(project, range->start, range->duration) : project, {}, std::nullopt, 0, 0};
  Project& clone = out.project;
  Bake bake;
  bake.width = static_cast<double>(clone.settings.width);
  bake.height = static_cast<double>(clone.settings.height);
  bake.rate = clone.settings.frameRate;
  bake.zooms = SceneZooms::with_follow(clone, folder, std::nullopt, bake.width, bake.height);
  const std::optional<LookScene> scene = LookScene::make(clone, std::nullopt);

  if (bake.zooms.zooms && bake.zooms.motion_blur > 0) {
    bake.notes.push_back(
        "The zooms' motion blur isn't baked: their ramps are sharp in the copy; turn on the handoff's own motion "
        "blur.");
  }
  if (const auto& formats = clone.settings.alternateFormats; !formats.empty()) {
    bake.notes.push_back(
        fmt::format("Baked for the main canvas ({}x{}) only; the alternate formats ({}) keep their own placements.",
                    clone.settings.width, clone.settings.height, joined_ids(formats)));
  }

  if (!scene) {
    // bake_zooms() dereferences the zooms without checking, so it may be called only when there
    // are some.
    if (bake.zooms.zooms) bake_zooms(clone, bake);
  } else {
    // A full copy taken before the first clip is rewritten, for bake_panes() to measure aspects
    // on.
    const Project before = clone;
    bake_panes(clone, before, *scene, bake);
    // Has to follow bake_panes(), which finds its clips through the scene's track indexes.
    if (!bake.visual_ids.empty()) move_under_sources(clone, *scene, bake.visual_ids);
    if (bake.out_of_order) {
      bake.notes.push_back(fmt::format(
          "From {:.2f} s the look draws the screen over the camera, which the copy can't: it draws them in track "
          "order.",
          bake.out_of_order->seconds()));
    }
    if (const std::uint64_t n = bake.visual_graphics; n > 0) {
      bake.notes.push_back(fmt::format(
          "{} graphic{} in the Visual pane isn't keyframed into its pane: {} drawn as placed, full frame, under the "
          "camera's baked box (a later handoff pass bakes them).",
          n, n == 1 ? "" : "s", n == 1 ? "it's" : "they're"));
    }
    if (bake.mirrored) {
      bake.notes.push_back(
          "The camera is mirrored in the look, and clip keyframes can't mirror; flip it in the handoff.");
    }
    if (std::any_of(scene->spans.begin(), scene->spans.end(),
                    [](const LayoutSpan& s) { return s.transition.style == LayoutTransitionStyle::dissolve; })) {
      bake.notes.push_back("Dissolving layout regions are baked as a cut at the dissolve's middle.");
    }
    // Comes after the move for the same reason: a new bottom track shifts all the indexes,
    // including the one the move inserts at.
    add_backdrop(clone, scene->canvas.backdrop, folder, plate_path, context, bake, out.plate);
  }

  ProjectLook reduced;
  // Only the fade and the aspect stay in the look. The layout and zooms are dropped, or they would
  // be applied again on top of the baked placements.
  if (clone.look) {
    reduced.fade = clone.look->fade;
    reduced.aspect = clone.look->aspect;
  }
  clone.look = reduced.is_empty() ? std::nullopt : std::optional<ProjectLook>(reduced);
  clone.lookTracks.clear();
  // Marks the copy as baked and says which part: a range from 1.5 s to 4 s is stored as
  // 1.500-4.000.
  clone.metadata[std::string(kBakedKey)] =
      range ? fmt::format("{:.3f}-{:.3f}", range->start.seconds(), range->end().seconds()) : "all";

  out.notes = std::move(bake.notes);
  out.clips = bake.clips;
  out.keyframes = bake.keyframes;
  return out;
}

}  // namespace

std::vector<Time> frame_times(const Clip& clip, const FrameRate& rate) {
  // A rate without a positive frame length falls back to 30 frames a second, as the division and
  // the loop below need a step above 0.
  Time frame = rate.frame_duration();
  if (frame <= Time{}) frame = FrameRate{30, 1}.frame_duration();
  const std::int64_t length = frame.flicks;
  const Time end = end_of(clip);
  std::vector<Time> times;
  // The first grid point at or after the start (floor division for negative starts).
  const std::int64_t before = clip.start.flicks / length - (clip.start.flicks % length < 0 ? 1 : 0);
  // For a frame length of 100 and a start of -250, the quotient -2 is lowered to -3, giving -300,
  // and one step forward reaches -200. A start of 250 goes from 200 to 300.
  Time t{saturating_mul(before, length)};
  if (t < clip.start) t += frame;
  for (; t < end; t += frame) {
    times.push_back(t);
    // Stops while another step would still overflow the 64-bit time.
    if (t.flicks > std::numeric_limits<std::int64_t>::max() - length) break;
  }
  // A clip that falls between two grid points still gets one sample, at its middle, rounded to a
  // whole 48 kHz audio sample. For 10 ms that is 240 samples, 5 ms after the start.
  if (times.empty() && clip.duration > Time{}) {
    const auto samples = round_half_away<std::int64_t>(clip.duration.seconds() * 0.5 * 48'000);
    times.push_back(clip.start + Time{saturating_mul(samples, Time::per_sample_48k)});
  }
  return times;
}

BakedLook bake(const Project& project, const std::optional<TimeRange>& range,
               const project_folder::ProjectFolder& folder, const std::string& plate_path) {
  // A null context stands for the shared one, which add_backdrop() fetches only when a backdrop
  // has to be drawn.
  return bake_with(project, range, folder, plate_path, nullptr);
}

BakedLook bake(const Project& project, const std::optional<TimeRange>& range,
               const project_folder::ProjectFolder& folder, const std::string& plate_path, image::Context& context) {
  return bake_with(project, range, folder, plate_path, &context);
}

}  // namespace corvelin::look_baker
