/*
 * Picks one reading for each Script line that has any and plans the removal of the others.
 * Candidates are gathered per line from the takes, `choose` picks among them script by script, and
 * each rejected reading becomes a cut in take time. Those cuts are merged per take, mapped onto
 * the timeline and united into one command, which `finish_commands` applies or tries out.
 * Everything is read from one snapshot, whose revision goes along to the apply, so the plan can't
 * land on a project that has changed since.
 */
#include "api/ops/script/keep_best_takes.h"

#include <algorithm>
#include <set>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "api/ops/script/cut_commands.h"
#include "api/ops/script/off_script.h"
#include "api/ops/script/reading_choice.h"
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
struct JsonCodec<LinePick> {
  static Json write(const LinePick& p) {
    return Json::from(ObjOut()
                          .put("script", p.script)
                          .put("line", p.line)
                          .put("text", p.text)
                          .put("kept", p.kept)
                          .put("cut", p.cut)
                          .put("why", p.why));
  }
};
template <>
struct JsonCodec<PlannedTakeCut> {
  static Json write(const PlannedTakeCut& c) {
    return Json::from(ObjOut()
                          .put("take", c.take)
                          .put("start", c.start)
                          .put("end", c.end)
                          .put("cuts", c.cuts)
                          .put("lines", c.lines)
                          .put_opt("also", c.also));
  }
};

Result<KeepBestTakesRequest, DecodeError> JsonCodec<KeepBestTakesRequest>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  KeepBestTakesRequest request;
  request.rule = TRY(o.opt<std::string>("rule"));
  request.lines = TRY(o.opt<std::vector<std::string>>("lines"));
  request.script = TRY(o.opt<std::string>("script"));
  request.apply = TRY(o.get_or<bool>("apply", false));
  request.label = TRY(o.opt<std::string>("label"));
  request.author = TRY(o.opt<std::string>("author"));
  request.expectedRevision = TRY(o.opt<std::int64_t>("expectedRevision"));
  return request;
}

