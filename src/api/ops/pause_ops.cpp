/*
 * Finds the silences in a project's speech map and turns them into edit commands that shorten
 * them. A request is decoded by its codec, checked and filled out by pause_rules, then planned by
 * tighten against one snapshot, so the pauses, the cuts and the reported revision describe the
 * same state. The plan goes to apply_ops::apply pinned to that revision, as a dry run or for real,
 * and the answer supplies the final duration.
 */
#include "api/ops/pause_ops.h"

#include <algorithm>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "api/codecs/time_text.h"
#include "api/ops/read_ops.h"
#include "api/seams/analysis_source.h"
#include "api/service/engine_service.h"
#include "api/service/operation_catalogue.h"
#include "core/coordinator/project_coordinator.h"
#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"

namespace corvelin {
namespace {

// Time counts 705,600,000 units to the second, so 0.4 s is 282,240,000. The first three are what
// `house` fills in for kinds the request leaves out. kKindMinimum stands in for either minimum in
// the per-kind form, and kSingleKeep for an absent `keep` in the single form.
constexpr Time kSentenceKeep{282'240'000};  // 0.4 s
constexpr Time kCommaKeep{84'672'000};      // 0.12 s
constexpr Time kMidKeep{56'448'000};        // 0.08 s
constexpr Time kKindMinimum{352'800'000};   // 0.5 s
constexpr Time kSingleKeep{105'840'000};    // 0.15 s

ServiceError rule_refusal(std::string message) {
  return ServiceError::create(ServiceErrorCode::badRequest, std::move(message));
}

// An absent key stays an empty optional instead of becoming zero, since pause_rules treats the two
// differently: `mid` at 0 keeps no silence at all, while no `mid` leaves that kind without a rule.
Result<std::optional<Time>, DecodeError> decode_rule_seconds(const Obj& o, std::string_view key) {
  const std::optional<double> seconds = TRY(time_text::decode_seconds(o, key));
  if (!seconds) return std::optional<Time>();
  return time_text::from_seconds(*seconds);
}

std::string count_phrase(std::size_t n, std::string_view word) {
  return fmt::format("{} {}{}", n, word, n == 1 ? "" : "s");
}

Time sum_of_cuts(const std::vector<PlannedCut>& cuts) {
  Time total{};
  for (const PlannedCut& cut : cuts) total = total + cut.cut.duration;
  return total;
}

}  // namespace

Result<PausesRequest, DecodeError> JsonCodec<PausesRequest>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  PausesRequest request;
  request.min = TRY(time_text::decode_time(o, "min"));
  request.from = TRY(time_text::decode_time(o, "from"));
  request.to = TRY(time_text::decode_time(o, "to"));
  return request;
}

Json JsonCodec<PausesResult>::write(const PausesResult& result) {
  return Json::from(ObjOut()
                        .put("revision", result.revision)
                        .put("minimum", result.minimum)
                        .put("pauses", result.pauses)
                        .put("total", result.total)
                        .put("missing", result.missing));
}

// Ranges and clashing keys are left to pause_rules. Missing flags read as false and a missing
// `protect` as an empty list, while the other missing keys stay empty so that later steps can tell
// them from given values.
Result<TightenRequest, DecodeError> JsonCodec<TightenRequest>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  TightenRequest request;
  request.min = TRY(time_text::decode_time(o, "min"));
  request.keep = TRY(time_text::decode_time(o, "keep"));
  request.sentence = TRY(time_text::decode_time(o, "sentence"));
  request.comma = TRY(decode_rule_seconds(o, "comma"));
  request.mid = TRY(decode_rule_seconds(o, "mid"));
  request.midMin = TRY(decode_rule_seconds(o, "midMin"));
  request.house = TRY(o.get_or<bool>("house", false));
  request.protect = TRY(time_text::decode_times(o, "protect")).value_or(std::vector<Time>{});
  request.widen = TRY(o.get_or<bool>("widen", false));
  request.apply = TRY(o.get_or<bool>("apply", false));
  request.from = TRY(time_text::decode_time(o, "from"));
  request.to = TRY(time_text::decode_time(o, "to"));
  request.label = TRY(o.opt<std::string>("label"));
  request.author = TRY(o.opt<std::string>("author"));
  request.expectedRevision = TRY(o.opt<std::int64_t>("expectedRevision"));
  return request;
}

