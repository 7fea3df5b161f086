#pragma once
// Finding moved or renamed media files again: the media items whose file is gone, a walk of the folders to
// search that indexes the files by the names looked for, and the choice of a file only when exactly one
// candidate fits or the item's fingerprint proves it. The operation that applies the new paths lives with
// the engine's operations.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/commands/edit_command.h"
#include "core/files/project_folder.h"
#include "core/json/json_codec.h"
#include "core/model/media_item.h"
#include "core/result.h"

namespace corvelin {

struct RelinkRequest {
  std::optional<std::vector<std::string>> search{};  // absolute, "~/" or relative to the project folder
  bool dryRun = false;
  std::optional<std::string> label{};
  std::optional<std::string> author{};

  friend bool operator==(const RelinkRequest&, const RelinkRequest&) = default;
};

struct RelinkedMedia {
  std::string mediaID;
  std::string from;  // the stored path before
  std::string to;    // the stored path after

  friend bool operator==(const RelinkedMedia&, const RelinkedMedia&) = default;
};

struct StillMissing {
  std::string mediaID;
  std::string path;
  std::int64_t clips = 0;
  bool ambiguous = false;

  friend bool operator==(const StillMissing&, const StillMissing&) = default;
};

template <>
struct JsonCodec<RelinkRequest> {
  static Result<RelinkRequest, DecodeError> read(const Json& j);
};
template <>
struct JsonCodec<RelinkedMedia> {
  static Json write(const RelinkedMedia& m);
};
template <>
struct JsonCodec<StillMissing> {
  static Json write(const StillMissing& m);
};

namespace media_relinker {

// One media item and the file found for it, in the forms to store.
struct RelinkMatch {
  std::string media_id;
  std::string from;  // the item's path exactly as stored
  std::string to;
  std::optional<std::string> live_photo_video;  // the Live Photo's video found beside the picture

  friend bool operator==(const RelinkMatch&, const RelinkMatch&) = default;
};

struct SearchOutcome {
  std::vector<RelinkMatch> matches;
  std::vector<std::string> ambiguous;  // stored paths of items with several candidates and nothing to choose by

  friend bool operator==(const SearchOutcome&, const SearchOutcome&) = default;
};

// Lower-case file name to the files found under it, in the order found, no path twice.
using NameIndex = std::map<std::string, std::vector<std::filesystem::path>>;

// Entries one pass may look at, across all its folders.
inline constexpr std::int64_t kEntryBudget = 500000;

// The items whose stored path does not name an existing regular file (links followed), in project order.
std::vector<MediaItem> missing(const std::vector<MediaItem>& media, const project_folder::ProjectFolder& folder);

// One pass over the folders.
SearchOutcome search(const std::vector<MediaItem>& items, const std::vector<std::filesystem::path>& folders,
                     const project_folder::ProjectFolder& folder);
// A pass over the folders, then one over the then-folders for the fingerprinted items the first left
// unmatched and not ambiguous.
SearchOutcome search_then(const std::vector<MediaItem>& items, const std::vector<std::filesystem::path>& folders,
                          const std::vector<std::filesystem::path>& then_folders,
                          const project_folder::ProjectFolder& folder);

// Walks one folder depth first, in byte order of names, into the index: hidden names, "node_modules" and
// package folders inside it are passed over, links to folders are not followed, and every entry looked at
// costs one of the budget (at 0 the walk, and every later walk of the pass, stops).
void collect(const std::set<std::string>& names, const std::filesystem::path& folder, NameIndex& index,
             std::int64_t& budget);

// The form in which a found file is stored: ProjectFolder::path, or relative to the project folder when
// the file is inside it once links are resolved.
std::string stored_path(const std::filesystem::path& path, const project_folder::ProjectFolder& folder);

// One updateMedia a match: "path", and "livePhotoVideo" when the video was found too.
std::vector<EditCommand> commands(const std::vector<RelinkMatch>& matches);

}  // namespace media_relinker
}  // namespace corvelin
