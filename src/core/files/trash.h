#pragma once
// Moving a file or folder to the user's bin: the freedesktop trash in the XDG data folder
// (Trash/files holds the item, Trash/info/<name>.trashinfo where it came from and when), so the
// desktop's file manager can show and restore it.

#include <filesystem>

#include "core/files/io_error.h"
#include "core/result.h"

namespace corvelin::trash {

// Answers the item's new path. A name already in the bin gets " 2", " 3"... after the whole name
// (a second Logo.png becomes "Logo.png 2"). Fails with "no home directory" when HOME is not set,
// "nothing to move to the Trash" for a path without a file name (the root), and otherwise with the
// system's error of the step that failed; the item then stays where it was and no info file is left.
// The move is a rename, so an item on another volume than the bin fails.
Result<std::filesystem::path, IoError> move_to_bin(const std::filesystem::path& path);

}  // namespace corvelin::trash
