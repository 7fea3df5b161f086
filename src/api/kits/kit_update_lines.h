#pragma once
// The lines of a kit update, one per kit part: what the project takes from the newer version, what it keeps
// as the person set it, and what the newer version no longer sets; and the words for the settings those
// lines speak of.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/json/json.h"
#include "core/json/json_codec.h"
#include "core/kit/kit.h"
#include "core/look/canvas_style.h"
#include "core/look/layout.h"
#include "core/look/project_look.h"
#include "core/params/param_value.h"

namespace corvelin {

struct KitUpdateLine {
  std::string part;  // a KitPart name
  std::string text;

  KitUpdateLine(KitPart part, std::string text);
  KitUpdateLine(std::string part, std::string text) : part(std::move(part)), text(std::move(text)) {}

  friend bool operator==(const KitUpdateLine&, const KitUpdateLine&) = default;
};

// "part" and "text", both always written.
template <>
struct JsonCodec<KitUpdateLine> {
  static Result<KitUpdateLine, DecodeError> read(const Json& j);
  static Json write(const KitUpdateLine& line);
};

enum class PartOutcome { none, changed, kept, dropped };

namespace kits {

// The three line lists of one update, and the target version's number the lines name.
struct Collect {
  std::vector<KitUpdateLine> changes;
  std::vector<KitUpdateLine> kept;
  std::vector<KitUpdateLine> dropped;
  std::int64_t target_version = 0;

  // One look or caption part's outcome as at most one line. `new_in`: for changed, the base didn't set the
  // part; for kept, the target's value differs from the base's. `kit` is absent when the target doesn't set it.
  void note(KitPart part, PartOutcome outcome, bool new_in, const std::string& project,
            const std::optional<std::string>& kit);
};

// "aspect", ..., "framing (corners, borders, shadows)", ..., "caption style" for the eight look and caption
// parts; the part's own name for any other.
std::string part_display_name(KitPart part);

// What differs between two token maps, each completed with the tokens derived from the accent, by name.
std::vector<std::string> token_changes(const std::map<std::string, ParamValue>& base,
                                       const std::map<std::string, ParamValue>& target);

// "as recorded" without an aspect.
std::string describe_aspect(const std::optional<CanvasAspect>& aspect);
std::string describe_bubble(const LayoutBubble& bubble);
std::string describe_screen(const ScreenPlacement& screen);
// The screen's and the camera's framing; "none" without.
std::string describe_framing(const std::optional<std::pair<ItemFraming, ItemFraming>>& framing);
std::string describe_layout(const std::optional<LayoutChoice>& layout);
std::string describe_presets(const std::optional<std::vector<Json>>& presets);
std::string describe_caption_style(const KitCaptionStyle& style);

}  // namespace kits
}  // namespace corvelin
