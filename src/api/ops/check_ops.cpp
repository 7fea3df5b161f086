/*
 * Answers the check operation: a request is decoded, turned into a job, run, and its result
 * written as JSON. prepare_check does the part that needs the service: it takes a snapshot of the
 * project, settles which stretches of time to look at, and fills either a cuts job or a full job.
 * check then runs that job through engine_fonts::with_preset_fonts. Bad combinations of options
 * are refused during preparation, before anything is run.
 */
#include "api/ops/check_ops.h"

#include <algorithm>
#include <set>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "api/codecs/time_text.h"
#include "api/ops/assets/engine_fonts.h"
#include "api/ops/image_ops.h"
#include "api/ops/transcript/transcript_tools.h"
#include "api/seams/analysis_source.h"
#include "api/service/engine_service.h"
#include "api/service/operation_catalogue.h"
#include "core/checks/coverage.h"
#include "core/checks/frame_runs.h"
#include "core/coordinator/project_coordinator.h"
#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/review/review_readouts.h"
#include "core/review/review_recorder.h"

namespace corvelin {
namespace {

constexpr std::string_view kNothingWaiting = "Nothing is waiting for review, so there was nothing to check.";
constexpr Time kChangePad{Time::per_second / 2};
// The refusal in prepare_check spells out both limits, so its text has to change along with them.
constexpr std::int64_t kMinCheckWidth = 64;
constexpr std::int64_t kMaxCheckWidth = 1920;

ServiceError check_refusal(std::string message) {
  return ServiceError::create(ServiceErrorCode::badRequest, std::move(message));
}

// An absent flag reads as false; a decoding error is handed back to the caller by TRY.
Result<bool, DecodeError> read_flag(const Obj& o, std::string_view key) {
  const auto value = TRY(o.opt<bool>(key));
  return value.value_or(false);
}

// Ranges that only touch don't count, as both comparisons are strict. Against a range of 2 to 4 s,
// a clip from 0 to 2 s is out and one from 3 to 5 s is in.
bool overlaps_a_range(Time start, Time end, const std::vector<TimeRange>& ranges) {
  return std::any_of(ranges.begin(), ranges.end(),
                     [&](const TimeRange& r) { return start < r.end() && r.start < end; });
}

// The screen recordings with a picture that a visible, enabled clip plays within the screen ranges.
std::vector<MediaItem> screen_media_playing(const Project& project, const std::vector<TimeRange>& screen_ranges) {
  // Collecting ids in a set first means that a recording played by several clips is listed once,
  // in the order of the project's media.
  std::set<std::string, std::less<>> playing;
  for (const Track& track : project.videoTracks) {
    if (track.hidden) continue;
    for (const Clip& clip : track.clips) {
      const MediaContent* media = clip.content.as_media();
      if (clip.enabled && media && overlaps_a_range(clip.start, end_of(clip), screen_ranges))
        playing.insert(media->mediaID);
    }
  }
  std::vector<MediaItem> items;
  for (const MediaItem& item : project.media) {
    if (item.role == MediaRole::screen && item.hasVideo && playing.contains(item.id)) items.push_back(item);
  }
  return items;
}

}  // namespace

// Reads the fields one by one without comparing them. Whether they fit together, and whether the
// width is in range, is decided in prepare_check.
Result<CheckRequest, DecodeError> JsonCodec<CheckRequest>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  CheckRequest request;
  request.from = TRY(time_text::decode_time(o, "from"));
  request.to = TRY(time_text::decode_time(o, "to"));
  request.changed = TRY(read_flag(o, "changed"));
  request.quick = TRY(read_flag(o, "quick"));
  request.cuts = TRY(read_flag(o, "cuts"));
  request.width = TRY(o.opt<std::int64_t>("width"));
  return request;
}

