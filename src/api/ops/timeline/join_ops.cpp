/*
 * Finds the through-edits of the current project, reports which would be joined and which stay,
 * and joins them when the request says so. A request is decoded by its JsonCodec, then join runs
 * the joiner on a copy of the project, validates that copy and turns the report into labelled
 * lists. Only after that does it build the one command and, if asked, pass it to apply_ops. The
 * plan, the labels and the revision come from a single snapshot, and the batch expects that
 * snapshot's revision, so a plan isn't carried out on a project that has changed since.
 */
#include "api/ops/timeline/join_ops.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "api/codecs/time_text.h"
#include "api/service/call_context.h"
#include "api/service/engine_service.h"
#include "api/service/operation_catalogue.h"
#include "core/commands/edit_command.h"
#include "core/coordinator/project_coordinator.h"
#include "core/joins/through_edits.h"
#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/model/project.h"
#include "core/validation/project_validator.h"

namespace corvelin {

// The codecs of the parts stand ahead of the code that writes them: a specialisation has to be
// declared before its first use, and PlannedJoin puts a list of JoinedClips, as JoinResult puts
// lists of the other two.
template <>
struct JsonCodec<JoinedClips> {
  static Json write(const JoinedClips& c) {
    return Json::from(ObjOut()
                          .put("track", c.track)
                          .put("trackID", c.trackID)
                          .put("clipID", c.clipID)
                          .put("nextClipID", c.nextClipID));
  }
};
template <>
struct JsonCodec<PlannedJoin> {
  static Json write(const PlannedJoin& j) { return Json::from(ObjOut().put("time", j.time).put("clips", j.clips)); }
};
template <>
struct JsonCodec<SkippedJoin> {
  static Json write(const SkippedJoin& s) {
    return Json::from(ObjOut()
                          .put("time", s.time)
                          .put("track", s.track)
                          .put("trackID", s.trackID)
                          .put("clipID", s.clipID)
                          .put("nextClipID", s.nextClipID)
                          .put("reason", s.reason));
  }
};

// The first field that fails to decode ends the read with its error. A missing `from` or `to`
// stays empty, which join takes as open on that side; both may be seconds or text such as
// "00:03.000".
Result<JoinRequest, DecodeError> JsonCodec<JoinRequest>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  JoinRequest request;
  request.from = TRY(time_text::decode_time(o, "from"));
  request.to = TRY(time_text::decode_time(o, "to"));
  request.apply = TRY(o.get_or<bool>("apply", false));
  request.label = TRY(o.opt<std::string>("label"));
  request.author = TRY(o.opt<std::string>("author"));
  request.expectedRevision = TRY(o.opt<std::int64_t>("expectedRevision"));
  return request;
}

// Empty lists are still written, as [], while "applied" is left out altogether when nothing was
// applied, so its presence tells a caller that the project changed.
Json JsonCodec<JoinResult>::write(const JoinResult& r) {
  return Json::from(ObjOut()
                        .put("revision", r.revision)
                        .put("joins", r.joins)
                        .put("skipped", r.skipped)
                        .put("commands", r.commands)
                        .put("warnings", r.warnings)
                        .put_opt("applied", r.applied));
}

