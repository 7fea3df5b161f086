#pragma once
// Bringing files into a project: each file is checked, copied into the project's assets folder when it
// lies outside the project (through a hidden ".import-" copy), probed into a media item and, on request,
// placed end to end on the timeline. This module stages the files and plans the one edit batch; the
// operation that applies it lives with the engine's operations.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "api/errors/service_error.h"
#include "core/commands/edit_command.h"
#include "core/files/project_folder.h"
#include "core/json/json_codec.h"
#include "core/model/media_item.h"
#include "core/result.h"
#include "core/time/time.h"

namespace corvelin {

struct Project;

namespace seams {
class MediaJobs;
}

struct ImportMediaRequest {
  std::vector<std::string> files{};  // absolute, "~/" or relative to the project folder
  std::optional<MediaRole> role{};   // none: guessed per file
  std::optional<Time> at{};          // when given, the files are placed from this time
  std::optional<std::string> trackID{};
  std::optional<std::string> label{};
  std::optional<std::string> author{};
  std::optional<std::int64_t> expectedRevision{};

  friend bool operator==(const ImportMediaRequest&, const ImportMediaRequest&) = default;
};

struct ImportedFile {
  std::string source;  // as the request gave it
  std::string path;    // as the project stores it
  std::optional<std::string> mediaID;
  std::optional<MediaKind> kind;
  std::optional<MediaRole> role;
  bool copied = false;
  bool lut = false;
  std::optional<std::vector<std::string>> clipIDs;  // only when placed and applied

  friend bool operator==(const ImportedFile&, const ImportedFile&) = default;
};

template <>
struct JsonCodec<ImportMediaRequest> {
  static Result<ImportMediaRequest, DecodeError> read(const Json& j);
};
template <>
struct JsonCodec<ImportedFile> {
  static Json write(const ImportedFile& file);
};

namespace media_intake {

// A media file made ready: the probed item (its path already the one the project will store), the
// source text, where the file lives or will live, and its temporary copy when it was copied.
struct StagedMedia {
  MediaItem item;
  std::string source;
  std::filesystem::path path;
  std::optional<std::filesystem::path> temporary;
};
// A colour LUT made ready: it is only copied into the project, never added as media.
struct StagedLut {
  std::string source;
  std::filesystem::path path;
  std::optional<std::filesystem::path> temporary;
};
using Staged = std::variant<StagedMedia, StagedLut>;

// What staging needs of the open project.
struct IntakePlace {
  const project_folder::ProjectFolder& folder;
  seams::MediaJobs& jobs;
  // The shared media library, whose files are used where they lie; none when none is known.
  std::optional<std::filesystem::path> shared_library;
};

// Checks one file, copies it under a hidden name into the assets folder when it must be copied, and
// probes it. Nothing in the project changes; a temporary copy belongs to the caller.
Result<Staged, ServiceError> stage(const IntakePlace& place, std::string_view file, std::optional<MediaRole> role);

// The path itself when nothing is there, else the first "{stem} {n}.{extension}" beside it (n from 2) at
// which nothing is. Makes the parent folder first (a failure is ignored).
std::filesystem::path unused_url(const std::filesystem::path& path);
// The extensions sorted, each written ".{}", joined by ", ".
std::string listed(std::vector<std::string_view> extensions);
// The path's file name; empty when it has none or the name is not UTF-8.
std::string last(const std::filesystem::path& path);
// The role of a probed file when the request gives none, from its path text and its probed item.
MediaRole guessed_role(std::string_view path, const MediaItem& probed);
// The folder of the assets folder that copies of a role go to.
std::string_view role_folder(MediaRole role);

// Removes every temporary copy the staged files still have.
void remove_temporaries(const std::vector<Staged>& staged);
// Moves each temporary copy onto an unused name of its staged path, never replacing a file that appeared
// meanwhile; the staged path (and a media item's stored path) follows. On failure every copy made so far,
// temporary or moved, is removed. Gives the moved paths.
Result<std::vector<std::filesystem::path>, ServiceError> move_into_place(std::vector<Staged>& staged,
                                                                         const project_folder::ProjectFolder& folder);

// The batch of one attempt, planned from a snapshot.
struct ImportPlan {
  std::vector<ImportedFile> files;
  std::vector<EditCommand> commands;
  // For every placed file: its place in `files` and the media item it shows.
  std::vector<std::pair<std::size_t, std::string>> placed;
};
ImportPlan plan(const std::vector<Staged>& staged, const ImportMediaRequest& request, const Project& snapshot,
                const project_folder::ProjectFolder& folder);
// Fills the placed files' clip ids: clips of the video then the audio tracks, in track and clip order,
// that the batch created and that show the remembered item.
void add_imported(ImportPlan& plan, const Project& after, const std::vector<std::string>& created_ids);

}  // namespace media_intake
}  // namespace corvelin
