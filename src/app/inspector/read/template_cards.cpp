/*
 * Builds the inspector cards for a graphic made from a template: its fields, its style slots if it
 * has them, and its motion. The clip's props are read once and handed to each builder. Fields fall
 * back from the clip to the template's default, while style and motion try the clip, then the kit
 * tokens, then a built-in value. Beside the style and motion values go kit marks, which carry the
 * kit's value and whether the clip overrides it. Controls name a field by its position in the
 * template, held in one byte, which limits how many fields are shown.
 */
#include "app/inspector/read/template_cards.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "app/inspector/read/rows.h"
#include "core/graphic_templates/field_checks.h"
#include "core/graphic_templates/graphic_template.h"
#include "core/kit/kit_tokens.h"
#include "core/model/project.h"
#include "core/section_card/section_card_props.h"
#include "core/text/unicode_text.h"

namespace corvelin::app::inspector::read {
namespace {

using graphic_templates::FieldKind;
using graphic_templates::FieldValue;
using graphic_templates::GraphicTemplate;
using graphic_templates::MotionChoice;
using graphic_templates::TemplateField;

// A field's index is stored in a std::uint8_t, so showing more fields would make two rows share a
// number.
constexpr std::size_t kMostFields = std::numeric_limits<std::uint8_t>::max();
constexpr std::string_view kTemplateFont = "Avenir Next";

// What a colour slot shows when neither the clip nor the kit sets it.
std::string_view slot_default(StyleSlot slot) {
  // There is no default label, so a compiler that checks enum switches can point out a slot added
  // later. The return after the switch covers a value outside the enum.
  switch (slot) {
    case StyleSlot::accent: return "#E34611";
    case StyleSlot::surface: return "#1C1C22";
    case StyleSlot::text: return "#FFFFFF";
    case StyleSlot::background: return "#101014";
    case StyleSlot::heading:
    case StyleSlot::body: return kTemplateFont;
  }
  return kTemplateFont;
}

std::string_view motion_label(MotionChoice choice) {
  switch (choice) {
    case MotionChoice::own: return "Own";
    case MotionChoice::fade: return "Fade";
    case MotionChoice::slide: return "Slide";
    case MotionChoice::wipe: return "Wipe";
    case MotionChoice::none: return "None";
  }
  return "Own";
}

Field control(TemplateControl::Field f) { return Field::template_control(TemplateControl{f}); }
Field control(TemplateControl::Style s) { return Field::template_control(TemplateControl{s}); }
template <class Control>
Field control() {
  return Field::template_control(TemplateControl{Control{}});
}

// "Add bullet" for a list labelled "Bullets": the label in lower case without its final "s"; "Add item"
// when it has none to drop.
std::string add_label(std::string_view label) {
  std::string noun = to_lower(label);
  if (noun.empty() || noun.back() != 's') return "Add item";
  noun.pop_back();
  return noun.empty() ? "Add item" : fmt::format("Add {}", noun);
}

// Whatever is neither text nor number is taken to be a list, so a new kind of FieldValue needs its
// own branch before the last line. A list of a and b reads "a · b".
std::string field_text(const FieldValue& value) {
  if (const std::string* text = value.as_text()) return *text;
  if (const double* number = value.as_number()) return section_card::number(*number);
  return fmt::format("{}", fmt::join(*value.as_list(), " · "));
}

Row field_row(const TemplateField& field, const FieldValue& value, std::uint8_t index) {
  const std::vector<std::string>* items = value.as_list();
  // The list editor needs both a field declared as a list and a value that holds one; otherwise
  // the value is shown as text.
  if (field.kind != FieldKind::list || !items)
    return Row{Row::Text{fmt::format("{} · {}", field.label, graphic_templates::limits(field)), field_text(value),
                         control(TemplateControl::Field{index}), false}};
  const std::uint64_t count = items->size();
  Row::List list;
  list.label = field.label;
  list.detail = graphic_templates::limits(field);
  list.items = *items;
  list.add_label = add_label(field.label);
  // A missing bound sets no limit. With at most 3 items and 4 present, 4 < 3 fails and adding is
  // off, but removing stays on, so a list that is too long can still be shortened. With at least 2
  // and exactly 2 present, 2 > 2 fails and removing is off.
  list.can_add = !field.max_items || count < *field.max_items;
  list.can_remove = !field.min_items || count > *field.min_items;
  list.list = index;
  return Row{std::move(list)};
}

Card fields_card(const GraphicTemplate& graphic_template, const std::map<std::string, ParamValue>& props) {
  const std::size_t shown = std::min(graphic_template.fields.size(), kMostFields);
  std::vector<Row> rows;
  rows.reserve(shown + 2);
  // The index stops at 254 at the latest, so the cast to a byte below loses nothing.
  for (std::size_t i = 0; i < shown; ++i) {
    const TemplateField& field = graphic_template.fields[i];
    const FieldValue value = graphic_template.field_value(field.id, props).value_or(field.default_value);
    rows.push_back(field_row(field, value, static_cast<std::uint8_t>(i)));
  }
  rows.push_back(Row{Row::Render{3}});
  rows.push_back(Row{Row::Action{"Save as Template…", std::nullopt, Field::SaveTemplate}});
  return Card::scoped(graphic_template.name, "template", std::move(rows));
}

// Gives two rows per slot, the value and then its kit mark, in the template's slot order. A
// template with no slots gets no card.
std::optional<Card> style_card(const GraphicTemplate& graphic_template, const std::map<std::string, ParamValue>& props,
                               bool follows_kit, const Tokens& tokens) {
  if (graphic_template.style.empty()) return std::nullopt;
  std::vector<Row> rows;
  rows.reserve(graphic_template.style.size() * 2);
  for (StyleSlot slot : graphic_template.style) {
    const KitProp prop = KitProp::of_template(slot);
    const std::string_view label = graphic_templates::title(slot);
    const Field field = control(TemplateControl::Style{slot});
    const std::optional<std::string> own = GraphicTemplate::style_value(props, slot);
    std::optional<std::string> kit;
    if (prop.font()) {
      kit = tokens.font(prop.token());
      const std::string defaults =
          kit ? fmt::format("{} (from the kit)", *kit) : fmt::format("{} (the template's)", kTemplateFont);
      // The font row keeps the clip's own font apart from the fallback. With Inter in the kit and
      // no font on the clip, the value stays empty and the fallback reads "Inter (from the kit)",
      // so an inherited font is not mistaken for one the clip sets.
      rows.push_back(Row{Row::Font{std::string(label), defaults, own.value_or(std::string()), field}});
    } else {
      if (const std::optional<RGBA> colour = tokens.colour(prop.token())) kit = colour->hex();
      // A colour row has one value, so the fallback is settled here: the clip's text as it stands,
      // then the kit's colour as hex, then the slot's default.
      rows.push_back(colour_text_row(label, field, own ? *own : kit ? *kit : std::string(slot_default(slot))));
    }
    // The kit's value is passed even when the clip overrides it. The number is 0 when the clip
    // sets the slot and 1 when it does not, including when the kit has nothing to offer.
    rows.push_back(Row{Row::Kit{KitMark{kit, follows_kit, static_cast<std::uint8_t>(own ? 0 : 1), prop}}});
  }
  return plain_card("Style", std::move(rows));
}

// The move a prop names, when it is a text naming one.
std::optional<MotionChoice> named_motion(const ParamValue* value) {
  const std::string* text = value ? value->as_string() : nullptr;
  return text ? graphic_templates::motion_choice_from_raw(*text) : std::nullopt;
}

// The pointer leads into the map, so it is good only while the props live; null means the clip
// does not set the key.
const ParamValue* prop_of(const std::map<std::string, ParamValue>& props, const std::string& key) {
  const auto it = props.find(key);
  return it == props.end() ? nullptr : &it->second;
}

Card motion_card_of(const Clip& clip, const GraphicTemplate& graphic_template,
                    const std::map<std::string, ParamValue>& props, bool follows_kit, const Tokens& tokens) {
  const std::optional<MotionChoice> kit_motion = named_motion(tokens.value("graphics.motion"));
  // A kit's "motion.speed" reads by the rule a clip's own speed does.
  const std::optional<double> kit_speed = GraphicTemplate::speed_value(tokens.values);
  // A text that names no move counts as unset: with "spin" on the clip and "slide" in the kit, the
  // row shows Slide and the mark does not count it as the clip's own.
  const std::optional<MotionChoice> own_in = named_motion(prop_of(props, "motion.in"));
  const std::optional<MotionChoice> own_out = named_motion(prop_of(props, "motion.out"));
  const std::optional<double> own_speed = GraphicTemplate::speed_value(props);

  std::vector<Choice> choices;
  choices.reserve(graphic_template.motion.size());
  for (MotionChoice choice : graphic_template.motion)
    choices.push_back(Choice::create(word_of(choice), motion_label(choice)));
  const auto chosen = [&](const std::optional<MotionChoice>& own) {
    return std::string(word_of(own.value_or(kit_motion.value_or(MotionChoice::own))));
  };

  const double length = clip.duration.seconds();
  const double min_length = graphic_template.min_length;
  // The slider reaches four times the template's length, the clip's present length or 20 s,
  // whichever is greatest, rounded up. For a 3 s template and a 4 s clip that is max(12, 4, 20) =
  // 20; a 30 s clip makes it 30. The minimum is applied after the rounding, so the range never
  // ends below its start.
  const double longest = std::max(std::ceil(std::max({4 * graphic_template.length, length, 20.0})), min_length);

  std::vector<Row> rows;
  rows.push_back(Row{Row::Segmented{choices, "In", chosen(own_in), control<TemplateControl::MotionIn>(), false}});
  // This row takes over the choices the "In" row copied, so it has to be built second.
  rows.push_back(
      Row{Row::Segmented{std::move(choices), "Out", chosen(own_out), control<TemplateControl::MotionOut>(), false}});
  // One mark serves both directions, so setting either "In" or "Out" on the clip is enough to make
  // it 0. With no kit motion it names Own instead of being left empty.
  rows.push_back(
      Row{Row::Kit{KitMark{std::string(motion_label(kit_motion.value_or(MotionChoice::own))), follows_kit,
                           static_cast<std::uint8_t>(!own_in && !own_out ? 1 : 0), KitProp::TemplateMotion}}});
  rows.push_back(slider("Speed", control<TemplateControl::Speed>(), own_speed.value_or(kit_speed.value_or(1)), 0.5, 2,
                        0.05, Format{Format::Times{2}}));
  // Left empty when the kit gives no speed, so the mark can tell a missing token from a kit speed
  // of 1.
  std::optional<std::string> kit_speed_shown;
  if (kit_speed) kit_speed_shown = section_card::number(*kit_speed) + "×";
  rows.push_back(Row{Row::Kit{KitMark{std::move(kit_speed_shown), follows_kit,
                                      static_cast<std::uint8_t>(own_speed ? 0 : 1), KitProp::TemplateSpeed}}});
  rows.push_back(slider("Length", control<TemplateControl::Length>(), length, min_length, longest, 0.1,
                        Format{Format::Seconds{1}}));
  rows.push_back(
      Row{Row::Note{fmt::format("Reads at {} s or longer. Own keeps the template's designed moves; the "
                                "others move the whole graphic.",
                                section_card::number(min_length))}});
  return plain_card("Motion", std::move(rows));
}

}  // namespace

std::vector<Card> template_cards(const Clip& clip, const GraphicTemplate& graphic_template, const Project& project,
                                 const Tokens& tokens) {
  // Lets a clip whose content is not a graphic read as one with no props set. It is static because
  // props is a reference and needs a map that outlives the expression.
  static const std::map<std::string, ParamValue> kNoProps;
  const GraphicContent* graphic = clip.content.as_graphic();
  const std::map<std::string, ParamValue>& props = graphic ? graphic->props : kNoProps;
  const bool follows = follows_kit(project.metadata);
  std::vector<Card> cards;
  cards.reserve(3);
  cards.push_back(fields_card(graphic_template, props));
  if (auto style = style_card(graphic_template, props, follows, tokens)) cards.push_back(std::move(*style));
  cards.push_back(motion_card_of(clip, graphic_template, props, follows, tokens));
  return cards;
}

}  // namespace corvelin::app::inspector::read