Json JsonCodec<TightenResult>::write(const TightenResult& result) {
  return Json::from(ObjOut()
                        .put("revision", result.revision)
                        .put("minimum", result.minimum)
                        .put("keep", result.keep)
                        .put_opt("sentence", result.sentence)
                        .put_opt("comma", result.comma)
                        .put_opt("mid", result.mid)
                        .put_opt("midMinimum", result.midMinimum)
                        .put("cuts", result.cuts)
                        .put("widened", result.widened)
                        .put("protected", result.protected_)
                        .put("removed", result.removed)
                        .put("added", result.added)
                        .put("durationBefore", result.durationBefore)
                        .put("durationAfter", result.durationAfter)
                        .put("commands", result.commands)
                        .put_opt("applied", result.applied)
                        .put("warnings", result.warnings)
                        .put("missing", result.missing));
}

std::string TightenResult::keeps_text() const {
  std::vector<std::string> parts;
  if (sentence) parts.push_back(time_text::duration(*sentence) + " after a sentence");
  if (comma) parts.push_back(time_text::duration(*comma) + " after a comma");
  if (mid) parts.push_back(time_text::duration(*mid) + " mid-sentence");
  return fmt::format("{}", fmt::join(parts, ", "));
}

namespace pause_ops {

// One snapshot supplies both the project and the revision, so the listed pauses belong to the
// revision reported. Media without a transcript is named in `missing`, so an empty list alone
// doesn't prove there is no silence.
Result<PausesResult, ServiceError> pauses(EngineService& service, Time min, std::optional<Time> from,
                                          std::optional<Time> to) {
  if (min <= Time{}) return unexpected(rule_refusal("`min` must be more than 0 seconds."));
  const ProjectSnapshot snapshot = service.coordinator()->snapshot();
  const SpeechMap map = transcript_tools::speech_map_transcripts(*snapshot.project, read_ops::transcripts_of(service));
  PausesResult result;
  result.revision = snapshot.revision;
  result.minimum = min;
  result.pauses = transcript_tools::pauses(map, min, from, to);
  for (const Pause& pause : result.pauses) result.total = result.total + pause.duration;
  result.missing = map.untranscribed_media;
  return result;
}

// Two forms share one PauseRules. The per-kind form leaves a rule empty when it is neither given
// nor filled by `house`; the single form sets all three to the same keep. Mixing them, such as
// `comma` with `keep`, is refused rather than settled by precedence.
Result<PauseRules, ServiceError> pause_rules(const TightenRequest& request) {
  PauseRules rules;
  if (request.per_kind()) {
    if (request.keep) {
      return unexpected(rule_refusal(
          "`keep` is one keep for every pause. With `sentence`, `comma`, `mid` or `house`, give each kind its own "
          "instead."));
    }
    // Each row ties a request field to the rules field it fills: `rule` is a reference, so
    // assigning it writes into `rules`. Rows are checked in order, so with both `sentence` and
    // `mid` negative the refusal names `sentence`.
    const struct {
      const std::optional<Time>& given;
      Time fallback;
      std::optional<Time>& rule;
      std::string_view key;
    } kinds[] = {{request.sentence, kSentenceKeep, rules.sentence, "sentence"},
                 {request.comma, kCommaKeep, rules.comma, "comma"},
                 {request.mid, kMidKeep, rules.mid, "mid"}};
    for (const auto& kind : kinds) {
      if (kind.given && *kind.given < Time{}) {
        return unexpected(rule_refusal(fmt::format("`{}` can't be less than 0 seconds.", kind.key)));
      }
      // A given value wins over the house fallback. `house` with `sentence` 1 yields 1 s, 0.12 s
      // and 0.08 s; `comma` 0.2 alone yields just a comma rule.
      if (kind.given || request.house) kind.rule = kind.given.value_or(kind.fallback);
    }
    rules.minimum = request.min.value_or(kKindMinimum);
    if (rules.minimum <= Time{}) return unexpected(rule_refusal("`min` must be more than 0 seconds."));
    rules.mid_minimum = request.midMin.value_or(kKindMinimum);
    if (rules.mid_minimum <= Time{}) return unexpected(rule_refusal("`midMin` must be more than 0 seconds."));
    return rules;
  }
  if (request.midMin) {
    return unexpected(
        rule_refusal("`midMin` is for comma and mid-sentence pauses; give `mid` or `comma` (or `house`) with it."));
  }
  rules.minimum = request.min.value_or(kDefaultMinimum);
  const Time keep = request.keep.value_or(kSingleKeep);
  if (rules.minimum <= Time{}) return unexpected(rule_refusal("`min` must be more than 0 seconds."));
  // Equal is refused too: with both at 0.6 s, a pause of exactly the minimum would have nothing to
  // lose. The defaults pass, 0.15 s against 0.6 s, but a request that lowers `min` to 0.15 s must
  // also give a smaller `keep`.
  if (!(keep < rules.minimum)) {
    return unexpected(rule_refusal(fmt::format("`keep` ({}) must be shorter than `min` ({}).",
                                               time_text::duration(keep), time_text::duration(rules.minimum))));
  }
  rules.sentence = rules.comma = rules.mid = keep;
  rules.mid_minimum = rules.minimum;
  return rules;
}

std::string tighten_label(const TightenResult& result) {
  const std::size_t cuts = result.cuts.size();
  const std::size_t joins = result.widened.size();
  if (result.sentence || result.comma || result.mid) {
    std::vector<std::string> parts;
    if (cuts > 0) {
      parts.push_back("Tighten " + count_phrase(cuts, "pause"));
      if (joins > 0) parts.push_back("widen " + count_phrase(joins, "join"));
    } else if (joins > 0) {
      parts.push_back("Widen " + count_phrase(joins, "join"));
    }
    return fmt::format("{}: {}", fmt::join(parts, ", "), result.keeps_text());
  }
  std::string label = fmt::format("Tighten {} to {}", count_phrase(cuts, "pause"), time_text::duration(result.keep));
  if (joins > 0) label += ", widen " + count_phrase(joins, "join");
  return label;
}

// The order is rules, snapshot, revision check, plan, lock guard, totals, apply. The steps before
// the apply call work on a const project, so a refusal on the way comes before any edit is made.
Result<TightenResult, ServiceError> tighten(EngineService& service, const TightenRequest& request,
                                            const std::string& default_author) {
  const PauseRules rules = TRY(pause_rules(request));
  const ProjectSnapshot snapshot = service.coordinator()->snapshot();
  const Project& project = *snapshot.project;
  TRY(apply_ops::check_expected(service, request.expectedRevision, snapshot.revision));

  const TranscriptLookup lookup = read_ops::transcripts_of(service);
  const SpeechMap map = transcript_tools::speech_map_transcripts(project, lookup);
  // Searches with the smaller minimum because the rules haven't been matched to pauses yet. With
  // `min` 0.5 s and `midMin` 0.3 s, searching at 0.5 s would drop a 0.4 s comma pause before
  // plan_rules could weigh it.
  const std::vector<Pause> found =
      transcript_tools::pauses(map, std::min(rules.minimum, rules.mid_minimum), request.from, request.to);

  TightenResult result;
  result.revision = snapshot.revision;
  result.minimum = rules.minimum;
  std::vector<Pause> candidates;
  for (const Pause& pause : found) {
    // Both ends count as inside, so a protected moment at 3 s holds a pause running from 1.5 to 3
    // s. A held pause is reported whole and isn't passed to plan_rules.
    const bool held = std::any_of(request.protect.begin(), request.protect.end(),
                                  [&](Time t) { return pause.start <= t && t <= pause.end; });
    (held ? result.protected_ : candidates).push_back(pause);
  }
  const bool centred = request.sentence || request.comma || request.mid || request.house;
  result.cuts = transcript_tools::plan_rules(candidates, rules, centred, project.settings.frameRate);
  if (request.widen) {
    result.widened = transcript_tools::widening(map, project, rules, request.protect, request.from, request.to, lookup);
  }
  result.commands = transcript_tools::commands_for_widening(result.cuts, result.widened);
  result.removed = sum_of_cuts(result.cuts);
  for (const PlannedWiden& widen : result.widened) result.added = result.added + widen.tail + widen.head;

  if (!map.untranscribed_media.empty()) {
    std::vector<std::string> paths;
    for (const std::string& id : map.untranscribed_media) {
      if (const MediaItem* item = project.media_item(id)) paths.push_back(item->path);
    }
    result.warnings.push_back(
        fmt::format("No transcript yet for {}, so pauses there aren't included.", fmt::join(paths, ", ")));
  }
  std::vector<std::string> locked;
  for (const TrackList* list : {&project.videoTracks, &project.audioTracks}) {
    for (const Track& track : *list) {
      if (track.locked && track.rippleMode == RippleMode::cut) locked.push_back("\"" + track.name + "\"");
    }
  }
  // A plan with no commands skips this guard, as nothing would move. An apply is refused outright,
  // while a dry run carries the same text as a warning so the caller still gets the plan.
  if (!locked.empty() && !result.commands.empty()) {
    std::string message = fmt::format(
        "Track {} is locked, so tightening would put the take out of sync. Unlock it first.", fmt::join(locked, ", "));
    if (request.apply) return unexpected(ServiceError::create(ServiceErrorCode::locked, std::move(message)));
    result.warnings.push_back(std::move(message));
  }

  // These fields must be set before tighten_label runs, as it picks its wording by them. In the
  // single form they stay empty although the rules hold the keep three times. `keep` has room for
  // one value, so the per-kind form reports the first rule set in the order sentence, comma, mid.
  if (request.per_kind()) {
    result.sentence = rules.sentence;
    result.comma = rules.comma;
    result.mid = rules.mid;
    result.midMinimum = rules.mid_minimum;
    result.keep = rules.sentence ? *rules.sentence : rules.comma ? *rules.comma : rules.mid.value_or(Time{});
  } else {
    result.keep = rules.sentence.value_or(Time{});
  }
  result.durationBefore = project.duration();
  result.durationAfter = result.durationBefore + result.added - result.removed;
  result.missing = map.untranscribed_media;

  if (!result.commands.empty()) {
    ApplyRequest apply;
    apply.commands = result.commands;
    apply.label = request.label ? *request.label : tighten_label(result);
    apply.author = request.author;
    // Pins the apply to the snapshot the plan was made from, even when the caller gave no
    // revision: the commands were worked out against that timeline, and another edit could shift
    // it.
    apply.expectedRevision = snapshot.revision;
    apply.dryRun = !request.apply;
    ApplyResult applied = TRY(apply_ops::apply(service, apply, default_author));
    // Warnings and duration are read from `applied` before it is moved into the result. A dry run
    // supplies them too but leaves `result.applied` empty.
    result.warnings.insert(result.warnings.end(), applied.warnings.begin(), applied.warnings.end());
    result.durationAfter = applied.duration;
    if (request.apply) result.applied = std::move(applied);
  }
  return result;
}

}  // namespace pause_ops

namespace {

// `min` gets its 0.6 s default here, not in pause_ops::pauses, so a direct caller has to pass one.
const operation_catalogue::Registrar pauses_operation(
    ServiceOperation::pauses,
    operation_catalogue::typed<PausesRequest>([](EngineService& service, const PausesRequest& request,
                                                 const CallContext&) {
      return pause_ops::pauses(service, request.min.value_or(pause_ops::kDefaultMinimum), request.from, request.to);
    }));
// No default is filled in here, because pause_rules needs to see which keys were absent to choose
// the form and its minimum.
const operation_catalogue::Registrar tighten_operation(
    ServiceOperation::tighten,
    operation_catalogue::typed<TightenRequest>([](EngineService& service, const TightenRequest& request,
                                                  const CallContext& caller) {
      return pause_ops::tighten(service, request, caller.author);
    }));

}  // namespace
}  // namespace corvelin
