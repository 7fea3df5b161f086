#pragma once
// The user's Videos folder as the desktop's user-dirs.dirs names it, the Linux home of the user's movies.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace corvelin {

// The XDG_VIDEOS_DIR of a user-dirs.dirs text: the last line that sets it, its double-quoted value with a
// leading "$HOME" replaced by `home` (no other expansion); none when no line sets it to an absolute path.
std::optional<std::string> videos_dir_in(std::string_view user_dirs_text, std::string_view home);

// XDG_VIDEOS_DIR from $XDG_CONFIG_HOME/user-dirs.dirs (else ~/.config/user-dirs.dirs), else $HOME/Videos;
// without HOME the relative "Videos".
std::filesystem::path videos_folder();

}  // namespace corvelin
