#include "core/history/clip_changes.h"

#include <unordered_map>

#include "core/json/containers.h"
#include "core/json/obj_out.h"
#include "core/numeric/saturating.h"

namespace corvelin {

namespace {

bool near(Time a, Time b) {
  const std::int64_t d = saturating_sub(a.flicks, b.flicks);
  return d > -kPlaceToleranceFlicks && d < kPlaceToleranceFlicks;
}

// Trailing slashes go first; a path made only of slashes is named "/".
std::string_view media_file_name(std::string_view path) {
  if (path.empty()) return path;
  const auto last = path.find_last_not_of('/');
  if (last == std::string_view::npos) return "/";
  path = path.substr(0, last + 1);
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

ClipChange ClipChange::of(ClipChangeKind kind, std::string id, const PlacedClip& placed, std::string content) {
  ClipChange c;
  c.id = std::move(id);
  c.kind = kind;
  c.track = placed.track;
  c.trackID = placed.trackID;
  c.start = placed.clip.start;
  c.end = placed.clip.start + placed.clip.duration;
  c.content = std::move(content);
  return c;
}

Json to_json(const ClipChange& c) {
  return Json::from(ObjOut()
                        .put("id", c.id)
                        .put("kind", c.kind)
                        .put("track", c.track)
                        .put("trackID", c.trackID)
                        .put("start", c.start)
                        .put("end", c.end)
                        .put("content", c.content)
                        .put_opt("wasTrack", c.wasTrack)
                        .put_opt("wasStart", c.wasStart)
                        .put_opt("wasEnd", c.wasEnd)
                        .put("details", c.details)
                        .put_opt("shift", c.shift)
                        .put_opt("before", c.before)
                        .put_opt("after", c.after));
}

bool ClipChanges::same(const Clip& a, const Clip& b) {
  if (a == b) return true;
  if (!near(a.start, b.start) || !near(a.duration, b.duration) || !near(a.sourceStart, b.sourceStart)) return false;
  Clip placed = b;
  placed.start = a.start;
  placed.duration = a.duration;
  placed.sourceStart = a.sourceStart;
  return placed == a;
}

std::map<std::string, std::string> ClipChanges::media_names(const std::vector<const Project*>& projects) {
  std::map<std::string, std::string> names;
  for (const Project* project : projects) {
    if (project == nullptr) continue;
    std::unordered_map<std::string_view, std::size_t> counts;
    for (const MediaItem& item : project->media) ++counts[media_file_name(item.path)];
    for (const MediaItem& item : project->media) {
      if (names.contains(item.id)) continue;
      const std::string_view file = media_file_name(item.path);
      names.emplace(item.id, counts[file] > 1 ? item.path : std::string(file));
    }
  }
  return names;
}

}  // namespace corvelin
