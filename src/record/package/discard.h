#pragma once
// Throwing an interrupted sitting away instead of recovering it: never a deletion. The sitting folder, or the
// whole package when it holds no other sitting, goes to the Trash, where the user can put it back; when only the
// sitting goes, "project.json" forgets it and the combined manifest is rewritten first.
//
// The Trash is the user's (the freedesktop bin of the volume), or a replacement folder a caller names: the
// callers pass CORVELIN_TRASH when it is set, so such a run never touches the user's Trash.

#include <filesystem>
#include <optional>

#include "core/result.h"
#include "core/time/date.h"
#include "record/package/package_writer.h"

namespace corvelin::record {

struct Discarded {
  std::filesystem::path moved;  // the sitting folder, or the package
  bool whole_package = false;
  friend bool operator==(const Discarded&, const Discarded&) = default;
};

Result<Discarded, PackageError> discard_interrupted(const std::filesystem::path& path,
                                                    const std::optional<std::filesystem::path>& trash, Date now);

// Moves the file or folder into the replacement folder (created with its parents; a name in use gets " 2",
// " 3"...), else into the user's Trash. A move never crosses volumes into a replacement folder.
Result<void, PackageError> move_to_trash(const std::filesystem::path& path,
                                         const std::optional<std::filesystem::path>& trash);

// CORVELIN_TRASH when it is set and not empty.
std::optional<std::filesystem::path> replacement_trash();

}  // namespace corvelin::record
