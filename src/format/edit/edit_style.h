#pragma once
// The look record of the earlier editor's documents: the canvas background, how the screen and the
// picture-in-picture camera are framed, and how the pointer is drawn. The documents come from another
// product, so reading is forgiving about the background (a damaged one falls back to none) while any
// other field of the wrong JSON type fails with its key. `sanitized` brings every value into range.
//
// Also the 24 named two-colour gradients a background may name, and the "#RRGGBB" colour reader.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/json/json_codec.h"

namespace corvelin::format {

// What fills the canvas: exactly one of five kinds, in this order. In JSON the kind's word is "kind".
struct EditStyleBackground {
  struct None {
    friend bool operator==(const None&, const None&) = default;
  };
  struct Solid {
    std::string hex;
    friend bool operator==(const Solid&, const Solid&) = default;
  };
  // A gradient of EditGradientCatalog, by id.
  struct Gradient {
    std::string preset_id;
    friend bool operator==(const Gradient&, const Gradient&) = default;
  };
  struct GradientCustom {
    std::string start_hex;
    std::string end_hex;
    double angle = 135;  // degrees
    friend bool operator==(const GradientCustom&, const GradientCustom&) = default;
  };
  struct Image {
    std::string file_name;
    double blur = 0;  // 0 to 1
    friend bool operator==(const Image&, const Image&) = default;
  };

  std::variant<None, Solid, Gradient, GradientCustom, Image> value;

  friend bool operator==(const EditStyleBackground&, const EditStyleBackground&) = default;
};

struct EditStyle {
  EditStyleBackground background;
  double padding = 0;        // 0 to 0.2 of the canvas
  double corner_radius = 0;  // 0 to 0.5
  double inset = 0;          // an inner border, 0 to 0.02
  std::string inset_color_hex = "#FFFFFF";
  double shadow_strength = 0;  // 0 to 1
  bool automatically_reserves_shadow_space = false;
  double pip_corner_radius = 0;
  double pip_shadow_strength = 0;
  double pip_inset = 0;
  std::string pip_inset_color_hex = "#FFFFFF";
  bool click_ripples = true;
  double pointer_scale = 1.5;  // 1 to 4
  bool pointer_hides_when_idle = true;
  std::string click_ripple_color_hex = "#E34611";
  double motion_blur = 0.5;  // 0 to 1

  static EditStyle defaults() { return EditStyle{}; }

  // A copy with every number in its range (a NaN or infinite number takes the field's fallback, never
  // a bound), every colour readable and the gradient id one of the catalogue's. Never fails.
  EditStyle sanitized() const;

  friend bool operator==(const EditStyle&, const EditStyle&) = default;
};

// One named gradient. `diagonal` runs it from the top-left to the bottom-right corner instead of from
// top to bottom.
struct EditGradientPreset {
  std::string id;
  std::string name;
  std::string start_hex;  // "#RRGGBB"
  std::string end_hex;
  bool diagonal = false;

  static EditGradientPreset create(std::string_view id, std::string_view name, std::string_view start_hex,
                                   std::string_view end_hex, bool diagonal);

  friend bool operator==(const EditGradientPreset&, const EditGradientPreset&) = default;
};

struct EditGradientCatalog {
  // The 24 gradients, "midnight" first: the canvas look's backdrop gradients in this record's form.
  // Built once on first use (safe from any thread) and shared read-only.
  static const std::vector<EditGradientPreset>& presets();
};

struct EditColorHex {
  struct Components {
    double red = 0;  // 0 to 1
    double green = 0;
    double blue = 0;
    friend bool operator==(const Components&, const Components&) = default;
  };

  // White space around is ignored and one "#" in front is allowed; then exactly six hexadecimal digits
  // of either case. Anything else ("#FFF", an alpha pair) gives none.
  static std::optional<Components> components(std::string_view text);
};

}  // namespace corvelin::format

namespace corvelin {

// Read only as part of a style (its reading is tolerant and lives there); written as an object with
// "kind" and the kind's own keys.
template <>
struct JsonCodec<format::EditStyleBackground> {
  static Json write(const format::EditStyleBackground& b);
};

// Absent or null keys take their defaults; "automaticallyReservesShadowSpace" then follows the shadow
// strength, "pipInset" and "pipInsetColorHex" the screen's values. Written with the camera's inset and
// colour only when they differ from the screen's, and the pointer scale, idle hiding and motion blur
// only when they differ from their defaults.
template <>
struct JsonCodec<format::EditStyle> {
  static Result<format::EditStyle, DecodeError> read(const Json& j);
  static Json write(const format::EditStyle& s);
};

}  // namespace corvelin
