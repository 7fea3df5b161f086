#pragma once
// Joining through-edits back into one clip, together with the cuts of their linked partners on other
// tracks: when a camera clip and its sound were cut at one instant, the picture pieces and the sound
// pieces join in one step or not at all.
//
// A `Joiner` works on its own copy of the project's video and audio tracks, so any number of joins can
// be tried and made before the result is written back once. Tracks are numbered video tracks first,
// then audio tracks. Clips are addressed by their position on the joiner's copy of a track: a join
// leaves the removed clip's position empty instead of moving every later clip up, so positions stay
// put for the joiner's whole life and `next` steps over the empty ones. Before the first join a
// position is the clip's index in its track.
//
// Everything a join looks up (a clip by id, a link group's members, the transitions of a clip) is
// indexed once when the joiner is made and kept up to date by the joins, so no join rescans a track.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/model/clip.h"
#include "core/model/project.h"
#include "core/model/track.h"
#include "core/result.h"
#include "core/time/time.h"

namespace corvelin {

// A clip with a link group, and the joiner track it lies on.
struct JoinerMember {
  std::string clip_id;
  std::size_t track = 0;

  friend bool operator==(const JoinerMember&, const JoinerMember&) = default;
};

// Why a pair was not joined; `locked` only when a locked track stood in the way.
struct JoinerRefusal {
  std::string reason;
  bool locked = false;

  friend bool operator==(const JoinerRefusal&, const JoinerRefusal&) = default;
};

// One pair a join made into one clip: the kept clip now spans both, the next one is gone.
struct ThroughEditsPair {
  std::string track_id;
  std::string clip_id;
  std::string next_clip_id;

  friend bool operator==(const ThroughEditsPair&, const ThroughEditsPair&) = default;
};

// One join: its pairs, one a track in track order, and the cut that was asked for.
struct ThroughEditsJoin {
  std::vector<ThroughEditsPair> clips;
  Time time;

  friend bool operator==(const ThroughEditsJoin&, const ThroughEditsJoin&) = default;
};

class Joiner {
 public:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  // A joiner over copies of the project's video and audio tracks. The tolerance for a straight-on
  // media start is half a frame of the project's frame rate (0 when the rate is not positive; the
  // join commands refuse such a project before they get here).
  static Joiner create(const Project& project);
  // The same joiner made by moving the video and audio tracks out of `project`, which keeps only its
  // other parts until `write` puts the tracks back (joined or, after refusals only, as they were).
  // The project must outlive the joiner; its media and settings serve the source check meanwhile.
  static Joiner taking_tracks(Project& project);

  // The clip `a` and `b` (the clip after it on joiner track `track`) would make, or why they can't be
  // joined: not a through-edit, a locked track, a transition or fade at the cut, different settings or
  // animation, or a joined clip that runs past its file. Changes nothing.
  Result<Clip, JoinerRefusal> pair(const Clip& a, const Clip& b, std::size_t track) const;

  // Joins the clip at `position` on joiner track `track` with the next clip there, together with the
  // pieces of their link groups that meet at the cut, all or nothing. The caller makes sure there is a
  // next clip. A refusal leaves the joiner unchanged.
  Result<ThroughEditsJoin, JoinerRefusal> join(std::size_t track, std::size_t position);

  // Puts the joiner's tracks, joins included, in place of the project's video and audio tracks.
  void write(Project& project) &&;

  std::size_t track_count() const { return tracks_.size(); }
  std::size_t video_track_count() const { return video_track_count_; }
  const Track& track(std::size_t index) const { return tracks_[index]; }
  Time tolerance() const { return tolerance_; }
  // The first clip's position on the track, or npos for an empty track.
  std::size_t first(std::size_t track) const;
  // The position of the clip after the one at `position`, or npos for the last.
  std::size_t next(std::size_t track, std::size_t position) const;
  const Clip& clip(std::size_t track, std::size_t position) const { return tracks_[track].clips[position]; }

 private:
  struct Lane {
    std::vector<std::size_t> next;  // positions of the live clips, linked in track order
    std::vector<std::size_t> prev;
    std::unordered_map<std::string, std::size_t> position_of;  // live clips; the first of an id wins
    // Each clip id named by a transition of the track -> those transitions' indexes, ascending.
    std::unordered_map<std::string, std::vector<std::size_t>> transitions_of;
  };

  // A pair the join will apply: joiner track, the kept clip's position and the joined clip.
  struct Planned {
    std::size_t track;
    std::size_t position;
    Clip joined;
  };

  void index_tracks(const Project& project);
  const Project& source() const { return own_ ? *own_ : *borrowed_; }
  std::size_t position_of(std::size_t track, const std::string& clip_id) const;
  void apply(Planned& planned, std::vector<ThroughEditsPair>& pairs);

  // The media and settings the source check reads: a copy of them, or the project the tracks were
  // taken from.
  std::optional<Project> own_;
  const Project* borrowed_ = nullptr;
  std::vector<Track> tracks_;
  std::size_t video_track_count_ = 0;
  Time tolerance_;
  // Link group -> its members, in the order the tracks were met; only looked up, never walked in order.
  std::unordered_map<std::string, std::vector<JoinerMember>> groups_;
  std::map<std::string, std::string> transition_sounds_;  // sound clip id -> transition id
  std::vector<Lane> lanes_;
  bool changed_ = false;  // whether a join left empty positions to drop on writing
};

}  // namespace corvelin
