/*
 * Supplies export presets from three sources: a fixed built-in list, a project's kit settings, and
 * a JSON file of the user's own. The id prefix tells the sources apart, and ids with the built-in
 * prefix are dropped when read from either file. The store keeps no list in memory: each change
 * loads the file, edits the list and writes it back whole. New names are checked against the
 * built-ins and the user's presets, ignoring case and common accents.
 */
#include "app/export_model/presets.h"

#include <algorithm>
#include <compare>
#include <cstdio>
#include <limits>
#include <system_error>

#include <fmt/format.h>

#include "api/kits/kits.h"
#include "app/export_model/file_names.h"
#include "core/files/atomic_write.h"
#include "core/files/read_whole_file.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/json/parse.h"
#include "core/json/utf8.h"
#include "core/json/writer.h"
#include "core/kit/kit.h"
#include "core/log/log.h"
#include "core/model/project.h"
#include "core/text/unicode_text.h"

namespace corvelin::app::exporting {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kBuiltInPrefix = "builtin.";

bool is_built_in_id(std::string_view id) { return id.starts_with(kBuiltInPrefix); }

ExportPreset built_in(std::string_view key, std::string name, Codec codec, Resolution resolution, bool masters,
                      std::optional<double> target, bool captions, Frame format) {
  // Minus infinity as the creation time places a built-in before any preset with a real date.
  return ExportPreset{ExportOptions{codec, resolution, masters, target, captions, RangeChoice::whole, format},
                      fmt::format("{}{}", kBuiltInPrefix, key), std::move(name),
                      -std::numeric_limits<double>::infinity()};
}

// The base letter of the accented Latin letters that names fold; any other character as it is.
char32_t base_letter(char32_t c) {
  // Only lower-case letters are listed, so the caller must lower the case first. Characters
  // between the ranges, such as U+00E6 and U+00F8, stay as they are.
  if ((c >= 0xE0 && c <= 0xE5) || c == 0x101) return U'a';
  if (c == 0xE7 || c == 0x107 || c == 0x10D) return U'c';
  if ((c >= 0xE8 && c <= 0xEB) || c == 0x113 || c == 0x119) return U'e';
  if ((c >= 0xEC && c <= 0xEF) || c == 0x12B) return U'i';
  if (c == 0xF1 || c == 0x144) return U'n';
  if ((c >= 0xF2 && c <= 0xF6) || c == 0x14D) return U'o';
  if ((c >= 0xF9 && c <= 0xFC) || c == 0x16B) return U'u';
  if (c == 0xFD || c == 0xFF) return U'y';
  if (c == 0x15B || c == 0x161) return U's';
  if (c == 0x17A || c == 0x17C || c == 0x17E) return U'z';
  return c;
}

// The result serves comparison only and is never shown: "Café" and "CAFE" both fold to "cafe".
std::u32string folded(std::string_view name) {
  const std::string lower = to_lower(name);
  std::u32string out;
  out.reserve(lower.size());
  for (std::size_t i = 0; i < lower.size();) out.push_back(base_letter(utf8::decode_next(lower, i)));
  return out;
}

PresetError not_saved() { return PresetError{PresetError::NotSaved{}}; }

}  // namespace

// All four keys are required, and the first one missing or of the wrong type ends the decoding
// with its error. The keys must match those to_json writes, or saved files stop loading.
Result<ExportPreset, DecodeError> ExportPreset::from_json(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  ExportPreset preset;
  preset.options = TRY(o.req<ExportOptions>("options"));
  preset.id = TRY(o.req<std::string>("id"));
  preset.name = TRY(o.req<std::string>("name"));
  preset.created_at = TRY(o.req<double>("createdAt"));
  return preset;
}

Json ExportPreset::to_json() const {
  return Json::from(ObjOut().put("options", options).put("id", id).put("name", name).put("createdAt", created_at));
}