Json JsonCodec<KeepBestTakesResult>::write(const KeepBestTakesResult& r) {
  return Json::from(ObjOut()
                        .put("revision", r.revision)
                        .put("rule", r.rule)
                        .put("lines", r.lines)
                        .put("cuts", r.cuts)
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

Result<TakeRule, ServiceError> rule_named(const std::optional<std::string>& name) {
  if (!name) return TakeRule::best;
  if (const std::optional<TakeRule> rule = from_word<TakeRule>(*name)) return *rule;
  std::vector<std::string_view> names;
  for (const auto& word : EnumWords<TakeRule>::words) names.push_back(word.word);
  return unexpected(ServiceError::create(
      ServiceErrorCode::badRequest, fmt::format("`rule` is one of {}, not \"{}\".", fmt::join(names, ", "), *name)));
}

// A take ends with its recording or its last word, whichever is later.
Time take_length(const ScriptToolsTakeText& text) {
  // With 58 s of recording and a last word ending at 60 s this gives 60 s.
  Time length = text.take.duration;
  if (!text.words.empty()) length = std::max(length, text.words.back().end);
  return length;
}

// The words of the cut's range that none of its lines' readings covers.
std::optional<std::string> also_said(const ScriptToolsTakeCut& cut, const std::vector<std::string>& lines) {
  if (!cut.has_words) return std::nullopt;
  const ScriptToolsTakeText& text = *cut.take;
  std::vector<const ProductionTakeReading*> readings;
  for (const ProductionTakeReading& r : text.readings) {
    // A reading belongs to the cut when its line is listed and its first word lies in the cut's
    // range; a reading of the same line elsewhere in the take is left out. With a cut over words 4
    // to 9 and a reading of 4 to 7, words 8 and 9 are returned.
    const bool listed = std::find(lines.begin(), lines.end(), r.line) != lines.end();
    if (listed && r.firstTranscriptWord >= cut.first_word && r.firstTranscriptWord <= cut.last_word)
      readings.push_back(&r);
  }
  std::vector<std::string_view> said;
  const auto count = static_cast<std::int64_t>(text.words.size());
  // The bounds are held to the words there are, so a word range that is too long doesn't read past
  // the list.
  for (std::int64_t i = std::max<std::int64_t>(cut.first_word, 0); i <= cut.last_word && i < count; ++i) {
    const bool covered = std::any_of(readings.begin(), readings.end(), [&](const ProductionTakeReading* r) {
      return r->firstTranscriptWord <= i && i <= r->lastTranscriptWord;
    });
    if (!covered) said.push_back(text.words[static_cast<std::size_t>(i)].text);
  }
  if (said.empty()) return std::nullopt;
  return fmt::format("{}", fmt::join(said, " "));
}

// Cuts of one take that meet (touching included) become one, in take order.
std::vector<LinedTakeCut> merged(std::vector<LinedTakeCut> cuts) {
  // Sorting by take and then by start puts cuts that can merge next to each other, so comparing
  // each with the last one kept is enough.
  std::stable_sort(cuts.begin(), cuts.end(), [](const LinedTakeCut& a, const LinedTakeCut& b) {
    const std::string& ta = a.cut.take->take.id;
    const std::string& tb = b.cut.take->take.id;
    if (ta != tb) return ta < tb;
    return a.cut.start < b.cut.start;
  });
  std::vector<LinedTakeCut> out;
  for (LinedTakeCut& next : cuts) {
    if (!out.empty()) {
      LinedTakeCut& last = out.back();
      const Time last_end = last.cut.start + last.cut.duration;
      if (last.cut.take->take.id == next.cut.take->take.id && next.cut.start <= last_end) {
        // The later end wins, as the next cut may lie inside the last: 2 to 9 s and 3 to 4 s stay
        // 2 to 9 s, while 2 to 5 s and 5 to 8 s become 2 to 8 s.
        last.cut.duration = std::max(last_end, next.cut.start + next.cut.duration) - last.cut.start;
        // Word indexes mean something only where a cut has words; if either has none, the last
        // one's range stays as it was.
        if (last.cut.has_words && next.cut.has_words) {
          last.cut.first_word = std::min(last.cut.first_word, next.cut.first_word);
          last.cut.last_word = std::max(last.cut.last_word, next.cut.last_word);
        }
        // A line can be cut twice in one take, and it is named once.
        for (std::string& line : next.lines)
          if (std::find(last.lines.begin(), last.lines.end(), line) == last.lines.end()) last.lines.push_back(line);
        continue;
      }
    }
    out.push_back(std::move(next));
  }
  return out;
}

std::string line_text(const Production& production, const ScriptToolsLineKey& key) {
  for (const ProductionScript& s : production.scripts) {
    // Line ids are compared only inside the right script, so the same id in another script does
    // not match. A key that isn't found gives an empty text.
    if (s.id != key.script) continue;
    for (const ProductionScriptLine& line : s.lines)
      if (line.id == key.line) return line.text;
  }
  return {};
}

}  // namespace

std::vector<PlannedTakeCut> planned_cuts(const std::vector<LinedTakeCut>& merged_cuts, const Project& project) {
  std::vector<PlannedTakeCut> planned;
  for (const LinedTakeCut& lined : merged_cuts) {
    std::vector<TimeRange> cuts = script_tools::timeline_cuts(lined.cut, project);
    // Material that is not on the timeline needs no cut. This also keeps `cuts` from being empty,
    // which the sort below depends on when it takes the first range.
    if (cuts.empty()) continue;
    PlannedTakeCut p;
    p.take = lined.cut.take->take.id;
    p.start = lined.cut.start;
    // A cut can run past the take, so its reported end is brought back to the take's length, yet
    // not before its start: in a take of 60 s, a cut from 50 s to 70 s reports 60 s, and one
    // starting at 62 s reports 62 s.
    p.end = std::max(std::min(lined.cut.start + lined.cut.duration, take_length(*lined.cut.take)), p.start);
    p.cuts = std::move(cuts);
    p.lines = lined.lines;
    p.also = also_said(lined.cut, lined.lines);
    planned.push_back(std::move(p));
  }
  // From take order to timeline order, by the first place each cut is made; cuts that start
  // together keep their order.
  std::stable_sort(planned.begin(), planned.end(), [](const PlannedTakeCut& a, const PlannedTakeCut& b) {
    return a.cuts.front().start < b.cuts.front().start;
  });
  return planned;
}

Result<KeepBestTakesResult, ServiceError> keep_best_takes(EngineService& service, const KeepBestTakesRequest& request,
                                                          const CallContext& caller) {
  // A bad rule fails before the snapshot is taken and the transcripts are read.
  const TakeRule rule = TRY(rule_named(request.rule));
  const ProjectSnapshot snapshot = service.coordinator()->snapshot();
  const Project& project = *snapshot.project;
  TRY(apply_ops::check_expected(service, request.expectedRevision, snapshot.revision));
  if (!project.production || project.production->scripts.empty()) return unexpected(script_ops::no_script());
  const std::vector<ProductionScript> scripts = TRY(script_tools::scripts(*project.production, request.script));
  TRY(script_tools::check_lines(request.lines, scripts));

  const ScriptToolsTexts texts = script_tools::texts(project, *service.analysis());
  const ScriptToolsCandidates candidates = script_tools::candidates(texts.takes, TakePlacements(project));
  // Empty both without a list and with an empty one, so the loop asks `request.lines` first;
  // otherwise a request without a list would drop every line.
  const std::set<std::string> wanted =
      request.lines ? std::set<std::string>(request.lines->begin(), request.lines->end()) : std::set<std::string>();
  std::vector<ScriptToolsPick> picks;
  for (const ProductionScript& s : scripts) {
    std::vector<ScriptToolsLine> lines;
    for (const ProductionScriptLine& line : s.lines) {
      if (request.lines && !wanted.contains(line.id)) continue;
      const auto found = candidates.find(ScriptToolsLineKey{s.id, line.id});
      // A line without readings is not offered to `choose`, so it leads to no cut.
      if (found != candidates.end() && !found->second.empty()) lines.emplace_back(found->first, found->second);
    }
    // One call per script, so the order of lines is judged inside each script and not across them.
    for (ScriptToolsPick& pick : script_tools::choose(lines, rule)) picks.push_back(std::move(pick));
  }

  KeepBestTakesResult result;
  result.revision = snapshot.revision;
  result.rule = std::string(word_of(rule));
  result.missing = texts.missing;
  std::vector<std::string> out_of_order;
  for (const ScriptToolsPick& pick : picks)
    if (pick.out_of_order) out_of_order.push_back(pick.key.line);
  if (!out_of_order.empty()) {
    result.warnings.push_back(fmt::format(
        "No reading of {} plays after the line before it, so the kept lines don't all play in the Script's order; "
        "move them, or keep these by hand.",
        fmt::join(out_of_order, ", ")));
  }
  if (const std::vector<std::string> paths = media_paths(texts.missing, project); !paths.empty()) {
    result.warnings.push_back(fmt::format(
        "No transcript in the cache for {}: its readings are from the import, and its cuts use the transcript's raw "
        "word times. `nimbrello wait transcript` first.",
        fmt::join(paths, ", ")));
  }

  std::vector<LinedTakeCut> cuts;
  for (const ScriptToolsPick& pick : picks) {
    // With a single reading there is nothing to choose, so the line is not reported and doesn't
    // count in the label.
    if (pick.others.empty()) continue;
    // Each cut carries its line's id, which `merged` collects and `also_said` needs to tell the
    // line's words from others.
    for (const ScriptToolsCandidate& other : pick.others)
      cuts.push_back(LinedTakeCut{script_tools::cut(other.reading, other.take), {pick.key.line}});
    LinePick line{pick.key.script,
                  pick.key.line,
                  line_text(*project.production, pick.key),
                  script_ops::report(pick.chosen),
                  {},
                  script_tools::why(pick, rule)};
    for (const ScriptToolsCandidate& other : pick.others) line.cut.push_back(script_ops::report(other));
    result.lines.push_back(std::move(line));
  }
  // Merged first, so that rejected readings that touch or overlap in one take become one planned
  // cut with all their lines.
  result.cuts = planned_cuts(merged(std::move(cuts)), project);

  std::vector<TimeRange> ranges;
  for (const PlannedTakeCut& cut : result.cuts) ranges.insert(ranges.end(), cut.cuts.begin(), cut.cuts.end());
  // Cuts of different takes can fall on the same part of the timeline; united first, 10 to 14 s
  // and 12 to 16 s count as 6 s, not 8.
  ranges = TimeRange::union_of(ranges);
  for (const TimeRange& range : ranges) result.removed = result.removed + range.duration;
  result.durationBefore = project.duration();
  result.durationAfter = result.durationBefore - result.removed;
  // Nothing on the timeline to remove: the picks are returned as they are, without a command, and
  // `applied` stays empty.
  if (ranges.empty()) return result;

  result.commands.emplace_back(CutRangesArgs{std::move(ranges), std::nullopt});
  const std::size_t changed = result.lines.size();
  std::string label = request.label.value_or(
      fmt::format("Keep the best take of {} line{} ({})", changed, changed == 1 ? "" : "s", result.rule));
  // The apply's duration replaces the estimate above through the reference, and its warnings
  // follow those already collected.
  TRY(finish_commands(service, result.commands, std::move(label), request.author, snapshot.revision, request.apply,
                      project, caller, CutOutcome{result.durationAfter, result.warnings, result.applied}));
  return result;
}

}  // namespace script_cuts

namespace {

const operation_catalogue::Registrar keep_best_takes_operation(
    ServiceOperation::keepBestTakes,
    operation_catalogue::typed<KeepBestTakesRequest>([](EngineService& service, const KeepBestTakesRequest& request,
                                                        const CallContext& caller) {
      return script_cuts::keep_best_takes(service, request, caller);
    }));

}  // namespace
}  // namespace corvelin
