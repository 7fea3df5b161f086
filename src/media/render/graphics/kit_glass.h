#pragma once
// Whether a kit asks for frosted-glass card surfaces, and how, read from its CSS custom properties.

#include <optional>
#include <string>
#include <string_view>

namespace corvelin::kit_style {

enum class KitGlassShadow { None, AsDesigned, Lifted };

struct KitGlass {
  KitGlassShadow shadow = KitGlassShadow::AsDesigned;
  double blur = 24;  // pixels

  // Glass when "--graphics-surface" is "glass": the blur from "--graphics-glass-blur" ("18px" or 18; 24 when
  // absent or no finite number), the shadow from "--graphics-shadow" ("none", "lifted", else as designed).
  static std::optional<KitGlass> from_css(std::string_view css);

  bool operator==(const KitGlass&) const = default;
};

// The value of a custom property in CSS declarations, one a line: the first line that starts with the name
// followed by ":" (white space between allowed); the rest trimmed, trailing ";" dropped, trimmed again, one
// pair of surrounding double quotes' quotes dropped from either end.
std::optional<std::string> css_property(std::string_view css, std::string_view name);

}  // namespace corvelin::kit_style
