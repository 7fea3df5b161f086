/*
 * Renders part of the edit to a file. A request is decoded, then turned into a job either for one
 * range of the timeline, perhaps with some audio tracks soloed, or for the changed stretches
 * joined into a timeline of their own. Both ways settle the preset, then the output path, then the
 * plan, and a refusal at one of these steps ends the request before a job exists. The registration
 * at the end runs the job at once.
 */
#include "api/ops/clip_ops.h"

#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "api/codecs/time_text.h"
#include "api/ops/assets/engine_fonts.h"
#include "api/ops/export_ops.h"
#include "api/ops/image_ops.h"
#include "api/ops/loudness_ops.h"
#include "api/ops/review_ops.h"
#include "api/service/engine_service.h"
#include "api/service/operation_catalogue.h"
#include "api/service/request_lists.h"
#include "core/coordinator/project_coordinator.h"
#include "core/editing/audio_levels.h"
#include "core/files/project_folder.h"
#include "core/json/obj.h"
#include "core/review/review_readouts.h"
#include "core/review/review_recorder.h"
#include "core/text/unicode_text.h"

namespace corvelin {
namespace {

ServiceError clip_refusal(std::string message) {
  return ServiceError::create(ServiceErrorCode::badRequest, std::move(message));
}

// No name means the review preset; a name that can't be found is refused here, before a path is
// chosen.
Result<render::ExportPreset, ServiceError> clip_preset(const std::optional<std::string>& name) {
  std::optional<render::ExportPreset> named = TRY(export_ops::preset_named(name));
  return named ? std::move(*named) : render::ExportPreset::review();
}

std::filesystem::path in_review_folder(EngineService& service, const std::string& name) {
  return service.session()->folder().review_folder() / project_folder::path_of_text(name);
}

// Compared in lower case, so a.WAV counts as a sound file and a.MP3 doesn't.
bool names_sound_file(const std::filesystem::path& path) {
  const std::string extension = to_lower(project_folder::path_text(path.extension()));
  return extension == ".m4a" || extension == ".wav";
}

// Tells a missing time from an unreadable one: decode_time reports the latter itself, and its
// empty answer becomes the missing key error.
Result<Time, DecodeError> required_clip_time(const Obj& o, std::string_view key) {
  const std::optional<Time> time = TRY(time_text::decode_time(o, key));
  if (!time) return unexpected(service_types::missing_key(key));
  return *time;
}

}  // namespace

Result<ClipRequest, DecodeError> JsonCodec<ClipRequest>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  ClipRequest request;
  request.review = TRY(o.get_or<bool>("review", false));
  // Decides whether the times are required. A review clip makes no use of them, but one that is
  // present must still be readable; a missing one becomes 0.
  if (request.review) {
    request.start = TRY(time_text::decode_time(o, "start")).value_or(Time{});
    request.end = TRY(time_text::decode_time(o, "end")).value_or(Time{});
  } else {
    request.start = TRY(required_clip_time(o, "start"));
    request.end = TRY(required_clip_time(o, "end"));
  }
  request.preset = TRY(o.opt<std::string>("preset"));
  // An empty list stays apart from no list: a range clip takes both as the whole mix, a review
  // clip refuses the empty one.
  request.tracks = TRY(service_types::decode_list(o));
  request.audioOnly = TRY(o.get_or<bool>("audioOnly", false));
  request.output = TRY(o.opt<std::string>("output"));
  return request;
}

