/*
 * Builds the review records, answers questions about them and converts them to and from JSON. The
 * changes found by a comparison are moved into an entry, whose remaining clips and emptiness are
 * then worked out on demand from its lists. A removal is placed through an index of the project's
 * clips, which is built once and passed in. In the readers TRY returns the first error, so a
 * record is read whole or not at all.
 */
#include "core/review/review_records.h"

#include <algorithm>
#include <utility>

#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/model/project.h"

namespace corvelin {

ReviewEntry ReviewEntry::create(std::int64_t revision, std::string label, std::string author, ReviewChanges changes,
                                Date date) {
  ReviewEntry entry;
  entry.revision = revision;
  entry.label = std::move(label);
  entry.author = std::move(author);
  entry.date = date;
  entry.added = std::move(changes.added);
  entry.changed = std::move(changes.changed);
  entry.transitions = std::move(changes.transitions);
  entry.removals = std::move(changes.removals);
  entry.before = std::move(changes.before);
  return entry;
}

// The filter covers both lists, so an id in both disappears twice: added a, b and changed b, c
// with b away give a, c. With nothing away the result is a, b, b, c.
std::vector<std::string> ReviewEntry::clip_ids() const {
  std::vector<std::string> ids;
  ids.reserve(added.size() + changed.size());
  for (const std::vector<std::string>* list : {&added, &changed}) {
    for (const std::string& id : *list) {
      if (std::find(away.begin(), away.end(), id) == away.end()) ids.push_back(id);
    }
  }
  return ids;
}

// Only clips can go away; a single transition or removal keeps the entry, whatever `away` lists.
// The clip check comes last because it builds a list.
bool ReviewEntry::is_empty() const { return transitions.empty() && removals.empty() && clip_ids().empty(); }

// Returns null for an unknown id; otherwise the pointer leads into the project the index was built
// from.
const Clip* ClipsAndTransitions::clip(std::string_view id) const {
  const auto found = clips.find(id);
  return found == clips.end() ? nullptr : found->second;
}

const Transition* ClipsAndTransitions::transition(std::string_view id) const {
  const auto found = transitions.find(id);
  return found == transitions.end() ? nullptr : found->second;
}

ClipsAndTransitions clips_and_transitions(const Project& project) {
  ClipsAndTransitions objects;
  for (const Track* track : project.video_and_audio_tracks()) {
    // For a repeated id the pointer is replaced but the key stays a view of the earlier clip's id,
    // so both clips have to stay in place while the index is used.
    for (const Clip& clip : track->clips) objects.clips.insert_or_assign(clip.id, &clip);
    for (const Transition& transition : track->transitions)
      objects.transitions.insert_or_assign(transition.id, &transition);
  }
  return objects;
}

Time removal_position(const ReviewRemoval& removal, const ClipsAndTransitions& objects) {
  const Clip* anchor = removal.anchorClipID ? objects.clip(*removal.anchorClipID) : nullptr;
  if (!anchor) return removal.time;
  // A removal with an anchor clip but no stored edge is measured from the start. For a clip from 4
  // to 6 and an offset of 0.5, the end edge gives 6.5 and the start edge 4.5.
  const Time edge = removal.anchorEdge == ClipEdge::end ? end_of(*anchor) : anchor->start;
  return edge + removal.offset;
}

Result<ReviewRemoval, DecodeError> JsonCodec<ReviewRemoval>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  ReviewRemoval r;
  r.trackID = TRY(o.req<std::string>("trackID"));
  r.time = TRY(o.get_or<Time>("time", Time{}));
  r.duration = TRY(o.get_or<Time>("duration", Time{}));
  r.anchorClipID = TRY(o.opt<std::string>("anchorClipID"));
  r.anchorEdge = TRY(o.opt<ClipEdge>("anchorEdge"));
  r.offset = TRY(o.get_or<Time>("offset", Time{}));
  r.from = TRY(o.get_or<std::vector<std::string>>("from", std::vector<std::string>{}));
  return r;
}

Json JsonCodec<ReviewRemoval>::write(const ReviewRemoval& r) {
  return Json::from(ObjOut()
                        .put("trackID", r.trackID)
                        .put("time", r.time)
                        .put("duration", r.duration)
                        .put_opt("anchorClipID", r.anchorClipID)
                        .put_opt("anchorEdge", r.anchorEdge)
                        .put("offset", r.offset)
                        .put("from", r.from));
}

// Fields are read in a fixed order, so a record with several bad fields reports the first one in
// that order.
Result<ReviewEntry, DecodeError> JsonCodec<ReviewEntry>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  using Ids = std::vector<std::string>;
  ReviewEntry e;
  // A missing or null date skips the block and leaves the epoch set by the field's initializer.
  if (const Json* date = o.raw("date"); date && !date->is_null()) {
    Result<Date, DecodeError> read_date = Date::from_iso_json(*date);
    // The date is decoded outside Obj's typed getters, so its key has to be added to the error
    // path by hand.
    if (!read_date) return unexpected(std::move(read_date).error().at("date"));
    e.date = *read_date;
  }
  e.revision = TRY(o.get_or<std::int64_t>("revision", std::int64_t{0}));
  // The fallbacks here and below repeat the initializers in ReviewEntry and must change with them,
  // or an empty object would no longer read as a default entry.
  e.label = TRY(o.get_or<std::string>("label", "Edit"));
  e.author = TRY(o.get_or<std::string>("author", "agent"));
  e.added = TRY(o.get_or<Ids>("added", Ids{}));
  e.changed = TRY(o.get_or<Ids>("changed", Ids{}));
  e.away = TRY(o.get_or<Ids>("away", Ids{}));
  e.transitions = TRY(o.get_or<Ids>("transitions", Ids{}));
  e.removals = TRY(o.get_or<std::vector<ReviewRemoval>>("removals", std::vector<ReviewRemoval>{}));
  e.before = TRY(o.get_or<std::map<std::string, std::string>>("before", std::map<std::string, std::string>{}));
  return e;
}

// The date loses its fraction, rounded down, so an entry with a fractional date does not read back
// equal to itself.
Json JsonCodec<ReviewEntry>::write(const ReviewEntry& e) {
  return Json::from(ObjOut()
                        .put("revision", e.revision)
                        .put("label", e.label)
                        .put("author", e.author)
                        .put_json("date", e.date.to_iso_json())
                        .put("added", e.added)
                        .put("changed", e.changed)
                        .put("away", e.away)
                        .put("transitions", e.transitions)
                        .put("removals", e.removals)
                        .put("before", e.before));
}

}  // namespace corvelin
