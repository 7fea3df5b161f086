/*
 * Answers two read-only questions about the open project: what has changed since the review log
 * was last empty, and what the timeline's comments point at. Both work from a coordinator
 * snapshot, index its clips, tracks and media, and turn raw IDs into labels and content a reader
 * can follow. The changed regions become padded stretches, which showing_only can turn into a
 * project holding just those parts. The codecs at the top carry requests and results over JSON,
 * and the registrars at the end tie the two functions to their service operations.
 */
#include "api/ops/review_ops.h"

#include <map>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "api/codecs/time_text.h"
#include "api/ops/readouts/clip_content.h"
#include "api/ops/readouts/readout_lines.h"
#include "api/ops/readouts/readout_order.h"
#include "api/ops/transcript/transcript_tools.h"
#include "api/seams/analysis_source.h"
#include "api/service/engine_service.h"
#include "api/service/operation_catalogue.h"
#include "core/coordinator/project_coordinator.h"
#include "core/dispatch/apply_on_copy.h"
#include "core/history/track_labels.h"
#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/review/comments.h"
#include "core/review/review_readouts.h"
#include "core/review/review_recorder.h"
#include "core/time/frame_rate.h"

namespace corvelin {

// A "clear" that isn't a boolean counts as true, so a malformed request meets the refusal in the
// review operation instead of quietly reading the log.
Result<ReviewRequest, DecodeError> JsonCodec<ReviewRequest>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  const Json* clear = o.raw("clear");
  // Only an explicit false (or no key) reads the log; anything else is a request to clear it.
  return ReviewRequest{clear != nullptr && !(clear->as_bool() && !*clear->as_bool())};
}

// Which optional fields are present depends on the kind: a removal has no id, and only a clip that
// is still in the project has content.
Json JsonCodec<ReviewChange>::write(const ReviewChange& change) {
  return Json::from(ObjOut()
                        .put("kind", change.kind)
                        .put_opt("id", change.id)
                        .put("track", change.track)
                        .put("start", change.start)
                        .put("end", change.end)
                        .put_opt("content", change.content)
                        .put_opt("removed", change.removed));
}

Json JsonCodec<ReviewItem>::write(const ReviewItem& item) {
  return Json::from(ObjOut()
                        .put("revision", item.revision)
                        .put("label", item.label)
                        .put("author", item.author)
                        .put("date", item.date)
                        .put("changes", item.changes));
}

Json JsonCodec<ReviewResult>::write(const ReviewResult& result) {
  return Json::from(ObjOut()
                        .put("revision", result.revision)
                        .put("entries", result.entries)
                        .put("regions", result.regions)
                        .put("stretches", result.stretches));
}

// The request has no fields to read; decoding only checks that the JSON passes as an object.
Result<CommentsRequest, DecodeError> JsonCodec<CommentsRequest>::read(const Json& j) {
  TRY(Obj::of(j));
  return CommentsRequest{};
}

Json JsonCodec<CommentClip>::write(const CommentClip& clip) {
  return Json::from(ObjOut()
                        .put("track", clip.track)
                        .put("trackID", clip.trackID)
                        .put("clipID", clip.clipID)
                        .put("start", clip.start)
                        .put("end", clip.end)
                        .put("content", clip.content));
}

Json JsonCodec<CommentInfo>::write(const CommentInfo& info) {
  return Json::from(ObjOut()
                        .put("id", info.id)
                        .put("time", info.time)
                        .put("text", info.text)
                        .put_opt("said", info.said)
                        .put("clips", info.clips));
}

Json JsonCodec<CommentsResult>::write(const CommentsResult& result) {
  return Json::from(ObjOut().put("revision", result.revision).put("comments", result.comments));
}

