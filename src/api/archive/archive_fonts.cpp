/*
 * Finds the font families a project's text clips are drawn with, and the files on this machine
 * that hold a family. The names come from resolving each clip's style. InstalledFonts::locate then
 * takes one name and tries system names, the render backend's installed files, the shared
 * library's fonts folder and the asset root in turn, stopping at the first that answers. The
 * folder searches pick candidates by extension and confirm them by reading their faces through a
 * callback. A folder that can't be opened counts as holding nothing, so a search has no failure to
 * report.
 */
#include "api/archive/archive_fonts.h"

#include <algorithm>
#include <array>
#include <system_error>
#include <utility>

#include "assets/shared_library.h"
#include "core/files/project_folder.h"
#include "core/json/utf8.h"
#include "core/kit/title_presets.h"
#include "core/look/text_style.h"
#include "core/model/project.h"
#include "core/model/text_content.h"
#include "core/text/ascii_text.h"
#include "core/text/unicode_text.h"
#include "media/text/card_fonts.h"

namespace corvelin {

namespace fs = std::filesystem;

namespace archive_fonts {
namespace {

// Compares part by part rather than as one string, so a folder's contents stay together: "a/b"
// comes before "a-b", although '-' is a lower character than '/'.
bool sorted_by_components(const fs::path& a, const fs::path& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
}

std::string name_of(const fs::path& path) { return utf8::lossy(path.filename().string()); }

// Judges by what follows the last dot: "Kit.PKG" gives "pkg" and matches, while "Tool.app.old"
// gives "old" and doesn't.
bool is_font_package(std::string_view name) {
  static constexpr std::array<std::string_view, 8> kPackages = {"app",    "pkg",    "kext",      "rtfd",
                                                                "bundle", "plugin", "framework", "photoslibrary"};
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string ext = ascii_lowered(name.substr(dot + 1));
  return std::find(kPackages.begin(), kPackages.end(), ext) != kPackages.end();
}

}  // namespace

// The preset's style becomes the base and the text's own style is resolved over it. A preset id
// that matches none leaves the built-in defaults as the base and is no error.
std::string family(const TextContent& text) {
  TextStyleResolved base = TextStyle::defaults();
  if (text.preset) {
    const std::string wanted = to_lower(*text.preset);
    for (const TitlePreset& preset : title_presets::all())
      if (to_lower(preset.id) == wanted) {
        base = preset.style.resolved_default();
        break;
      }
  }
  return text.style.resolved(base).font;
}

// Keys keep the spelling that the style resolved to, so two spellings of one family in different
// case are two entries here, even though the file searches ignore case.
std::map<std::string, std::vector<std::string>> families(const Project& project) {
  std::map<std::string, std::vector<std::string>> out;
  for (const Track& track : project.videoTracks)
    for (const Clip& clip : track.clips)
      if (const TextContent* text = clip.content.as_text()) out[family(*text)].push_back(clip.id);
  return out;
}

bool is_system_name(std::string_view family) {
  // The default text family and its kin, then the generic names fontconfig resolves on any machine.
  static constexpr std::array<std::string_view, 15> kSystem = {
      "",           "system", "sf pro", "system-ui", "sf pro text", "-apple-system", "san francisco", "sf pro display",
      "sans-serif", "sans",   "serif",  "monospace", "mono",        "cursive",       "fantasy"};
  // The name is lowered before the comparison, so an entry added to the list must be in lower case
  // or it could not match.
  const std::string lower = to_lower(family);
  return std::find(kSystem.begin(), kSystem.end(), lower) != kSystem.end();
}

bool is_font_file(const fs::path& path) {
  static constexpr std::array<std::string_view, 5> kFonts = {"ttf", "otf", "ttc", "woff", "woff2"};
  const std::string ext = path.extension().string();
  // The extension comes with its dot. This turns away both no extension and a bare "." and so
  // keeps substr(1) within the string.
  if (ext.size() < 2) return false;
  const std::string lower = ascii_lowered(utf8::lossy(ext.substr(1)));
  return std::find(kFonts.begin(), kFonts.end(), lower) != kFonts.end();
}

// A file whose face list is empty, such as one that can't be read as a font, holds no family.
bool file_holds(const fs::path& path, std::string_view family, const FacesOf& faces) {
  const std::string wanted = to_lower(family);
  for (const seams::FontFace& face : faces(path)) {
    if (to_lower(face.family) == wanted || to_lower(face.postscript_name) == wanted) return true;
  }
  return false;
}

std::vector<fs::path> files_in(std::string_view family, const fs::path& folder, const FacesOf& faces) {
  std::vector<fs::path> out;
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) return out;
  for (const fs::directory_iterator end; it != end; it.increment(error)) {
    if (error) break;
    if (is_font_file(it->path()) && file_holds(it->path(), family, faces)) out.push_back(it->path());
  }
  // A directory is listed in no fixed order; sorting makes the answer repeatable.
  std::sort(out.begin(), out.end(), sorted_by_components);
  return out;
}

std::vector<fs::path> files_under(std::string_view family, const fs::path& folder,
                                  const std::vector<std::string>& skip_at_top, const FacesOf& faces) {
  std::vector<fs::path> out;
  // Folders still to visit, with their depth below the start. The starting folder itself isn't
  // held against the hidden, package or skip rules, which apply to the entries found inside.
  std::vector<std::pair<fs::path, int>> stack{{folder, 0}};
  while (!stack.empty()) {
    // A copy, since pop_back destroys the element it was taken from.
    const auto [here, depth] = stack.back();
    stack.pop_back();
    std::error_code error;
    fs::directory_iterator it(here, error);
    if (error) continue;
    for (const fs::directory_iterator end; it != end; it.increment(error)) {
      if (error) break;
      const std::string name = name_of(it->path());
      if (name.starts_with('.')) continue;
      // Depth 0 means the entry lies directly in the starting folder: with "cache" to skip,
      // "cache/x.ttf" is passed over but "a/cache/x.ttf" is searched.
      if (depth == 0 && std::find(skip_at_top.begin(), skip_at_top.end(), name) != skip_at_top.end()) continue;
      std::error_code type_error;
      // The status of the entry itself, not of a link's target, so a link back to a parent folder
      // can't make the walk endless. An entry whose type can't be read goes on to the font check
      // as a file.
      const fs::file_status own = it->symlink_status(type_error);
      if (!type_error && fs::is_directory(own)) {
        if (!is_font_package(name)) stack.emplace_back(it->path(), depth + 1);
        continue;
      }
      if (is_font_file(it->path()) && file_holds(it->path(), family, faces)) out.push_back(it->path());
    }
  }
  std::sort(out.begin(), out.end(), sorted_by_components);
  return out;
}

}  // namespace archive_fonts

