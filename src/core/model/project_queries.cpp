// The lookups of Project: plain scans in stored order, first match wins.

#include <algorithm>
#include <cassert>
#include <map>
#include <utility>

#include "core/model/project.h"
#include "core/model/tri_state.h"
#include "core/numeric/saturating.h"
#include "core/text/unicode_text.h"

namespace corvelin {

namespace {

bool is_look_kind(TrackKind k) { return k == TrackKind::layout || k == TrackKind::zoom; }

// N(factor * secs(span) * 48,000) whole 48 kHz samples, as flicks. The factor may be huge (the
// reciprocal of a tiny speed), so every step saturates instead of overflowing.
Time samples_of(double factor, Time span) {
  // With factor 0.5 and a span of one second this gives 0.5 * 1 * 48,000 = 24,000 samples, half a
  // second.
  const double secs = static_cast<double>(span.flicks) / static_cast<double>(Time::per_second);
  const std::int64_t n = round_half_away<std::int64_t>(factor * secs * 48000.0);
  return Time{saturating_mul(n, Time::per_sample_48k)};
}

}  // namespace

std::vector<const Track*> Project::video_and_audio_tracks() const {
  std::vector<const Track*> out;
  out.reserve(videoTracks.size() + audioTracks.size());
  for (const Track& t : videoTracks) out.push_back(&t);
  for (const Track& t : audioTracks) out.push_back(&t);
  return out;
}

std::vector<const Track*> Project::video_audio_and_look_tracks() const {
  std::vector<const Track*> out = video_and_audio_tracks();
  for (const Track& t : lookTracks) out.push_back(&t);
  return out;
}

// Starting from 0 means clips that all end before time 0 still give 0, not a negative length.
Time Project::duration() const {
  Time end{0};
  for (const Track* t : video_and_audio_tracks())
    for (const Clip& c : t->clips) end = std::max(end, end_of(c));
  return end;
}

// Indexes count within each list, so the first audio track is again index 0.
std::vector<TrackLocation> Project::track_locations() const {
  std::vector<TrackLocation> out;
  for (std::size_t i = 0; i < videoTracks.size(); ++i) out.push_back({TrackKind::video, i});
  for (std::size_t i = 0; i < audioTracks.size(); ++i) out.push_back({TrackKind::audio, i});
  return out;
}

std::vector<TrackLocation> Project::look_track_locations() const {
  std::vector<TrackLocation> out;
  for (std::size_t i = 0; i < lookTracks.size(); ++i) {
    TrackKind k = lookTracks[i].kind;
    // The location's kind can thus differ from the track's own; code that needs the real kind has
    // to read it from the track, as location_of_region does.
    out.push_back({is_look_kind(k) ? k : TrackKind::layout, i});
  }
  return out;
}

TrackList& Project::tracks_of_kind(TrackKind kind) {
  // The cast takes away only the const that as_const added, since this overload runs on a
  // non-const project. It keeps the choice of list in one place.
  return const_cast<TrackList&>(std::as_const(*this).tracks_of_kind(kind));
}

const TrackList& Project::tracks_of_kind(TrackKind kind) const {
  switch (kind) {
    case TrackKind::video: return videoTracks;
    case TrackKind::audio: return audioTracks;
    // Takes layout and zoom, and also any kind later added to TrackKind without a case of its own.
    default: return lookTracks;
  }
}

const Track* Project::at(TrackLocation location) const {
  const TrackList& list = tracks_of_kind(location.kind);
  // The assert stops debug builds; with NDEBUG it vanishes, and the check on the next line turns a
  // bad index into null.
  assert(location.index < list.size() && "track location outside its list");
  return location.index < list.size() ? &list[location.index] : nullptr;
}

Track* Project::at_mut(TrackLocation location) {
  TrackList& list = tracks_of_kind(location.kind);
  assert(location.index < list.size() && "track location outside its list");
  return location.index < list.size() ? &list[location.index] : nullptr;
}

// The results of at are used without a null test because these locations were just built from the
// lists themselves.
std::optional<TrackLocation> Project::location_of_track(std::string_view id) const {
  for (const TrackLocation& l : track_locations())
    if (at(l)->id == id) return l;
  for (const TrackLocation& l : look_track_locations())
    if (at(l)->id == id) return l;
  return std::nullopt;
}

const Track* Project::track(std::string_view id) const {
  auto l = location_of_track(id);
  return l ? at(*l) : nullptr;
}

std::optional<ItemLocation> Project::location_of_clip(std::string_view id) const {
  // Walked in place rather than through track_locations(): this runs for every clip an edit or a preview names,
  // and the list would be allocated each time.
  const auto search = [id](const auto& tracks, TrackKind kind) -> std::optional<ItemLocation> {
    for (std::size_t t = 0; t < tracks.size(); ++t) {
      const std::vector<Clip>& clips = tracks[t].clips;
      // The location carries the kind of the list searched, not the track's own kind, so at leads
      // back to the same track.
      for (std::size_t i = 0; i < clips.size(); ++i)
        if (clips[i].id == id) return ItemLocation{TrackLocation{kind, t}, i};
    }
    return std::nullopt;
  };
  if (auto found = search(videoTracks, TrackKind::video)) return found;
  return search(audioTracks, TrackKind::audio);
}

const Clip* Project::clip(std::string_view id) const {
  auto l = location_of_clip(id);
  return l ? &at(l->track)->clips[l->index] : nullptr;
}

const Track* Project::track_containing_clip(std::string_view id) const {
  auto l = location_of_clip(id);
  return l ? at(l->track) : nullptr;
}

std::optional<ItemLocation> Project::location_of_region(std::string_view id) const {
  for (const TrackLocation& l : look_track_locations()) {
    const Track* t = at(l);
    // Tests the track's own kind, not l.kind: a look track of kind video is listed as layout and
    // would otherwise be searched too.
    if (t->kind != TrackKind::layout) continue;
    for (std::size_t i = 0; i < t->clips.size(); ++i)
      if (t->clips[i].id == id) return ItemLocation{l, i};
  }
  return std::nullopt;
}

std::optional<ItemLocation> Project::location_of_transition(std::string_view id) const {
  // The item index counts transitions here and clips in the other lookups. ItemLocation does not
  // tell which, so the caller has to remember.
  for (const TrackLocation& l : track_locations()) {
    const std::vector<Transition>& transitions = at(l)->transitions;
    for (std::size_t i = 0; i < transitions.size(); ++i)
      if (transitions[i].id == id) return ItemLocation{l, i};
  }
  return std::nullopt;
}

const Track* Project::track_named(std::string_view name, std::optional<TrackKind> kind) const {
  // A name match of the wrong kind does not end the scan: asking for an audio "camera" passes over
  // a video track "Camera" and goes on to the audio list.
  for (const Track* t : video_audio_and_look_tracks())
    if (case_insensitive_eq(t->name, name) && (!kind || t->kind == *kind)) return t;
  return nullptr;
}

const Track* Project::layout_track() const {
  for (const Track& t : lookTracks)
    if (t.kind == TrackKind::layout) return &t;
  return nullptr;
}

const MediaItem* Project::media_item(std::string_view id) const {
  for (const MediaItem& m : media)
    if (m.id == id) return &m;
  return nullptr;
}

std::vector<std::string> Project::linked_clip_ids(std::string_view id) const {
  const Clip* c = clip(id);
  if (!c) return {};
  // Has to come before the scan: two absent groups compare equal, so an unlinked clip would
  // otherwise collect every other unlinked clip.
  if (!c->linkGroup) return {std::string(id)};
  std::vector<std::string> out;
  for (const Track* t : video_and_audio_tracks())
    for (const Clip& other : t->clips)
      if (other.linkGroup == c->linkGroup) out.push_back(other.id);
  return out;
}

std::optional<Time> Project::source_limit(const Clip& clip) const {
  const MediaContent* content = clip.content.as_media();
  if (!content) return std::nullopt;
  const MediaItem* item = media_item(content->mediaID);
  // An image may carry a duration, but it does not limit the clip. For other kinds an item without
  // a duration gives none as well.
  if (!item || item->kind == MediaKind::image) return std::nullopt;
  return item->duration;
}

// Worked through for a clip at 10 s, 5 s long, speed 2, source start -1 s, media of 3 s. The
// missing second before the media lasts 1 / 2 = 0.5 s, so the head is 10 to 10.5 s. The source
// would end at -1 + 2 * 5 = 9 s, past the media. It runs out at 10 + (3 + 1) / 2 = 12 s, so the
// tail is 12 to 15 s.
HeldStretches Project::held_stretches(const Clip& clip) const {
  HeldStretches out;
  const MediaContent* content = clip.content.as_media();
  const double v = clip.speed;
  // Written as !(v > 0) and not v <= 0 so that a NaN speed is turned away too; the divisions below
  // need a speed above 0.
  if (!flag_or(clip.holdEdges, false) || clip.freezeFrame || !content || !(v > 0)) return out;
  const Time s = clip.sourceStart;
  const Time t0 = clip.start;
  const Time d = clip.duration;

  // Capped at the clip's length: a clip that ends before the source reaches 0 is all head.
  if (s < Time{0}) out.head = TimeRange{t0, std::min(d, samples_of(1.0 / v, Time{0} - s))};

  const MediaItem* item = media_item(content->mediaID);
  // Returns out and not an empty value, so a head found above survives when the media's length is
  // unknown.
  if (!item || item->kind == MediaKind::image || !item->duration) return out;
  const Time media_end = *item->duration;
  const Time source_end = s + samples_of(v, d);
  // A source that ends exactly with the media holds no last frame.
  if (source_end <= media_end) return out;
  const Time runs_out = t0 + samples_of(1.0 / v, media_end - s);
  // When the source starts past the media's end, runs_out falls before the clip. With media of 3
  // s, source start 5 s and speed 2 it is 1 s before t0, and the maximum makes the whole clip
  // tail.
  const Time tail_start = std::max(t0, runs_out);
  const Time length = (t0 + d) - tail_start;
  // Rounding to whole samples can put the tail's start on the clip's end, and an empty range is
  // not reported.
  if (length > Time{0}) out.tail = TimeRange{tail_start, length};
  return out;
}

// Look tracks count here, unlike in the clip lookups, and an identifier used twice appears once.
// Link group names are not included.
std::set<std::string> Project::all_ids() const {
  std::set<std::string> ids{id};
  for (const MediaItem& m : media) ids.insert(m.id);
  for (const Track* t : video_audio_and_look_tracks()) {
    ids.insert(t->id);
    for (const Clip& c : t->clips) ids.insert(c.id);
    for (const Transition& tr : t->transitions) ids.insert(tr.id);
  }
  for (const Marker& m : markers) ids.insert(m.id);
  return ids;
}

// Counts every group first and changes clips only afterwards, so the order of the clips does not
// matter.
void Project::normalize_link_groups() {
  std::map<std::string, std::size_t> members;
  for (const Track* t : video_and_audio_tracks())
    for (const Clip& c : t->clips)
      if (c.linkGroup) ++members[*c.linkGroup];
  bool any_alone = false;
  for (const auto& [group, count] : members) any_alone = any_alone || count == 1;
  // Usually nothing needs clearing, and leaving here means no track is touched for writing.
  if (!any_alone) return;
  // Run only on video and audio clips, whose groups were all counted above, so the index finds an
  // existing entry and adds none.
  const auto alone = [&](const Clip& c) { return c.linkGroup && members[*c.linkGroup] == 1; };
  // Each track is first looked at through as_const; only one that holds a lone clip is opened for
  // change, so the others can stay shared with copies of the project.
  for (TrackList* list : {&videoTracks, &audioTracks})
    for (std::size_t i = 0; i < list->size(); ++i)
      if (std::ranges::any_of(std::as_const(*list)[i].clips, alone))
        for (Clip& c : (*list)[i].clips)
          if (alone(c)) c.linkGroup.reset();
}

}  // namespace corvelin
