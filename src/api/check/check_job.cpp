/*
 * Runs a prepared check and gathers its findings into one CheckResult. A full check reads frame
 * times, measures the screen and picture passes through the cache, passes everything to
 * quality_check::problems and splits the findings into problems and notes. A cut check hands the
 * speech tracks to cut_check::run and takes over its findings and commands. CheckJob::run picks
 * between the two, and the functions in check name the clips and order the fixes.
 */
#include "api/check/check_job.h"

#include <algorithm>
#include <chrono>
#include <set>

#include <fmt/format.h>

#include "api/check/check_cache.h"
#include "api/check/cut_check.h"
#include "api/seams/analysis_source.h"
#include "api/seams/render_backend.h"
#include "core/checks/check_run.h"
#include "core/json/utf8.h"
#include "core/look/layout_presets.h"
#include "core/look/zoom.h"
#include "core/text/path_parts.h"
#include "media/io/probe/frame_times.h"

namespace corvelin {
namespace {

using CheckClock = std::chrono::steady_clock;

double check_seconds_since(CheckClock::time_point start) {
  return std::chrono::duration<double>(CheckClock::now() - start).count();
}

// The first `count` characters of the text.
std::string first_characters(std::string_view text, std::size_t count) {
  std::size_t at = 0;
  // Steps by decoded characters, so the cut never falls inside one: two characters of "née" end
  // after byte 3, not 2.
  for (std::size_t taken = 0; at < text.size() && taken < count; ++taken) utf8::decode_next(text, at);
  return utf8::lossy(text.substr(0, at));
}

// The callback refers to the backend pointer and the context without copying them, so both must
// outlive it. Width and scanlines must equal those given to CheckCache::scan, whose keys are built
// from them; otherwise frames would be stored under the wrong key.
CheckRender pass_render(const std::shared_ptr<seams::RenderBackend>& backend, const seams::RenderContext& context,
                        std::int64_t width, bool scanlines) {
  return [&backend, &context, width, scanlines](const std::vector<TimeRange>& ranges) {
    return backend->scan(context, ranges, width, scanlines);
  };
}

}  // namespace

namespace check {

// A kind not listed here ends up among the notes, and since fix_commands is given only the
// problems, a fix attached to it is not offered.
bool is_problem_kind(CheckProblemKind kind) {
  switch (kind) {
    case CheckProblemKind::gap:
    case CheckProblemKind::black:
    case CheckProblemKind::flicker:
    case CheckProblemKind::unkeyed:
    case CheckProblemKind::whiteBlock:
    case CheckProblemKind::clippedWord: return true;
    default: return false;
  }
}

// The set names a clip once even if several findings share it. An id the project does not know
// gets no entry, so a reader of the map must allow for gaps.
std::map<std::string, std::string> clip_names(const std::vector<CheckProblem>& findings, const Project& project) {
  std::set<std::string> ids;
  for (const CheckProblem& finding : findings) ids.insert(finding.clipIDs.begin(), finding.clipIDs.end());
  std::map<std::string, std::string> names;
  for (const std::string& id : ids) {
    if (const Clip* clip = project.clip(id)) names.emplace(id, check_name(*clip, project));
  }
  return names;
}

std::vector<EditCommand> fix_commands(const std::vector<CheckProblem>& problems) {
  std::vector<const CheckProblem*> fixable;
  for (const CheckProblem& problem : problems) {
    if (problem.fix) fixable.push_back(&problem);
  }
  // Latest start first: problems at 5, 20 and 12 seconds give commands for 20, 12 and 5. A command
  // that shifts what follows it then leaves the places of the remaining ones alone. Problems with
  // the same start keep their order.
  std::stable_sort(fixable.begin(), fixable.end(),
                   [](const CheckProblem* a, const CheckProblem* b) { return a->start > b->start; });
  std::vector<EditCommand> commands;
  for (const CheckProblem* problem : fixable) commands.push_back(*problem->fix);
  return commands;
}

std::string check_name(const Clip& clip, const Project& project) {
  // An empty name counts as none, so the content decides.
  if (clip.name && !clip.name->empty()) return *clip.name;
  if (const MediaContent* media = clip.content.as_media()) {
    const MediaItem* item = project.media_item(media->mediaID);
    // Without its media item the clip goes by the bare media id.
    return item ? last_path_component(item->path) : media->mediaID;
  }
  if (const TextContent* text = clip.content.as_text()) {
    return fmt::format("title \"{}\"", first_characters(text->text, 30));
  }
  if (const GraphicContent* graphic = clip.content.as_graphic()) {
    return graphic->template_name == "sectionCard" ? "section card" : "graphic " + graphic->template_name;
  }
  if (clip.content.as_solid()) return "solid";
  if (const LayoutRegion* layout = clip.content.as_layout()) return summary(*layout);
  if (const ZoomRegion* zoom = clip.content.as_zoom()) return zoom->summary();
  // Reached by whatever content none of the tests above recognised.
  return "adjustment layer";
}

std::string last_path_component(std::string_view path) {
  const std::optional<std::string_view> last = last_component(path);
  return utf8::lossy(last ? *last : path);
}

}  // namespace check

Result<CheckResult, ServiceError> FullCheckJob::run() const {
  const CheckClock::time_point started = CheckClock::now();
  quality_check::RecordedFrameTimes frame_times;
  // An item whose times cannot be read is left out of the map and does not end the check.
  for (const MediaItem& item : screen_media) {
    if (auto times = av::frame_times::FrameTimes::read_item(item, folder))
      frame_times.emplace(item.id, std::move(*times));
  }

  // Both stay empty when nothing is rendered, which the checks can tell from a pass that measured
  // no frames.
  std::optional<std::vector<FrameStats>> picture;
  std::optional<std::vector<FrameStats>> screen;
  if (render_frames) {
    const CheckCache cache{cache_folder};
    if (screen_context) {
      // The project for the key must be the one the context renders, here the screen context's
      // own. A failed render ends the job without a result.
      auto scanned = cache.scan(screen_context->project, *analysis, screen_ranges, width, true,
                                pass_render(render, *screen_context, width, true));
      if (!scanned) return unexpected(std::move(scanned.error()));
      screen = std::move(*scanned);
    }
    auto scanned = cache.scan(project, *analysis, ranges, width, false, pass_render(render, context, width, false));
    if (!scanned) return unexpected(std::move(scanned.error()));
    picture = std::move(*scanned);
  }

  const std::vector<CheckProblem> findings =
      quality_check::problems(project, ranges, picture, screen, speech, frame_times);
  CheckResult result;
  result.clipNames = check::clip_names(findings, project);
  for (const CheckProblem& finding : findings) {
    (check::is_problem_kind(finding.kind) ? result.problems : result.notes).push_back(finding);
  }
  result.commands = check::fix_commands(result.problems);
  // A result without commands carries no revision, unlike that of a cut check, which sets it
  // regardless.
  if (!result.commands.empty()) result.revision = revision;
  result.ranges = ranges;
  result.warnings = warnings;
  result.note = note;
  // Counts the picture pass alone; frames of the screen pass are not included.
  result.frames = picture ? static_cast<std::int64_t>(picture->size()) : 0;
  result.seconds = check_seconds_since(started);
  return result;
}

Result<CheckResult, ServiceError> CutCheckJob::run() const {
  const CheckClock::time_point started = CheckClock::now();
  CutCheckResult found;
  // Without ranges the check is skipped and the result has no findings, but still its revision and
  // note.
  if (!ranges.empty()) {
    std::vector<const Track*> tracks;
    for (const Track& track : speech_tracks) tracks.push_back(&track);
    found = cut_check::run(project, tracks, folder, ranges, *jobs);
  }
  CheckResult result;
  result.cut_check = true;
  // Has to come before the problems are moved into the result below.
  result.clipNames = check::clip_names(found.problems, project);
  result.cuts = found.cuts;
  result.revision = revision;
  result.ranges = ranges;
  result.problems = std::move(found.problems);
  result.warnings = std::move(found.warnings);
  result.commands = std::move(found.commands);
  result.note = note;
  result.seconds = check_seconds_since(started);
  return result;
}

Result<CheckResult, ServiceError> CheckJob::run() const {
  // The lambda is generic, so another kind of job in work needs a const run() with this same
  // return type.
  return std::visit([](const auto& job) { return job.run(); }, work);
}

}  // namespace corvelin
