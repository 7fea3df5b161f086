// The join and joinThroughEdits commands, and the notes of a join report.
#include <fmt/format.h>

#include <algorithm>
#include <unordered_set>

#include "core/editing/clip_lookup.h"
#include "core/joins/joiner.h"
#include "core/joins/through_edits.h"

namespace corvelin::through_edits {

namespace {

constexpr std::size_t kSkipNotes = 3;

}  // namespace

Result<void, EditError> join(Project& project, const JoinArgs& args, EditContext&) {
  const ItemLocation where = TRY(editing::find_clip(project, args.clipID));
  const Track& track = *project.at(where.track);
  if (where.index + 1 >= track.clips.size())
    return unexpected(EditError::invalid(fmt::format(
        "{} is the last clip on \"{}\", so there's nothing after it to join it with", args.clipID, track.name)));
  // Replays and previews of an unvalidated project reach here; the join tolerance divides by the rate.
  if (!project.settings.frameRate.positive()) return unexpected(EditError::invalid("frame rate must be positive"));
  const std::string next_id = track.clips[where.index + 1].id;
  const std::string track_name = track.name;

  Joiner joiner = Joiner::taking_tracks(project);
  const std::size_t t =
      where.track.kind == TrackKind::video ? where.track.index : where.track.index + joiner.video_track_count();
  auto joined = joiner.join(t, where.index);
  // A refused join leaves the joiner's tracks as they were taken.
  std::move(joiner).write(project);
  if (!joined) {
    std::string message = fmt::format("can't join {} with {}, the clip after it on \"{}\": {}", args.clipID, next_id,
                                      track_name, joined.error().reason);
    return unexpected(joined.error().locked ? EditError::locked(std::move(message))
                                            : EditError::invalid(std::move(message)));
  }
  return {};
}

ThroughEditsReport join_all(Project& project, const std::optional<TimeRange>& range) {
  ThroughEditsReport report;
  if (!project.settings.frameRate.positive()) return report;
  Joiner joiner = Joiner::taking_tracks(project);
  std::unordered_set<std::string> tried;  // link-group pairs already tried from another track
  for (std::size_t t = 0; t < joiner.track_count(); ++t) {
    std::size_t at = joiner.first(t);
    while (at != Joiner::npos) {
      const std::size_t after = joiner.next(t, at);
      if (after == Joiner::npos) break;
      const Clip& a = joiner.clip(t, at);
      const Clip& b = joiner.clip(t, after);
      const Time cut = end_of(a);
      if (range && (cut < range->start || cut > range->end())) {
        at = after;
        continue;
      }
      if (discontinuity(a, b, joiner.tolerance())) {
        at = after;
        continue;
      }
      std::optional<std::string> key;
      if (a.linkGroup || b.linkGroup) {
        key = a.linkGroup.value_or("") + "/" + b.linkGroup.value_or("");
        if (tried.contains(*key)) {
          at = after;
          continue;
        }
      }
      // Copied before the join, which may replace the clips.
      std::string a_id = a.id;
      std::string b_id = b.id;
      auto joined = joiner.join(t, at);
      if (joined) {
        report.joined.push_back(std::move(*joined));  // and `at` stays, to try the next piece too
      } else {
        report.skipped.push_back(ThroughEditsSkip{joiner.track(t).id, std::move(a_id), std::move(b_id),
                                                  std::move(joined.error().reason), cut});
        if (key) tried.insert(std::move(*key));
        at = after;
      }
    }
  }
  std::move(joiner).write(project);
  // Tracks are walked one after another, so the lists are mostly in time order already (always, with
  // one track or with linked tracks whose pairs were tried from the first); sort only when they are not.
  const auto by_time = [](const auto& x, const auto& y) { return x.time < y.time; };
  if (!std::is_sorted(report.joined.begin(), report.joined.end(), by_time))
    std::stable_sort(report.joined.begin(), report.joined.end(), by_time);
  if (!std::is_sorted(report.skipped.begin(), report.skipped.end(), by_time))
    std::stable_sort(report.skipped.begin(), report.skipped.end(), by_time);
  return report;
}

std::vector<std::string> warnings(const ThroughEditsReport& report, const Project& project) {
  if (report.joined.empty() && report.skipped.empty()) return {"No through-edits to join."};
  std::vector<std::string> notes;
  for (std::size_t i = 0; i < report.skipped.size() && i < kSkipNotes; ++i) {
    const ThroughEditsSkip& skip = report.skipped[i];
    const Track* track = project.track(skip.track_id);
    notes.push_back(fmt::format("Didn't join the through-edit at {} on \"{}\" ({} and {}): {}.",
                                display_text(skip.time), track ? track->name : skip.track_id, skip.clip_id,
                                skip.next_clip_id, skip.reason));
  }
  if (report.skipped.size() > kSkipNotes)
    notes.push_back(fmt::format(
        "Didn't join {} more through-edits that would play differently joined; `nimbrello join` lists them all with "
        "the reasons.",
        report.skipped.size() - kSkipNotes));
  return notes;
}

Result<void, EditError> join_all_with_notes(Project& project, const JoinThroughEditsArgs& args, EditContext& context) {
  const ThroughEditsReport report = join_all(project, args.range);
  for (std::string& note : warnings(report, project)) context.warn(std::move(note));
  return {};
}

}  // namespace corvelin::through_edits
