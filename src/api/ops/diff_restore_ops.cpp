/*
 * Compares the live timeline with a named source timeline, and plans the edits that bring chosen
 * clips back to how the source had them. Both operations resolve the source through
 * revision_sources and read the live side from one snapshot. diff only reports, while restore
 * sorts the chosen clips into removals, updates, moves and inserts, joins these in that order and
 * hands them to apply_ops, as a dry run unless the request asks to apply. The restore result lists
 * its items in display order, beside the commands in running order.
 */
#include "api/ops/diff_restore_ops.h"

#include <algorithm>
#include <map>
#include <set>

#include <fmt/format.h>

#include "api/codecs/time_text.h"
#include "api/ops/readouts/readout_order.h"
#include "api/ops/revision_sources.h"
#include "api/service/call_context.h"
#include "api/service/engine_service.h"
#include "api/service/operation_catalogue.h"
#include "core/coordinator/project_coordinator.h"
#include "core/history/change_descriptions.h"
#include "core/history/track_labels.h"
#include "core/json/containers.h"
#include "core/json/json_value.h"
#include "core/json/merge_patch.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/model/tri_state.h"

namespace corvelin {
namespace {

// An empty list still gives an array, so "changes" is written even when nothing differs.
Json changes_json(const std::vector<ClipChange>& changes) {
  Array out;
  out.reserve(changes.size());
  for (const ClipChange& change : changes) out.push_back(to_json(change));
  return Json(std::move(out));
}

}  // namespace

Result<DiffRequest, DecodeError> JsonCodec<DiffRequest>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  return DiffRequest{TRY(time_text::decode_reference(o, "since"))};
}

Json JsonCodec<DiffEdit>::write(const DiffEdit& edit) {
  return Json::from(ObjOut()
                        .put("revision", edit.revision)
                        .put("kind", edit.kind)
                        .put("label", edit.label)
                        .put("author", edit.author)
                        .put("date", edit.date)
                        .put_opt("start", edit.start)
                        .put_opt("end", edit.end)
                        .put_opt("tracks", edit.tracks)
                        .put_json("changes", changes_json(edit.changes)));
}

Json JsonCodec<DiffResult>::write(const DiffResult& result) {
  return Json::from(ObjOut()
                        .put("revision", result.revision)
                        .put("since", result.since)
                        .put_opt("sinceRevision", result.sinceRevision)
                        .put_json("changes", changes_json(result.changes))
                        .put_opt("edits", result.edits));
}

// Only the type of each field is checked here; which fields may go together is decided in restore,
// which answers with a badRequest.
Result<RestoreRequest, DecodeError> JsonCodec<RestoreRequest>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  RestoreRequest request;
  request.from = TRY(time_text::decode_reference(o, "from"));
  request.clips = TRY(o.opt<std::vector<std::string>>("clips"));
  request.fromTime = TRY(time_text::decode_time(o, "fromTime"));
  request.toTime = TRY(time_text::decode_time(o, "toTime"));
  request.track = TRY(o.opt<std::string>("track"));
  request.apply = TRY(o.opt<bool>("apply"));
  request.label = TRY(o.opt<std::string>("label"));
  request.author = TRY(o.opt<std::string>("author"));
  request.expectedRevision = TRY(o.opt<std::int64_t>("expectedRevision"));
  return request;
}

Json JsonCodec<RestoreItem>::write(const RestoreItem& item) {
  return Json::from(ObjOut()
                        .put("id", item.id)
                        .put("action", item.action)
                        .put("track", item.track)
                        .put("start", item.start)
                        .put("end", item.end)
                        .put("content", item.content)
                        .put("details", item.details));
}

Json JsonCodec<RestoreResult>::write(const RestoreResult& result) {
  return Json::from(ObjOut()
                        .put("revision", result.revision)
                        .put("from", result.from)
                        .put("items", result.items)
                        .put("commands", result.commands)
                        .put_opt("applied", result.applied)
                        .put_opt("problem", result.problem));
}

