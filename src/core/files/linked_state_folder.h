#pragma once
// A project's state folder (".vantle" beside the project file, ".state" in the "engine" folder of a package)
// holds its journal, history, backups, undo and review records, import record and lock. Someone who prepared
// the folders could make the state folder, its backups folder or a package's "engine" folder a symbolic link
// to a folder of theirs, so that our writes, deletions and reads land there. Every reader and writer of a file
// in the state folder asks this one check first.

#include <filesystem>
#include <span>
#include <string_view>

#include "core/files/io_error.h"
#include "core/result.h"

namespace corvelin {

// Fails with too_many_symbolic_link_levels and "{folder} is a symbolic link; the project's backups and history
// are kept only in a folder of its own." for the first of these that is a symbolic link: the state folder, its
// "backups" folder and, for the ".state" folder of a package's "engine" folder, that folder. Nothing is followed
// and nothing missing is an error.
Result<void, IoError> refuse_linked_state_folder(const std::filesystem::path& state_folder);

// The same check for other folders that must be the project's own: fails with too_many_symbolic_link_levels and
// "{folder} is a symbolic link; {why}" for the first of `folders` that is a symbolic link.
Result<void, IoError> refuse_linked_folders(std::span<const std::filesystem::path> folders, std::string_view why);

}  // namespace corvelin
