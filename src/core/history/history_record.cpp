/*
 * Builds the history record of a step between two projects and carries records to and from JSON.
 * The clips are compared once; each difference then goes to the added, earlier or shifted list,
 * and the counts open the summary, followed by phrases for media, markers, tracks and the other
 * project parts. Building, reading and writing all keep one rule: a clip list without members is
 * absent, never empty, so records that mean the same compare equal and give the same line.
 */
#include "core/history/history_record.h"

#include <cstddef>
#include <set>
#include <tuple>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/history/clip_changes.h"
#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"

namespace corvelin {

namespace {

// A track's own properties: everything but its clips and transitions.
bool same_track_properties(const Track& a, const Track& b) {
  // The ties compare by reference, without copying. Both sides must list the same members in the
  // same order, and a property left out here can change without the summary saying "tracks".
  return std::tie(a.id, a.kind, a.name, a.muted, a.solo, a.locked, a.hidden, a.targeted, a.rippleMode, a.voiceChain) ==
         std::tie(b.id, b.kind, b.name, b.muted, b.solo, b.locked, b.hidden, b.targeted, b.rippleMode, b.voiceChain);
}

// Tracks are paired by position, so a changed order counts as a difference. The size check must
// come first, because the loop indexes both lists by the length of one.
bool tracks_differ(const std::vector<const Track*>& a, const std::vector<const Track*>& b) {
  if (a.size() != b.size()) return true;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!same_track_properties(*a[i], *b[i])) return true;
  }
  return false;
}

// A different number of tracks counts too, so adding even an empty track gives "tracks,
// transitions".
bool transitions_differ(const std::vector<const Track*>& a, const std::vector<const Track*>& b) {
  if (a.size() != b.size()) return true;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i]->transitions != b[i]->transitions) return true;
  }
  return false;
}

// The views point into the project's own ids, so the project must stay alive and unchanged while
// the set is used. Repeated ids collapse into one.
std::set<std::string_view> media_ids(const Project& project) {
  std::set<std::string_view> ids;
  for (const MediaItem& item : project.media) ids.insert(item.id);
  return ids;
}

// Called once in each direction: from {a} to {b, c}, two ids of the later set are missing in the
// earlier one (added) and one the other way round (removed).
std::size_t count_missing(const std::set<std::string_view>& from, const std::set<std::string_view>& in) {
  std::size_t n = 0;
  for (std::string_view id : from) n += in.contains(id) ? 0 : 1;
  return n;
}

// What else besides the clips changed, as summary phrases in their fixed order.
void add_project_phrases(const Project& before, const Project& after, std::vector<std::string>& phrases) {
  // Equal media lists add, remove and change nothing; most steps leave them so, and sorting every id of a
  // large project twice for each of them cost a tenth of the step.
  if (before.media != after.media) {
    const std::set<std::string_view> ids_before = media_ids(before);
    const std::set<std::string_view> ids_after = media_ids(after);
    const std::size_t media_added = count_missing(ids_after, ids_before);
    const std::size_t media_removed = count_missing(ids_before, ids_after);
    if (media_added != 0) phrases.push_back(fmt::format("{} media added", media_added));
    if (media_removed != 0) phrases.push_back(fmt::format("{} media removed", media_removed));
    // The lists differ although the ids match, so an item's fields, the order or a repeated id
    // changed. When ids were added or removed, altered details get no phrase of their own.
    if (ids_before == ids_after) phrases.emplace_back("media details");
  }
  if (before.markers != after.markers) phrases.emplace_back("markers");

  const std::vector<const Track*> tracks_before = before.video_and_audio_tracks();
  const std::vector<const Track*> tracks_after = after.video_and_audio_tracks();
  if (tracks_differ(tracks_before, tracks_after)) phrases.emplace_back("tracks");
  if (transitions_differ(tracks_before, tracks_after)) phrases.emplace_back("transitions");
  if (before.settings != after.settings) phrases.emplace_back("settings");
  if (before.look != after.look) phrases.emplace_back("look");
  if (before.lookTracks != after.lookTracks) phrases.emplace_back("layout regions");
}

// Absent and empty lists both write nothing, so a caller that fills a record by hand cannot bring
// an empty list into the log.
template <class T>
void put_unless_empty(ObjOut& out, std::string_view key, const std::optional<T>& list) {
  if (list && !list->empty()) out.put(key, *list);
}

// The reading side of the same rule: a line with "added":[] gives the same record as one without
// the key.
template <class T>
std::optional<T> none_when_empty(std::optional<T> list) {
  if (list && list->empty()) return std::nullopt;
  return list;
}

}  // namespace

