/*
 * Finds the stretches of take words that follow no Script line, decides for each whether it is
 * kept or cut, and turns the cuts into one command. All of it works from a single project
 * snapshot: the transcripts, the stretches, the places on the timeline and the revision passed on
 * at the end, by which an edit made in between is noticed. The plan is complete before
 * `finish_commands` runs, which then replaces the estimated duration with the one the apply
 * reports.
 */
#include "api/ops/script/cut_off_script.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "api/codecs/time_text.h"
#include "api/ops/script/cut_commands.h"
#include "api/ops/script/reading_cuts.h"
#include "api/ops/script/script_ops.h"
#include "api/seams/analysis_source.h"
#include "api/service/call_context.h"
#include "api/service/engine_service.h"
#include "api/service/operation_catalogue.h"
#include "core/commands/edit_command.h"
#include "core/coordinator/project_coordinator.h"
#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/model/project.h"

namespace corvelin {

template <>
struct JsonCodec<OffScriptCut> {
  static Json write(const OffScriptCut& c) {
    return Json::from(ObjOut().put("stretch", c.stretch).put("cuts", c.cuts));
  }
};

Result<CutOffScriptRequest, DecodeError> JsonCodec<CutOffScriptRequest>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  CutOffScriptRequest request;
  // Left empty when not given; the default of 3 is applied in `cut_off_script`, which also refuses
  // negative numbers.
  request.maxDeviation = TRY(o.opt<std::int64_t>("maxDeviation"));
  request.protect = TRY(time_text::decode_times(o, "protect")).value_or(std::vector<Time>{});
  request.from = TRY(time_text::decode_time(o, "from"));
  request.to = TRY(time_text::decode_time(o, "to"));
  request.apply = TRY(o.get_or<bool>("apply", false));
  request.label = TRY(o.opt<std::string>("label"));
  request.author = TRY(o.opt<std::string>("author"));
  request.expectedRevision = TRY(o.opt<std::int64_t>("expectedRevision"));
  return request;
}

Json JsonCodec<CutOffScriptResult>::write(const CutOffScriptResult& r) {
  return Json::from(ObjOut()
                        .put("revision", r.revision)
                        .put("maxDeviation", r.maxDeviation)
                        .put("cuts", r.cuts)
                        .put("kept", r.kept)
                        .put("removed", r.removed)
                        .put("durationBefore", r.durationBefore)
                        .put("durationAfter", r.durationAfter)
                        .put("commands", r.commands)
                        .put_opt("applied", r.applied)
                        .put("warnings", r.warnings)
                        .put("missing", r.missing));
}

