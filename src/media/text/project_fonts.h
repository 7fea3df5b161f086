#pragma once
// A project's own fonts and the fonts its text lacks: the files in its "assets/font" folder (and in any library
// font folders) registered for this process before anything is drawn, the check whether a family can be drawn
// at all, and the families that text clips name but this machine lacks, each with the asset that installs it.

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "media/text/missing_font.h"

namespace corvelin {
struct Project;
struct TextContent;
namespace project_folder {
class ProjectFolder;
}
}  // namespace corvelin

namespace corvelin::text {

// Folders whose font trees are registered with every project's fonts. Nothing of the system fills it; a
// caller that has such folders adds them.
class LibraryFontFolders {
 public:
  static LibraryFontFolders& shared();
  void add(std::filesystem::path folder);
  std::vector<std::filesystem::path> folders() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::filesystem::path> folders_;
};

namespace project_fonts {

// The project folder's "assets/font".
std::filesystem::path folder(const std::filesystem::path& project_folder);

// The project's font folder's own files, then each library font folder's tree; the files newly registered.
std::vector<std::filesystem::path> register_new(const project_folder::ProjectFolder& project);
// The folder's own entries, hidden names included, in listing order; no subfolders.
std::vector<std::filesystem::path> register_new_in_folder(const std::filesystem::path& folder);
// Every entry of the tree under the root (made canonical when it can be), in path order folder by folder,
// skipping names that begin with ".".
std::vector<std::filesystem::path> register_new_in_tree(const std::filesystem::path& root);
std::vector<std::filesystem::path> library_folders();
// The paths with a font extension ("ttf", "otf", "ttc", "woff", "woff2", any letter case) registered when new
// or changed, after every registered file that is gone has been withdrawn; the text renderer's caches are
// emptied when any was registered or withdrawn.
std::vector<std::filesystem::path> register_files(const std::vector<std::filesystem::path>& paths);

// A system font name, or an installed (or registered) family.
bool is_available(std::string_view family);
// The family the clip's text draws with, the asset that installs it and the title preset it comes from.
render::MissingFont described(const TextContent& content, std::string_view clip_id);
// The families of text clips that this machine lacks, in the order first met, grouped by their lower-cased
// names. With `only_shown`, hidden tracks, disabled clips and clips hidden in `format` are left out.
std::vector<render::MissingFont> missing(const Project& project, bool only_shown,
                                         const std::optional<std::string>& format);
// "fontsource:" and the family's words lower-cased and joined by "-" ("Tilt Warp", "TiltWarp-Regular" give
// "fontsource:tilt-warp").
std::string fontsource_id(std::string_view family);

// The family text is drawn in when its own font is missing: the system face's.
const std::string& fallback_family();

}  // namespace project_fonts
}  // namespace corvelin::text