namespace join_ops {
namespace {

// A track that has no label is shown by its ID, so a pair is still listed with something to find
// it by.
std::string label_of(const std::map<std::string, LabelledTrack>& labels, const std::string& track_id) {
  const auto found = labels.find(track_id);
  return found != labels.end() ? found->second.label : track_id;
}

}  // namespace

// The number in a label is the track's place in its own list, while `order` runs the other way for
// video. With three video and two audio tracks, V3 gets 0, V2 1, V1 2, A1 3 and A2 4.
std::map<std::string, LabelledTrack> track_labels(const Project& project) {
  std::map<std::string, LabelledTrack> labels;
  std::int64_t order = 0;
  // The test reads i before it is lowered, so the body sees size - 1 down to 0, and an empty list
  // ends at once instead of wrapping the unsigned index.
  for (std::size_t i = project.videoTracks.size(); i-- > 0;) {
    const Track& track = project.videoTracks[i];
    labels[track.id] = LabelledTrack{fmt::format("V{} {}", i + 1, track.name), order++};
  }
  for (std::size_t i = 0; i < project.audioTracks.size(); ++i) {
    const Track& track = project.audioTracks[i];
    labels[track.id] = LabelledTrack{fmt::format("A{} {}", i + 1, track.name), order++};
  }
  return labels;
}

// Refusals come in a fixed order: reversed times, then a stale revision, then a joined copy that
// doesn't validate. All of them come before anything is applied.
Result<JoinResult, ServiceError> join(EngineService& service, const JoinRequest& request, const CallContext& caller) {
  // Equal times pass: from 2 to 2 is a range of no length that still picks the cut at exactly 2 s.
  if (request.from && request.to && *request.to < *request.from) {
    return unexpected(ServiceError::create(
        ServiceErrorCode::badRequest,
        fmt::format("`to` ({}) can't be before `from` ({}).", display_text(*request.to), display_text(*request.from))));
  }
  const ProjectSnapshot snapshot = service.coordinator()->snapshot();
  const Project& project = *snapshot.project;
  TRY(apply_ops::check_expected(service, request.expectedRevision, snapshot.revision));

  // With neither bound given the range stays empty and the command is written without one, which
  // stands for the whole timeline.
  std::optional<TimeRange> range;
  if (request.from || request.to) {
    // An open side is filled from the project: on a 6 s timeline `from` 3 alone gives start 3 and
    // duration 3, and `to` 3 alone gives start 0 and duration 3. A `from` of 10 on the same
    // timeline would come out as -4, so it becomes a range of no length at 10.
    const Time start = request.from.value_or(Time{0});
    const Time end = request.to.value_or(project.duration());
    range = TimeRange{start, end > start ? end - start : Time{0}};
  }
  // join_all changes the project it is given, so it gets a copy; `project` has to keep the clips
  // as they were for the labels and the warnings further down.
  Project joined = project;
  const ThroughEditsReport report = through_edits::join_all(joined, range);
  // Only errors stop the request, and they do so for a plan as well as for an edit to be applied.
  // Issues of lesser severity pass without being reported here.
  for (const ValidationIssue& issue : project_validator::validate(joined)) {
    if (issue.severity == Severity::error) {
      return unexpected(
          ServiceError::create(ServiceErrorCode::invalid, fmt::format("Invalid edit: {}", issue.message)));
    }
  }

  const std::map<std::string, LabelledTrack> labels = track_labels(project);
  const auto order_of = [&](const std::string& track_id) {
    const auto found = labels.find(track_id);
    return found != labels.end() ? found->second.order : 0;
  };
  JoinResult result;
  result.revision = snapshot.revision;
  for (const ThroughEditsJoin& join : report.joined) {
    std::vector<ThroughEditsPair> pairs = join.clips;
    // Puts the pairs of one cut in reading order, top video track first and audio last. The sort
    // is stable, so pairs with the same order keep the joiner's sequence.
    std::stable_sort(pairs.begin(), pairs.end(), [&](const ThroughEditsPair& a, const ThroughEditsPair& b) {
      return order_of(a.track_id) < order_of(b.track_id);
    });
    PlannedJoin planned{join.time, {}};
    for (const ThroughEditsPair& pair : pairs)
      planned.clips.push_back(
          JoinedClips{label_of(labels, pair.track_id), pair.track_id, pair.clip_id, pair.next_clip_id});
    result.joins.push_back(std::move(planned));
  }
  for (const ThroughEditsSkip& skip : report.skipped) {
    result.skipped.push_back(SkippedJoin{skip.time, label_of(labels, skip.track_id), skip.track_id, skip.clip_id,
                                         skip.next_clip_id, skip.reason});
  }
  // With nothing to join the reply has no command, and `apply` has no effect, so the revision
  // doesn't move. The skipped pairs are already in the result.
  if (result.joins.empty()) return result;

  // The command carries the range and not the pairs listed above, so the same cuts are found only
  // on the same project; the expected revision below holds it to that.
  result.commands.emplace_back(JoinThroughEditsArgs{range});
  if (!request.apply) return result;

  // Counts cuts, not pairs: clips joined at 2 s on three tracks are one entry in `joins` and give
  // "Join 1 through-edit".
  const std::size_t count = result.joins.size();
  ApplyRequest batch;
  batch.commands = result.commands;
  batch.label = request.label.value_or(count == 1 ? std::string("Join 1 through-edit")
                                                  : fmt::format("Join {} through-edits", count));
  batch.author = request.author;
  // Set to the revision the plan was made on even when the request named none, so an edit that
  // arrives between the snapshot and this call refuses the batch.
  batch.expectedRevision = snapshot.revision;
  ApplyResult applied = TRY(apply_ops::apply(service, batch, caller.author));
  // The command reports the joiner's notes about the pairs it left; the result lists those pairs already.
  const std::vector<std::string> notes = through_edits::warnings(report, project);
  // Notes are matched by their whole text, so a warning about anything else is kept. This has to
  // run before `applied` is moved into the result, where its own list stays complete.
  for (const std::string& warning : applied.warnings)
    if (std::find(notes.begin(), notes.end(), warning) == notes.end()) result.warnings.push_back(warning);
  result.applied = std::move(applied);
  return result;
}

}  // namespace join_ops

namespace {

const operation_catalogue::Registrar join_operation(
    ServiceOperation::join,
    operation_catalogue::typed<JoinRequest>([](EngineService& service, const JoinRequest& request,
                                               const CallContext& caller) {
      return join_ops::join(service, request, caller);
    }));

}  // namespace
}  // namespace corvelin