HistoryRecord HistoryRecord::create(std::int64_t revision, HistoryRecordKind kind, std::string label,
                                    std::string author, std::optional<Date> date) {
  HistoryRecord record;
  record.revision = revision;
  record.kind = kind;
  record.label = std::move(label);
  record.author = std::move(author);
  // The choice rests on whether a date was given, not on its value, so Date{0} is kept as it is.
  record.date = date ? *date : Date::now();
  return record;
}

HistoryRecord HistoryRecord::change(HistoryRecordKind kind, std::int64_t revision, std::string label,
                                    std::string author, std::optional<Date> date, const Project& before,
                                    const Project& after) {
  HistoryRecord record = create(revision, kind, std::move(label), std::move(author), date);
  // Both collections are indexes by clip id, built once for the step.
  const auto [clips_before, clips_after] = TimelineClips::differing(before, after);
  const std::vector<ClipChange> changes = clip_changes::between(clips_before, clips_after, {});
  record.place = EditPlace::between_changes(before, after, changes);

  std::vector<std::string> added;
  std::vector<PlacedClip> earlier;
  std::map<std::string, Time> shifted;
  std::size_t removed = 0;
  std::size_t changed = 0;
  std::size_t moved = 0;
  // An added clip needs only its id, since undoing it means taking it out. A moved one needs only
  // its distance, and a removed or changed one the whole earlier clip.
  for (const ClipChange& change : changes) {
    if (change.kind == ClipChangeKind::added) {
      added.push_back(change.id);
      continue;
    }
    if (change.kind == ClipChangeKind::removed) ++removed;
    // A clip that goes from 4 s to 6 s is stored as a shift of 2 s. The continue keeps it out of
    // the changed count and the earlier clips, which would otherwise record the step twice.
    if (change.shift) {
      ++moved;
      shifted.insert_or_assign(change.id, *change.shift);
      continue;
    }
    if (change.kind == ClipChangeKind::changed) ++changed;
    // The clip is copied because the index it comes from ends with this function.
    if (const PlacedClip* was = clips_before.get(change.id)) earlier.push_back(*was);
  }

  std::vector<std::string> phrases;
  if (!added.empty()) phrases.push_back(fmt::format("{} added", added.size()));
  if (removed != 0) phrases.push_back(fmt::format("{} removed", removed));
  if (changed != 0) phrases.push_back(fmt::format("{} changed", changed));
  if (moved != 0) phrases.push_back(fmt::format("{} moved", moved));
  add_project_phrases(before, after, phrases);
  // With no phrases the summary stays absent and does not become an empty text.
  if (!phrases.empty()) record.summary = fmt::format("{}", fmt::join(phrases, ", "));

  if (!added.empty()) record.added = std::move(added);
  if (!earlier.empty()) record.before = std::move(earlier);
  if (!shifted.empty()) record.shifted = std::move(shifted);
  return record;
}

// The order of these reads decides which error is reported, since TRY returns at the first
// failure: an object with a bad kind and no date is reported for its date.
Result<HistoryRecord, DecodeError> JsonCodec<HistoryRecord>::read(const Json& j) {
  Obj o = TRY(Obj::of(j));
  HistoryRecord r;
  // The date is taken as raw JSON first, so a missing or null value is reported like that of any
  // required key. The text is converted separately, and at("date") adds the key to that error's
  // path.
  const Json date = TRY(o.req<Json>("date"));
  Result<Date, DecodeError> read_date = Date::from_iso_json(date);
  if (!read_date) return unexpected(std::move(read_date).error().at("date"));
  r.date = *read_date;
  r.revision = TRY(o.req<std::int64_t>("revision"));
  r.kind = TRY(o.req<HistoryRecordKind>("kind"));
  r.label = TRY(o.req<std::string>("label"));
  r.author = TRY(o.req<std::string>("author"));
  r.place = TRY(o.opt<EditPlace>("place"));
  r.summary = TRY(o.opt<std::string>("summary"));
  r.added = none_when_empty(TRY(o.opt<std::vector<std::string>>("added")));
  r.before = none_when_empty(TRY(o.opt<std::vector<PlacedClip>>("before")));
  r.shifted = none_when_empty(TRY(o.opt<std::map<std::string, Time>>("shifted")));
  return r;
}

// The calls stand in the byte order of their keys, so a new field belongs at its sorted place and
// not at the end.
Json JsonCodec<HistoryRecord>::write(const HistoryRecord& r) {
  ObjOut out;
  put_unless_empty(out, "added", r.added);
  out.put("author", r.author);
  put_unless_empty(out, "before", r.before);
  out.put_json("date", r.date.to_iso_json());
  out.put("kind", r.kind);
  out.put("label", r.label);
  out.put_opt("place", r.place);
  out.put("revision", r.revision);
  put_unless_empty(out, "shifted", r.shifted);
  out.put_opt("summary", r.summary);
  return Json::from(std::move(out));
}

}  // namespace corvelin
