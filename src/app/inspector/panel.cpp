/*
 * Supplies the fixed words of the inspector's panel and a few small constructors for its rows and
 * cards. Kinds and tabs get their names by position in a table, while kit properties go through
 * switches that give a display word, a token and the name of an edit step. KitMark::words joins
 * these into the line that tells whether a value follows the kit.
 */
#include "app/inspector/panel.h"

#include <array>

#include <fmt/format.h>

#include "core/graphic_templates/template_file.h"

namespace corvelin::app::inspector {
namespace {

// Indexed by the value of Kind, so the order must match the enumerators; a kind inserted midway
// without its name here shifts the names after it.
constexpr std::array<std::string_view, 13> kKindNames = {"Project", "Camera",  "Screen", "Video", "Graphic",
                                                         "Text",    "Caption", "Sound",  "Zoom",  "Layout",
                                                         "Mixed",   "Colour",  "Mix"};
// Bound to the order of Tab in the same way.
constexpr std::array<std::string_view, 15> kTabTitles = {"Project", "Info",  "Video",     "Audio", "Caption",
                                                         "Style",   "Text",  "Animation", "Zoom",  "Layout",
                                                         "Common",  "Grade", "Takes",     "Sound", "Clip"};

// A style slot's name as a kit line writes it, and the token it reads.
struct SlotWords {
  std::string_view shown;
  std::string_view token;
};
// Keeps word and token side by side, so kit_word and KitProp::token can't disagree about a
// template slot.
SlotWords slot_words(StyleSlot slot) {
  switch (slot) {
    case StyleSlot::accent: return {"Accent", "brand.accent"};
    case StyleSlot::surface: return {"Surface", "brand.surface"};
    case StyleSlot::text: return {"Text", "brand.text"};
    case StyleSlot::background: return {"Background", "brand.background"};
    case StyleSlot::heading: return {"Heading", "type.heading"};
    case StyleSlot::body: return {"Body", "type.body"};
  }
  // Reached just for a value outside the enumerators.
  return {"Accent", "brand.accent"};
}

// The word a kit line names the property by.
std::string_view kit_word(const KitProp& prop) {
  // Must stay in step with KitProp::token: a glow colour is shown as "Accent" because it reads
  // brand.accent.
  switch (prop.word) {
    case KitProp::CardAccent:
    case KitProp::TextBox:
    case KitProp::GlowColour: return "Accent";
    case KitProp::CardBackground: return "Background";
    case KitProp::TextColour: return "Text";
    case KitProp::CardFont:
    case KitProp::TextFont: return "Heading";
    case KitProp::Template: return slot_words(prop.slot).shown;
    case KitProp::TemplateSpeed: return "Speed";
    case KitProp::TemplateMotion: return "Motion";
  }
  return "Accent";
}

}  // namespace

std::string_view kind_name(Kind kind) {
  const auto at = static_cast<std::size_t>(kind);
  // A value past the table gives an empty name instead of reading out of bounds. The views point
  // at literals, so they stay valid.
  return at < kKindNames.size() ? kKindNames[at] : std::string_view{};
}

std::string_view tab_title(Tab tab) {
  const auto at = static_cast<std::size_t>(tab);
  return at < kTabTitles.size() ? kTabTitles[at] : std::string_view{};
}

bool KitProp::font() const {
  switch (word) {
    case CardFont:
    case TextFont: return true;
    // A template property covers both fonts and colours; its slot decides which.
    case Template: return slot == StyleSlot::heading || slot == StyleSlot::body;
    default: return false;
  }
}

std::string_view KitProp::token() const {
  switch (word) {
    case CardAccent:
    case TextBox:
    case GlowColour: return "brand.accent";
    case CardBackground: return "brand.background";
    case TextColour: return "brand.text";
    case CardFont:
    case TextFont: return "type.heading";
    case Template: return slot_words(slot).token;
    case TemplateSpeed: return "motion.speed";
    case TemplateMotion: return "graphics.motion";
  }
  return "brand.accent";
}

std::string_view KitProp::step() const {
  // Motion and speed come first because font() is false for them, and they would otherwise be
  // called colours.
  if (word == TemplateMotion) return "Use Kit Motion";
  if (word == TemplateSpeed) return "Use Kit Speed";
  return font() ? "Use Kit Font" : "Use Kit Colour";
}

std::string KitMark::words() const {
  // For own and mixed values `shown` is ignored. With state 1, a glow colour and "#E34611" the
  // result is "From kit: Accent #E34611".
  if (state == 0) {
    if (prop.word == KitProp::TemplateSpeed) return "Own speed";
    if (prop.word == KitProp::TemplateMotion) return "Own move";
    return prop.font() ? "Own font" : "Own colour";
  }
  if (state != 1) return "Some follow the kit";
  if (!shown) return fmt::format("From kit: {} (not in the kit: the default)", kit_word(prop));
  return fmt::format("From kit: {} {}", kit_word(prop), *shown);
}

Choice Choice::create(std::string_view key, std::string_view label) {
  return Choice{std::string(key), std::string(label), false};
}

Row Row::fact(std::string_view label, std::string_view value) {
  return Row{Fact{std::string(label), std::string(value)}};
}

Card Card::scoped(std::string_view title, std::string_view scope, std::vector<Row> rows) {
  // Filled by position, so this must follow the order of Card's fields. The scope is set even when
  // the text is empty.
  return Card{std::string(title), std::move(rows), std::string(scope), std::nullopt, std::nullopt};
}

}  // namespace corvelin::app::inspector
