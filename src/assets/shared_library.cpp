/*
 * Works out where the shared library lies and turns paths into paths relative to it. The
 * environment variable wins, then the asset library's settings, then a default that depends on the
 * asset library root. The constructor standardises the chosen root once, and later questions
 * compare against that stored text. Nothing here creates the folder, so a located library may not
 * exist yet.
 */
#include "assets/shared_library.h"

#include <cstdlib>
#include <filesystem>

#include "assets/asset_library_root.h"
#include "core/files/project_folder.h"
#include "core/files/suite_names.h"
#include "core/files/xdg_videos_folder.h"
#include "core/json/utf8.h"
#include "core/text/unicode_text.h"

// POSIX leaves this declaration to the program. It has to stay outside the namespace, or it would
// name a different variable.
extern char** environ;

namespace corvelin {
namespace {

namespace fs = std::filesystem;
using project_folder::standardized;

// Indexed by SharedLibraryFolder::Case without a range check, so the order has to follow the enum:
// sound_effects is 2 and gives "Sound effects".
constexpr std::array<std::string_view, 7> kNames = {"Stickers", "Graphics", "Sound effects", "Music",
                                                    "Looks",    "Fonts",    "Segments"};

fs::path standardized_text(std::string_view text) {
  return standardized(project_folder::path_of_text(project_folder::expanding_tilde(text)));
}

}  // namespace

std::string_view SharedLibraryFolder::name() const { return kNames[static_cast<std::size_t>(value)]; }

std::optional<SharedLibraryFolder> SharedLibraryFolder::of(std::string_view relative_path) {
  while (!relative_path.empty() && relative_path.front() == '/') relative_path.remove_prefix(1);
  // Without a "/" find gives npos and the whole text is the piece, so "music" matches as well as
  // "Music/a.mp3".
  const std::string_view piece = relative_path.substr(0, relative_path.find('/'));
  if (piece.empty()) return std::nullopt;
  const std::string lower = to_lower(piece);
  for (Case c : kAll) {
    if (to_lower(kNames[static_cast<std::size_t>(c)]) == lower) return SharedLibraryFolder{c};
  }
  return std::nullopt;
}

SharedLibrary::SharedLibrary(const fs::path& root) : root_(standardized(root)) {}

fs::path SharedLibrary::standard_root() {
  const std::optional<std::string_view> home = environment_value("HOME");
  // Without a home there is no user-dirs file to read either: the relative "Videos".
  if (!home || home->empty()) return fs::path("Videos") / kFolderName;
  return xdg_videos_folder(std::string(*home)) / kFolderName;
}

fs::path SharedLibrary::root_for(const AssetSettings& settings, const fs::path& library_root) {
  if (settings.shared_library) return standardized_text(*settings.shared_library);
  // Both sides are standardised before the comparison, so a root written as "Assets/x/.." still
  // counts as the default one.
  const std::string here = project_folder::path_string(standardized(library_root));
  const std::string standard = project_folder::path_string(standardized(SuiteNames::support("Assets")));
  if (here == standard) return standard_root();
  return library_root / kFolderName;
}

SharedLibrary SharedLibrary::locate(const std::map<std::string, std::string>& environment) {
  if (auto it = environment.find(std::string(kEnvironmentVariable)); it != environment.end() && !it->second.empty()) {
    return SharedLibrary(standardized_text(it->second));
  }
  // The settings are stored in the asset library root, so that root has to be known before they
  // can be loaded.
  const fs::path library_root = asset_library::root(environment);
  return SharedLibrary(root_for(AssetSettings::load(library_root), library_root));
}

SharedLibrary SharedLibrary::locate_here() {
  std::map<std::string, std::string> environment;
  // The list ends with a null entry, and environ itself can be null once the environment has been
  // cleared.
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string_view text = *entry;
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos || !utf8::is_valid(text)) continue;
    // The first "=" splits the entry, so "A=b=c" gives "A" and "b=c". For a repeated name emplace
    // keeps the first value.
    environment.emplace(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
  }
  return locate(environment);
}

fs::path SharedLibrary::url(SharedLibraryFolder folder) const { return root_ / folder.name(); }

bool SharedLibrary::exists() const {
  // With the error_code overload a path that can't be examined gives false instead of an
  // exception.
  std::error_code error;
  return fs::is_directory(root_, error);
}

std::optional<std::string> SharedLibrary::relative_path(const fs::path& path) const {
  const std::string root_text = root_.string();
  // Comparing the texts needs no file on disk, so it also answers for files that don't exist yet.
  if (auto found = relative(project_folder::path_string(standardized(path)), root_text)) return found;
  // The texts differ when one side goes through a symbolic link, so both are resolved and compared
  // again. This needs both to exist.
  const std::optional<std::string> real_file = real_path(path);
  const std::optional<std::string> real_root = real_path(root_);
  if (!real_file || !real_root) return std::nullopt;
  return relative(*real_file, *real_root);
}

std::optional<std::string> SharedLibrary::relative(std::string_view path, std::string_view root) {
  std::string prefix(root);
  // The closing "/" keeps "/lib/SharedX/a.mp3" out of "/lib/Shared". A root that already ends in
  // one, such as "/", gets no second.
  if (prefix.empty() || prefix.back() != '/') prefix += '/';
  if (path.size() <= prefix.size() || path.substr(0, prefix.size()) != prefix) return std::nullopt;
  return std::string(path.substr(prefix.size()));
}

std::optional<std::string> SharedLibrary::real_path(const fs::path& path) {
  auto resolved = project_folder::canonical(path);
  if (!resolved) return std::nullopt;
  return std::move(resolved).value();
}

bool SharedLibrary::is_readme(std::string_view file_name) { return to_lower(file_name) == to_lower(kReadme); }

}  // namespace corvelin
