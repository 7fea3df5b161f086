/*
 * Reads out which parameters of the named clips have keyframes, with their times, their values and
 * the values at the clip's first and last frame. The request is decoded, its names are checked,
 * and then each clip is looked up in one snapshot, its parameters are picked, sorted and sampled,
 * and the codecs write the result. One rule, matches, decides both which names may be asked for
 * and which parameters a name covers. A wrong name or an unknown clip refuses the whole request,
 * so a reply has an entry for each ID asked for, in the order asked.
 */
#include "api/ops/timeline/keyframes_op.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "api/ops/readouts/clip_content.h"
#include "api/ops/readouts/readout_lines.h"
#include "api/service/engine_service.h"
#include "api/service/operation_catalogue.h"
#include "api/service/request_lists.h"
#include "core/clip_settings/clip_parameters.h"
#include "core/coordinator/project_coordinator.h"
#include "core/history/track_labels.h"
#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/model/project.h"
#include "core/params/keyframes.h"

namespace corvelin {

namespace {

// The parameters with fixed names. They serve both to recognise a group such as "video.crop" and
// to fill the refusal text, so an addition here changes both. Effect parameters have an effect ID
// in their names and are handled apart in could_be_animated.
constexpr std::array<std::string_view, 9> kAnimated = {
    "video.transform.position", "video.transform.scale", "video.transform.rotation", "video.opacity", "video.crop.left",
    "video.crop.top",           "video.crop.right",      "video.crop.bottom",        "audio.gainDB"};

}  // namespace

template <>
struct JsonCodec<KeyframeListing> {
  static Json write(const KeyframeListing& k) {
    return Json::from(ObjOut()
                          .put("time", k.time)
                          .put("clipTime", k.clipTime)
                          .put("value", k.value)
                          .put("interpolation", k.interpolation));
  }
};
template <>
struct JsonCodec<AnimatedParameter> {
  static Json write(const AnimatedParameter& p) {
    return Json::from(ObjOut()
                          .put("parameter", p.parameter)
                          .put("count", p.count)
                          .put("first", p.first)
                          .put("last", p.last)
                          .put("firstValue", p.firstValue)
                          .put("lastValue", p.lastValue)
                          .put("atStart", p.atStart)
                          .put("atEnd", p.atEnd)
                          .put("constant", p.constant)
                          .put_opt("keyframes", p.keyframes));
  }
};
template <>
struct JsonCodec<ClipKeyframes> {
  static Json write(const ClipKeyframes& c) {
    ObjOut out;
    out.put("clipID", c.clipID)
        .put("track", c.track)
        .put("start", c.start)
        .put("end", c.end)
        .put("content", c.content)
        .put("parameters", c.parameters);
    // Written only when a requested name found nothing, whereas "parameters" is written even when
    // empty, so a clip with no keyframes reads as [].
    if (!c.notAnimated.empty()) out.put("notAnimated", c.notAnimated);
    return Json::from(std::move(out));
  }
};

// The plural field wins, and the singular one is read only when the plural is missing. A list may
// also be one text with commas: " b, ,a " gives b and a, with the blank entry dropped.
Result<KeyframesRequest, DecodeError> JsonCodec<KeyframesRequest>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  KeyframesRequest request;
  std::optional<std::vector<std::string>> clips = TRY(asset_types::decode_list(o, "clipIDs"));
  if (!clips) clips = TRY(asset_types::decode_list(o, "clipID"));
  request.clipIDs = clips.value_or(std::vector<std::string>{});
  request.parameters = TRY(asset_types::decode_list(o, "parameters"));
  if (!request.parameters) request.parameters = TRY(asset_types::decode_list(o, "parameter"));
  request.summary = TRY(o.get_or<bool>("summary", false));
  return request;
}

Json JsonCodec<KeyframesResult>::write(const KeyframesResult& r) {
  ObjOut out;
  out.put("revision", r.revision).put("clips", r.clips);
  if (r.summary) out.put("summary", true);
  return Json::from(std::move(out));
}

