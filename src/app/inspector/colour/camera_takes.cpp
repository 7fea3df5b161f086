/*
 * Lists a project's camera takes with their names, clip counts and first starts, and finds the
 * take under a time or behind a clip. The two lookups are given the list that `camera_takes`
 * returned and answer only with ids found in it, so it should come from the same state of the
 * project. Nothing here changes the project.
 */
#include "app/inspector/colour/camera_takes.h"

#include <algorithm>
#include <limits>
#include <map>

#include <fmt/format.h>

#include "core/model/project.h"
#include "core/model/take_holding.h"

namespace corvelin::app::inspector::colour {
namespace {

bool is_camera(const MediaItem& item) {
  return item.kind == MediaKind::video && item.hasVideo && item.role == MediaRole::camera;
}

// Only a forward slash separates: "a/cam.mov" gives "cam.mov", and a path without one is returned
// whole.
std::string file_of(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The pointer leads into the clip itself, so it must not outlive it. Null means the content is not
// media.
const std::string* media_of(const Clip& clip) {
  const MediaContent* media = clip.content.as_media();
  return media ? &media->mediaID : nullptr;
}

bool is_take(const std::vector<CameraTake>& takes, std::string_view id) {
  return std::any_of(takes.begin(), takes.end(), [&](const CameraTake& t) { return t.id == id; });
}

}  // namespace

std::vector<CameraTake> camera_takes(const Project& project) {
  struct Sorted {
    std::int64_t number = 0;
    CameraTake take;
  };
  std::vector<Sorted> found;
  for (const MediaItem& item : project.media) {
    if (!is_camera(item)) continue;
    const ProductionTake* production = take_holding(project, item.id);
    CameraTake take;
    take.id = item.id;
    take.file = file_of(item.path);
    for (const Track& track : project.videoTracks) {
      for (const Clip& clip : track.clips) {
        const std::string* media = media_of(clip);
        if (!media || *media != item.id) continue;
        ++take.clips;
        const double start = clip.start.seconds();
        if (!take.first_start || start < *take.first_start) take.first_start = start;
      }
    }
    take.name = production ? fmt::format("Take {}", production->take) : take.file;
    take.rejected = production && production->status == ProductionTakeStatus::rejected;
    take.graded = !item.look.empty();
    // Items without a production take get the largest number, which sorts them after the numbered
    // ones and then by file name.
    found.push_back({production ? production->take : std::numeric_limits<std::int64_t>::max(), std::move(take)});
  }
  std::stable_sort(found.begin(), found.end(), [](const Sorted& a, const Sorted& b) {
    if (a.number != b.number) return a.number < b.number;
    return a.take.file < b.take.file;
  });
  std::map<std::string, std::size_t> named;
  // Names are counted before any is changed, so two files of take 3 both get their file name
  // added, not just the second. A name that is already the file name stays as it is.
  for (const Sorted& s : found) ++named[s.take.name];
  std::vector<CameraTake> takes;
  takes.reserve(found.size());
  for (Sorted& s : found) {
    if (named[s.take.name] >= 2 && s.take.name != s.take.file)
      s.take.name = fmt::format("{} \u00b7 {}", s.take.name, s.take.file);
    takes.push_back(std::move(s.take));
  }
  return takes;
}

// The first track in project order with a take at that time wins. A clip's end is exclusive: one
// from 0 to 4 is not found at 4.
std::optional<std::string> take_at(const Project& project, const std::vector<CameraTake>& takes, double seconds) {
  if (takes.empty()) return std::nullopt;
  for (const Track& track : project.videoTracks) {
    if (track.kind != TrackKind::video || track.clips.empty()) continue;
    // The last clip starting at or before the playhead: clips are kept in order of start.
    const auto after = std::upper_bound(track.clips.begin(), track.clips.end(), seconds,
                                        [](double s, const Clip& clip) { return s < clip.start.seconds(); });
    if (after == track.clips.begin()) continue;
    const Clip& clip = *std::prev(after);
    if (!(seconds < end_of(clip).seconds())) continue;
    const std::string* media = media_of(clip);
    if (media && is_take(takes, *media)) return *media;
  }
  return std::nullopt;
}

std::optional<std::string> take_of_clip(const Project& project, const std::vector<CameraTake>& takes,
                                        std::string_view clip_id) {
  const Clip* clip = project.clip(clip_id);
  if (!clip) return std::nullopt;
  if (const std::string* media = media_of(*clip); media && is_take(takes, *media)) return *media;
  // Without this return, two clips with no link group would compare equal below, and an unlinked
  // clip would be given some other clip's take.
  if (!clip->linkGroup) return std::nullopt;
  for (const Track& track : project.videoTracks) {
    for (const Clip& other : track.clips) {
      if (other.linkGroup != clip->linkGroup) continue;
      if (const std::string* media = media_of(other); media && is_take(takes, *media)) return *media;
    }
  }
  return std::nullopt;
}

std::string clips_text(std::uint64_t count) {
  if (count == 0) return "not on the timeline";
  if (count == 1) return "1 clip";
  return fmt::format("{} clips", count);
}

}  // namespace corvelin::app::inspector::colour