Json JsonCodec<CheckResult>::write(const CheckResult& result) {
  ObjOut out;
  out.put("ranges", result.ranges)
      .put("frames", result.frames)
      .put("seconds", result.seconds)
      .put("problems", result.problems)
      .put("notes", result.notes)
      .put("clipNames", result.clipNames)
      .put_opt("note", result.note)
      .put("ok", result.ok());
  if (!result.warnings.empty()) out.put("warnings", result.warnings);
  out.put_opt("cuts", result.cuts);
  // A cuts check writes "commands" even when the list is empty; a full check writes it only when
  // there is something in it.
  if (result.cut_check || !result.commands.empty()) out.put("commands", result.commands);
  out.put_opt("revision", result.revision);
  return Json::from(std::move(out));
}

namespace check_ops {

// Sorts the speech map into what the check can rely on and what it can't. A clip counts as speech
// when its media is neither music nor sound effects and has a transcript. Media of the same kind
// without one goes into the untranscribed list, for the caller to warn about.
CheckSpeech check_speech(const Project& project, seams::AnalysisSource& analysis) {
  const SpeechMap map = transcript_tools::speech_map(project, analysis);
  const std::set<std::string, std::less<>> untranscribed(map.untranscribed_media.begin(),
                                                         map.untranscribed_media.end());
  // An id that matches no media item counts as not speech, so it reaches neither list.
  const auto speech_media = [&](const std::string& id) {
    const MediaItem* item = project.media_item(id);
    return item && item->role != MediaRole::music && item->role != MediaRole::sfx;
  };
  CheckSpeech out;
  for (const Clip& clip : map.clips) {
    const MediaContent* media = clip.content.as_media();
    if (media && speech_media(media->mediaID) && !untranscribed.contains(media->mediaID)) {
      out.speech.speech_clips.insert(clip.id);
    }
  }
  // Runs after the clips are sorted, because a word is kept only if its clip made it into
  // speech_clips.
  for (const SpokenWord& word : map.words) {
    if (out.speech.speech_clips.contains(word.clip)) {
      out.speech.words.push_back(QualityCheckSpeechWord{word.text, word.start, word.end});
    }
  }
  for (const std::string& id : untranscribed) {
    if (speech_media(id)) out.untranscribed.push_back(id);
  }
  return out;
}

Result<CheckJob, ServiceError> prepare_check(EngineService& service, const CheckRequest& request) {
  // One snapshot supplies both the project and the revision stored in the job, so the two belong
  // together. `project` refers into it, so the snapshot must stay alive to the end of the
  // function.
  const ProjectSnapshot snapshot = service.coordinator()->snapshot();
  const Project& project = *snapshot.project;
  const Time duration = project.duration();
  const project_folder::ProjectFolder& folder = service.session()->folder();

  std::vector<TimeRange> ranges;
  std::optional<std::string> note;
  if (request.changed) {
    if (request.from || request.to) {
      return unexpected(check_refusal("Check what changed, or a stretch with from and to, not both."));
    }
    const ReviewLog log = service.session()->review()->log();
    for (const TimeRange& region : changed_regions(log, project)) {
      // Each region is widened by half a second on both sides and cut to the timeline. On a 10 s
      // timeline, 0.2 to 1 s becomes 0 to 1.5 s, while a region starting at 10.5 s or later has
      // nothing left and is dropped.
      const Time start = std::max(region.start - kChangePad, Time{});
      const Time end = std::min(region.end() + kChangePad, duration);
      if (start < end) ranges.push_back(TimeRange{start, end - start});
    }
    // Nothing to check is not an error here: the job is still made, with no ranges and this note.
    if (ranges.empty()) note = std::string(kNothingWaiting);
  } else {
    // A missing from means 0 and a missing or too late to means the end. On a 10 s timeline, 8 to
    // 20 s checks 8 to 10 s, but 12 to 20 s becomes 12 to 10 s and is refused below.
    const Time start = request.from.value_or(Time{});
    const Time end = std::min(request.to.value_or(duration), duration);
    if (start < Time{}) return unexpected(check_refusal("from can't be negative."));
    if (end - start <= Time{}) {
      return unexpected(check_refusal(fmt::format("Nothing to check between {} and {}: the timeline is {} long.",
                                                  display_text(start), display_text(end), display_text(duration))));
    }
    ranges.push_back(TimeRange{start, end - start});
  }
  // Padding can make neighbours overlap: 1 to 2 s and 2.5 to 3 s become 0.5 to 2.5 s and 2 to 3.5
  // s.
  ranges = quality_check::merge(ranges);

  // Settled before the width test and the render context, so a cuts check never looks at the width
  // and can't fail for want of a context.
  if (request.cuts) {
    if (request.quick)
      return unexpected(check_refusal("A cuts check renders nothing already, so it doesn't take quick."));
    CutCheckJob job{project, {}, ranges, folder, note, service.session()->jobs(), snapshot.revision};
    // The tracks are copied into the job, because these pointers lead into the project and the job
    // outlives this function's snapshot.
    for (const Track* track : transcript_tools::speech_tracks(project)) job.speech_tracks.push_back(*track);
    return CheckJob{std::move(job)};
  }

  const std::int64_t width = request.width.value_or(kDefaultWidth);
  if (width < kMinCheckWidth || width > kMaxCheckWidth) return unexpected(check_refusal("width is 64 to 1920 pixels."));
  auto context = image_ops::render_context(service, project, std::nullopt);
  if (!context) return unexpected(std::move(context.error()));

  FullCheckJob job;
  job.project = project;
  job.context = std::move(*context);
  job.ranges = ranges;
  job.folder = folder;
  job.cache_folder = folder.cache_folder() / "check";
  job.note = note;
  job.analysis = service.analysis();
  job.render = service.render();
  job.width = width;
  job.revision = snapshot.revision;
  // False for a quick check and when there are no ranges. The transcript warning and the screen
  // setup below both depend on it.
  job.render_frames = !request.quick && !ranges.empty();

  // Gathered for a quick check too; only the warning about missing transcripts is kept for checks
  // that render.
  CheckSpeech speech = check_speech(project, *service.analysis());
  job.speech = std::move(speech.speech);
  if (job.render_frames && !speech.untranscribed.empty()) {
    std::vector<std::string> names;
    for (const std::string& id : speech.untranscribed) {
      if (const MediaItem* item = project.media_item(id)) names.push_back(check::last_path_component(item->path));
    }
    job.warnings.push_back(
        fmt::format("No transcript yet for {}, so dead air isn't checked where it plays.", fmt::join(names, ", ")));
  }
  if (job.render_frames) {
    if (std::optional<Project> reduced = quality_check::screen_only(project)) {
      job.screen_ranges = quality_check::screen_ranges(project, ranges);
      if (!job.screen_ranges.empty()) {
        // A copy of the main context with only the project swapped, so that the other render
        // settings stay the same for both.
        seams::RenderContext screen = job.context;
        screen.project = std::move(*reduced);
        job.screen_context = std::move(screen);
        job.screen_media = screen_media_playing(project, job.screen_ranges);
      }
    }
  }
  return CheckJob{std::move(job)};
}

Result<CheckResult, ServiceError> check(EngineService& service, const CheckRequest& request) {
  auto job = prepare_check(service, request);
  if (!job) return unexpected(std::move(job.error()));
  // The job is moved into the callable, which then owns it. The lambda isn't mutable, so run() is
  // called on a const job.
  return engine_fonts::with_preset_fonts<CheckResult>(
      service, [job = std::move(*job)]() -> Result<CheckResult, ServiceError> { return job.run(); })();
}

namespace {

// Constructing this object at program start is what registers the operation. The call context
// isn't needed and is dropped.
const operation_catalogue::Registrar check_operation(
    ServiceOperation::check,
    operation_catalogue::typed<CheckRequest>([](EngineService& service, const CheckRequest& request,
                                                const CallContext&) -> Result<CheckResult, ServiceError> {
      return check(service, request);
    }));

}  // namespace
}  // namespace check_ops
}  // namespace corvelin
