#pragma once
// The user's videos folder, where a video tool keeps what it makes: XDG_VIDEOS_DIR as the user's
// "user-dirs.dirs" names it ($XDG_CONFIG_HOME, else home/.config), else home/Videos. The file's lines
// are shell assignments, XDG_VIDEOS_DIR="$HOME/Videos", whose value is "$HOME/..." or an absolute
// path; "$HOME/" alone turns the folder off, which gives the home folder itself.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace corvelin {

// Reads XDG_CONFIG_HOME and the file from the disk.
std::filesystem::path xdg_videos_folder(const std::filesystem::path& home);
// The folder named by the text of a "user-dirs.dirs" (none: no such file), or home/Videos.
std::filesystem::path xdg_videos_folder(const std::filesystem::path& home, std::optional<std::string_view> user_dirs);

// The text of the user's "user-dirs.dirs" ($XDG_CONFIG_HOME, else home/.config); none without one.
std::optional<std::string> xdg_user_dirs_text(const std::filesystem::path& home);
// The folder the last assignment of `key` ("XDG_DESKTOP_DIR") names in that text; none when none does.
std::optional<std::filesystem::path> xdg_user_folder(const std::filesystem::path& home, std::string_view user_dirs,
                                                     std::string_view key);

}  // namespace corvelin
