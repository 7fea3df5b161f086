/*
 * Rewrites a clip from its sampled poses, and cuts a project copy to a time range. For a clip, the
 * first pose becomes the static values, then the settings that vary over the poses get linear
 * tracks, thinned by comparing samples with a straight line. The order matters: the effects are
 * settled first, since they decide which old keyframes go, and old keyframes go before new ones
 * are added under the same paths. Cutting a project is separate work, done through a coordinator
 * and then by removing what lies outside the range.
 */
#include "media/render/look/baked_look_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string>
#include <string_view>

#include "core/commands/edit_batch.h"
#include "core/coordinator/project_coordinator.h"

namespace corvelin::look_baker {
namespace {

// A setting that stays this close to its first sample gets no track at all.
constexpr double kSameValue = 1e-9;
// Looser than kSameValue, so a setting that moves by 1e-8 still gets a track, but one with just
// its first and last samples.
constexpr double kOnTheLine = 1e-7;
constexpr std::array<std::string_view, 3> kStyleEffects = {"roundedCorners", "border", "dropShadow"};

// The clip's id without any "clip_" in it, which names its baked effects.
std::string effect_key(std::string id) {
  // The search resumes at the cut, not after it, so a repeat that slides into place is found too:
  // "clip_clip_" ends up empty.
  for (std::size_t at = id.find("clip_"); at != std::string::npos; at = id.find("clip_", at)) id.erase(at, 5);
  return id;
}

bool has_effect(const VideoProperties& video, std::string_view id) {
  return std::any_of(video.effects.begin(), video.effects.end(), [id](const Effect& e) { return e.id == id; });
}

// A keyframe path of one effect's parameter ("video.effects.{id}.{key}") whose effect isn't on the clip.
bool of_missing_effect(std::string_view path, const VideoProperties& video) {
  // Splits at the dots and skips empty pieces. Only a path of exactly four pieces can match, so
  // one like "video.effects.fx_grade.curve.x", with five, is kept whether or not its effect
  // exists.
  std::vector<std::string_view> pieces;
  for (std::size_t from = 0; from <= path.size();) {
    const std::size_t dot = std::min(path.find('.', from), path.size());
    if (dot > from) pieces.push_back(path.substr(from, dot - from));
    from = dot + 1;
  }
  return pieces.size() == 4 && pieces[0] == "video" && pieces[1] == "effects" && !has_effect(video, pieces[2]);
}

double seconds_between(Time a, Time b) {
  // Widened before subtracting, so times far apart can't overflow. The result is positive when b
  // is the later time.
  return static_cast<double>(static_cast<__int128>(b.flicks) - a.flicks) / static_cast<double>(Time::per_second);
}

}  // namespace

double number_distance(const ParamValue& a, const ParamValue& b) {
  const double* x = a.as_number();
  const double* y = b.as_number();
  return std::abs((x ? *x : 0) - (y ? *y : 0));
}

double point_distance(const ParamValue& a, const ParamValue& b) {
  const Point* p = a.as_point();
  const Point* q = b.as_point();
  if (p == nullptr || q == nullptr) return 0;
  return std::max(std::abs(p->x - q->x), std::abs(p->y - q->y));
}

ParamValue lerp(const ParamValue& a, const ParamValue& b, double x) {
  const auto along = [x](double from, double to) { return from + x * (to - from); };
  if (const double* p = a.as_number()) {
    if (const double* q = b.as_number()) return ParamValue::number(along(*p, *q));
  } else if (const Point* p = a.as_point()) {
    if (const Point* q = b.as_point()) return ParamValue::point({along(p->x, q->x), along(p->y, q->y)});
  }
  // Two values of different kinds also end up here, such as a number and a point.
  return x < 0.5 ? a : b;
}

// One pass, testing each inner sample against the line from the last kept sample to the next one.
// For 5, 5, 5, 6, 7 at 0 to 4 s, the sample at 2 s is kept because the line from 0 s to 3 s gives
// 5.67 there; those at 1 s and 3 s lie on their lines and go.
ParamSamples simplified(const ParamSamples& samples, const ParamDistance& distance) {
  if (samples.size() < 3) return samples;
  ParamSamples kept{samples.front()};
  for (std::size_t i = 1; i + 1 < samples.size(); ++i) {
    // These refer into kept, so they mustn't be used after the push below, which may move its
    // elements.
    const auto& [tk, vk] = kept.back();
    const auto& [ti, vi] = samples[i];
    const auto& [tn, vn] = samples[i + 1];
    const double span = seconds_between(tk, tn);
    // When the kept and next samples share a time there is no line to follow; at 0 the sample is
    // compared with the kept value, and a jump survives.
    const double m = span > 0 ? seconds_between(tk, ti) / span : 0;
    if (distance(vi, lerp(vk, vn, m)) > kOnTheLine) kept.push_back(samples[i]);
  }
  kept.push_back(samples.back());
  return kept;
}

std::uint64_t write(const LookBakerPoses& poses, Clip& clip, std::optional<LayoutSource> source) {
  // No pose says nothing about the clip's placement: it stays as it is.
  if (poses.empty()) return 0;
  const LookBakerPose& first = poses.front().second;
  const std::string key = effect_key(clip.id);
  const std::string corners = "fx_bake_" + key + "_corners";
  const std::string border = "fx_bake_" + key + "_border";
  const std::string shadow = "fx_bake_" + key + "_shadow";

  VideoProperties video = clip.video.value_or(VideoProperties{});
  video.layoutPreset.reset();
  // The rotation becomes 0 whatever the clip had, and its keyframes go below with the other
  // transform paths.
  video.transform = Transform{first.position, first.scale, 0};
  video.crop = Crop{first.crop_left, first.crop_top, first.crop_right, first.crop_bottom};
  if (source) {
    // Removed by type, enabled or not, so the clip never has both its own and a baked effect of
    // one kind, and a second bake doesn't add the same ids twice.
    std::erase_if(video.effects, [](const Effect& e) {
      return std::find(kStyleEffects.begin(), kStyleEffects.end(), e.type) != kStyleEffects.end();
    });
    // Looks at all the poses, not just the first: a border that goes from 0 to 8 needs its effect
    // from the start, at width 0, for the keyframes to act on.
    const auto any = [&poses](auto field) {
      return std::any_of(poses.begin(), poses.end(), [field](const auto& p) { return p.second.*field > 0; });
    };
    // Added even at radius 0, so the radius track written further down has its effect whenever
    // there is a source.
    video.effects.push_back(
        Effect{corners, "roundedCorners", true, {{"radius", ParamValue::number(first.corner_radius)}}});
    if (any(&LookBakerPose::border_width)) {
      video.effects.push_back(Effect{border,
                                     "border",
                                     true,
                                     {{"width", ParamValue::number(first.border_width)},
                                      {"color", ParamValue::color(first.border_colour)},
                                      {"inside", ParamValue::boolean(true)}}});
    }
    if (any(&LookBakerPose::shadow_opacity)) {
      video.effects.push_back(Effect{shadow,
                                     "dropShadow",
                                     true,
                                     {{"distance", ParamValue::number(first.shadow_distance)},
                                      {"angle", ParamValue::number(90)},
                                      {"blur", ParamValue::number(first.shadow_blur)},
                                      {"opacity", ParamValue::number(first.shadow_opacity)}}});
    }
  }
  // An opacity the clip animates itself is the user's: a pane that disappears doesn't hide that clip.
  const bool own_opacity = clip.keyframes.contains("video.opacity");
  if (!own_opacity) video.opacity = first.opacity;
  clip.video = video;
  // Checked against the new effect list, so keyframes of the style effects just removed go as
  // well. This has to come before the new tracks, which use the same transform and crop prefixes.
  std::erase_if(clip.keyframes, [&video](const auto& entry) {
    const std::string_view path = entry.first;
    return path.starts_with("video.transform.") || path.starts_with("video.crop.") || of_missing_effect(path, video);
  });

  std::uint64_t written = 0;
  const auto keyframe = [&](const std::string& path, const auto& value_of, const ParamDistance& distance) {
    ParamSamples samples;
    samples.reserve(poses.size());
    // Pose times are on the timeline, while keyframe times count from the clip's start.
    for (const auto& [t, pose] : poses) samples.emplace_back(t - clip.start, value_of(pose));
    // Each sample is compared with the first one, not its neighbour, so a slow drift still counts
    // as a change.
    const ParamValue& value = samples.front().second;
    if (std::none_of(samples.begin(), samples.end(),
                     [&](const auto& s) { return distance(s.second, value) > kSameValue; })) {
      return;
    }
    // Looked up only once a change is certain, because the lookup creates the track and would
    // leave an empty one behind. A track already there is replaced.
    std::vector<Keyframe>& track = clip.keyframes[path];
    track.clear();
    for (auto& [t, v] : simplified(samples, distance))
      track.push_back(Keyframe{t, std::move(v), Interpolation::linear});
    // Counts what is left after thinning, not the poses.
    written += track.size();
  };
  const auto number = [&](const std::string& path, double LookBakerPose::*field) {
    keyframe(
        path, [field](const LookBakerPose& p) { return ParamValue::number(p.*field); }, number_distance);
  };
  // Both components share one track, so a sample stays if either x or y leaves the line.
  keyframe(
      "video.transform.position", [](const LookBakerPose& p) { return ParamValue::point(p.position); }, point_distance);
  number("video.transform.scale", &LookBakerPose::scale);
  number("video.crop.left", &LookBakerPose::crop_left);
  number("video.crop.top", &LookBakerPose::crop_top);
  number("video.crop.right", &LookBakerPose::crop_right);
  number("video.crop.bottom", &LookBakerPose::crop_bottom);
  if (!own_opacity) number("video.opacity", &LookBakerPose::opacity);
  if (source) number("video.effects." + corners + ".radius", &LookBakerPose::corner_radius);
  // The effect is there only if some pose needed it, so asking the clip avoids a track that points
  // at nothing. The border colour is not tracked and keeps its first value.
  if (has_effect(video, border)) number("video.effects." + border + ".width", &LookBakerPose::border_width);
  if (has_effect(video, shadow)) {
    number("video.effects." + shadow + ".blur", &LookBakerPose::shadow_blur);
    number("video.effects." + shadow + ".distance", &LookBakerPose::shadow_distance);
    number("video.effects." + shadow + ".opacity", &LookBakerPose::shadow_opacity);
  }
  return written;
}

Project trimmed(const Project& project, Time start, Time duration) {
  const Time end = start + duration;
  ProjectCoordinator coordinator(project, 0);
  // The blade refuses Layout tracks outright (their regions have edits of their own), which would leave every
  // other track uncut; look tracks go with the look anyway.
  std::vector<std::string> ids;
  for (const Track* track : project.video_and_audio_tracks()) ids.push_back(track->id);
  for (const Track& track : project.lookTracks) {
    if (track.kind != TrackKind::layout) ids.push_back(track.id);
  }
  // Each cut is a batch of its own, so one failing doesn't take the other with it.
  for (const Time at : {start, end}) {
    // A cut that fails leaves the project as it was; the range is still kept below.
    (void)coordinator.apply(EditBatch::create("Cut at the range", {EditCommand{BladeArgs{.at = at, .trackIDs = ids}}}));
  }
  Project cut = *coordinator.snapshot().project;

  std::set<std::string> used;
  for (TrackList* list : {&cut.videoTracks, &cut.audioTracks, &cut.lookTracks}) {
    for (Track& track : *list) {
      // Touching the range isn't enough: for 2 to 5 s, a clip ending at 2 and one starting at 5
      // both go. A clip that couldn't be cut but overlaps stays at full length.
      std::erase_if(track.clips, [&](const Clip& c) { return !(c.start < end && end_of(c) > start); });
      // Collected after the removal, so media used only by removed clips isn't counted.
      for (const Clip& c : track.clips) {
        if (const MediaContent* media = c.content.as_media()) used.insert(media->mediaID);
      }
    }
  }
  // Goes by the item's role: an image stays even when no clip uses it.
  std::erase_if(cut.media, [&used](const MediaItem& m) { return m.role != MediaRole::image && !used.contains(m.id); });
  std::erase_if(cut.markers, [&](const Marker& m) { return m.time < start || m.time > end; });
  return cut;
}

}  // namespace corvelin::look_baker