namespace script_cuts {
namespace {

// Both ends count: with a range from 10 s to 12 s, a protected time of exactly 12 s keeps the
// stretch. One hit keeps the whole stretch, in all its places, and a stretch with no place on the
// timeline can't be protected.
bool is_protected(const OffScriptStretch& stretch, const std::vector<Time>& protect) {
  return std::any_of(protect.begin(), protect.end(), [&](Time t) {
    return std::any_of(stretch.timeline.begin(), stretch.timeline.end(),
                       [&](const TimeRange& range) { return range.start <= t && t <= range.end(); });
  });
}

// The stretch of take time that goes with the words: from the first word's start (the take's start for its first
// word) to the next word's start (the take's end for its last word).
ScriptToolsTakeCut take_cut(const ScriptToolsStretch& stretch) {
  const ScriptToolsTakeText& text = *stretch.take;
  const auto count = static_cast<std::int64_t>(text.words.size());
  ScriptToolsTakeCut cut;
  cut.take = stretch.take;
  cut.start = stretch.first == 0 ? Time{0} : text.words[static_cast<std::size_t>(stretch.first)].start;
  // The pause after the last word goes with it. In a take of five words, stretch 1 to 2 ends where
  // word 3 starts, and stretch 3 to 4 reaches the end of the take.
  const Time end =
      stretch.last + 1 >= count ? script_tools::kTakeEnd : text.words[static_cast<std::size_t>(stretch.last + 1)].start;
  // Word times that run backwards give an empty cut instead of a negative length.
  cut.duration = end > cut.start ? end - cut.start : Time{0};
  cut.first_word = stretch.first;
  cut.last_word = stretch.last;
  cut.has_words = true;
  return cut;
}

}  // namespace

Result<CutOffScriptResult, ServiceError> cut_off_script(EngineService& service, const CutOffScriptRequest& request,
                                                        const CallContext& caller) {
  const ProjectSnapshot snapshot = service.coordinator()->snapshot();
  const Project& project = *snapshot.project;
  TRY(apply_ops::check_expected(service, request.expectedRevision, snapshot.revision));
  if (!project.production || project.production->scripts.empty()) return unexpected(script_ops::no_script());
  const std::int64_t tolerance = request.maxDeviation.value_or(3);
  if (tolerance < 0) {
    return unexpected(
        ServiceError::create(ServiceErrorCode::badRequest, "`maxDeviation` is a number of words, 0 or more."));
  }

  const ScriptToolsTexts texts = script_tools::texts(project, *service.analysis());
  CutOffScriptResult result;
  result.revision = snapshot.revision;
  result.maxDeviation = tolerance;
  result.missing = texts.missing;
  for (FoundStretch& found : off_script_stretches_with_source(texts.takes, project, request.from, request.to)) {
    // The tolerance is inclusive: with 3, a stretch of three words stays and one of four goes.
    // Protection wins over any length.
    if (is_protected(found.first, request.protect) || found.first.words <= tolerance) {
      result.kept.push_back(std::move(found.first));
      continue;
    }
    // A stretch that has no place on the timeline gives no ranges but is still listed.
    std::vector<TimeRange> ranges = script_tools::timeline_cuts(take_cut(found.second), project);
    result.cuts.push_back(OffScriptCut{std::move(found.first), std::move(ranges)});
  }

  if (const std::vector<std::string> paths = media_paths(texts.missing, project); !paths.empty()) {
    result.warnings.push_back(
        fmt::format("No transcript in the cache for {}, so nothing there is cut. `nimbrello wait transcript` first.",
                    fmt::join(paths, ", ")));
  }
  if (const std::vector<std::string> alone = unscripted(texts.takes); !alone.empty()) {
    result.warnings.push_back(
        fmt::format("Left {} alone: {} no Script line (a demo or a chat), so none of it is off a "
                    "Script.",
                    fmt::join(alone, ", "), alone.size() == 1 ? "it reads" : "they read"));
  }

  std::vector<TimeRange> ranges;
  for (const OffScriptCut& cut : result.cuts) ranges.insert(ranges.end(), cut.cuts.begin(), cut.cuts.end());
  // Ranges of different stretches can meet or overlap, so they are united before they are added
  // up: 10 to 14 s and 12 to 16 s remove 6 s, not 8.
  ranges = TimeRange::union_of(ranges);
  for (const TimeRange& range : ranges) result.removed = result.removed + range.duration;
  result.durationBefore = project.duration();
  result.durationAfter = result.durationBefore - result.removed;
  // With nothing to remove there is no command to apply, so the locked-track check is not reached
  // and `applied` stays empty even when applying was asked for.
  if (ranges.empty()) return result;

  // All ranges are positions on the snapshot's timeline, so they go into one command; cut one by
  // one, each ripple would move the later ones.
  result.commands.emplace_back(CutRangesArgs{std::move(ranges), std::nullopt});
  const std::size_t count = result.cuts.size();
  std::string label = request.label.value_or(fmt::format("Cut {} off-Script stretch{} (over {} word{})", count,
                                                         count == 1 ? "" : "es", tolerance, tolerance == 1 ? "" : "s"));
  // The commands are copied because the result reports them too. The outcome holds references into
  // `result`, so the apply's warnings are added after those above.
  TRY(finish_commands(service, result.commands, std::move(label), request.author, snapshot.revision, request.apply,
                      project, caller, CutOutcome{result.durationAfter, result.warnings, result.applied}));
  return result;
}

}  // namespace script_cuts

namespace {

const operation_catalogue::Registrar cut_off_script_operation(
    ServiceOperation::cutOffScript,
    operation_catalogue::typed<CutOffScriptRequest>([](EngineService& service, const CutOffScriptRequest& request,
                                                       const CallContext& caller) {
      return script_cuts::cut_off_script(service, request, caller);
    }));

}  // namespace
}  // namespace corvelin
