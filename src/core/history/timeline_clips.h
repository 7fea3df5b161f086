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