namespace keyframes_op {

// The next character has to be a dot, so that a name only covers whole parts: "video.crop" covers
// "video.crop.left" because the character at index 10 is a dot, while "vid" meets an "e" at index
// 3 and covers nothing. The length is compared first, so that index is inside the text.
bool matches(std::string_view parameter, std::string_view name) {
  return parameter == name ||
         (parameter.size() > name.size() && parameter.starts_with(name) && parameter[name.size()] == '.');
}

bool could_be_animated(std::string_view name) {
  if (animatable_parameter::is_known(name)) return true;
  for (std::string_view parameter : kAnimated)
    if (matches(parameter, name)) return true;
  // Checks only that the name lies in or above the effects. An effect ID that no clip has passes
  // too, and ends up in notAnimated instead of being refused.
  for (std::string_view group : {"video.effects", "audio.effects"})
    if (matches(name, group) || matches(group, name)) return true;
  return false;
}

Result<KeyframesResult, ServiceError> keyframes(EngineService& service, const KeyframesRequest& request) {
  const ProjectSnapshot snapshot = service.coordinator()->snapshot();
  const Project& project = *snapshot.project;
  // Each refusal carries the revision it was judged on, so a caller can tell which state of the
  // project lacked the clip.
  const auto refuse = [&](ServiceErrorCode code, std::string message) {
    ServiceError error = ServiceError::create(code, std::move(message));
    error.revision = snapshot.revision;
    return unexpected(std::move(error));
  };
  if (request.clipIDs.empty()) {
    return refuse(ServiceErrorCode::badRequest,
                  "Name a clip: nimbrello keyframes <clip id>. `nimbrello clips` lists them.");
  }
  // A missing list and an empty one come to the same: no filter, so every parameter with keyframes
  // is listed.
  const std::vector<std::string> wanted = request.parameters.value_or(std::vector<std::string>{});
  for (const std::string& name : wanted) {
    if (!could_be_animated(name)) {
      return refuse(ServiceErrorCode::badRequest,
                    fmt::format("{} isn't a parameter keyframes animate. They are {}, and "
                                "video.effects.<effect id>.<param> or audio.effects.<effect id>.<param>.",
                                name, fmt::join(kAnimated, ", ")));
    }
  }

  const std::map<std::string, std::string> labels = TrackLabels::of(project);
  const timeline_dump::MediaNames names = timeline_dump::media_names(project);
  const Time frame = project.settings.frameRate.frame_duration();
  KeyframesResult result;
  result.revision = snapshot.revision;
  result.summary = request.summary;
  for (const std::string& id : request.clipIDs) {
    const Track* track = nullptr;
    const Clip* clip = nullptr;
    // Video tracks are searched first, then audio, then look tracks, and the first clip with the
    // ID is kept by the `!clip` test. Both pointers lead into the snapshot's project, so nothing
    // is copied.
    for (const TrackList* tracks : {&project.videoTracks, &project.audioTracks, &project.lookTracks}) {
      for (const Track& t : *tracks) {
        for (const Clip& c : t.clips) {
          if (!clip && c.id == id) {
            clip = &c;
            track = &t;
          }
        }
      }
    }
    // Drops what was gathered for earlier clips: asked for a, nope and b, the answer is only that
    // nope isn't there.
    if (!clip)
      return refuse(ServiceErrorCode::notFound, fmt::format("There's no clip {}. `nimbrello clips` lists them.", id));

    std::vector<std::string> kept;
    for (const auto& [name, _] : clip->keyframes) {
      const bool covered = wanted.empty() || std::any_of(wanted.begin(), wanted.end(),
                                                         [&](const std::string& w) { return matches(name, w); });
      if (covered) kept.push_back(name);
    }
    // The start of the last frame shown, counted from the clip's start: a 4 s clip at 25 frames a
    // second gives 3.96. For a clip shorter than a frame the difference is negative, and 0 makes
    // its last frame its first.
    const Time last_frame = std::max(clip->duration - frame, Time{0});
    const VideoProperties video = clip->video.value_or(VideoProperties{});
    ClipKeyframes listed;
    listed.clipID = clip->id;
    const auto label = labels.find(track->id);
    listed.track = label != labels.end() ? label->second : track->name;
    listed.start = clip->start;
    listed.end = clip->start + clip->duration;
    listed.content = timeline_dump::content(*clip, project, names);
    for (const std::string& name : kept) {
      // Sorts a copy, since the snapshot is only read. The names came from this same map, so at()
      // finds each of them.
      std::vector<Keyframe> sorted = clip->keyframes.at(name);
      // Everything below reads the first and last keyframe, so there has to be at least one.
      if (sorted.empty()) continue;
      // Stable, so keyframes at the same time stay in stored order and the last one stored gives
      // lastValue: with 1 and then 0.5 both at 2 s, it is 0.5.
      std::stable_sort(sorted.begin(), sorted.end(),
                       [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
      const bool hue = clip_is_wheel_hue(video, name);
      AnimatedParameter p;
      p.parameter = name;
      p.count = static_cast<std::int64_t>(sorted.size());
      // Keyframe times count from the clip's start; adding that start puts them on the timeline,
      // so a keyframe at 1 s in a clip that starts at 14 is given as 15.
      p.first = clip->start + sorted.front().time;
      p.last = clip->start + sorted.back().time;
      p.firstValue = sorted.front().value;
      p.lastValue = sorted.back().value;
      // Sampled at the clip's first and last frame, which can differ from the first and last
      // keyframe when those lie further in or past the last frame. The nearest keyframe's value
      // stands in if value_at gives none.
      p.atStart = value_at(sorted, Time{0}, hue).value_or(sorted.front().value);
      p.atEnd = value_at(sorted, last_frame, hue).value_or(sorted.back().value);
      // Compares values only, so a single keyframe, or several with one value, is constant
      // whatever the interpolation.
      p.constant =
          std::all_of(sorted.begin(), sorted.end(), [&](const Keyframe& k) { return k.value == sorted.front().value; });
      if (!request.summary) {
        std::vector<KeyframeListing> listing;
        for (const Keyframe& k : sorted) listing.push_back({clip->start + k.time, k.time, k.value, k.interpolation});
        p.keyframes = std::move(listing);
      }
      listed.parameters.push_back(std::move(p));
    }
    // Here the requested name is held against the parameters found. A group is listed under its
    // own name, and only if none of its members is animated: "video.crop" isn't listed when just
    // the left edge has keyframes.
    for (const std::string& name : wanted) {
      const bool covers = std::any_of(kept.begin(), kept.end(), [&](const std::string& k) { return matches(k, name); });
      if (!covers) listed.notAnimated.push_back(name);
    }
    result.clips.push_back(std::move(listed));
  }
  return result;
}

}  // namespace keyframes_op

namespace {

const operation_catalogue::Registrar keyframes_operation(
    ServiceOperation::keyframes,
    operation_catalogue::typed<KeyframesRequest>([](EngineService& service, const KeyframesRequest& request,
                                                    const CallContext&) {
      return keyframes_op::keyframes(service, request);
    }));

}  // namespace
}  // namespace corvelin