std::vector<ExportPreset> built_ins() {
  return {
      built_in("youtube-4k", "YouTube 4K", Codec::hevc, Resolution::uhd4K, true, std::nullopt, true, Frame::main),
      built_in("youtube-1080p", "YouTube 1080p", Codec::h264, Resolution::hd1080, true, std::nullopt, true,
               Frame::main),
      built_in("short", "Short 9:16", Codec::h264, Resolution::hd1080, true, std::nullopt, true, Frame::portrait),
      built_in("course-1080p", "Course 1080p", Codec::h264, Resolution::hd1080, true, -16.0, true, Frame::main),
      built_in("review-720p", "Review 720p", Codec::h264, Resolution::hd720, false, std::nullopt, true, Frame::main),
      built_in("prores-master", "ProRes master", Codec::prores422, Resolution::source, false, std::nullopt, false,
               Frame::main),
  };
}

bool names_collide(std::string_view a, std::string_view b) { return folded(a) == folded(b); }

// A project without a kit, unreadable settings or settings without presets all give an empty list,
// with no error reported.
std::vector<ExportPreset> kit_presets(const Project& project, const fs::path& project_folder) {
  const std::optional<KitRef> ref = KitRef::of(project.metadata);
  if (!ref) return {};
  const auto settings = kits::read_json<KitSettings>(project_folder / ref->path / "settings.json");
  if (!settings || !settings->exportPresets) return {};
  std::vector<ExportPreset> presets;
  for (const Json& element : *settings->exportPresets) {
    auto preset = ExportPreset::from_json(element);
    // A bad element is skipped and the rest are kept, unlike in read_presets_file. The built-in
    // test must come before the new prefix, which would hide "builtin." from it.
    if (!preset || is_built_in_id(preset->id)) continue;
    preset->id = fmt::format("kit.{}", preset->id);
    presets.push_back(std::move(*preset));
  }
  return presets;
}

// One element that fails to decode refuses the whole file, and the error text carries its index.
// An element with a built-in id must still decode, but is then left out.
Result<std::vector<ExportPreset>, std::string> read_presets_file(std::string_view bytes) {
  auto parsed = parse_bytes(bytes);
  if (!parsed) return unexpected(parsed.error().to_string());
  const Array* elements = parsed->as_array();
  if (!elements) return unexpected(std::string("expected an array"));
  std::vector<ExportPreset> presets;
  presets.reserve(elements->size());
  for (std::size_t i = 0; i < elements->size(); ++i) {
    auto preset = ExportPreset::from_json((*elements)[i]);
    if (!preset) return unexpected(std::move(preset).error().at(DecodeError::index_step(i)).to_string());
    if (!is_built_in_id(preset->id)) presets.push_back(std::move(*preset));
  }
  // Oldest first, with equal times left in file order. strong_order ranks every double, NaN
  // included, which the sort needs for a consistent comparison.
  std::stable_sort(presets.begin(), presets.end(), [](const ExportPreset& a, const ExportPreset& b) {
    return std::strong_order(a.created_at, b.created_at) == std::strong_ordering::less;
  });
  return presets;
}

std::string PresetError::text() const {
  if (const auto* taken = std::get_if<Taken>(&value))
    return fmt::format("A preset called \"{}\" already exists.", taken->name);
  if (std::holds_alternative<NoName>(value)) return "Give the preset a name.";
  return "The preset could not be saved.";
}

PresetStore::PresetStore(fs::path folder, DateClock clock, format::UuidMaker ids)
    : folder_(std::move(folder)), clock_(std::move(clock)), ids_(std::move(ids)) {}

// A missing, unreadable or malformed file all look like an empty list here; damage() tells them
// apart.
std::vector<ExportPreset> PresetStore::load() const {
  auto bytes = read_file_within(file(), kMaxFileBytes, LinkAtName::follow);
  if (!bytes) return {};
  auto presets = read_presets_file(*bytes);
  return presets ? std::move(*presets) : std::vector<ExportPreset>{};
}

