#pragma once
// Live Photos: a still (HEIC, HEIF or JPEG) and a short QuickTime movie of one name carrying one content
// identifier. Pairing links the still to its motion clip and takes the movie out of the scanned media, so a
// project holds one item per photo; stills whose motion clip has gone lose the link.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/model/media_item.h"
#include "core/text/unicode_text.h"

namespace corvelin {
namespace project_folder {
class ProjectFolder;
}

namespace av {

// What the motion-clip test asks of a movie.
struct MotionClipFacts {
  std::optional<double> duration_seconds;
  std::optional<std::string> content_identifier;
  bool has_video = false;
  std::optional<bool> has_alpha;
};

namespace live_photos {

// Canonical composition (NFC), so that composed and decomposed accents pair.
using corvelin::precomposed;

// The path text without its extension, composed, then lower-cased.
std::string key(std::string_view path);

// (still index, movie index) in the order they are tried: keys in byte order; each key's movies by list
// position, and for each its stills by extension rank (heic, heif, jpg, jpeg), then list position.
std::vector<std::pair<std::size_t, std::size_t>> candidates(const std::vector<std::string>& paths);

// Equal identifiers (letter case ignored) when both are known; else a movie of more than 0 and at most 5 s
// with video and without alpha.
bool is_motion_clip(const MotionClipFacts& movie, const std::optional<std::string>& still_identifier);

// Links each still to its motion clip (a movie the caller's test lets pair), removes the paired movies from
// the list and gives the number of pairs.
std::size_t pair(std::vector<MediaItem>& items, const project_folder::ProjectFolder& folder,
                 const std::function<bool(const MediaItem& movie)>& may_pair);

// Clears the link of every still whose motion clip can't be found on disk.
void forget_missing_motion_clips(std::vector<MediaItem>& items, const project_folder::ProjectFolder& folder);

}  // namespace live_photos
}  // namespace av
}  // namespace corvelin
