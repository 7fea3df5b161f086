#pragma once
// Every clip of one revision in its place: the clip, the id of its track and that track's label,
// keyed by clip id. Used to compare revisions and, in the history log, to walk a timeline back.
//
// Placed clips own copies of their clips (no pointers into a project snapshot), so a collection
// outlives the project it came from and can be edited with set().

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/json/json_codec.h"
#include "core/model/clip.h"
#include "core/model/project.h"

namespace corvelin {

struct PlacedClip {
  Clip clip;
  std::string trackID;
  std::string track;  // the track's label

  friend bool operator==(const PlacedClip&, const PlacedClip&) = default;
};

// As JSON: {"clip", "trackID", "track"}, all three required and read in that order.
template <>
struct JsonCodec<PlacedClip> {
  static Result<PlacedClip, DecodeError> read(const Json& j);
  static Json write(const PlacedClip& p);
};

class TimelineClips {
 public:
  // The clips of the video tracks, then the audio tracks, in list order; look tracks are left out.
  // A later clip with an id already seen replaces the earlier one.
  static TimelineClips from_project(const Project& project);
  // The clips of both revisions less those of every track that holds equal clips in both (same track id,
  // equal clip lists): clip_changes::between finds in them the changes it finds in the whole revisions,
  // without copying the clips an edit left alone. When a clip id occurs twice in a revision, where a later
  // clip replaces an earlier one, both revisions are taken whole, unless every track holds the same clips in
  // both (then both collections are empty).
  static std::pair<TimelineClips, TimelineClips> differing(const Project& before, const Project& after);

  // Null when there is no clip with that id; the pointer is valid until the next set().
  const PlacedClip* get(std::string_view id) const;
  // Stores `clip` under `id` (replacing what was there), or removes the entry when `clip` is empty.
  void set(const std::string& id, std::optional<PlacedClip> clip);

  // Same ids, and under each id the same track id and a clip that clip_changes::same accepts.
  bool matches(const TimelineClips& other) const;

  // Ordered by clip id, bytewise.
  const std::map<std::string, PlacedClip, std::less<>>& clips() const { return clips_; }
  std::size_t size() const { return clips_.size(); }

  friend bool operator==(const TimelineClips&, const TimelineClips&) = default;

 private:
  std::map<std::string, PlacedClip, std::less<>> clips_;
};

}  // namespace corvelin
