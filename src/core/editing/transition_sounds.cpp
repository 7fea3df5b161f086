#include "core/editing/transition_sounds.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/editing/track_editing.h"
#include "core/ids/ids.h"
#include "core/json/number_text.h"
#include "core/model/track_queries.h"
#include "core/text/unicode_text.h"

namespace corvelin {

namespace {

using ClipIds = std::unordered_map<std::string_view, const Clip*>;
// Identifiers borrowed from the project or the context for as long as neither changes them.
using IdViews = std::unordered_set<std::string_view>;

// The first clip of each identifier on the track.
ClipIds clip_ids_of(const Track& track) {
  ClipIds ids;
  ids.reserve(track.clips.size());
  for (const Clip& c : track.clips) ids.try_emplace(c.id, &c);
  return ids;
}

// The transition's middle, with its two clips found through the track's index instead of a scan of the
// track: the window rules are those of `transition_middle`, applied to `scratch`, a track holding only
// where the two clips are and how long they last (reused between calls, to spare allocations).
std::optional<Time> middle_through(const Transition& transition, const ClipIds& ids, Track& scratch) {
  std::size_t n = 0;
  for (const std::optional<std::string>* id : {&transition.fromClipID, &transition.toClipID}) {
    if (!*id) continue;
    auto it = ids.find(**id);
    if (it == ids.end()) continue;
    if (scratch.clips.size() <= n) scratch.clips.emplace_back();
    Clip& slim = scratch.clips[n++];
    slim.id = it->second->id;
    slim.start = it->second->start;
    slim.duration = it->second->duration;
  }
  scratch.clips.resize(n);
  return transition_middle(transition, scratch);
}

// Where the clips the reconciliation may touch (the tied sounds, the sounds of the transitions as they
// were, the pieces the command made) are, by identifier, kept up to date while sounds are taken out
// and put back. The first clip of an identifier on the video and then the audio tracks wins, as the
// project's own lookups have it.
class ClipPlaces {
 public:
  ClipPlaces(const Project& project, const IdViews& wanted) {
    for (TrackKind kind : {TrackKind::video, TrackKind::audio}) {
      const TrackList& list = project.tracks_of_kind(kind);
      for (std::size_t i = 0; i < list.size(); ++i)
        for (const Clip& c : list[i].clips)
          if (wanted.contains(c.id)) places_.try_emplace(c.id, TrackLocation{kind, i});
    }
  }

  std::optional<TrackLocation> find(const std::string& id) const {
    auto it = places_.find(id);
    if (it == places_.end()) return std::nullopt;
    return it->second;
  }
  void put(const std::string& id, TrackLocation location) { places_[id] = location; }
  void forget(const std::string& id) { places_.erase(id); }

 private:
  std::unordered_map<std::string, TrackLocation> places_;
};

// The clip's position on the track at `location`, by a scan of that one track.
std::optional<std::size_t> position_on(const Project& project, TrackLocation location, std::string_view id) {
  return track_index_of_clip(*project.at(location), id);
}

std::optional<ItemLocation> clip_location(const Project& project, const ClipPlaces* places, const std::string& id) {
  if (!places) return project.location_of_clip(id);
  const std::optional<TrackLocation> track = places->find(id);
  if (!track) return std::nullopt;
  const std::optional<std::size_t> index = position_on(project, *track, id);
  if (!index) return std::nullopt;
  return ItemLocation{*track, *index};
}

bool place_clip(Clip clip, const std::optional<std::string>& preferred, Project& project, EditContext& context,
                ClipPlaces* places) {
  if (const std::optional<ItemLocation> old = clip_location(project, places, clip.id)) {
    Track& track = *project.at_mut(old->track);
    if (track.locked) {
      context.warn(fmt::format("A transition's sound on \"{}\" didn't move with it: the track is locked.", track.name));
      return true;
    }
    track.clips.erase(track.clips.begin() + static_cast<std::ptrdiff_t>(old->index));
    if (places) places->forget(clip.id);
  }
  if (clip.start < Time{0}) {
    if (end_of(clip) <= Time{0}) return false;
    clip_move_head(clip, Time{0});
  }
  const TimeRange span{clip.start, clip.duration};
  std::optional<std::size_t> chosen;
  if (preferred) {
    for (std::size_t i = 0; i < project.audioTracks.size(); ++i) {
      const Track& t = project.audioTracks[i];
      if (t.id != *preferred) continue;
      if (!t.locked && track_is_free(t, span, {})) chosen = i;
      break;
    }
  }
  if (!chosen) chosen = editing::free_sfx_track(clip.start, clip.duration, project, context);
  const std::string id = clip.id;
  track_add(project.audioTracks[*chosen], std::move(clip));
  if (places) places->put(id, TrackLocation{TrackKind::audio, *chosen});
  return true;
}

// The bookkeeping of one reconciliation.
class Reconciler {
 public:
  Reconciler(Project& project, EditContext& context, const IdViews& wanted, std::size_t created_before)
      : project_(project), context_(context), places_(project, wanted), created_before_(created_before) {}