namespace review_ops {
namespace {

// Null both for a clip that shows no media and for one whose media item is not in the project, so
// callers pass the result on without telling the two apart.
const MediaItem* item_of(const Clip& clip, const std::map<std::string_view, const MediaItem*>& items) {
  const MediaContent* shows = clip.content.as_media();
  if (!shows) return nullptr;
  const auto found = items.find(shows->mediaID);
  return found != items.end() ? found->second : nullptr;
}

// Keys and values point into the project, which must outlive the map and keep its media list
// unchanged. If an ID occurs twice, the first item stays.
std::map<std::string_view, const MediaItem*> media_index(const Project& project) {
  std::map<std::string_view, const MediaItem*> items;
  for (const MediaItem& item : project.media) items.emplace(item.id, &item);
  return items;
}

std::string label_or(const std::map<std::string, std::string>& labels, const std::string& track_id,
                     std::string fallback) {
  const auto found = labels.find(track_id);
  return found != labels.end() ? found->second : std::move(fallback);
}

}  // namespace

ReviewResult review(EngineService& service) {
  // Holds the project for the whole function: the maps below keep views and pointers into it.
  const ProjectSnapshot snapshot = service.coordinator()->snapshot();
  const ReviewLog log = service.session()->review()->log();
  const Project& project = *snapshot.project;

  const std::map<std::string, std::string> labels = TrackLabels::of(project);
  const timeline_dump::MediaNames names = timeline_dump::media_names(project);
  const auto items = media_index(project);
  // Built once, so that each change is a lookup instead of a walk over every track.
  std::map<std::string_view, std::string_view> clip_track;
  std::map<std::string_view, const Clip*> clip_by_id;
  std::map<std::string_view, std::string_view> transition_track;
  for (const Track* track : project.video_and_audio_tracks()) {
    for (const Clip& clip : track->clips) {
      clip_track.emplace(clip.id, track->id);
      clip_by_id.emplace(clip.id, &clip);
    }
    for (const Transition& transition : track->transitions) transition_track.emplace(transition.id, track->id);
  }
  // Gives an empty label when the clip or transition is not on a video or audio track of the
  // current project.
  const auto track_label = [&](const std::map<std::string_view, std::string_view>& where, const std::string& id) {
    const auto found = where.find(id);
    return found != where.end() ? label_or(labels, std::string(found->second), "") : std::string();
  };

  // Worked out once for the whole log; each entry below then picks out the changes that carry its
  // revision.
  const std::vector<ReviewLogChange> changes = review_changes(log, project);
  ReviewResult result;
  result.revision = snapshot.revision;
  for (const ReviewEntry& entry : log.entries) {
    ReviewItem item{entry.revision, entry.label, entry.author, entry.date, {}};
    // A removal change tells the track and place but its length is read from the entry, so the two
    // are paired by position: the entry's second removal change takes the duration of removals[1].
    // This relies on review_changes keeping the removals in the entry's order.
    std::size_t next_removal = 0;
    for (const ReviewLogChange& change : changes) {
      if (change.entry.revision != entry.revision) continue;
      ReviewChange out;
      out.start = change.start;
      out.end = change.end;
      switch (change.kind) {
        case ReviewLogChangeKind::clip: {
          // A clip the entry doesn't list as added was there before, so it is reported as changed.
          const bool added = std::find(entry.added.begin(), entry.added.end(), change.id) != entry.added.end();
          out.kind = added ? ReviewChangeKind::added : ReviewChangeKind::changed;
          out.id = change.id;
          out.track = track_label(clip_track, change.id);
          if (const auto clip = clip_by_id.find(change.id); clip != clip_by_id.end()) {
            out.content = timeline_dump::content(*clip->second, item_of(*clip->second, items), project, names);
          }
          break;
        }
        case ReviewLogChangeKind::transition:
          out.kind = ReviewChangeKind::transition;
          out.id = change.id;
          out.track = track_label(transition_track, change.id);
          break;
        case ReviewLogChangeKind::removal:
          out.kind = ReviewChangeKind::removal;
          // For a removal the change's id is a track ID, not a clip ID. If the track has no label,
          // the raw ID is shown.
          out.track = label_or(labels, change.id, change.id);
          if (next_removal < entry.removals.size()) out.removed = entry.removals[next_removal++].duration;
          break;
      }
      item.changes.push_back(std::move(out));
    }
    result.entries.push_back(std::move(item));
  }
  result.regions = changed_regions(log, project);
  result.stretches = review_stretches(result.regions, project);
  return result;
}

// Adds a second on each side of every region, widens to whole frames and merges what then touches.
// At 25 frames a second (0.04 s each), a region from 3.01 to 4.01 s is padded to 2.01-5.01 s; the
// start falls to 2.00 and the end, at 125.25 frames, rises to frame 126, giving 2.00-5.04 s.
std::vector<TimeRange> review_stretches(const std::vector<TimeRange>& regions, const Project& project) {
  const FrameRate& rate = project.settings.frameRate;
  const std::int64_t frame = rate.frame_duration().flicks;
  const Time duration = project.duration();
  const Time second{Time::per_second};
  std::vector<TimeRange> padded;
  for (const TimeRange& region : regions) {
    Time start = time_text::floor_to_frame(region.start - second, rate);
    Time end = region.end() + second;
    if (frame > 0) {
      // Up to the next whole frame; an end already on one stays.
      const std::int64_t frames = end.flicks / frame + (end.flicks % frame > 0 ? 1 : 0);
      end = Time{frames * frame};
    }
    // Clamped after the rounding, because rounding up could otherwise carry the end past the
    // project's. A region starting at 0.5 s begins at 0.
    start = std::max(start, Time{});
    end = std::min(end, duration);
    // Drops a region that lies beyond the end: in a 10 s project, one at 12-13 s would start at 11
    // and end at 10.
    if (start < end) padded.push_back(TimeRange{start, end - start});
  }
  return TimeRange::union_of(padded);
}

// Cuts away everything outside the stretches. In a 10 s project, stretches 2-4 and 6-7 s give the
// gaps 0-2, 4-6 and 7-10, leaving 3 s. The stretches must come ordered by start, as
// review_stretches gives them: a late one listed first would put an earlier one inside a gap.
Result<Project, ServiceError> showing_only(const std::vector<TimeRange>& stretches, const Project& project) {
  const Time duration = project.duration();
  std::vector<TimeRange> gaps;
  Time at{};
  for (const TimeRange& stretch : stretches) {
    if (at < stretch.start) gaps.push_back(TimeRange{at, stretch.start - at});
    // Taking the later of the two keeps the position from moving back when one stretch lies inside
    // another.
    at = std::max(at, stretch.end());
  }
  if (at < duration) gaps.push_back(TimeRange{at, duration - at});
  // The stretches already cover the project, so a plain copy is returned and no empty cut is made.
  if (gaps.empty()) return project;

  // The cut names every video and audio track, so the same time goes from all of them and picture
  // and sound stay aligned.
  std::vector<std::string> track_ids;
  for (const Track* track : project.video_and_audio_tracks()) track_ids.push_back(track->id);
  const EditCommand cut{CutRangesArgs{gaps, track_ids}};
  auto applied = apply_on_copy(project, std::span<const EditCommand>(&cut, 1), EditContext::defaults());
  if (!applied) {
    // When the cut is refused, the error offers a way on: one ready command for each stretch.
    std::vector<std::string> commands;
    for (const TimeRange& stretch : stretches) {
      commands.push_back(
          fmt::format("nimbrello clip {} {}", time_text::duration(stretch.start), time_text::duration(stretch.end())));
    }
    return unexpected(ServiceError::create(
        ServiceErrorCode::invalid,
        fmt::format("Couldn't join the changed stretches into one clip ({}). Render them one at a time instead: {}.",
                    applied.error().error.to_string(), fmt::join(commands, "; "))));
  }
  return std::move(applied->project);
}

// Quotes the words within 4 s of a time, with a bar at the time itself. For 10 s, "so" at 9-9.4,
// "cut" at 9.8-10.2 and "here" at 10.5-10.9 give "so cut | here".
std::optional<std::string> said(Time time, const std::vector<SpokenWord>& words) {
  const Time window{4 * Time::per_second};
  std::vector<std::string_view> before;
  std::vector<std::string_view> after;
  for (const SpokenWord& word : words) {
    // Overlap is enough to be included, but a word that only touches the window's edge is left
    // out: at 10 s, one ending exactly at 6 s. A word being spoken at the time started earlier, so
    // it goes before the bar.
    if (!(word.end > time - window && word.start < time + window)) continue;
    (word.start < time ? before : after).push_back(word.text);
  }
  // No speech nearby gives no quote at all, rather than a lone bar.
  if (before.empty() && after.empty()) return std::nullopt;
  std::vector<std::string_view> all = before;
  all.push_back("|");
  all.insert(all.end(), after.begin(), after.end());
  return fmt::format("{}", fmt::join(all, " "));
}

CommentsResult comments(EngineService& service) {
  const ProjectSnapshot snapshot = service.coordinator()->snapshot();
  const Project& project = *snapshot.project;
  CommentsResult result;
  result.revision = snapshot.revision;
  const std::vector<Marker> markers = corvelin::comments(project);
  // Returns before the speech map and the track listing are built, which a project without
  // comments doesn't need.
  if (markers.empty()) return result;

  const SpeechMap speech = transcript_tools::speech_map(project, *service.analysis());
  const timeline_dump::MediaNames names = timeline_dump::media_names(project);
  const auto items = media_index(project);
  const std::map<std::string, std::string> labels = TrackLabels::of(project);
  const std::vector<timeline_dump::ShownTrack> tracks = timeline_dump::shown_tracks(project);
  for (const Marker& marker : markers) {
    // The marker's name is the comment's text. The clip list starts empty and stays so when
    // nothing plays at that moment.
    CommentInfo info{marker.id, marker.time, marker.name, said(marker.time, speech.words), {}};
    for (const timeline_dump::ShownTrack& shown : tracks) {
      for (const Clip& clip : shown.track->clips) {
        // A clip covers its start but not its end, so a comment at 4 s on a cut between clips 0-4
        // and 4-6 lists only the second.
        if (!(clip.start <= marker.time && marker.time < end_of(clip))) continue;
        info.clips.push_back(CommentClip{label_or(labels, shown.track->id, shown.track->name), shown.track->id, clip.id,
                                         clip.start, end_of(clip),
                                         timeline_dump::content(clip, item_of(clip, items), project, names)});
      }
    }
    result.comments.push_back(std::move(info));
  }
  return result;
}

namespace {

// Constructing this constant registers the handler, so no other call in this code is needed to
// make the operation available.
const operation_catalogue::Registrar review_operation(
    ServiceOperation::review,
    operation_catalogue::typed<ReviewRequest>([](EngineService& service, const ReviewRequest& request,
                                                 const CallContext&) -> Result<ReviewResult, ServiceError> {
      // The refusal comes before the log is read and doesn't depend on the call's context, so no
      // request through this operation clears anything.
      if (request.clear) {
        return unexpected(ServiceError::create(
            ServiceErrorCode::unauthorized,
            "Only the person clears the review log, from their own terminal (nimbrello review --clear). Agents "
            "can't: hand back, and say what's waiting."));
      }
      return review(service);
    }));

const operation_catalogue::Registrar comments_operation(
    ServiceOperation::comments,
    operation_catalogue::typed<CommentsRequest>([](EngineService& service, const CommentsRequest&,
                                                   const CallContext&) -> Result<CommentsResult, ServiceError> {
      // An empty comment list is a success, not an error.
      return comments(service);
    }));

}  // namespace
}  // namespace review_ops
}  // namespace corvelin