std::optional<std::string> PresetStore::damage() const {
  auto bytes = read_file_within(file(), kMaxFileBytes, LinkAtName::follow);
  if (!bytes) {
    // A file that does not exist yet is the normal first state, not damage.
    if (bytes.error() == std::errc::no_such_file_or_directory) return std::nullopt;
    return bytes.error().message();
  }
  auto presets = read_presets_file(*bytes);
  if (!presets) return std::move(presets).error();
  return std::nullopt;
}

Result<void, PresetError> PresetStore::write(const std::vector<ExportPreset>& presets) const {
  std::error_code error;
  fs::create_directories(folder_, error);
  if (error) return unexpected(not_saved());
  // load() gives an empty list for a damaged file, so saving over it would lose its contents. The
  // old file is therefore moved aside first, and if that fails nothing is written.
  if (const std::optional<std::string> why = damage()) {
    fs::rename(file(), folder_ / kDamagedFileName, error);
    if (error) return unexpected(not_saved());
    log::diagnostic(fmt::format("export presets: {}; kept the old file as {}", *why, kDamagedFileName));
  }
  Array elements;
  elements.reserve(presets.size());
  for (const ExportPreset& preset : presets) elements.push_back(preset.to_json());
  const std::string text = to_pretty(Json(std::move(elements))) + "\n";
  if (!write_atomically(text, file())) return unexpected(not_saved());
  return {};
}

Result<std::string, PresetError> PresetStore::checked_name(std::string_view name,
                                                           const std::optional<std::string>& except_id) const {
  // The views below point into this copy, so it must outlive them; cleaned then takes its own
  // copy.
  const std::string whole = utf8::lossy(name);
  // The first trim keeps leading spaces from using up the character limit. The second removes a
  // space that the cut may have left at the end.
  const std::string cleaned(
      trim_whitespace_and_newlines(first_characters(trim_whitespace_and_newlines(whole), kMaxNameCharacters)));
  if (cleaned.empty()) return unexpected(PresetError{PresetError::NoName{}});
  std::vector<ExportPreset> known = built_ins();
  for (ExportPreset& own : load()) known.push_back(std::move(own));
  for (const ExportPreset& preset : known) {
    // A preset being renamed does not collide with itself, so "Talk" can become "talk".
    if (except_id && preset.id == *except_id) continue;
    // Taken carries the name as requested, not the existing preset's spelling.
    if (names_collide(cleaned, preset.name)) return unexpected(PresetError{PresetError::Taken{cleaned}});
  }
  return cleaned;
}

// The name is checked before an id or time is taken, and the preset is returned only once the file
// has been written.
Result<ExportPreset, PresetError> PresetStore::save(std::string_view name, const ExportOptions& options) const {
  std::string checked = TRY(checked_name(name));
  ExportPreset preset{options, ids_().text(), std::move(checked), clock_().seconds};
  std::vector<ExportPreset> presets = load();
  presets.push_back(preset);
  TRY(write(presets));
  return preset;
}

Result<void, PresetError> PresetStore::rename(std::string_view id, std::string_view new_name) const {
  std::vector<ExportPreset> presets = load();
  const auto found = std::find_if(presets.begin(), presets.end(), [&](const ExportPreset& p) { return p.id == id; });
  // An unknown id counts as success and leaves the file untouched.
  if (found == presets.end()) return {};
  // checked_name loads its own list, so found stays valid. On a refusal the function returns
  // before anything is written.
  found->name = TRY(checked_name(new_name, std::string(id)));
  return write(presets);
}

// Removing an id that is not in the file succeeds without a write. Built-in ids end here too,
// because load() never returns them.
Result<void, PresetError> PresetStore::remove(std::string_view id) const {
  std::vector<ExportPreset> presets = load();
  const auto kept = std::remove_if(presets.begin(), presets.end(), [&](const ExportPreset& p) { return p.id == id; });
  if (kept == presets.end()) return {};
  presets.erase(kept, presets.end());
  return write(presets);
}

}  // namespace corvelin::app::exporting