  bool is_present(const std::string& clip_id) const { return places_.find(clip_id).has_value(); }
  std::optional<TrackLocation> track_of(const std::string& clip_id) const { return places_.find(clip_id); }

  const Clip* clip(const std::string& id) const {
    const std::optional<ItemLocation> at = clip_location(project_, &places_, id);
    return at ? &project_.at(at->track)->clips[at->index] : nullptr;
  }

  // Takes the clip out of its track unless that track is locked; whether it is gone.
  bool remove(const std::string& id) {
    const std::optional<ItemLocation> at = clip_location(project_, &places_, id);
    if (!at) return true;
    Track& track = *project_.at_mut(at->track);
    if (track.locked) return false;
    track.clips.erase(track.clips.begin() + static_cast<std::ptrdiff_t>(at->index));
    places_.forget(id);
    touched(at->track);
    return true;
  }

  // The pieces the running command cut from the sound clip (directly or from its pieces) go with it.
  void remove_split_pieces(const std::string& sound) {
    if (!pieces_) collect_pieces();
    auto it = pieces_->find(sound);
    if (it == pieces_->end()) return;
    for (const std::string& piece : it->second)
      if (piece != sound) remove(piece);
  }

  bool place(Clip clip, const std::optional<std::string>& preferred) {
    if (const std::optional<TrackLocation> old = places_.find(clip.id)) touched(*old);
    // The clip may land on any audio track, and a new SFX track may move the others in memory.
    std::erase_if(middles_, [](const auto& entry) { return entry.first.kind == TrackKind::audio; });
    return place_clip(std::move(clip), preferred, project_, context_, &places_);
  }

  std::optional<Time> middle(const Transition& transition, TrackLocation location) {
    auto it = std::find_if(middles_.begin(), middles_.end(), [&](const auto& e) { return e.first == location; });
    if (it == middles_.end()) {
      middles_.emplace_back(location, clip_ids_of(*project_.at(location)));
      it = std::prev(middles_.end());
    }
    return middle_through(transition, it->second, scratch_);
  }

 private:
  void touched(TrackLocation location) {
    std::erase_if(middles_, [&](const auto& entry) { return entry.first == location; });
  }

  // For each clip, the clips the running command cut from it, following pieces cut from pieces.
  void collect_pieces() {
    pieces_.emplace();
    const std::size_t limit = context_.split_sources.size();
    for (std::size_t i = created_before_; i < context_.created_ids.size(); ++i) {
      const std::string& piece = context_.created_ids[i];
      std::string_view current = piece;
      for (std::size_t step = 0; step < limit; ++step) {
        auto source = context_.split_sources.find(std::string(current));
        if (source == context_.split_sources.end()) break;
        (*pieces_)[source->second].push_back(piece);
        current = source->second;
      }
    }
  }

