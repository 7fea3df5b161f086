/*
 * Builds the Text, Placement, In, Out and Timing cards for a selection of titles. For the Text
 * card, each found clip becomes a TitleRead: a copy with its tokens resolved, a borrowed pointer
 * to its preset and flags for what follows the kit. Each row then reduces those reads to one
 * shared value, or to none when the titles differ. The Placement and animation cards take the
 * found clips directly, with no resolved copy. The preset lookups own what the reads point to, so
 * they must outlive them.
 */
#include "app/inspector/read/text_cards.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "app/inspector/read/caption_cards.h"
#include "app/inspector/read/rows.h"
#include "app/inspector/read/shared.h"
#include "core/kit/title_presets.h"
#include "core/model/project.h"
#include "core/theming/token_resolution.h"

namespace corvelin::app::inspector::read {
namespace {

constexpr double kFallbackSize = 72;
constexpr double kFallbackPosition = 0.5;
const RGBA kFallbackColour{1, 1, 1, 1};

// A clip that is not text gives one shared empty content, so callers need no null check. Otherwise
// the reference points into the clip and lasts no longer than it does.
const TextContent& title_text(const Clip& clip) {
  static const TextContent none;
  const TextContent* text = clip.content.as_text();
  return text ? *text : none;
}

// Whether the chips offer the preset: the caption styles are the Captions card's.
bool offered(const TitlePreset& preset) { return preset.id != "caption" && !preset.id.starts_with("sv-"); }

// One title as the Text card reads it: its copy with the kit's values in, its preset, and which of its kit
// properties follow the kit.
struct TitleRead {
  Clip resolved;
  const TitlePreset* preset = nullptr;  // borrowed from the presets looked up for the card
  bool font_follows = false;
  bool colour_follows = false;
  bool box_follows = false;

  // Looked up on each call rather than stored, so a TitleRead can be moved into a vector without
  // keeping a reference into its old copy.
  const TextStyle& style() const { return title_text(resolved).style; }
  const TextStyle* preset_style() const { return preset ? &preset->style : nullptr; }

  double size() const {
    if (style().size) return *style().size;
    const TextStyle* p = preset_style();
    return p && p->size ? *p->size : kFallbackSize;
  }
  RGBA colour() const {
    if (style().color) return *style().color;
    const TextStyle* p = preset_style();
    return p && p->color ? *p->color : kFallbackColour;
  }
  // An own box of alpha 0 still counts as set and so hides the preset's box. Empty means that
  // neither names one; there is no fallback box.
  std::optional<RGBA> box() const {
    if (style().backgroundColor) return style().backgroundColor;
    const TextStyle* p = preset_style();
    return p ? p->backgroundColor : std::nullopt;
  }
  // Has no fallback, so that font_row can tell a preset that names a font from one that does not.
  std::optional<std::string> preset_font() const {
    const TextStyle* p = preset_style();
    return p ? p->font : std::nullopt;
  }
};

// Each preset id looked up once, however many titles name it.
class PresetLookups {
 public:
  // The pointer goes to a value inside a std::map node, which later insertions do not move, so it
  // stays good as long as this object. Ids that find no preset are kept as empty entries and give
  // null without a second lookup.
  const TitlePreset* of(const std::optional<std::string>& id) {
    if (!id) return nullptr;
    auto it = found_.find(*id);
    if (it == found_.end()) it = found_.emplace(*id, title_presets::preset(id)).first;
    return it->second ? &*it->second : nullptr;
  }

