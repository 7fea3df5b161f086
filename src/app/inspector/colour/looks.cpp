/*
 * Finds .cube files for the look tiles and decides which tile picture to render next. scan_looks
 * walks the project's lut folder and then the shared one, keeping the files the LUT cache can load
 * and counting the rest. look_tile pairs a media item with a look under a key hashed from what the
 * picture depends on. next_tile then searches a panel for the first picture whose key is not done,
 * so a changed key is what brings a new render.
 */
#include "app/inspector/colour/looks.h"

#include <algorithm>
#include <system_error>

#include <fmt/format.h>

#include "app/inspector/panel.h"
#include "core/files/modification_date.h"
#include "core/files/project_folder.h"
#include "core/hash/sha256.h"
#include "core/ids/ids.h"
#include "core/json/containers.h"
#include "core/json/utf8.h"
#include "core/json/writer.h"
#include "core/model/media_item.h"
#include "core/numeric/saturating.h"
#include "core/params/param_value.h"
#include "core/text/ascii_text.h"
#include "core/text/unicode_text.h"
#include "media/render/colour/lut_cache.h"

namespace corvelin::app::inspector::colour {
namespace {

namespace fs = std::filesystem;

// Only the text after the last dot counts: "a.CUBE" passes, "a.cube.bak" and a bare "cube" do not.
bool is_cube(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  return dot != std::string_view::npos && equals_ignoring_ascii_case(name.substr(dot + 1), "cube");
}

// The .cube files below `root`, depth first. A link to a folder is never entered, so a link loop cannot
// keep the walk going.
std::vector<fs::path> cube_files(const fs::path& root) {
  std::vector<fs::path> found;
  std::vector<fs::path> stack{root};
  while (!stack.empty()) {
    const fs::path folder = std::move(stack.back());
    stack.pop_back();
    std::error_code error;
    fs::directory_iterator it(folder, error);
    // A folder that is missing or cannot be opened adds nothing, so a project without a lut folder
    // simply has no looks.
    if (error) continue;
    for (const fs::directory_iterator end; it != end; it.increment(error)) {
      if (error) break;
      const fs::path& path = it->path();
      const std::string name = project_folder::path_text(path.filename());
      if (name.starts_with('.')) continue;
      std::error_code kind_error;
      // Looks at the entry itself without following links, so a linked folder is not taken for a
      // real one and pushed.
      const fs::file_status own = it->symlink_status(kind_error);
      if (kind_error) continue;
      if (fs::is_directory(own)) {
        stack.push_back(path);
        continue;
      }
      if (fs::is_directory(it->status(kind_error))) continue;  // a link to a folder
      if (is_cube(name)) found.push_back(path);
    }
  }
  // Component by component, so "a/b.cube" comes before "a b.cube".
  std::sort(found.begin(), found.end());
  return found;
}

void scan_into(LookScan& scan, const project_folder::ProjectFolder& folder, const fs::path& root, bool shared) {
  for (const fs::path& path : cube_files(root)) {
    // Loading is the test of readability; a file that fails is only counted, for the panel's note.
    if (!LUTCache::shared().lut(path)) {
      ++scan.unreadable;
      continue;
    }
    const std::string stored = folder.path(path);
    const double seconds = fingerprint::modification_unix_seconds_or_zero(path);
    scan.files.push_back(LookFile{stored, stem(stored), saturating_floor<std::uint64_t>(seconds), shared});
  }
}

// Leaves out effect ids on purpose: look_tile makes a new id on each call, and with ids in the
// text the key would never repeat. Disabled effects are skipped too, so switching one off gives
// the same text as removing it.
std::string effects_text(const std::vector<Effect>& effects) {
  std::string text;
  for (const Effect& effect : effects) {
    if (!effect.enabled) continue;
    if (!text.empty()) text += ';';
    text += effect.type;
    text += to_compact(to_json(effect.params));
  }
  return text;
}

}  // namespace

LookScan scan_looks(const project_folder::ProjectFolder& folder, const std::optional<fs::path>& shared_looks) {
  LookScan scan;
  scan_into(scan, folder, folder.assets_folder() / "lut", false);
  if (shared_looks) scan_into(scan, folder, *shared_looks, true);
  return scan;
}

// "elsewhere/Old.Film.cube" gives "Old.Film". A leading dot is not taken as the start of an
// extension, so ".cube" stays whole.
std::string stem(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  return std::string(name);
}

std::string LookTile::mark() const {
  if (key == "choose") return "colour-look-choose";
  if (key == "none") return "colour-look-none";
  const std::string lowered = to_lower(label);
  std::string id = "colour-look-";
  // The loop has no increment because decode_next moves `i` past a whole character, which keeps
  // multi-byte letters intact. "Old.Film" becomes "colour-look-old_film".
  for (std::size_t i = 0; i < lowered.size();) {
    const char32_t c = utf8::decode_next(lowered, i);
    if (is_alphabetic(c) || is_number(c))
      utf8::append(id, c);
    else
      id += '_';
  }
  return id;
}

LookTile look_tile(const MediaItem& media, std::string key, std::string label, const std::optional<LookRef>& look) {
  std::vector<Effect> effects;
  if (look) {
    Effect lut;
    lut.id = ids::make("fx");
    lut.type = "lut";
    lut.params.emplace("path", ParamValue::string(look->path));
    effects.push_back(std::move(lut));
  }
  TilePicture picture{tile_key(media, effects, look ? look->modified : 0), media.id, effects};
  return LookTile{std::move(key), std::move(label), std::move(picture)};
}

// The look's modification time is included so that saving over a .cube at the same path gives a
// new key. A missing duration is written as "-".
std::string tile_key(const MediaItem& media, const std::vector<Effect>& effects, std::uint64_t modified) {
  const std::string duration = media.duration ? fmt::format("{}", media.duration->flicks) : std::string("-");
  return sha256_hex(fmt::format("{}|{}|{}|{}", media.path, duration, effects_text(effects), modified));
}

std::optional<TileAsk> next_tile(const Panel& panel, const std::function<bool(std::string_view key)>& done) {
  // A tile without a picture, such as the one for choosing a file, is never asked for.
  const auto wanted = [&](const std::optional<TilePicture>& picture) { return picture && !done(picture->key); };
  for (const Card& card : panel.cards) {
    for (const Row& row : card.rows) {
      if (const auto* take = std::get_if<Row::Take>(&row.value)) {
        if (wanted(take->take.picture)) return take->take.picture;
      } else if (const auto* looks = std::get_if<Row::Looks>(&row.value)) {
        for (const LookTile& tile : looks->tiles)
          if (wanted(tile.picture)) return tile.picture;
      }
    }
  }
  return std::nullopt;
}

}  // namespace corvelin::app::inspector::colour
