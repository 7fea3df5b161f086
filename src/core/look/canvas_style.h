#pragma once
// The canvas style: what fills the canvas behind the sources (a backdrop), the padding around them, and
// how the screen, camera and visual are each framed. Reading keeps out-of-range numbers; `problem` names
// the first one.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/colour/rgba.h"
#include "core/json/json_codec.h"

namespace corvelin {

class JSONObject;

// The framing of one source.
struct ItemFraming {
  double cornerRadius = 0;  // 0 (square) to 0.5 (most rounded)
  double inset = 0;         // a border just inside the edge, 0 to 0.02
  RGBA insetColor{1, 1, 1, 1};
  double shadow = 0;  // drop shadow strength, 0 to 1

  friend bool operator==(const ItemFraming&, const ItemFraming&) = default;
};

// Exactly one kind of backdrop, in this order: nothing, a solid colour, a named gradient, a custom
// gradient, a picture.
struct CanvasBackdrop {
  struct None {
    friend bool operator==(const None&, const None&) = default;
  };
  struct Solid {
    RGBA color{0, 0, 0, 1};
    friend bool operator==(const Solid&, const Solid&) = default;
  };
  struct Gradient {
    std::string preset = "midnight";  // id of a BackdropGradient; kept as stored even when unknown
    friend bool operator==(const Gradient&, const Gradient&) = default;
  };
  struct GradientCustom {
    RGBA start;
    RGBA end;
    double angle = 135;  // degrees
    friend bool operator==(const GradientCustom&, const GradientCustom&) = default;
  };
  struct Image {
    std::string path;
    double blur = 0;  // 0 to 1
    friend bool operator==(const Image&, const Image&) = default;
  };

  std::variant<None, Solid, Gradient, GradientCustom, Image> value;

  friend bool operator==(const CanvasBackdrop&, const CanvasBackdrop&) = default;
};

struct CanvasStyle {
  CanvasBackdrop backdrop;
  double padding = 0;  // kept around the arranged sources, 0 to 0.2
  bool reservesShadowSpace = false;
  ItemFraming screen;
  ItemFraming camera;
  std::optional<ItemFraming> visual;  // absent: the visual has no framing of its own

  // The first thing wrong, as a lower-case text: padding, then the screen, camera and visual framings,
  // then the backdrop. Colours are not checked.
  std::optional<std::string> problem() const;

  // The starting style of a drafted kit look: the midnight gradient, padding 0.06, a slightly rounded
  // screen with a hairline inset and a round camera, both with half-strength shadows.
  static CanvasStyle suggested();

  friend bool operator==(const CanvasStyle&, const CanvasStyle&) = default;
};

// The style with a merge patch applied, exactly as apply_merge_patch (json/merge_patch.h) gives it, when
// every member of the patch names the padding, the shadow-space switch, or a framing or a number or the
// colour of one, and holds a value of that kind or null. None for any other patch (a backdrop, an unknown key,
// a value of another kind, a colour left without a channel it needs), which only the general way answers.
// A held layout slider patches the style on every pointer move, and the general way (the whole style to
// JSON, merged, read back) costs many times the change itself.
std::optional<CanvasStyle> plainly_patched(const CanvasStyle& style, const JSONObject& patch);

enum class GradientDirection {
  vertical,  // along the canvas's vertical centre line
  diagonal,  // from one corner to the opposite one
};

// A named two-colour backdrop gradient. Projects name them by id only.
struct BackdropGradient {
  std::string id;
  std::string name;
  RGBA start;
  RGBA end;
  GradientDirection direction = GradientDirection::vertical;

  // The 24 built-in gradients, midnight first and sand last; built once and shared read-only.
  static const std::vector<BackdropGradient>& presets();
  // The first preset whose id equals `id` ignoring case, or null; it lives as long as the process.
  static const BackdropGradient* preset(std::string_view id);

  friend bool operator==(const BackdropGradient&, const BackdropGradient&) = default;
};

// As JSON: every key of ItemFraming defaulted and always written.
template <>
struct JsonCodec<ItemFraming> {
  static Result<ItemFraming, DecodeError> read(const Json& j);
  static Json write(const ItemFraming& f);
};

// As JSON: an object with exactly one of "none", "solid", "gradient", "gradientCustom", "image", whose value
// is an object of that kind's fields. Errors inside the kind are reported at the backdrop's own path.
template <>
struct JsonCodec<CanvasBackdrop> {
  static Result<CanvasBackdrop, DecodeError> read(const Json& j);
  static Json write(const CanvasBackdrop& b);
};

// As JSON: "backdrop", "padding", "reservesShadowSpace", "screen" and "camera" defaulted and always
// written; "visual" only when present.
template <>
struct JsonCodec<CanvasStyle> {
  static Result<CanvasStyle, DecodeError> read(const Json& j);
  static Json write(const CanvasStyle& s);
};

}  // namespace corvelin
