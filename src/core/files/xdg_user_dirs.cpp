/*
 * Finds the Videos folder by locating user-dirs.dirs through the environment, scanning its lines
 * and falling back to a fixed name under HOME. Control runs from videos_folder through
 * videos_dir_in to value_of, which judges one line at a time. A line that is refused leaves an
 * earlier good one standing.
 */
#include "core/files/xdg_user_dirs.h"

#include "core/files/read_whole_file.h"
#include "core/files/suite_names.h"

namespace corvelin {
namespace {

constexpr std::string_view kKey = "XDG_VIDEOS_DIR=";
// user-dirs.dirs is a few lines; anything larger is not one.
constexpr std::size_t kMaxFileSize = 64 * 1024;

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

std::optional<std::string> value_of(std::string_view line, std::string_view home) {
  line = trim_blanks(line);
  if (line.substr(0, kKey.size()) != kKey) return std::nullopt;
  std::string_view value = line.substr(kKey.size());
  // The size test keeps a lone quote, which is both front and back, from passing as a quoted
  // value.
  if (value.size() < 2 || value.front() != '"' || value.back() != '"') return std::nullopt;
  value = value.substr(1, value.size() - 2);
  std::string out;
  // "$HOME" counts only when it ends the value or a slash follows; "$HOMEFilms" stays literal and
  // then fails the absolute path test below.
  if (value.substr(0, 5) == "$HOME" && (value.size() == 5 || value[5] == '/')) {
    if (home.empty()) return std::nullopt;
    // The slash stays with the rest: "/home/u" plus "/Films".
    out = std::string(home) + std::string(value.substr(5));
  } else {
    out = std::string(value);
  }
  if (out.empty() || out.front() != '/' || out.find('\0') != std::string::npos) return std::nullopt;
  return out;
}

}  // namespace

std::optional<std::string> videos_dir_in(std::string_view user_dirs_text, std::string_view home) {
  std::optional<std::string> found;
  while (!user_dirs_text.empty()) {
    const std::size_t feed = user_dirs_text.find('\n');
    if (auto value = value_of(user_dirs_text.substr(0, feed), home)) found = std::move(value);
    // The last line may lack a newline; it has been read by now.
    if (feed == std::string_view::npos) break;
    user_dirs_text.remove_prefix(feed + 1);
  }
  return found;
}

std::filesystem::path videos_folder() {
  const std::optional<std::string_view> home = environment_value("HOME");
  std::filesystem::path config;
  // A non-empty XDG_CONFIG_HOME decides alone: when its folder has no readable user-dirs.dirs,
  // ~/.config is not tried.
  if (auto config_home = environment_value("XDG_CONFIG_HOME"); config_home && !config_home->empty()) {
    config = std::filesystem::path(std::string(*config_home));
  } else if (home && !home->empty()) {
    config = std::filesystem::path(std::string(*home)) / ".config";
  }
  if (!config.empty()) {
    if (auto text = read_file_up_to(config / "user-dirs.dirs", kMaxFileSize)) {
      // Without HOME an absolute value in the file still counts, while a "$HOME" one is refused.
      if (auto videos = videos_dir_in(*text, home.value_or(std::string_view()))) return *videos;
    }
  }
  if (!home || home->empty()) return "Videos";
  return std::filesystem::path(std::string(*home)) / "Videos";
}

}  // namespace corvelin
