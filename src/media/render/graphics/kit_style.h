#pragma once
// The look of a project's brand kit for HTML graphics: its design tokens as CSS custom properties and its own
// font files as web fonts, with a digest naming this exact style in the graphics cache keys, the style block
// for a composition's head, and the copy of the font files beside the composition.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "media/render/graphics/kit_glass.h"

namespace corvelin {
struct Project;
struct Tokens;
}  // namespace corvelin

namespace corvelin::kit_style {

// The folder beside a composition that its kit fonts are copied into.
inline constexpr std::string_view kFontFolder = "nimbrello-kit-fonts";

struct KitFont {
  std::filesystem::path path;
  std::string file;  // the file name (invalid UTF-8 replaced)
  std::string family;
  std::uint16_t weight = 400;  // 1 to 1000
  bool italic = false;
  std::string hash;

  bool operator==(const KitFont&) const = default;
};

struct KitStyle {
  std::string css;  // "--name: value;" lines
  std::vector<KitFont> fonts;
  std::string digest;  // SHA-256 of the style, lower-case hexadecimal
  std::optional<KitGlass> glass;

  // None when the CSS is blank and there are no fonts.
  static std::optional<KitStyle> create(std::string css, std::vector<KitFont> fonts);
  // The tokens in force and the font files of the kit the project follows; none when it follows none. A kit
  // link that leaves the project's kit folder gives no fonts, as it gives no tokens.
  static std::optional<KitStyle> for_project(const Project& project, const std::filesystem::path& folder);
  static std::optional<KitStyle> for_kit(const Tokens& kit, const std::vector<std::filesystem::path>& font_files);
  // The regular font files with a readable first face and content hash, in the given order.
  static std::vector<KitFont> fonts_of(const std::vector<std::filesystem::path>& paths);

  // The <style> element for a composition's head: the custom properties in a ":root" rule and one
  // "@font-face" rule per font, its URL inside the kit font folder.
  std::string head_block() const;
  // The fonts copied into the folder's kit font folder; nothing is touched without fonts.
  Result<void, std::string> copy_fonts(const std::filesystem::path& folder) const;

  bool operator==(const KitStyle&) const = default;
};

// "truetype", "opentype", "collection", "woff" or "woff2" by the extension in any ASCII letter case.
std::optional<std::string> font_format(const std::filesystem::path& path);

}  // namespace corvelin::kit_style
