#pragma once
// Moving a file or folder to the user's bin: the freedesktop trash in the XDG data folder, or the bin of
// the item's own volume (files/ holds the item, info/<name>.trashinfo where it came from and when), so the
// desktop's file manager can show and restore it.

#include <filesystem>

#include "core/files/io_error.h"
#include "core/result.h"

namespace corvelin::trash {

// Answers the item's new path. A name already in the bin gets " 2", " 3"... after the whole name
// (a second Logo.png becomes "Logo.png 2"). Fails with "no home directory" when HOME is not set,
// "nothing to move to the Trash" for a path without a file name (the root), and otherwise with the
// system's error of the step that failed; the item then stays where it was and no info file is left.
// An item on another volume than the home folder's bin goes to that volume's bin, as the freedesktop rules
// place it ("$topdir/.Trash/$uid" where the administrator made a sticky "$topdir/.Trash", else
// "$topdir/.Trash-$uid", made 0700), so the move stays a rename and nothing is copied or deleted.
Result<std::filesystem::path, IoError> move_to_bin(const std::filesystem::path& path);

}  // namespace corvelin::trash