namespace diff_restore_ops {
namespace {

ServiceError failure(ServiceErrorCode code, std::string message) {
  return ServiceError::create(code, std::move(message));
}

// The end of an open range: 2^62 - 1 flicks, far beyond any timeline.
constexpr Time open_end{(std::int64_t{1} << 62) - 1};

// Both tests are strict, so a clip that only touches the range stays out: for 10 to 20, clips over
// 5-10 and 20-25 don't overlap, but one over 9-11 does.
bool overlaps(const Clip& clip, Time from, Time to) { return clip.start < to && end_of(clip) > from; }

// Where a clip of the source goes back to: its own track when it is still there, else a track of the same
// name and kind.
const Track* target_track(const Project& live, const TimelineSource& source, const PlacedClip& placed) {
  // The id is tried before the name, so a track that was renamed since is still found.
  for (const Track* track : live.video_and_audio_tracks()) {
    if (track->id == placed.trackID) return track;
  }
  std::string name;
  // Without an entry in the source's name table, the name is cut from the label after its first
  // space: "V2 B-roll" gives "B-roll", and later spaces stay in the name. A label with no space
  // leaves the name empty.
  if (const auto named = source.track_names.find(placed.trackID); named != source.track_names.end()) {
    name = named->second;
  } else if (const std::size_t space = placed.track.find(' '); space != std::string::npos) {
    name = placed.track.substr(space + 1);
  }
  // The first letter of the label picks the kind: "A1 Mic" looks for an audio track, any other
  // letter for a video track. The caller takes null to mean the clip has nowhere to go back to.
  return live.track_named(name, placed.track.starts_with('A') ? TrackKind::audio : TrackKind::video);
}

// The ids a range chooses: the source's clips in it (on the track, when one is named), then live clips in it
// that the source never had; ascending bytes.
std::vector<std::string> ids_in_range(const TimelineSource& source, const TimelineClips& live, Time from, Time to,
                                      const Track* track) {
  // The set both drops duplicates and gives the ascending order.
  std::set<std::string> ids;
  for (const auto& [id, placed] : source.clips.clips()) {
    // Tested against where the source had the clip, so one that has since moved out of the range,
    // or was deleted, is still chosen.
    if (overlaps(placed.clip, from, to) && (!track || placed.trackID == track->id)) ids.insert(id);
  }
  for (const auto& [id, placed] : live.clips()) {
    // A live clip that the source also has is left to the loop above: if the source had it outside
    // the range, it isn't chosen even when it sits inside now.
    if (overlaps(placed.clip, from, to) && (!track || placed.trackID == track->id) && !source.clips.get(id)) {
      ids.insert(id);
    }
  }
  return {ids.begin(), ids.end()};
}

}  // namespace

Result<DiffResult, ServiceError> diff(EngineService& service, std::string_view since) {
  const TimelineSource source = TRY(revision_sources::timeline_source(service, since));
  const ProjectSnapshot snapshot = service.coordinator()->snapshot();
  const TimelineClips live = TimelineClips::from_project(*snapshot.project);

  DiffResult result;
  result.revision = snapshot.revision;
  result.since = source.name;
  result.sinceRevision = source.revision;
  // Goes from the source to the live timeline, so the changes read as what happened since.
  result.changes = clip_changes::between(source.clips, live, source.media_names);
  // The list of edits needs both the records and the timelines between them; without either,
  // "edits" is left out.
  if (source.history && source.chain) {
    std::vector<DiffEdit> edits;
    // Record k leads from chain[k] to chain[k + 1], so n records need n + 1 timelines. The second
    // test stops the loop when the chain is shorter: 3 records with 3 timelines give edits for
    // records 0 and 1 only.
    for (std::size_t k = 0; k < source.history->size() && k + 1 < source.chain->size(); ++k) {
      const HistoryRecord& record = (*source.history)[k];
      // The empty braces are start, end, tracks and changes. The first three stay unset when the
      // record has no place.
      DiffEdit edit{record.revision, record.kind, record.label, record.author, record.date, {}, {}, {}, {}};
      if (record.place) {
        edit.start = record.place->start;
        edit.end = record.place->end;
        edit.tracks = record.place->tracks;
      }
      edit.changes = clip_changes::between((*source.chain)[k], (*source.chain)[k + 1], source.media_names);
      edits.push_back(std::move(edit));
    }
    result.edits = std::move(edits);
  }
  return result;
}

// Works in stages: check the request, choose the ids, plan each id, then hand the commands to
// apply_ops. Nothing is sent before the whole plan stands, so an early return leaves the project
// as it was.
Result<RestoreResult, ServiceError> restore(EngineService& service, const RestoreRequest& request,
                                            const CallContext& caller) {
  const bool has_times = request.fromTime || request.toTime;
  if (request.clips && has_times) {
    return unexpected(failure(ServiceErrorCode::badRequest, "Give clips or a time range, not both."));
  }
  // An empty clips list counts as no choice, and so does a track alone, since track is read only
  // together with a time range.
  if ((!request.clips || request.clips->empty()) && !has_times) {
    return unexpected(failure(ServiceErrorCode::badRequest,
                              "Say which clips to restore: clips (IDs), or fromTime and toTime (with track to keep "
                              "to one track)."));
  }
  const TimelineSource source = TRY(revision_sources::timeline_source(service, request.from));
  const ProjectSnapshot snapshot = service.coordinator()->snapshot();
  const Project& project = *snapshot.project;
  const TimelineClips live = TimelineClips::from_project(project);
  const std::map<std::string, std::string> labels = TrackLabels::of(project);

  std::vector<std::string> ids;
  if (request.clips) {
    std::set<std::string> taken;
    for (const std::string& id : *request.clips) {
      // A clip named twice is planned once, at its first mention; a second plan would repeat its
      // commands.
      if (!taken.insert(id).second) continue;
      // Each id has to be on at least one side, which lets the planning loop use now untested when
      // was is null. ids_in_range gives the same guarantee, as it draws ids from the two
      // timelines.
      if (!source.clips.get(id) && !live.get(id)) {
        return unexpected(failure(ServiceErrorCode::notFound,
                                  fmt::format("{} isn't on the timeline now or in {}.", id, source.name)));
      }
      ids.push_back(id);
    }
  } else {
    // A missing limit leaves that side open, so fromTime alone reaches to the end of the timeline.
    const Time from = request.fromTime.value_or(Time{});
    const Time to = request.toTime.value_or(open_end);
    // Equal limits are refused as well as reversed ones: 5 to 5 is an empty range.
    if (!(from < to)) return unexpected(failure(ServiceErrorCode::badRequest, "fromTime has to be before toTime."));
    const Track* only = nullptr;
    if (request.track) {
      only = TrackLabels::find(*request.track, project);
      if (!only) {
        return unexpected(failure(
            ServiceErrorCode::notFound,
            fmt::format("There's no track \"{}\". `nimbrello timeline --summary` lists them.", *request.track)));
      }
    }
    ids = ids_in_range(source, live, from, to, only);
  }
  const std::map<std::string, std::string> live_names = clip_changes::media_names({&project});
  // A source with no media names of its own borrows the live project's, so its clips can still be
  // described.
  const std::map<std::string, std::string>& source_names = source.media_names.empty() ? live_names : source.media_names;
  std::vector<RestoreItem> items;
  // Commands are gathered by kind rather than clip by clip, because the kinds have to run in a
  // fixed order.
  std::vector<std::string> removals;
  std::vector<EditCommand> updates;
  std::vector<EditCommand> moves;
  std::vector<EditCommand> inserts;
  const auto item_of = [](const std::string& id, RestoreItemAction action, std::string track, const Clip& clip,
                          const std::map<std::string, std::string>& names) {
    return RestoreItem{id, action, std::move(track), clip.start, end_of(clip), clip_changes::content(clip, names), {}};
  };

  for (const std::string& id : ids) {
    const PlacedClip* was = source.clips.get(id);
    const PlacedClip* now = live.get(id);
    // The source never had this clip, so going back means taking it off. now can't be null here,
    // as the id came from one of the two sides.
    if (!was) {
      removals.push_back(id);
      items.push_back(item_of(id, RestoreItemAction::remove, now->track, now->clip, source_names));
      continue;
    }
    if (now && now->trackID == was->trackID) {
      // Listed for the reader but given no command, so a request whose clips are all unchanged
      // ends with an empty plan.
      if (clip_changes::same(was->clip, now->clip)) {
        items.push_back(item_of(id, RestoreItemAction::unchanged, now->track, now->clip, live_names));
        continue;
      }
      // The patch leads from the live clip to the source's, holding only what differs: a clip that
      // was just renamed gets a patch with the old name.
      const std::optional<JSONValue> patch = merge_patch_from(JSONValue::from(now->clip), JSONValue::from(was->clip));
      // With no patch there is nothing to send, and the clip gets neither a command nor an item.
      if (!patch) continue;
      updates.push_back(EditCommand{UpdateClipArgs{id, *patch}});
      RestoreItem item = item_of(id, RestoreItemAction::changeBack, now->track, was->clip, source_names);
      // Two timelines of one clip each let between work out the details for this clip alone. The
      // live one comes first, so the details read as what the restore will do, the reverse of the
      // direction in diff.
      TimelineClips only_now;
      only_now.set(id, *now);
      TimelineClips only_was;
      only_was.set(id, *was);
      const std::vector<ClipChange> found = clip_changes::between(only_now, only_was, source.media_names);
      if (!found.empty()) item.details = found.front().details;
      items.push_back(std::move(item));
      continue;
    }
    // Reached when the clip is gone from the live timeline or sits on another track than the
    // source had it on.
    const Track* target = target_track(project, source, *was);
    // One clip without a track to return to refuses the whole restore, not just that clip.
    if (!target) {
      return unexpected(failure(
          ServiceErrorCode::notFound,
          fmt::format("{} was on {}, which isn't in the project any more. Add the track back first.", id, was->track)));
    }
    const auto label = labels.find(target->id);
    // Uses the track's label as it is now, falling back to the one the source recorded.
    const std::string target_label = label != labels.end() ? label->second : was->track;
    if (!now) {
      // The source's clip is passed whole, so no patch is needed for a clip that is gone.
      inserts.push_back(EditCommand{InsertClipArgs{target->id, was->clip, std::nullopt}});
      items.push_back(item_of(id, RestoreItemAction::putBack, target_label, was->clip, source_names));
    } else {
      if (was->clip.linkGroup) {
        // Taken off its track, a linked clip would leave its partners alone in the group, which dissolves it,
        // and come back alone in it: changed where it is and carried over, it stays in the group.
        if (const std::optional<JSONValue> patch =
                merge_patch_from(JSONValue::from(now->clip), JSONValue::from(was->clip)))
          updates.push_back(EditCommand{UpdateClipArgs{id, *patch}});
        moves.push_back(EditCommand{MoveClipsArgs{{id}, std::nullopt, target->id, false, std::nullopt}});
      } else {
        // An unlinked clip changes track by being removed and inserted again, two commands for one
        // item.
        removals.push_back(id);
        inserts.push_back(EditCommand{InsertClipArgs{target->id, was->clip, std::nullopt}});
      }
      RestoreItem item = item_of(id, RestoreItemAction::changeBack, target_label, was->clip, source_names);
      item.details.push_back(fmt::format("track {} -> {}", now->track, target_label));
      items.push_back(std::move(item));
    }
  }

  // Removals have to come before inserts because a clip that changes track is in both lists under
  // the same id. Updates come before moves, so a linked clip gets its old values back first and is
  // then carried over.
  std::vector<EditCommand> commands;
  if (!removals.empty()) commands.push_back(EditCommand{RemoveClipsArgs{removals, false, false}});
  commands.insert(commands.end(), updates.begin(), updates.end());
  commands.insert(commands.end(), moves.begin(), moves.end());
  commands.insert(commands.end(), inserts.begin(), inserts.end());

  // Items were gathered in the order of the ids, so they are sorted for display here.
  // restore_order gives positions into items, and the commands keep their own order.
  std::vector<timeline_dump::RestoreKey> keys;
  keys.reserve(items.size());
  for (const RestoreItem& item : items) keys.push_back({item.track, item.start, item.id});
  const std::vector<std::size_t> order =
      timeline_dump::restore_order(keys, revision_sources::track_display_order(project));
  RestoreResult result;
  result.revision = snapshot.revision;
  result.from = source.name;
  for (const std::size_t at : order) result.items.push_back(items[at]);
  result.commands = commands;
  // With nothing to do, apply isn't called, and both applied and problem stay unset.
  if (commands.empty()) return result;

  // Counts items rather than commands, so a clip that takes a removal and an insert counts once in
  // the label. It is a plain count, with 1 giving "clip" and 0 or 2 giving "clips".
  const auto changed = std::count_if(result.items.begin(), result.items.end(), [](const RestoreItem& item) {
    return item.action != RestoreItemAction::unchanged;
  });
  ApplyRequest apply;
  // The result took its own copy above, so the list can be moved from here.
  apply.commands = std::move(commands);
  apply.label = request.label ? *request.label
                              : fmt::format("Restore {} clip{} from {}", changed, changed == 1 ? "" : "s",
                                            revision_sources::short_name(source));
  apply.author = request.author;
  // Unless the caller names a revision, the plan is tied to the snapshot it was worked out from,
  // so apply can tell when the project has moved on.
  apply.expectedRevision = request.expectedRevision.value_or(snapshot.revision);
  // Applying has to be asked for: an absent or false "apply" gives a dry run.
  apply.dryRun = !flag_or(request.apply, false);
  auto applied = apply_ops::apply(service, apply, caller.author);
  // A failed dry run still answers with the plan and puts the reason in problem, whereas a failed
  // real run returns the error in place of the plan. After a dry run that succeeds, applied stays
  // unset.
  if (apply.dryRun) {
    if (!applied) result.problem = applied.error().message;
    return result;
  }
  if (!applied) return unexpected(std::move(applied).error());
  result.applied = std::move(*applied);
  return result;
}

namespace {

const operation_catalogue::Registrar diff_operation(
    ServiceOperation::diff,
    operation_catalogue::typed<DiffRequest>([](EngineService& service, const DiffRequest& request, const CallContext&) {
      return diff(service, request.since);
    }));

// Passes the caller on, which diff has no use for, because apply is given the caller's author
// beside the one in the request.
const operation_catalogue::Registrar restore_operation(
    ServiceOperation::restore,
    operation_catalogue::typed<RestoreRequest>([](EngineService& service, const RestoreRequest& request,
                                                  const CallContext& caller) {
      return restore(service, request, caller);
    }));

}  // namespace
}  // namespace diff_restore_ops
}  // namespace corvelin
