/*
 * Keeps the bytes of font files in a process-wide cache by path and reads names, weight and slant
 * of their faces. The functions that describe a file get its bytes from font_file, so they share
 * one buffer per kept path, and read names through face_name. A file enters the cache only once
 * Font::from_data accepts it, and a later change on disk goes unseen until forget_font_file is
 * called for the path.
 */
#include "media/text/fonts/font_files.h"

#include <algorithm>
#include <array>
#include <map>
#include <mutex>

#include "core/text/ascii_text.h"
#include "media/text/fonts/sfnt_tables.h"
#include "woff/woff.h"

namespace corvelin::text {
namespace {

// The mutex guards the map only. The buffers are const and shared, so they are read without it.
struct FileCache {
  std::mutex mutex;
  std::map<std::filesystem::path, FontData> files;  // by `component_key`
};

// The path compared component by component: repeated separators, "." after the first component and a
// trailing separator make no difference ("a//./b/" is "a/b"); ".." is kept, as it may cross a link.
std::filesystem::path component_key(const std::filesystem::path& path) {
  std::filesystem::path key;
  bool first = true;
  for (const auto& part : path) {
    // A leading "." is kept, so "./a" and "a" are separate keys. Nothing is resolved against the
    // current folder either: a relative and an absolute path to one file are kept apart.
    if (part.empty() || (!first && part == ".")) continue;
    key /= part;
    first = false;
  }
  return key;
}

FileCache& cache() {
  static FileCache instance;
  return instance;
}

sfnt::Bytes bytes_of(const FontData& data) { return {data->data(), data->size()}; }

// A face named "Sample Bold" under ID 1 and "Sample" under ID 16 belongs to "Sample".
std::optional<std::string> family_of(sfnt::Bytes file, std::uint32_t face) {
  if (auto typographic = face_name(file, face, 16)) return typographic;
  return face_name(file, face, 1);
}

// Big-endian, or 0 past the end of the table: 02 BC gives 700.
std::uint16_t u16_at(sfnt::Bytes table, std::size_t at) {
  return at + 2 <= table.size() ? std::uint16_t(table[at] << 8 | table[at + 1]) : 0;
}

}  // namespace

FontData font_file(const std::filesystem::path& path) {
  auto& c = cache();
  {
    const std::lock_guard lock(c.mutex);
    if (const auto it = c.files.find(component_key(path)); it != c.files.end()) return it->second;
  }
  // Read without the lock, so a slow file does not block other paths. Two threads that both miss
  // each read the file; the later insert replaces the earlier one, whose caller still holds a
  // valid buffer of its own.
  auto bytes = woff::font_bytes(path);
  if (!bytes) return nullptr;
  auto data = std::make_shared<const std::vector<std::uint8_t>>(std::move(*bytes));
  // With no name given this checks face 0; the size plays no part in the check.
  if (!Font::from_data(data, std::nullopt, {}, 12)) return nullptr;
  const std::lock_guard lock(c.mutex);
  c.files.insert_or_assign(component_key(path), data);
  return data;
}

std::optional<std::string> font_extension(const std::filesystem::path& path) {
  static constexpr std::array<std::string_view, 5> kExtensions = {"ttf", "otf", "ttc", "woff", "woff2"};
  const std::string extension = path.extension().native();
  // A name ending in a bare dot has the extension ".", with nothing after it to compare.
  if (extension.size() < 2) return std::nullopt;
  std::string lowered = ascii_lowered(std::string_view(extension).substr(1));
  if (std::find(kExtensions.begin(), kExtensions.end(), lowered) == kExtensions.end()) return std::nullopt;
  return lowered;
}

void forget_font_file(const std::filesystem::path& path) {
  auto& c = cache();
  const std::lock_guard lock(c.mutex);
  // The same key as in font_file, so any spelling that is equal under component_key drops the
  // entry; a path that is not kept changes nothing.
  c.files.erase(component_key(path));
}

std::optional<std::string> face_name(std::span<const std::uint8_t> file, std::uint32_t face, std::uint16_t name_id) {
  const auto table = sfnt::find_table(file, face, sfnt::tag("name"));
  if (!table) return std::nullopt;
  auto text = sfnt::name_text(*table, name_id);
  // An empty name counts as missing, which lets family_of go on from ID 16 to ID 1.
  if (text.empty()) return std::nullopt;
  return text;
}

std::optional<FirstFace> first_face_in_file(const std::filesystem::path& path) {
  const auto data = font_file(path);
  if (!data) return std::nullopt;
  const auto file = bytes_of(data);
  if (sfnt::face_count(file) == 0) return std::nullopt;
  auto family = family_of(file, 0);
  if (!family) return std::nullopt;
  FirstFace first{std::move(*family)};
  // The selection flags end at byte 64. A shorter "OS/2" table is passed over as a whole: the
  // weight stays 400 and the slant comes from "head".
  if (const auto os2 = sfnt::find_table(file, 0, sfnt::tag("OS/2")); os2 && os2->size() >= 64) {
    first.weight = std::clamp<std::uint16_t>(u16_at(*os2, 4), 1, 1000);
    const std::uint16_t selection = u16_at(*os2, 62);
    first.italic = (selection & 0x0001) != 0 || (selection & 0x0200) != 0;  // ITALIC or OBLIQUE
  } else if (const auto head = sfnt::find_table(file, 0, sfnt::tag("head"))) {
    first.italic = (u16_at(*head, 44) & 0x0002) != 0;  // macStyle's italic bit
  }
  return first;
}

std::vector<FaceNames> faces_in_file(const std::filesystem::path& path) {
  std::vector<FaceNames> faces;
  const auto data = font_file(path);
  if (!data) return faces;
  const auto file = bytes_of(data);
  const std::size_t count = sfnt::face_count(file);
  for (std::size_t i = 0; i < count; ++i) {
    const auto face = std::uint32_t(i);
    // A face without names still gets an entry, so the position in the list is the face index.
    faces.push_back({face_name(file, face, 6).value_or(""), family_of(file, face).value_or("")});
  }
  return faces;
}

std::vector<std::string> families_in_file(const std::filesystem::path& path) {
  std::vector<std::string> families;
  const auto data = font_file(path);
  if (!data) return families;
  const auto file = bytes_of(data);
  const std::size_t faces = sfnt::face_count(file);
  for (std::size_t i = 0; i < faces; ++i) {
    auto family = family_of(file, std::uint32_t(i));
    if (family && std::find(families.begin(), families.end(), *family) == families.end())
      families.push_back(std::move(*family));
  }
  return families;
}

}  // namespace corvelin::text