 private:
  std::map<std::string, std::optional<TitlePreset>> found_;
};

std::vector<TitleRead> titles_of(const std::vector<Found>& found, const Tokens& tokens, PresetLookups& presets) {
  std::vector<TitleRead> out;
  out.reserve(found.size());
  for (const Found& f : found) {
    TitleRead title{*f.clip};
    // Must come before the preset and styles are read, since those reads go to this copy. The clip
    // in the project stays unchanged.
    resolve_clip(title.resolved, tokens);
    title.preset = presets.of(title_text(title.resolved).preset);
    // Takes the stored clip, not the resolved copy. A title may carry a kit tag and still override
    // it with its own value; such a use does not follow, and its flag stays false.
    for (const TokenUse& use : uses(*f.clip, tokens)) {
      if (!use.follows) continue;
      if (use.param == "font") title.font_follows = true;
      if (use.param == "color") title.colour_follows = true;
      if (use.param == "backgroundColor") title.box_follows = true;
    }
    out.push_back(std::move(title));
  }
  return out;
}

// The member pointer picks which flag to collect, so font, colour and box share this code. The
// result keeps the order of the titles.
std::vector<bool> kit_flags(const std::vector<TitleRead>& titles, bool TitleRead::*flag) {
  std::vector<bool> out;
  out.reserve(titles.size());
  for (const TitleRead& t : titles) out.push_back(t.*flag);
  return out;
}

void add_title_kit_row(std::vector<Row>& rows, KitProp prop, const std::vector<TitleRead>& titles,
                       bool TitleRead::*flag, const Project& project, const Tokens& tokens) {
  // kit_row may give no row, so the rows after it have no fixed index in the card.
  if (auto row = kit_row(prop, kit_flags(titles, flag), project, tokens)) rows.push_back(std::move(*row));
}

Row preset_chips(const std::vector<TitleRead>& titles) {
  Row::Chips row;
  for (const TitlePreset& preset : title_presets::all())
    if (offered(preset)) row.choices.push_back(Choice::create(preset.id, preset.name));
  // The result is an optional within an optional: the outer is empty when the presets differ, the
  // inner when the titles share having none. Both leave no chip chosen.
  if (const auto shared = shared_by(titles, [](const TitleRead& t) { return title_text(t.resolved).preset; }))
    row.value = *shared;
  row.field = Field::TextPreset;
  return Row{std::move(row)};
}

Row font_row(const std::vector<TitleRead>& titles) {
  std::string defaults;
  // Three outcomes: the caption preset alone gives "Tilt Warp (the preset's)", label alone names
  // no font and gives "System (the default)", and the two together give "The presets' own".
  if (const auto preset_font = shared_by(titles, [](const TitleRead& t) { return t.preset_font(); })) {
    defaults = *preset_font ? fmt::format("{} (the preset's)", **preset_font) : "System (the default)";
  } else {
    defaults = "The presets' own";
  }
  std::optional<std::string> value;
  // Takes just the fonts set in the titles' styles. A preset's font shows in the defaults text
  // instead, so the value is empty both when no title sets a font and when the fonts differ.
  if (const auto own = shared_by(titles, [](const TitleRead& t) { return t.style().font; })) value = *own;
  return Row{Row::Font{"Font", std::move(defaults), std::move(value), Field::Font}};
}

Card text_card(const Project& project, const std::vector<TitleRead>& titles, const Tokens& tokens) {
  std::vector<Row> rows;
  rows.push_back(
      Row{Row::Text{"Text", shared_by(titles, [](const TitleRead& t) { return title_text(t.resolved).text; }),
                    Field::TextBody, true}});
  rows.push_back(preset_chips(titles));
  rows.push_back(font_row(titles));
  add_title_kit_row(rows, KitProp::TextFont, titles, &TitleRead::font_follows, project, tokens);

  // Sizes go through common_number, not shared_by, so a tiny difference does not count: 48 and
  // 48.0000000001 read as 48, while 48 and 49 give no value.
  std::vector<double> sizes;
  sizes.reserve(titles.size());
  for (const TitleRead& t : titles) sizes.push_back(t.size());
  rows.push_back(slider("Size", Field::TextSize, common_number(sizes), 10, 300, 1, Format{Format::Points{}}));

  rows.push_back(
      colour_row("Colour", Field::TextColour, shared_by(titles, [](const TitleRead& t) { return t.colour(); })));
  add_title_kit_row(rows, KitProp::TextColour, titles, &TitleRead::colour_follows, project, tokens);

  const auto box = shared_by(titles, [](const TitleRead& t) { return t.box(); });
  // 2 is mixed, 1 on, 0 off. A shared box of alpha 0.6 gives 1; a shared alpha of 0, or no box on
  // any title, gives 0. When the boxes differ, the 2 stays.
  std::uint8_t state = 2;
  if (box) state = *box && (*box)->a > 0 ? 1 : 0;
  rows.push_back(Row{Row::Toggle{"Background Box", Field::TextBox, false, state}});
  // The kit line appears just under a box that is on, so an off or mixed box has none.
  if (state == 1) add_title_kit_row(rows, KitProp::TextBox, titles, &TitleRead::box_follows, project, tokens);
  return plain_card("Text", std::move(rows));
}

Card text_placement_card(const std::vector<Found>& found) {
  std::vector<Row> rows = placement_rows(found, text_position);
  // Placement rows are shared with other clips and include opacity, which titles leave out. Rows
  // that are not sliders are kept.
  std::erase_if(rows, [](const Row& row) {
    const auto* s = std::get_if<Row::Slider>(&row.value);
    return s && s->slider.field == Field::Opacity;
  });
  return plain_card("Placement", std::move(rows));
}

Card animation_card(std::string_view title, Field::Word field, std::optional<std::string> value) {
  return plain_card(title, {segmented(animation_choices(), std::nullopt, std::move(value), field)});
}

}  // namespace

double text_position(const Clip& clip, Axis axis) {
  // Picture properties decide both axes once the clip has them; the preset is not consulted even
  // for an axis that was never moved.
  if (clip.video) return picture_position(clip, axis);
  const std::optional<TitlePreset> preset = title_presets::preset(title_text(clip).preset);
  if (!preset) return kFallbackPosition;
  return axis == Axis::X ? preset->position.x : preset->position.y;
}

std::vector<Card> text_cards(const Project& project, const std::vector<Found>& found, const Tokens& tokens) {
  // Declared before the titles because they hold pointers into it.
  PresetLookups presets;
  const std::vector<TitleRead> titles = titles_of(found, tokens, presets);
  std::vector<Card> cards;
  cards.push_back(text_card(project, titles, tokens));
  cards.push_back(text_placement_card(found));
  return cards;
}

std::vector<Card> animation_cards(const std::vector<Found>& found) {
  std::vector<TextAnimation> animations;
  animations.reserve(found.size());
  for (const Found& f : found) animations.push_back(text_animation(title_text(*f.clip)));
  std::vector<double> durations;
  durations.reserve(animations.size());
  for (const TextAnimation& a : animations) durations.push_back(a.duration);
  std::vector<Card> cards;
  // In, out and duration are compared separately, so titles may share one and differ in the
  // others.
  cards.push_back(
      animation_card("In", Field::AnimationIn, shared_by(animations, [](const TextAnimation& a) { return a.in; })));
  cards.push_back(
      animation_card("Out", Field::AnimationOut, shared_by(animations, [](const TextAnimation& a) { return a.out; })));
  cards.push_back(plain_card("Timing", {slider("Duration", Field::AnimationDuration, common_number(durations), 0, 3,
                                               0.05, Format{Format::Seconds{2}})}));
  return cards;
}

}  // namespace corvelin::app::inspector::read
