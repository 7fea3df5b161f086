/*
 * Matches stills with movies by name, then decides from identifiers or duration which movies are
 * motion clips. pair drives it: candidates gives the order of trial, is_motion_clip judges a
 * couple, and the first match claims both the still and the movie. The list is changed only after
 * the trials, because the candidates are indexes into it. forget_missing_motion_clips works on its
 * own, on links set earlier.
 */
#include "media/io/probe/live_photos.h"

#include <sys/stat.h>

#include <algorithm>
#include <map>

#include "core/files/project_folder.h"
#include "core/text/path_parts.h"
#include "media/io/probe/probe.h"
#include "media/io/stills/still.h"

namespace corvelin::av::live_photos {
namespace {

constexpr double kLongestMotionClip = 5.0;

// The rank of a still extension in the trial order.
std::optional<int> still_rank(std::string_view lowered_extension) {
  constexpr std::string_view kStills[] = {"heic", "heif", "jpg", "jpeg"};
  for (int rank = 0; rank < 4; ++rank)
    if (lowered_extension == kStills[rank]) return rank;
  return std::nullopt;
}

}  // namespace

// The folder stays part of the key, so a still and a movie pair only within one folder.
std::string key(std::string_view path) { return to_lower(precomposed(media_scanner::deleting_path_extension(path))); }

// Lists each combination under a key and settles nothing; a still or movie may appear several
// times.
std::vector<std::pair<std::size_t, std::size_t>> candidates(const std::vector<std::string>& paths) {
  struct Names {
    std::vector<std::pair<int, std::size_t>> stills;  // rank, index
    std::vector<std::size_t> movies;
  };
  std::map<std::string, Names> by_key;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const std::string extension = to_lower(media_scanner::path_extension(paths[i]));
    if (const auto rank = still_rank(extension)) {
      by_key[key(paths[i])].stills.emplace_back(*rank, i);
    } else if (extension == "mov") {
      by_key[key(paths[i])].movies.push_back(i);
    }
  }
  std::vector<std::pair<std::size_t, std::size_t>> out;
  for (auto& [name, names] : by_key) {
    if (names.movies.empty() || names.stills.empty()) continue;
    // Pairs compare by rank first, then by index, which gives list order among equal extensions.
    std::sort(names.stills.begin(), names.stills.end());
    for (const std::size_t movie : names.movies)
      for (const auto& [rank, still] : names.stills) out.emplace_back(still, movie);
  }
  return out;
}

// Two known identifiers decide alone: equal ones pair a clip of any length, unequal ones refuse
// even a short clip.
bool is_motion_clip(const MotionClipFacts& movie, const std::optional<std::string>& still_identifier) {
  if (movie.content_identifier && still_identifier)
    return to_lower(*movie.content_identifier) == to_lower(*still_identifier);
  // An unknown duration fails, while unknown alpha passes, since an empty optional differs from
  // true.
  return movie.duration_seconds && *movie.duration_seconds > 0 && *movie.duration_seconds <= kLongestMotionClip &&
         movie.has_video && movie.has_alpha != true;
}

std::size_t pair(std::vector<MediaItem>& items, const project_folder::ProjectFolder& folder,
                 const std::function<bool(const MediaItem& movie)>& may_pair) {
  std::vector<std::string> paths;
  paths.reserve(items.size());
  for (const MediaItem& item : items) paths.push_back(item.path);
  std::map<std::size_t, std::size_t> movie_of_still;
  std::vector<bool> taken(items.size(), false);
  for (const auto& [still, movie] : candidates(paths)) {
    // Claims are first come, first served. A couple that fails a test claims nothing, so both
    // sides stay open to later candidates.
    if (taken[movie] || movie_of_still.count(still) != 0) continue;
    const MediaItem& clip = items[movie];
    // These tests need only the items, so they come before the identifiers are read from disk.
    if (clip.kind != MediaKind::video || items[still].kind != MediaKind::image || !may_pair(clip)) continue;
    MotionClipFacts facts;
    if (clip.duration) facts.duration_seconds = clip.duration->seconds();
    facts.has_video = clip.hasVideo;
    facts.has_alpha = clip.hasAlpha;
    facts.content_identifier = platform::movie_content_identifier(folder.url(clip));
    // Without a movie identifier the still's can't change the outcome, so its file isn't opened.
    const std::optional<std::string> still_identifier =
        facts.content_identifier ? platform::still_content_identifier(folder.url(items[still])) : std::nullopt;
    if (!is_motion_clip(facts, still_identifier)) continue;
    taken[movie] = true;
    movie_of_still[still] = movie;
  }
  if (movie_of_still.empty()) return 0;
  // Must come before the moves below, which empty the items the indexes refer to.
  for (const auto& [still, movie] : movie_of_still) items[still].livePhotoVideo = items[movie].path;
  std::vector<MediaItem> kept;
  // Each pair takes exactly one movie out, so this is the final size.
  kept.reserve(items.size() - movie_of_still.size());
  for (std::size_t i = 0; i < items.size(); ++i)
    if (!taken[i]) kept.push_back(std::move(items[i]));
  items = std::move(kept);
  return movie_of_still.size();
}

void forget_missing_motion_clips(std::vector<MediaItem>& items, const project_folder::ProjectFolder& folder) {
  for (MediaItem& item : items) {
    if (!item.livePhotoVideo) continue;
    struct stat metadata {};
    // stat follows symbolic links, so a link whose target is gone counts as missing too.
    if (::stat(folder.url_for_path(*item.livePhotoVideo).c_str(), &metadata) != 0) item.livePhotoVideo.reset();
  }
}

}  // namespace corvelin::av::live_photos
