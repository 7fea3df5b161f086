/*
 * Registers font files from the project folder and the shared library folders, and works out which
 * families named by text clips cannot be drawn. The flat listing and the tree walk both end in
 * register_files, which updates the process-wide registry and empties the renderer's caches when
 * something changed. Registration has to come before the availability checks, because a family
 * counts as missing unless the lookup finds it at that moment.
 */
#include "media/text/project_fonts.h"

#include <algorithm>
#include <map>
#include <system_error>

#include "core/files/project_folder.h"
#include "core/json/utf8.h"
#include "core/kit/title_presets.h"
#include "core/model/project.h"
#include "core/text/unicode_text.h"
#include "media/text/card_fonts.h"
#include "media/text/fonts/font_files.h"
#include "media/text/fonts/font_lookup.h"
#include "media/text/fonts/font_registry.h"
#include "media/text/resolved_text.h"
#include "media/text/text_renderer.h"

namespace corvelin::text {
namespace {

namespace fs = std::filesystem;

// The folder's entries in listing order; an entry that cannot be read is skipped, a folder that cannot be
// listed has none.
std::vector<fs::path> entries_of(const fs::path& folder) {
  std::vector<fs::path> out;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  // An error while advancing ends the loop; the entries read up to then are still returned.
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) out.push_back(it->path());
  return out;
}

bool installed(std::string_view family) {
  (void)card_fonts::preset_fonts();
  return platform::installed_font(family, 24, 400).has_value();
}

}  // namespace

LibraryFontFolders& LibraryFontFolders::shared() {
  static LibraryFontFolders folders;
  return folders;
}

void LibraryFontFolders::add(fs::path folder) {
  const std::lock_guard lock(mutex_);
  folders_.push_back(std::move(folder));
}

std::vector<fs::path> LibraryFontFolders::folders() const {
  const std::lock_guard lock(mutex_);
  // The copy is made under the lock, so a caller can walk it while another thread adds a folder.
  return folders_;
}

