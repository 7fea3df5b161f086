/*
 * Resolves folders named in user-dirs.dirs against a home folder given by the caller.
 * xdg_user_dirs_text reads the file, xdg_user_folder looks up one key in its text, and
 * xdg_videos_folder joins the two and supplies the default. The overload that takes text touches
 * neither disk nor environment.
 */
#include "core/files/xdg_videos_folder.h"

#include <cstdlib>
#include <string>

#include "core/files/read_whole_file.h"
#include "core/text/text_lines.h"

namespace corvelin {
namespace {

constexpr std::string_view kKey = "XDG_VIDEOS_DIR";
constexpr std::string_view kHome = "$HOME";
// A settings file of a few lines; anything longer is not one.
constexpr std::size_t kMaxFileSize = 64 * 1024;

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// The folder of one assignment's value, with its quotes; none for a value the format does not allow.
std::optional<std::filesystem::path> folder_of(std::string_view value, const std::filesystem::path& home) {
  if (value.size() < 2 || value.front() != '"' || value.back() != '"') return std::nullopt;
  value = value.substr(1, value.size() - 2);
  // The character after "$HOME" must be a slash or the end, so "$HOMEWORK/x" is not taken for a
  // path under home.
  if (value.starts_with(kHome) && (value.size() == kHome.size() || value[kHome.size()] == '/')) {
    // Leading slashes have to go, because joining a path with an absolute one drops the left side:
    // home / "/Filme" would be "/Filme". For "$HOME/" nothing remains and home itself is returned.
    std::string_view rest = value.substr(kHome.size());
    while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
    return rest.empty() ? home : home / std::string(rest);
  }
  if (value.starts_with('/')) return std::filesystem::path(std::string(value));
  return std::nullopt;
}

}  // namespace

std::optional<std::string> xdg_user_dirs_text(const std::filesystem::path& home) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // A relative or empty XDG_CONFIG_HOME is passed over in favour of home/.config.
  const std::filesystem::path folder = config && config[0] == '/' ? std::filesystem::path(config) : home / ".config";
  auto text = read_file_up_to(folder / "user-dirs.dirs", kMaxFileSize);
  if (!text) return std::nullopt;
  return std::string(std::move(*text));
}

std::optional<std::filesystem::path> xdg_user_folder(const std::filesystem::path& home, std::string_view user_dirs,
                                                     std::string_view key) {
  std::optional<std::filesystem::path> found;
  // The last assignment wins, as when the shell reads the file.
  for (std::string_view line : lines_of(user_dirs)) {
    line = trimmed(line);
    // The next character must be "=", so a longer name that begins with the key does not match. A
    // line that is just the key yields an empty substr here, not an exception.
    if (!line.starts_with(key) || line.substr(key.size(), 1) != "=") continue;
    // A value folder_of refuses leaves the earlier find in place.
    if (auto folder = folder_of(trimmed(line.substr(key.size() + 1)), home)) found = std::move(folder);
  }
  return found;
}

std::filesystem::path xdg_videos_folder(const std::filesystem::path& home) {
  const std::optional<std::string> text = xdg_user_dirs_text(home);
  if (!text) return xdg_videos_folder(home, std::nullopt);
  return xdg_videos_folder(home, std::string_view(*text));
}

std::filesystem::path xdg_videos_folder(const std::filesystem::path& home, std::optional<std::string_view> user_dirs) {
  std::optional<std::filesystem::path> found;
  if (user_dirs) found = xdg_user_folder(home, *user_dirs, kKey);
  return found ? *found : home / "Videos";
}

}  // namespace corvelin