  Project& project_;
  EditContext& context_;
  ClipPlaces places_;
  std::size_t created_before_;
  std::optional<std::map<std::string, std::vector<std::string>>> pieces_;
  // Clip indexes of the tracks whose transitions were looked at; few tracks hold transitions.
  std::vector<std::pair<TrackLocation, ClipIds>> middles_;
  Track scratch_;
};

}  // namespace

namespace editing {

bool is_sfx_track_name(std::string_view name) {
  const std::string lower = to_lower(name);
  if (lower == "sfx") return true;
  if (!lower.starts_with("sfx ")) return false;
  return parse_decimal_i64(std::string_view(lower).substr(4), true).has_value();
}

std::size_t free_sfx_track(Time start, Time duration, Project& project, EditContext& context) {
  return free_sfx_track(start, duration, project, context, [](std::size_t) { return true; });
}

std::size_t free_sfx_track(Time start, Time duration, Project& project, EditContext& context,
                           const std::function<bool(std::size_t)>& has_room) {
  const TimeRange span{start, duration};
  std::size_t sfx_tracks = 0;
  for (std::size_t i = 0; i < project.audioTracks.size(); ++i) {
    const Track& t = project.audioTracks[i];
    if (!is_sfx_track_name(t.name)) continue;
    ++sfx_tracks;
    if (!t.locked && track_is_free(t, span, {}) && has_room(i)) return i;
  }

  const std::set<std::string> used = project.all_ids();
  std::string id = context.make_id("trk");
  while (used.contains(id)) id = context.make_id("trk");

  std::string name = "SFX";
  if (sfx_tracks > 0) {
    std::set<std::string> lower_names;
    for (const Track& t : project.audioTracks) lower_names.insert(to_lower(t.name));
    std::size_t n = sfx_tracks + 1;
    while (lower_names.contains(fmt::format("sfx {}", n))) ++n;
    name = fmt::format("SFX {}", n);
  }

  Track track;
  track.id = id;
  track.kind = TrackKind::audio;
  track.name = std::move(name);
  track.targeted = true;
  track.rippleMode = RippleMode::follow;
  project.audioTracks.push_back(std::move(track));
  context.created_ids.push_back(std::move(id));
  return project.audioTracks.size() - 1;
}

}  // namespace editing

namespace transition_sounds {

bool place(Clip clip, const std::optional<std::string>& preferred_track_id, Project& project, EditContext& context) {
  return place_clip(std::move(clip), preferred_track_id, project, context, nullptr);
}

void untie(std::string_view transition_id, Project& project) {
  for (TrackList* list : {&project.videoTracks, &project.audioTracks})
    for (std::size_t i = 0; i < list->size(); ++i) {
      const std::vector<Transition>& transitions = std::as_const(*list)[i].transitions;
      for (std::size_t j = 0; j < transitions.size(); ++j)
        if (transitions[j].id == transition_id) {
          (*list)[i].transitions[j].soundClipID.reset();
          return;
        }
    }
}

Anchors anchors(const Project& project) {
  Anchors out;
  // Where each tied sound is on the audio tracks: track, then position; made once, when needed.
  std::optional<std::unordered_map<std::string_view, std::pair<std::size_t, std::size_t>>> sounds;
  auto find_sound = [&](const std::string& id) -> const std::pair<std::size_t, std::size_t>* {
    if (!sounds) {
      IdViews tied;
      for (const TrackList* list : {&project.videoTracks, &project.audioTracks})
        for (const Track& track : *list)
          for (const Transition& t : track.transitions)
            if (t.soundClipID) tied.insert(*t.soundClipID);
      sounds.emplace();
      for (std::size_t i = 0; i < project.audioTracks.size(); ++i) {
        const std::vector<Clip>& clips = project.audioTracks[i].clips;
        for (std::size_t j = 0; j < clips.size(); ++j)
          if (tied.contains(clips[j].id)) sounds->try_emplace(clips[j].id, i, j);
      }
    }
    auto it = sounds->find(id);
    return it == sounds->end() ? nullptr : &it->second;
  };

  Track scratch;
  for (const TrackList* list : {&project.videoTracks, &project.audioTracks}) {
    for (const Track& track : *list) {
      std::optional<ClipIds> ids;
      for (const Transition& t : track.transitions) {
        if (!t.soundClipID) continue;
        if (!ids) ids = clip_ids_of(track);
        TransitionSoundsAnchor anchor;
        anchor.middle = middle_through(t, *ids, scratch);
        if (const std::pair<std::size_t, std::size_t>* at = find_sound(*t.soundClipID)) {
          const Track& holder = project.audioTracks[at->first];
          anchor.sound_clip = holder.clips[at->second];
          anchor.track_id = holder.id;
        }
        out.emplace(t.id, std::move(anchor));
      }
    }
  }
  return out;
}

void reconcile(Project& project, const Anchors& anchors, const IdSet& named, std::size_t created_before,
               EditContext& context) {
  // The transitions, video tracks first; their identifiers and the sounds they tie, read before
  // anything here unties one.
  std::vector<ItemLocation> current;
  IdViews present;
  IdViews tied;
  for (TrackKind kind : {TrackKind::video, TrackKind::audio}) {
    const TrackList& list = project.tracks_of_kind(kind);
    for (std::size_t i = 0; i < list.size(); ++i) {
      for (std::size_t j = 0; j < list[i].transitions.size(); ++j) {
        const Transition& t = list[i].transitions[j];
        current.push_back(ItemLocation{TrackLocation{kind, i}, j});
        present.insert(t.id);
        if (t.soundClipID) tied.insert(*t.soundClipID);
      }
    }
  }
  if (anchors.empty() && tied.empty()) return;

  IdViews wanted = tied;
  for (const auto& [id, anchor] : anchors)
    if (anchor.sound_clip) wanted.insert(anchor.sound_clip->id);
  for (std::size_t i = created_before; i < context.created_ids.size(); ++i) wanted.insert(context.created_ids[i]);
  Reconciler r(project, context, wanted, created_before);
  wanted.clear();  // placing sounds may add created identifiers and move the ones seen

  for (const auto& [transition_id, anchor] : anchors) {
    if (present.contains(transition_id) || !anchor.sound_clip) continue;
    const std::string& sound = anchor.sound_clip->id;
    if (tied.contains(sound)) continue;  // another transition sounds with it now
    r.remove_split_pieces(sound);
    const std::optional<TrackLocation> holder = r.track_of(sound);
    if (holder && !r.remove(sound))
      context.warn(fmt::format("The sound of a removed transition stays on \"{}\": the track is locked.",
                               project.at(*holder)->name));
  }

  for (const ItemLocation& at : current) {
    const Transition& transition = project.at(at.track)->transitions[at.index];
    if (!transition.soundClipID) continue;
    const std::string sound = *transition.soundClipID;
    if (context.sounds_placed.contains(sound)) continue;

    if (!named.contains(sound)) {
      const std::optional<Time> now = r.middle(transition, at.track);
      auto anchor = anchors.find(transition.id);  // `transition` may move from here on
      if (now && anchor != anchors.end() && anchor->second.middle && anchor->second.sound_clip &&
          anchor->second.sound_clip->id == sound && *now != *anchor->second.middle) {
        Clip target = *anchor->second.sound_clip;
        target.start += *now - *anchor->second.middle;
        const Clip* standing = r.clip(sound);
        if (standing && *standing == target) continue;
        r.remove_split_pieces(sound);
        std::optional<std::string> preferred = anchor->second.track_id;
        if (const std::optional<TrackLocation> holder = r.track_of(sound)) preferred = project.at(*holder)->id;
        if (!r.place(std::move(target), preferred)) project.at_mut(at.track)->transitions[at.index].soundClipID.reset();
        continue;
      }
    }
    if (!r.is_present(sound)) project.at_mut(at.track)->transitions[at.index].soundClipID.reset();
  }
}

}  // namespace transition_sounds
}  // namespace corvelin