namespace clip_ops {

Result<RenderJob, ServiceError> prepare_clip(EngineService& service, const ClipRequest& request) {
  if (request.review) return prepare_review_clip(service, request);
  // Refuses equal times too, so the range below is longer than 0. It comes before the check for a
  // negative start, so -1 to -2 gets this message.
  if (!(request.start < request.end)) {
    return unexpected(clip_refusal(fmt::format("The clip's end ({}) must be after its start ({}).",
                                               display_text(request.end), display_text(request.start))));
  }
  if (request.start < Time{}) return unexpected(clip_refusal("The clip can't start before 0."));
  render::ExportPreset preset = TRY(clip_preset(request.preset));
  // A range holds a length, not an end: 65 to 80 becomes a start of 65 and a duration of 15.
  preset.range = TimeRange{request.start, request.end - request.start};
  // Copied out of the snapshot so that soloing changes this render alone.
  Project copy = *service.coordinator()->snapshot().project;

  std::optional<std::vector<std::string>> track_names;
  if (request.tracks && !request.tracks->empty()) {
    const std::vector<Track> tracks = TRY(sound_check::audio_tracks_named(*request.tracks, copy));
    IdSet ids;
    std::vector<std::string> names;
    for (const Track& track : tracks) {
      ids.insert(track.id);
      // Taken from the project's track, not the request, so voice appears as Voice in the file
      // name.
      names.push_back(track.name);
    }
    copy = audio_levels::soloing(copy, ids);
    // Soloed tracks keep their own levels: no loudness target pulls them up to a finished mix.
    preset.loudness_target.reset();
    preset.true_peak_ceiling.reset();
    track_names = std::move(names);
  }

  std::filesystem::path output;
  if (request.output) {
    output = image_ops::output_path(service, *request.output);
    // Only a path given by the caller needs this; the default name below gets .m4a by itself.
    if (request.audioOnly && !names_sound_file(output)) {
      return unexpected(clip_refusal(fmt::format("Sound alone goes in a .m4a or .wav file, not {}.",
                                                 project_folder::path_text(output.filename()))));
    }
  } else {
    const std::string tracks_part = track_names ? fmt::format(" {}", fmt::join(*track_names, "+")) : std::string();
    output = in_review_folder(
        service, fmt::format("review {}-{}{}{}", time_text::file_safe(request.start), time_text::file_safe(request.end),
                             tracks_part, request.audioOnly ? ".m4a" : ".mp4"));
  }
  // audioOnly isn't handed on: from here the extension of the output is what carries it.
  const render::ExportPlan plan = TRY(export_ops::export_plan(service, preset, std::nullopt, false));
  return render_jobs::prepare_render(service, plan, output, std::move(copy), std::move(track_names), true);
}

Result<RenderJob, ServiceError> prepare_review_clip(EngineService& service, const ClipRequest& request) {
  if (request.tracks || request.audioOnly) {
    return unexpected(clip_refusal(
        "A review clip plays the whole mix; render a stretch with start and end for some tracks or the sound "
        "alone."));
  }
  // One snapshot supplies both the project and the revision in the file name, so the two agree
  // even if an edit lands meanwhile.
  const ProjectSnapshot snapshot = service.coordinator()->snapshot();
  const Project& project = *snapshot.project;
  const ReviewLog log = service.session()->review()->log();
  const std::vector<TimeRange> regions = changed_regions(log, project);
  std::vector<TimeRange> stretches = review_ops::review_stretches(regions, project);
  if (stretches.empty()) {
    return unexpected(ServiceError::create(
        ServiceErrorCode::notFound,
        "Nothing is waiting for review, so there's nothing to render. Give a start and an end for a clip of any "
        "stretch."));
  }
  Project joined = TRY(review_ops::showing_only(stretches, project));
  render::ExportPreset preset = TRY(clip_preset(request.preset));
  // Must be read before joined is moved into the job below. The stretches lie back to back from 0,
  // so 2 and 3 seconds give a range from 0 to 5.
  preset.range = TimeRange{Time{}, joined.duration()};
  const std::filesystem::path output =
      request.output ? image_ops::output_path(service, *request.output)
                     : in_review_folder(service, fmt::format("review changes r{}.mp4", snapshot.revision));
  const render::ExportPlan plan = TRY(export_ops::export_plan(service, preset, std::nullopt, false));
  RenderJob job = TRY(render_jobs::prepare_render(service, plan, output, std::move(joined), std::nullopt, true));
  // The job is wrapped to add the stretches to its outcome, which happens only when the render
  // succeeds; a failure is passed on unchanged.
  return RenderJob([job = std::move(job), stretches = std::move(stretches)]() -> Result<ExportOutcome, ServiceError> {
    ExportOutcome outcome = TRY(job());
    outcome.reviewStretches = stretches;
    return outcome;
  });
}

}  // namespace clip_ops

namespace {

// Rendered at once on the request's thread, as an export is.
const operation_catalogue::Registrar clip_operation(
    ServiceOperation::clip,
    operation_catalogue::typed<ClipRequest>([](EngineService& service, const ClipRequest& request,
                                               const CallContext&) -> Result<ExportOutcome, ServiceError> {
      RenderJob job = TRY(clip_ops::prepare_clip(service, request));
      // The trailing call runs the wrapped job here, so the request waits for the render and
      // answers with its outcome.
      return engine_fonts::with_preset_fonts<ExportOutcome>(service, std::move(job))();
    }));

}  // namespace
}  // namespace corvelin