InstalledFonts::InstalledFonts(std::optional<fs::path> asset_root, std::optional<fs::path> shared_library,
                               std::shared_ptr<seams::RenderBackend> render, std::vector<fs::path> built_in_folders)
    : asset_root_(std::move(asset_root)),
      shared_library_(std::move(shared_library)),
      render_(std::move(render)),
      built_in_folders_(std::move(built_in_folders)) {}

std::shared_ptr<InstalledFonts> InstalledFonts::with_built_in(std::optional<fs::path> asset_root,
                                                              std::optional<fs::path> shared_library,
                                                              std::shared_ptr<seams::RenderBackend> render) {
  std::vector<fs::path> built_in;
  if (const std::optional<fs::path>& folder = text::card_fonts::folder()) built_in.push_back(*folder);
  return std::make_shared<InstalledFonts>(std::move(asset_root), std::move(shared_library), std::move(render),
                                          std::move(built_in));
}

std::shared_ptr<InstalledFonts> InstalledFonts::defaults() {
  return with_built_in(std::nullopt, std::nullopt, seams::render_backend());
}

// Without a render backend no file has faces, so the folder searches in locate find nothing either
// and every name but a system one ends as missing.
FaceList InstalledFonts::faces(const fs::path& file) { return render_ ? render_->font_faces(file) : FaceList{}; }

FontLookup InstalledFonts::locate(const std::string& family) {
  if (archive_fonts::is_system_name(family)) return {FontLookup::System{}};
  const FacesOf faces_of = [this](const fs::path& p) { return faces(p); };
  const std::vector<fs::path> installed = render_ ? render_->installed_font_files(family) : std::vector<fs::path>{};
  const auto built_in = [&](const fs::path& file) {
    const std::string text = project_folder::path_string(file);
    return std::any_of(built_in_folders_.begin(), built_in_folders_.end(), [&](const fs::path& folder) {
      // The added "/" keeps a neighbour out: for the folder "/opt/fonts", the file
      // "/opt/fonts-extra/a.ttf" doesn't match.
      return text.starts_with(project_folder::path_string(folder) + "/");
    });
  };
  // One built-in file is enough for the whole family to need no copy, even when other installed
  // files hold it too. This has to come before the installed files are returned.
  if (std::any_of(installed.begin(), installed.end(), built_in)) return {FontLookup::System{}};
  const auto files = [](const std::vector<fs::path>& paths) {
    FontLookup::Files found;
    for (const fs::path& p : paths) found.paths.push_back(project_folder::path_string(p));
    return FontLookup{std::move(found)};
  };
  if (!installed.empty()) return files(installed);
  if (shared_library_) {
    const fs::path fonts = SharedLibrary(*shared_library_).url(SharedLibraryFolder{SharedLibraryFolder::fonts});
    const std::vector<fs::path> found = archive_fonts::files_under(family, fonts, {}, faces_of);
    if (!found.empty()) return files(found);
  }
  if (asset_root_) {
    // The named folders are skipped at the top of the asset root only; deeper folders with these
    // names are searched.
    const std::vector<fs::path> found =
        archive_fonts::files_under(family, *asset_root_, {"cache", "staging", "previews", "providers"}, faces_of);
    if (!found.empty()) return files(found);
  }
  return {FontLookup::Missing{}};
}

}  // namespace corvelin
