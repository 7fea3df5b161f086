/*
 * Answers the loudness operation in two modes. Without range options it returns the base report of
 * media and clip levels as loudness_effects built it. With a range, step, threshold, track names
 * or gain check it goes on to validate the request, pick a step and have the render backend
 * measure the mix, then adds peaks found in that curve and the gain check. Refusals of the request
 * itself come before the measuring, so a bad range or track name starts none. The codecs at the
 * top carry requests and results from and to JSON.
 */
#include "api/ops/loudness_ops.h"

#include <algorithm>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "api/codecs/time_text.h"
#include "api/ops/image_ops.h"
#include "api/ops/loudness_effects.h"
#include "api/ops/readouts/readout_order.h"
#include "api/seams/render_backend.h"
#include "api/service/engine_service.h"
#include "api/service/operation_catalogue.h"
#include "core/coordinator/project_coordinator.h"
#include "core/editing/audio_levels.h"
#include "core/editing/edit_context.h"
#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/model/tri_state.h"
#include "core/text/unicode_text.h"

namespace corvelin {
namespace {

// Text is split at commas with blanks trimmed and empty parts dropped: "Mic, ,Music" gives Mic and
// Music. A text such as " , " gives an empty list, which loudness() treats like no names. Anything
// but text is decoded as an optional array.
Result<std::optional<std::vector<std::string>>, DecodeError> decode_tracks(const Obj& o) {
  const Json* raw = o.raw("tracks");
  if (raw && raw->is_string()) {
    std::vector<std::string> names;
    std::string_view rest = *raw->as_string();
    while (true) {
      const std::size_t comma = rest.find(',');
      const std::string_view part = trim_whitespace_and_newlines(rest.substr(0, comma));
      if (!part.empty()) names.emplace_back(part);
      // Has to come before the prefix is removed: npos + 1 wraps to 0, so nothing would be removed
      // and the loop would never end.
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
    return std::optional(std::move(names));
  }
  return o.opt<std::vector<std::string>>("tracks");
}

template <class T>
Json array_json(const std::vector<T>& values) {
  Array out;
  out.reserve(values.size());
  for (const T& value : values) out.push_back(seams::to_json(value));
  return Json(std::move(out));
}

}  // namespace

Result<LoudnessRequest, DecodeError> JsonCodec<LoudnessRequest>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  LoudnessRequest request;
  request.mediaID = TRY(o.opt<std::string>("mediaID"));
  request.from = TRY(time_text::decode_time(o, "from"));
  request.to = TRY(time_text::decode_time(o, "to"));
  request.step = TRY(time_text::decode_time(o, "step"));
  request.tracks = TRY(decode_tracks(o));
  request.gains = TRY(o.opt<bool>("gains"));
  request.over = TRY(o.opt<double>("over"));
  return request;
}

Json JsonCodec<MediaLoudness>::write(const MediaLoudness& media) {
  return Json::from(ObjOut()
                        .put("mediaID", media.mediaID)
                        .put("path", media.path)
                        .put_opt("integratedLUFS", media.integratedLUFS)
                        .put_opt("truePeakDBTP", media.truePeakDBTP)
                        .put_opt("loudnessRange", media.loudnessRange)
                        .put("state", media.state));
}

// The field called gain is written as "gainDB"; the other keys match their field names.
Json JsonCodec<ClipLevel>::write(const ClipLevel& level) {
  return Json::from(ObjOut()
                        .put("clipID", level.clipID)
                        .put("mediaID", level.mediaID)
                        .put("track", level.track)
                        .put("gainDB", level.gain)
                        .put_opt("normalizeTo", level.normalizeTo)
                        .put_opt("normalizeGainDB", level.normalizeGainDB)
                        .put("speech", level.speech)
                        .put_opt("peakDBTP", level.peakDBTP)
                        .put_opt("limiterCeiling", level.limiterCeiling)
                        .put("muted", level.muted));
}

Json JsonCodec<PeakStretch>::write(const PeakStretch& stretch) {
  return Json::from(ObjOut()
                        .put("start", stretch.start)
                        .put("end", stretch.end)
                        .put("peakDBFS", stretch.peakDBFS)
                        .put("windows", stretch.windows));
}

Json JsonCodec<LoudnessPeaks>::write(const LoudnessPeaks& peaks) {
  return Json::from(
      ObjOut().put("threshold", peaks.threshold).put("windows", peaks.windows).put("stretches", peaks.stretches));
}

Json JsonCodec<LoudnessResult>::write(const LoudnessResult& result) {
  ObjOut out;
  out.put("target", result.target)
      .put("truePeakCeiling", result.truePeakCeiling)
      .put("speechLoudness", result.speechLoudness)
      .put("media", result.media)
      .put("clips", result.clips)
      .put_opt("tracks", result.tracks)
      .put_opt("peaks", result.peaks);
  // The curve and the gain rows are records of the seams namespace, so they are turned into JSON
  // by seams::to_json first and put in as finished values.
  if (result.curve) out.put_json("curve", seams::to_json(*result.curve));
  if (result.gains) out.put_json("gains", array_json(*result.gains));
  return Json::from(std::move(out));
}

namespace sound_check {

// Names are resolved to ids first, and the tracks are then taken from the project by id. The order
// of the names therefore doesn't matter, and when two tracks share a name the first in the project
// is picked.
Result<std::vector<Track>, ServiceError> audio_tracks_named(const std::vector<std::string>& names,
                                                            const Project& project) {
  const auto matches = [](const Track& track, const std::string& name) {
    return track.id == name || to_lower(track.name) == to_lower(name);
  };
  std::vector<std::string_view> audio_names;
  for (const Track& track : project.audioTracks) audio_names.push_back(track.name);
  // A set, so that an id and a name for the same track, such as "a2" and "Music", select it once.
  std::set<std::string> ids;
  for (const std::string& name : names) {
    const auto audio = std::find_if(project.audioTracks.begin(), project.audioTracks.end(),
                                    [&](const Track& track) { return matches(track, name); });
    if (audio != project.audioTracks.end()) {
      ids.insert(audio->id);
      continue;
    }
    // Video tracks are searched just to choose the better error, and after the audio tracks, so a
    // name that both kinds carry picks the audio track.
    const auto video = std::find_if(project.videoTracks.begin(), project.videoTracks.end(),
                                    [&](const Track& track) { return matches(track, name); });
    if (video != project.videoTracks.end()) {
      return unexpected(
          ServiceError::create(ServiceErrorCode::badRequest,
                               fmt::format("{} is a video track, and they don't play sound. Pick audio tracks: {}.",
                                           video->name, fmt::join(audio_names, ", "))));
    }
    return unexpected(ServiceError::create(
        ServiceErrorCode::notFound,
        fmt::format("No audio track called \"{}\". Audio tracks: {}.", name, fmt::join(audio_names, ", "))));
  }
  return timeline_dump::audio_tracks_with_ids(project, ids);
}

}  // namespace sound_check

namespace loudness_ops {
namespace {

ServiceError bad_request(std::string message) {
  return ServiceError::create(ServiceErrorCode::badRequest, std::move(message));
}

constexpr std::int64_t tenth = Time::per_second / 10;
constexpr std::int64_t max_rows = 100000;

}  // namespace

Result<Time, ServiceError> loudness_step(std::optional<Time> given, Time length) {
  if (given) {
    // Tested before rounding, so 0.06 s is refused and not rounded up to 0.1 s. It also keeps the
    // numerator below positive, where integer division rounds down.
    if (given->flicks < tenth) return unexpected(bad_request("--step is at least 0.1 s, the meter's block."));
    // To tenths, halves up; a tenth of a second is a whole number of 48 kHz samples.
    const std::int64_t tenths = (given->flicks - tenth / 2) / tenth + 1;
    // For 0.25 s the sum is (2.5 - 0.5) + 1 = 3 tenths; for 0.24 s it is 1.9 cut to 1, plus 1, so
    // 2 tenths.
    const Time step{tenths * tenth};
    // Counts a last partial step as a row. At 0.1 s a length of 10000 s is exactly 100000 rows and
    // passes; the least bit more leaves a remainder and is refused.
    if (length.flicks / step.flicks > max_rows ||
        (length.flicks / step.flicks == max_rows && length.flicks % step.flicks > 0)) {
      return unexpected(
          bad_request(fmt::format("That's more than {} rows. Use a bigger --step or a shorter range.", max_rows)));
    }
    return step;
  }
  // Must stay in ascending order, since the first step that fits is taken and should be the
  // finest.
  constexpr std::int64_t ladder[] = {1, 2, 5, 10, 20, 50, 100, 150, 300, 600, 1200, 3000};  // tenths
  for (const std::int64_t tenths : ladder) {
    const Time step{tenths * tenth};
    // The same rounding up of the row count, against 60. For 300 s a 2 s step gives 150 rows and
    // fails, while 5 s gives exactly 60 and is taken. For 6.1 s, 0.1 s gives 61, so 0.2 s is
    // taken.
    if (length.flicks / step.flicks < 60 || (length.flicks / step.flicks == 60 && length.flicks % step.flicks == 0)) {
      return step;
    }
  }
  // Reached when the length is over 5 hours, which is 60 rows of the ladder's last step, 300 s.
  return Time{600 * Time::per_second};
}

std::vector<std::string> playing_tracks(const Project& project, Time start, Time end) {
  // A track that is both soloed and muted doesn't count as soloing; otherwise it would silence the
  // others while being silent itself.
  const bool soloing = std::any_of(project.audioTracks.begin(), project.audioTracks.end(),
                                   [](const Track& track) { return track.solo && !track.muted; });
  std::vector<std::string> out;
  for (const Track& track : project.audioTracks) {
    if (track.muted || (soloing && !track.solo)) continue;
    const bool sounds = std::any_of(track.clips.begin(), track.clips.end(), [&](const Clip& clip) {
      // The overlap is half open: a clip that starts exactly at the range's end, or ends exactly
      // at its start, doesn't sound in it. A clip without audio properties counts as having its
      // sound on.
      return clip.enabled && !(clip.audio && clip.audio->muted) && clip.start < end && start < end_of(clip);
    });
    if (sounds) out.push_back(track.id);
  }
  return out;
}

// Relies on the points being in time order, since each one is compared with the last point that
// passed and can extend just the latest stretch.
LoudnessPeaks peaks(const seams::MixLoudness& curve, double over) {
  const Time half{Time::per_second / 5};
  LoudnessPeaks out;
  out.threshold = over;
  std::optional<Time> previous;
  for (const seams::LoudnessPoint& point : curve.points) {
    // A point without a peak is skipped, and so is one exactly at the threshold.
    if (!point.peak || !(*point.peak > over)) continue;
    ++out.windows;
    // The window is cut to the curve's range, so a point at its very start covers 0.2 s and not
    // 0.4 s.
    const Time start = std::max(point.time - half, curve.start);
    const Time end = std::min(point.time + half, curve.end);
    // Merging goes by the distance between points, not by touching windows. With a 1 s step,
    // points at 2 s and 3 s become one stretch from 1.8 s to 3.2 s. One point below the threshold
    // in between makes the distance two steps and starts a new stretch.
    if (!previous || point.time - *previous > curve.step || out.stretches.empty()) {
      out.stretches.push_back(PeakStretch{start, end, *point.peak, 1});
    } else {
      PeakStretch& last = out.stretches.back();
      last.end = end;
      last.peakDBFS = std::max(last.peakDBFS, *point.peak);
      ++last.windows;
    }
    previous = point.time;
  }
  return out;
}

Result<LoudnessResult, ServiceError> loudness(EngineService& service, const LoudnessRequest& request) {
  // Built in both modes and before the other checks, so an unknown media id is refused first.
  LoudnessResult result = TRY(loudness_effects::loudness_media_id(service, request.mediaID));
  const bool named = request.tracks && !request.tracks->empty();
  const bool gains = flag_or(request.gains, false);
  if (!request.from && !request.to && !request.step && !request.over && !named && !gains) return result;
  if (request.mediaID) {
    return unexpected(bad_request(
        "A range, step or tracks measure the mix on the timeline, so leave out the media ID (or leave them out to "
        "see that file's loudness)."));
  }
  // A copy of the project, so the range, the track lookup, the measured mix and the gain check all
  // work from the same state.
  const Project project = *service.coordinator()->snapshot().project;
  const Time start = request.from.value_or(Time{});
  const Time end = request.to.value_or(project.duration());
  if (start < Time{}) return unexpected(bad_request("--from can't be before 0."));
  if (!(start < end)) {
    return unexpected(
        bad_request(fmt::format("The range is empty ({} to {}).", display_text(start), display_text(end))));
  }
  std::optional<Time> given = request.step;
  // A threshold without a step sets 0.4 s, the width of the window peaks() gives each point, so
  // neighbouring windows meet without gaps. It counts as a given step, so the row limit applies
  // too.
  if (!given && request.over) given = Time{4 * tenth};
  const Time step = TRY(loudness_step(given, end - start));

  std::vector<Track> chosen;
  if (named) chosen = TRY(sound_check::audio_tracks_named(*request.tracks, project));

  const seams::RenderContext context = TRY(image_ops::render_context(service, project, std::nullopt));
  // The solo goes into a second context, because the gain check below needs the mix as the project
  // has it.
  seams::RenderContext measured = context;
  IdSet chosen_ids;
  for (const Track& track : chosen) chosen_ids.insert(track.id);
  if (named) measured.project = audio_levels::soloing(project, chosen_ids);

  result.curve = TRY(service.render()->loudness(measured, start, end, step));
  if (named) {
    std::vector<std::string> names;
    // Names are reported as the project spells them and in its order, not as the request gave
    // them.
    for (const Track& track : chosen) names.push_back(track.name);
    result.tracks = std::move(names);
  }
  if (request.over) result.peaks = peaks(*result.curve, *request.over);
  if (gains) {
    std::vector<std::string> ids;
    if (named) {
      for (const Track& track : chosen) ids.push_back(track.id);
    } else {
      // Without names the check covers the tracks that can be heard in the range.
      ids = playing_tracks(project, start, end);
    }
    result.gains = TRY(service.render()->check_gains(context, start, end, ids));
  }
  return result;
}

namespace {

// The object exists for its constructor, which runs during static initialization and ties the
// operation to loudness().
const operation_catalogue::Registrar loudness_operation(
    ServiceOperation::loudness,
    operation_catalogue::typed<LoudnessRequest>([](EngineService& service, const LoudnessRequest& request,
                                                   const CallContext&) { return loudness(service, request); }));

}  // namespace
}  // namespace loudness_ops
}  // namespace corvelin
