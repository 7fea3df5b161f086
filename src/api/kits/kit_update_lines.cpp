/*
 * Turns the result of a kit update into sentences for a person to read. Callers describe a setting
 * with the describe functions and pass those words to Collect::note, which picks the list and the
 * wording from the outcome. Token maps take another path: token_changes returns fragments for the
 * caller to join into one line. The shared state is the Collect itself, and its target_version
 * must be set before the first note because the lines print it.
 */
#include "api/kits/kit_update_lines.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <set>

#include "api/kits/kit_description.h"
#include "core/json/number_text.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/kit/kit_tokens.h"

namespace corvelin {

// Keeps the part as its word, so a line built from the enum equals one read back from JSON.
KitUpdateLine::KitUpdateLine(KitPart part, std::string text)
    : part(std::string(word_of(part))), text(std::move(text)) {}

// Both keys are required and the first failure returns. The part is not checked against the
// KitPart names, so an unknown word still decodes.
Result<KitUpdateLine, DecodeError> JsonCodec<KitUpdateLine>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  std::string part = TRY(o.req<std::string>("part"));
  std::string text = TRY(o.req<std::string>("text"));
  return KitUpdateLine(std::move(part), std::move(text));
}

Json JsonCodec<KitUpdateLine>::write(const KitUpdateLine& line) {
  return Json::from(ObjOut().put("part", line.part).put("text", line.text));
}

namespace kits {

namespace {

std::string number(double value) { return message_number_text(value); }

}  // namespace

std::string part_display_name(KitPart part) {
  switch (part) {
    case KitPart::framing: return "framing (corners, borders, shadows)";
    case KitPart::cameraBubble: return "camera bubble";
    case KitPart::screenPlacement: return "screen placement";
    case KitPart::defaultLayout: return "default layout";
    case KitPart::captions: return "caption style";
    // A part added to the enum lands here without a compile error and shows its plain word.
    default: return std::string(word_of(part));
  }
}

void Collect::note(KitPart part, PartOutcome outcome, bool new_in, const std::string& project,
                   const std::optional<std::string>& kit) {
  const std::string name = part_display_name(part);
  // Blank when the target doesn't set the part, so a changed outcome needs a kit value or its line
  // ends in nothing.
  const std::string kit_text = kit.value_or("");
  switch (outcome) {
    case PartOutcome::none: return;
    case PartOutcome::changed:
      // With target 4, padding 12.0 moving to 40.0 reads "padding: 12.0 → 40.0", or "padding: 40.0
      // (new in v4)" when the base didn't set it.
      changes.emplace_back(part, new_in ? fmt::format("{}: {} (new in v{})", name, kit_text, target_version)
                                        : fmt::format("{}: {} \u2192 {}", name, project, kit_text));
      return;
    case PartOutcome::kept:
      // The bracket needs both a moved kit value and a target that still sets the part.
      kept.emplace_back(part, fmt::format("{}: {}{}", name, project,
                                          new_in && kit ? fmt::format(" (v{} has {})", target_version, *kit) : ""));
      return;
    case PartOutcome::dropped:
      dropped.emplace_back(
          part, fmt::format("{}: v{}, doesn't set it any more; the project keeps {}", name, target_version, project));
      return;
  }
}

std::vector<std::string> token_changes(const std::map<std::string, ParamValue>& base,
                                       const std::map<std::string, ParamValue>& target) {
  // Completing both maps first makes a new accent also list the shades derived from it.
  const Tokens before = Tokens::from_kit(Tokens{base});
  const Tokens after = Tokens::from_kit(Tokens{target});
  // The set merges both sides' names, so each is reported once and in sorted order.
  std::set<std::string> names;
  for (const auto& [name, value] : before.values) names.insert(name);
  for (const auto& [name, value] : after.values) names.insert(name);
  std::vector<std::string> out;
  for (const std::string& name : names) {
    const ParamValue* old = before.value(name);
    const ParamValue* now = after.value(name);
    // Each name came from one of the two maps, so when the old value is missing the new one
    // exists.
    if (!old) {
      out.push_back(fmt::format("{} {} (new)", reference(name), describe_value(*now)));
    } else if (!now) {
      out.push_back(fmt::format("{} gone (graphics use their own default)", reference(name)));
    } else if (!(*old == *now)) {
      out.push_back(fmt::format("{} {} \u2192 {}", reference(name), describe_value(*old), describe_value(*now)));
    }
  }
  return out;
}

std::string describe_aspect(const std::optional<CanvasAspect>& aspect) {
  return aspect ? describe_aspect(*aspect) : "as recorded";
}

std::string describe_bubble(const LayoutBubble& bubble) {
  return fmt::format("at {}, {}, height {}{}", number(bubble.center.x), number(bubble.center.y),
                     number(bubble.relativeHeight), bubble.visible ? "" : ", hidden");
}

std::string describe_screen(const ScreenPlacement& screen) {
  return fmt::format("at {}, {}, scale {}", number(screen.center.x), number(screen.center.y), number(screen.scale));
}

std::string describe_framing(const std::optional<std::pair<ItemFraming, ItemFraming>>& framing) {
  if (!framing) return "none";
  return fmt::format("screen corners {}, shadow {}; camera corners {}, shadow {}", number(framing->first.cornerRadius),
                     number(framing->first.shadow), number(framing->second.cornerRadius),
                     number(framing->second.shadow));
}

std::string describe_layout(const std::optional<LayoutChoice>& layout) {
  if (!layout) return "the scene's";
  // A preset name wins over an arrangement; a choice without a preset is called an arrangement.
  if (layout->preset) return *layout->preset;
  return "an arrangement";
}

std::string describe_presets(const std::optional<std::vector<Json>>& presets) {
  // A missing list and an empty one read the same.
  if (!presets || presets->empty()) return "none";
  return fmt::format("{}", fmt::join(export_preset_names(*presets), ", "));
}

std::string describe_caption_style(const KitCaptionStyle& style) {
  return fmt::format("{}, size {}, position {}", style.preset, number(style.fontScale), number(style.verticalPosition));
}

}  // namespace kits
}  // namespace corvelin