namespace project_fonts {

fs::path folder(const fs::path& project_folder) { return project_folder / "assets" / "font"; }

std::vector<fs::path> register_new(const project_folder::ProjectFolder& project) {
  auto registered = register_new_in_folder(folder(project.folder()));
  for (const auto& root : library_folders()) {
    auto more = register_new_in_tree(root);
    registered.insert(registered.end(), more.begin(), more.end());
  }
  return registered;
}

std::vector<fs::path> register_new_in_folder(const fs::path& folder) { return register_files(entries_of(folder)); }

std::vector<fs::path> register_new_in_tree(const fs::path& root) {
  const auto canonical = project_folder::canonical(root);
  const fs::path start = canonical ? project_folder::path_of_text(canonical.value()) : root;
  std::vector<fs::path> candidates;
  // Folders wait on a stack, so the last one in sorted order is entered first: a root with a, b
  // and c.ttf lists those three, then b's entries, then a's.
  std::vector<fs::path> stack{start};
  while (!stack.empty()) {
    const fs::path folder = std::move(stack.back());
    stack.pop_back();
    auto entries = entries_of(folder);
    std::sort(entries.begin(), entries.end());
    for (auto& entry : entries) {
      if (entry.filename().string().starts_with('.')) continue;
      std::error_code ec;
      // symlink_status does not follow links, so a linked folder is never entered and a link cycle
      // cannot trap the walk. The path is copied here because the next line moves it away.
      if (fs::symlink_status(entry, ec).type() == fs::file_type::directory && !ec) stack.push_back(entry);
      candidates.push_back(std::move(entry));
    }
  }
  return register_files(candidates);
}

std::vector<fs::path> library_folders() { return LibraryFontFolders::shared().folders(); }

std::vector<fs::path> register_files(const std::vector<fs::path>& paths) {
  // Kept for the cache check below: a withdrawal alone must also empty the caches, even when no
  // new file is registered.
  const bool withdrew = !FontRegistry::shared().withdraw_missing().empty();
  std::vector<fs::path> fonts;
  for (const auto& path : paths)
    if (font_extension(path)) fonts.push_back(path);
  auto registered = FontRegistry::shared().register_files(std::move(fonts));
  if (withdrew || !registered.empty()) TextRenderer::shared().forget_drawings();
  return registered;
}

bool is_available(std::string_view family) { return is_system_name(family) || installed(family); }

render::MissingFont described(const TextContent& content, std::string_view clip_id) {
  render::MissingFont out;
  out.family = text_content_style(content).font;
  out.clip_ids = {std::string(clip_id)};
  const auto preset = title_presets::preset(content.preset);
  // The preset is credited only while the clip still draws in the preset's own font, ignoring
  // case; a clip with another font gets an id derived from the family name.
  if (preset && preset->style.font && to_lower(*preset->style.font) == to_lower(out.family)) {
    out.preset = preset->id;
    out.install_id = preset->fontAsset ? *preset->fontAsset : fontsource_id(out.family);
  } else {
    out.install_id = fontsource_id(out.family);
  }
  return out;
}

std::vector<render::MissingFont> missing(const Project& project, bool only_shown,
                                         const std::optional<std::string>& format) {
  std::vector<render::MissingFont> families;
  std::map<std::string, std::size_t> by_name;
  for (const Track* track : project.video_audio_and_look_tracks()) {
    if (only_shown && track->hidden) continue;
    for (const Clip& clip : track->clips) {
      const TextContent* content = clip.content.as_text();
      if (!content) continue;
      if (only_shown) {
        if (!clip.enabled) continue;
        // A clip without video settings, or without an override for this format, counts as shown.
        if (format && clip.video) {
          const auto found = clip.video->formatOverrides.find(*format);
          if (found != clip.video->formatOverrides.end() && found->second.hidden) continue;
        }
      }
      auto font = described(*content, clip.id);
      // The map holds positions, not pointers, so it stays valid as the vector grows. The size
      // before the push is the new element's index; later clips of that family add only their id,
      // and the first clip's spelling and install id stand.
      const auto [entry, added] = by_name.try_emplace(to_lower(font.family), families.size());
      if (added)
        families.push_back(std::move(font));
      else
        families[entry->second].clip_ids.push_back(clip.id);
    }
  }
  // Checked after grouping, so each family is looked up once however many clips use it. Erasing
  // makes the map's positions stale, so it must not be used after this.
  std::erase_if(families, [](const render::MissingFont& f) { return is_system_name(f.family) || installed(f.family); });
  return families;
}

std::string fontsource_id(std::string_view family) {
  std::string name(family);
  // Only a name with a hyphen and no space is cut at its first hyphen and split at capitals; "Open
  // Sans-Bold" keeps every word and gives "open-sans-bold".
  if (family.find(' ') == std::string_view::npos && family.find('-') != std::string_view::npos) {
    const std::string_view head = family.substr(0, family.find('-'));
    name.clear();
    std::optional<char32_t> previous;
    for (std::size_t i = 0; i < head.size();) {
      const char32_t c = utf8::decode_next(head, i);
      const bool upper = (c >= U'A' && c <= U'Z') || (c > 0xBF && is_uppercase(c));
      if (upper && previous) {
        const char32_t p = *previous;
        const bool lower = (p >= U'a' && p <= U'z') || (p > 0xA9 && is_lowercase(p));
        const bool digit = (p >= U'0' && p <= U'9') || (p > 0xB1 && has_numeric_value(p));
        // A capital starts a word only after a small letter or a digit: "Exo2Wide-Bold" becomes
        // "Exo2 Wide", while the run of capitals in "ABCDeep-Bold" stays whole.
        if (lower || digit) name += ' ';
      }
      utf8::append(name, c);
      previous = c;
    }
  }
  const std::string lowered = to_lower(name);
  std::string joined;
  std::string piece;
  // Skipping empty pieces turns a run of separators into one hyphen and leaves none at either end.
  const auto flush = [&] {
    if (piece.empty()) return;
    if (!joined.empty()) joined += '-';
    joined += piece;
    piece.clear();
  };
  for (std::size_t i = 0; i < lowered.size();) {
    const std::size_t from = i;
    const char32_t c = utf8::decode_next(lowered, i);
    if (is_alphabetic(c) || has_numeric_value(c))
      piece.append(lowered, from, i - from);
    else
      flush();
  }
  // The last word has no separator after it, so it is added here.
  flush();
  return "fontsource:" + joined;
}

const std::string& fallback_family() {
  // Worked out once, on the first call; fonts registered later do not change it, and the returned
  // reference stays valid.
  static const std::string family = [] {
    const auto face = platform::system_font(24, 400);
    return face && !face->family.empty() ? face->family : std::string("sans-serif");
  }();
  return family;
}

}  // namespace project_fonts
}  // namespace corvelin::text
