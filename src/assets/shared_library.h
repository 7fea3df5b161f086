#pragma once
// The shared library: a plain folder of media the user fills by hand and the asset library uses in place.
// Where it is (the environment, the asset library's settings or the standard place in the Videos folder),
// its seven top-level folders, and whether a path lies inside it.

#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "assets/asset_settings.h"

namespace corvelin {

struct SharedLibraryFolder {
  enum Case { stickers, graphics, sound_effects, music, looks, fonts, segments };
  static constexpr std::array<Case, 7> kAll = {stickers, graphics, sound_effects, music, looks, fonts, segments};

  Case value = stickers;

  // The folder's name on disk: "Stickers", "Graphics", "Sound effects", "Music", "Looks", "Fonts", "Segments".
  std::string_view name() const;
  // The folder a library-relative path lies in: its first non-empty piece compared with the names, both
  // sides lower-cased; none for no piece or no match.
  static std::optional<SharedLibraryFolder> of(std::string_view relative_path);

  friend bool operator==(const SharedLibraryFolder&, const SharedLibraryFolder&) = default;
};

class SharedLibrary {
 public:
  static constexpr std::string_view kFolderName = "Scrivala Library";
  static constexpr std::string_view kReadme = "README.txt";
  static constexpr std::string_view kEnvironmentVariable = "SV_ENGINE_LIBRARY";

  // The folder need not exist; the path is standardised.
  explicit SharedLibrary(const std::filesystem::path& root);

  const std::filesystem::path& root() const { return root_; }

  // "Scrivala Library" in the user's Videos folder (relative "Videos/Scrivala Library" without HOME).
  static std::filesystem::path standard_root();
  // The settings' folder ("~" expanded) when they name one; the standard root for the default asset library
  // root; else "Scrivala Library" inside the asset library root.
  static std::filesystem::path root_for(const AssetSettings& settings, const std::filesystem::path& library_root);
  // SV_ENGINE_LIBRARY when set with text ("~" expanded), else root_for the asset library root and its settings.
  static SharedLibrary locate(const std::map<std::string, std::string>& environment);
  // locate over this process's environment (variables that are not UTF-8 are left out).
  static SharedLibrary locate_here();

  std::filesystem::path url(SharedLibraryFolder folder) const;
  bool exists() const;
  // The path relative to the root, by the standardised texts, else by the resolved ones; none outside it.
  std::optional<std::string> relative_path(const std::filesystem::path& path) const;
  bool contains(const std::filesystem::path& path) const { return relative_path(path).has_value(); }

  // The rest of the path text after the root and one "/", when there is any rest; byte comparison.
  static std::optional<std::string> relative(std::string_view path, std::string_view root);
  // The canonical text (symbolic links resolved), none when the path doesn't resolve.
  static std::optional<std::string> real_path(const std::filesystem::path& path);
  // "README.txt" in any mix of case.
  static bool is_readme(std::string_view file_name);

 private:
  std::filesystem::path root_;
};

}  // namespace corvelin
