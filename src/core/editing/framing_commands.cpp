// How a clip's picture sits in the frame: a rectangle of its media zoomed to fill the frame (at once or
// eased at a time), slow moves over the whole clip, the stock one-clip layouts, framings for an
// alternate output format, and the adoption of such a format as the project's main one.

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string_view>

#include <fmt/format.h>

#include "core/clip_settings/clip_parameters.h"
#include "core/editing/clip_lookup.h"
#include "core/editing/edit_operations.h"
#include "core/framing/clip_framing.h"
#include "core/look/transform_showing.h"

namespace corvelin::editing {

namespace {

constexpr std::string_view kPositionLane = "video.transform.position";
constexpr std::string_view kScaleLane = "video.transform.scale";
constexpr std::string_view kRotationLane = "video.transform.rotation";

void remove_lanes(Clip& clip, std::initializer_list<std::string_view> lanes) {
  for (std::string_view lane : lanes) {
    if (auto it = clip.keyframes.find(std::string(lane)); it != clip.keyframes.end()) clip.keyframes.erase(it);
  }
}

bool at_least_one(double side) { return side >= 1; }

// Extreme stored values can overflow a product; a keyframe never takes an infinity or a NaN.
double finite_or(double value, double otherwise) { return std::isfinite(value) ? value : otherwise; }

PixelSize canvas_of(const Project& project) {
  return PixelSize{static_cast<double>(project.settings.width), static_cast<double>(project.settings.height)};
}

// The size of the clip's media when its item is found with both sides of at least a pixel; otherwise the
// canvas's. A size below a pixel would divide the framing maths by zero.
PixelSize media_size_of(const Project& project, const Clip& clip) {
  if (const MediaContent* media = clip.content.as_media()) {
    if (const MediaItem* item = project.media_item(media->mediaID)) {
      if (item->width && item->height && *item->width >= 1 && *item->height >= 1)
        return PixelSize{static_cast<double>(*item->width), static_cast<double>(*item->height)};
    }
  }
  return canvas_of(project);
}

// A clip named by a framing command: where it is and whether it sits on a video track.
struct FramedClip {
  Track* track;
  Clip* clip;
};

Result<FramedClip, EditError> framed_clip(Project& project, std::string_view id) {
  const ItemLocation at = TRY(find_clip(project, id));
  Track& track = *project.at_mut(at.track);
  return FramedClip{&track, &track.clips[at.index]};
}

// Replaces the lane's keyframes from `s` to `e` (both included) by an eased move from `from` to `to`; a
// lane left empty first gets a hold of `from` at the clip's start so the clip does not ease in from
// its default before `s`.
void write_eased_lane(Clip& clip, std::string_view path, Time s, Time e, const ParamValue& from, const ParamValue& to) {
  std::vector<Keyframe> lane;
  if (auto it = clip.keyframes.find(std::string(path)); it != clip.keyframes.end()) lane = it->second;
  std::erase_if(lane, [&](const Keyframe& k) { return k.time >= s && k.time <= e; });
  if (lane.empty() && s >= Time{1}) lane.push_back(Keyframe{Time{0}, from, Interpolation::hold});
  lane.push_back(Keyframe{s, from, Interpolation::easeInOut});
  lane.push_back(Keyframe{e, to, Interpolation::easeInOut});
  std::stable_sort(lane.begin(), lane.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
  clip.keyframes.insert_or_assign(std::string(path), std::move(lane));
}

EditError no_video_clip() { return EditError::invalid("none of those clips are on a video track"); }

const OutputFormat* alternate_format(const Project& project, std::string_view id) {
  for (const OutputFormat& f : project.settings.alternateFormats)
    if (f.id == id) return &f;
  return nullptr;
}

// The aspect word nearest the canvas shape, within 0.01; none when no word fits.
std::optional<CanvasAspect> aspect_of(double ratio) {
  const std::pair<double, CanvasAspect> known[] = {
      {16.0 / 9.0, CanvasAspect::ratio16x9},
      {0.5625, CanvasAspect::ratio9x16},
      {1.0, CanvasAspect::ratio1x1},
      {0.8, CanvasAspect::ratio4x5},
  };
  for (const auto& [value, aspect] : known)
    if (std::abs(ratio - value) <= 0.01) return aspect;
  return std::nullopt;
}

}  // namespace

EditResult zoom_to_region(Project& project, const ZoomToRegionArgs& args, EditContext&) {
  const FramedClip found = TRY(framed_clip(project, args.clipID));
  TRY(require_unlocked(*found.track));
  if (found.track->kind != TrackKind::video)
    return unexpected(EditError::invalid(fmt::format("clip {} isn't on a video track", args.clipID)));
  const Rect& r = args.rect;
  if (!(r.width > 0 && r.height > 0 && r.x >= 0 && r.x + r.width <= 1.0001 && r.y >= 0 && r.y + r.height <= 1.0001))
    return unexpected(EditError::invalid("the zoom rectangle must sit inside the frame (0...1)"));
  Clip& clip = *found.clip;
  // A size below a pixel is no probed size: the zoom would divide by it.
  const MediaContent* media = clip.content.as_media();
  const MediaItem* item = media ? project.media_item(media->mediaID) : nullptr;
  if (!item || !item->width || !item->height || *item->width < 1 || *item->height < 1)
    return unexpected(
        EditError::invalid(fmt::format("clip {} needs probed media (width and height) to zoom", args.clipID)));
  const PixelSize canvas = canvas_of(project);
  const Transform target = transform_showing(r, static_cast<double>(*item->width), static_cast<double>(*item->height),
                                             canvas.width, canvas.height);
  VideoProperties video = clip.video.value_or(VideoProperties{});
  if (!args.at) {
    video.transform.position = target.position;
    video.transform.scale = target.scale;
    video.layoutPreset.reset();
    remove_lanes(clip, {kPositionLane, kScaleLane});
  } else {
    const Time s = *args.at - clip.start;
    const Time e = s + args.duration.value_or(Time{Time::per_second / 2});
    if (!(s >= Time{0} && e <= clip.duration))
      return unexpected(EditError::invalid(fmt::format("the zoom has to happen inside clip {} ({} to {})", args.clipID,
                                                       display_text(clip.start), display_text(end_of(clip)))));
    const VideoProperties current = clip_resolved_video(clip, s);
    write_eased_lane(clip, kScaleLane, s, e, ParamValue::number(current.transform.scale),
                     ParamValue::number(target.scale));
    write_eased_lane(clip, kPositionLane, s, e, ParamValue::point(current.transform.position),
                     ParamValue::point(target.position));
    video.layoutPreset.reset();
  }
  clip.video = std::move(video);
  return {};
}

EditResult add_motion(Project& project, const AddMotionArgs& args, EditContext&) {
  const double amount = args.amount.value_or(1.12);
  if (!(amount >= 1 && amount <= 3))
    return unexpected(EditError::invalid("amount is how much bigger the zoom gets, from 1 to 3 (1.12 is gentle)"));
  std::size_t counted = 0;
  for (const std::string& id : args.clipIDs) {
    const FramedClip found = TRY(framed_clip(project, id));
    if (found.track->kind != TrackKind::video) continue;
    TRY(require_unlocked(*found.track));
    Clip& clip = *found.clip;
    const Transform current = clip.video ? clip.video->transform : Transform{};
    const auto [from, to] =
        motion_style_keyframes(args.style, current, amount, media_size_of(project, clip), canvas_of(project));
    clip.keyframes.insert_or_assign(
        std::string(kScaleLane),
        std::vector<Keyframe>{{Time{0}, ParamValue::number(from.scale), Interpolation::linear},
                              {clip.duration, ParamValue::number(to.scale), Interpolation::linear}});
    clip.keyframes.insert_or_assign(
        std::string(kPositionLane),
        std::vector<Keyframe>{{Time{0}, ParamValue::point(from.position), Interpolation::linear},
                              {clip.duration, ParamValue::point(to.position), Interpolation::linear}});
    ++counted;
  }
  if (counted == 0) return unexpected(no_video_clip());
  return {};
}

EditResult apply_layout(Project& project, const ApplyLayoutArgs& args, EditContext& context) {
  std::size_t counted = 0;
  for (const std::string& id : args.clipIDs) {
    const FramedClip found = TRY(framed_clip(project, id));
    if (found.track->kind != TrackKind::video) continue;
    TRY(require_unlocked(*found.track));
    Clip& clip = *found.clip;
    std::optional<MediaRole> role;
    if (const MediaContent* media = clip.content.as_media())
      if (const MediaItem* item = project.media_item(media->mediaID)) role = item->role;
    // Drawn for every clip that gets this far, used or not, so a batch's identifiers do not depend on
    // which effects a clip already had.
    const std::string shadow_id = context.make_id("fx");
    const std::string corners_id = context.make_id("fx");
    clip.video = layout_preset_apply(args.preset, clip.video, role, shadow_id, corners_id, media_size_of(project, clip),
                                     canvas_of(project));
    remove_lanes(clip, {kPositionLane, kScaleLane, kRotationLane});
    ++counted;
  }
  if (counted == 0) return unexpected(no_video_clip());
  return {};
}

EditResult set_format_layout(Project& project, const SetFormatLayoutArgs& args, EditContext&) {
  const OutputFormat* found_format = alternate_format(project, args.format);
  if (!found_format)
    return unexpected(
        EditError::not_found(fmt::format("output format {}; add it to settings.alternateFormats first", args.format)));
  const OutputFormat format = *found_format;
  if (format.width < 1 || format.height < 1)
    return unexpected(EditError::invalid(fmt::format("output format {} needs a positive size", args.format)));
  const double W = static_cast<double>(format.width);
  const double H = static_cast<double>(format.height);
  double band_top = 0;
  double band_bottom = 1;
  switch (args.slot) {
    case PortraitSlot::top: band_bottom = 0.5; break;
    case PortraitSlot::bottom: band_top = 0.5; break;
    case PortraitSlot::full: break;
  }
  const double band_height = band_bottom - band_top;
  for (const std::string& id : args.clipIDs) {
    const FramedClip found = TRY(framed_clip(project, id));
    if (found.track->kind != TrackKind::video) continue;
    TRY(require_unlocked(*found.track));
    Clip& clip = *found.clip;
    VideoProperties video = clip.video.value_or(VideoProperties{});
    PixelSize size = media_size_of(project, clip);
    // With no probed media and a canvas without a size, take the picture to have the format's shape.
    if (!at_least_one(size.width) || !at_least_one(size.height)) size = PixelSize{W, H};
    const double fit = std::min(H / size.height, W / size.width);
    const double scale = std::max(band_height * H / (fit * size.height), W / (fit * size.width));
    FormatOverride override_for_format;
    override_for_format.transform = Transform{{0.5, (band_top + band_bottom) / 2}, scale, 0};
    override_for_format.crop = Crop{};
    override_for_format.hidden = false;
    if (args.cutout) {
      override_for_format.cutout = args.cutout;
    } else if (auto it = video.formatOverrides.find(format.id); it != video.formatOverrides.end()) {
      override_for_format.cutout = it->second.cutout;
    }
    video.formatOverrides.insert_or_assign(format.id, std::move(override_for_format));
    clip.video = std::move(video);
  }
  return {};
}

EditResult adopt_format(Project& project, const AdoptFormatArgs& args, EditContext& context) {
  const OutputFormat* found_format = alternate_format(project, args.format);
  if (!found_format)
    return unexpected(EditError::not_found(fmt::format("output format {} in settings.alternateFormats", args.format)));
  const OutputFormat format = *found_format;
  // The format becomes the canvas: a canvas without a size would divide every framing by zero.
  if (format.width < 1 || format.height < 1)
    return unexpected(EditError::invalid(fmt::format("output format {} needs a positive size", args.format)));

  std::vector<std::string> dropped;
  for (Track& track : project.videoTracks) {
    for (Clip& clip : track.clips) {
      if (!clip.video) continue;
      auto it = clip.video->formatOverrides.find(format.id);
      if (it == clip.video->formatOverrides.end()) continue;
      const FormatOverride override_for_format = std::move(it->second);
      clip.video->formatOverrides.erase(it);
      VideoProperties& video = *clip.video;
      if (override_for_format.hidden) clip.enabled = false;
      if (const auto& t = override_for_format.transform) {
        if (clip.keyframes.contains(std::string(kPositionLane))) {
          // A landscape pan has no meaning in the new shape: drop it and say so.
          remove_lanes(clip, {kPositionLane, kScaleLane, kRotationLane});
          dropped.push_back(clip.name ? *clip.name : clip.id);
        } else {
          if (auto lane = clip.keyframes.find(std::string(kScaleLane));
              lane != clip.keyframes.end() && video.transform.scale > 0) {
            const double ratio = t->scale / video.transform.scale;
            for (Keyframe& k : lane->second)
              if (const double* n = k.value.as_number()) k.value = ParamValue::number(finite_or(*n * ratio, *n));
          }
          if (auto lane = clip.keyframes.find(std::string(kRotationLane)); lane != clip.keyframes.end()) {
            const double turn = t->rotation - video.transform.rotation;
            for (Keyframe& k : lane->second)
              if (const double* n = k.value.as_number()) k.value = ParamValue::number(finite_or(*n + turn, *n));
          }
        }
        video.transform = *t;
        video.layoutPreset.reset();
        // In the format the clip was drawn where this framing put it, even on a track of the look's panes; so
        // it stays in the canvas the format has become.
        video.ownFraming = true;
      }
      if (override_for_format.crop) {
        video.crop = *override_for_format.crop;
        remove_lanes(clip, {"video.crop.left", "video.crop.top", "video.crop.right", "video.crop.bottom"});
      }
      if (override_for_format.cutout && video.cutout) video.cutout->enabled = *override_for_format.cutout;
    }
  }

  project.settings.width = format.width;
  project.settings.height = format.height;
  std::erase_if(project.settings.alternateFormats, [&](const OutputFormat& f) { return f.id == format.id; });

  if (project.look) {
    ProjectLook& look = *project.look;
    // The look keys its per-format entries by the format's name, not its id.
    if (auto entry = look.formats.find(format.name); entry != look.formats.end()) {
      const FormatLook taken = std::move(entry->second);
      look.formats.erase(entry);
      if (taken.canvas) look.canvas = taken.canvas;
      if (taken.defaultLayout) look.defaultLayout = taken.defaultLayout;
    }
    if (look.aspect) look.aspect = aspect_of(static_cast<double>(format.width) / static_cast<double>(format.height));
    if (look == ProjectLook{}) project.look.reset();
  }

  if (!dropped.empty()) {
    context.warn(
        fmt::format("Dropped the zoom on {}: the {} format never showed it, and a landscape pan doesn't fit "
                    "there. Zoom again with zoomToRegion if you want one.",
                    fmt::join(dropped, ", "), format.name));
  }
  return {};
}

}  // namespace corvelin::editing
