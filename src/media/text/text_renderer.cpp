#include "media/text/text_renderer.h"

#include <array>
#include <string>

#include "core/text/unicode_text.h"
#include "media/text/card_fonts.h"
#include "media/text/font_files.h"
#include "media/text/font_registry.h"
#include "media/text/platform/font_lookup.h"

namespace corvelin::text {
namespace {

constexpr std::uint32_t kWeightAxis = 0x77676874;

std::optional<Font> built_in(std::string_view file_name, double size, double weight) {
  const auto& folder = card_fonts::folder();
  if (!folder) return std::nullopt;
  const auto data = font_file(*folder / file_name);
  if (!data) return std::nullopt;
  return Font::from_data(data, std::nullopt, {{kWeightAxis, float(weight)}}, size);
}

}  // namespace

bool is_system_name(std::string_view name) {
  static constexpr std::array<std::string_view, 7> kNames = {"system",      "system-ui",      "-apple-system", "sf pro",
                                                             "sf pro text", "sf pro display", "san francisco"};
  if (name.empty()) return true;
  const std::string lowered = to_lower(name);
  for (const auto n : kNames)
    if (lowered == n) return true;
  return false;
}

std::optional<Font> make_font(std::string_view name, double size, double weight) {
  const std::string lowered = to_lower(name);
  if (lowered == "sf mono" || lowered == "ui-monospace" || lowered == "system-mono") {
    if (auto font = platform::system_mono_font(size, weight)) return font;
    if (auto font = built_in("JetBrainsMono-Variable.ttf", size, weight)) return font;
  }
  if (!is_system_name(name)) {
    (void)card_fonts::preset_fonts();
    if (auto font = platform::installed_font(name, size, weight)) return font;
  }
  if (auto font = platform::system_font(size, weight)) return font;
  if (auto font = built_in("InstrumentSans-Variable.ttf", size, weight)) return font;
  for (const auto& file : FontRegistry::shared().files()) {
    if (const auto data = font_file(file))
      if (auto font = Font::from_data(data, std::nullopt, {}, size)) return font;
  }
  return std::nullopt;
}

}  // namespace corvelin::text
