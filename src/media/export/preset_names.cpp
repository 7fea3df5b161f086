/*
 * Turns a typed name into an export preset by comparing slugs, with fixed aliases tried before the
 * preset list.
 */
#include "media/export/preset_names.h"

#include <vector>

#include "core/script/script_characters.h"
#include "core/text/unicode_text.h"

namespace corvelin::render::preset_names {

std::string slug(std::string_view text) {
  std::u32string kept;
  // Works on decoded code points, not bytes, so a letter like "ä" is kept whole.
  for (char32_t c : script_chars::decode(to_lower(text))) {
    if (script_chars::is_letter_or_digit(c)) kept.push_back(c);
  }
  return script_chars::encode(kept);
}

std::optional<ExportPreset> find(std::string_view name) {
  const std::string key = slug(name);
  if (key == "youtube4k") return ExportPreset::delivery_4k();
  if (key == "youtube1080p" || key == "youtube1080") return ExportPreset::delivery();
  for (ExportPreset& preset : ExportPreset::all()) {
    const std::string display = slug(preset.name);
    // The prefix test runs one way: "d" begins "delivery1080p", but "4k" begins no display slug
    // and finds nothing.
    if (slug(preset.cli_name()) == key || display.starts_with(key)) return std::move(preset);
  }
  return std::nullopt;
}

}  // namespace corvelin::render::preset_names
