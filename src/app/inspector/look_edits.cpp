/*
 * Turns one look change on a selection into a labelled edit or a bare list of commands, leaving
 * the project itself untouched. Each path filters the selected ids down to the clips the property
 * applies to, builds a JSON patch that names only the values to change, and pairs that patch with
 * the ids left. Typed values are checked before the clips are looked up, so a refused value yields
 * an error and no commands. Following the kit writes token references into the same places where a
 * picked value would go.
 */
#include "app/inspector/look_edits.h"

#include <algorithm>
#include <cmath>

#include "app/inspector/caption_edits.h"
#include "app/inspector/edit_blocks.h"
#include "app/inspector/value_readers.h"
#include "core/kit/kit_tokens.h"
#include "core/model/project.h"
#include "core/numeric/saturating.h"
#include "core/section_card/section_card_props.h"

namespace corvelin::app::inspector::edit {
namespace {

bool is_section_card(const Clip& clip) {
  const GraphicContent* graphic = clip.content.as_graphic();
  return graphic && graphic->template_name == section_card::template_name;
}

bool has_glow(const Clip& clip) { return clip.video && clip.video->glow; }

// The ids, in order, of the clips found over every track that pass `keep`.
template <class Keep>
std::vector<std::string> kept(const Project& project, const std::vector<std::string>& clips, Keep keep) {
  // Ids that are not found are dropped, and an id listed twice comes out twice, since nothing here
  // removes duplicates.
  std::vector<std::string> out;
  for (const std::string& id : clips)
    if (const auto found = timeline::find(project, id); found && keep(*found->first, *found->second)) out.push_back(id);
  return out;
}

// A channel as a whole step of 0 to 255; NaN counts as 0.
int channel_step(double component) {
  // NaN is tested first because clamp would let it through. A component of 0.5 gives 127.5, which
  // rounds to 128.
  return round_half_away<int>(std::isnan(component) ? 0 : std::clamp(component, 0.0, 1.0) * 255);
}

// The colour moved by whole steps per channel, each kept inside 0 to 255, with the colour's own alpha.
RGBA shade(const RGBA& c, int red, int green, int blue) {
  // The clamp comes after the shift, so a channel at 250 moved by 13 stops at 255 instead of
  // reaching 263.
  const auto step = [](int v) { return std::clamp(v, 0, 255) / 255.0; };
  return RGBA{step(channel_step(c.r) + red), step(channel_step(c.g) + green), step(channel_step(c.b) + blue), c.a};
}

JSONValue card_props(JSONObject props) { return nested({"content", "graphic", "props"}, JSONValue(std::move(props))); }

std::vector<std::string> section_cards(const Project& project, const std::vector<std::string>& clips) {
  return kept(project, clips, [](const Track&, const Clip& clip) { return is_section_card(clip); });
}

}  // namespace

Result<timeline::Edit, std::string> card_colour_change(const Project& project, const std::vector<std::string>& clips,
                                                       const Field& field, const FieldInput& value) {
  const RGBA c = TRY(colour(value));
  JSONObject props;
  std::string label;
  if (field.word == Field::CardAccent) {
    // Both bands are derived from the picked accent and written with it, so the three stay in
    // step. A red channel of 100 gives 113 in `band2` and 63 in `band3`.
    props.set("accent", c.hex());
    props.set("band2", shade(c, 13, 16, 25).hex());
    props.set("band3", shade(c, -37, -22, -17).hex());
    label = "Change Accent";
  } else if (field.word == Field::CardBackground) {
    props.set("background", c.hex());
    label = "Change Background";
  } else {
    // Any other field gives an edit with no label and no commands, not an error.
    return timeline::Edit{};
  }
  return timeline::Edit{std::move(label), each(section_cards(project, clips), card_props(std::move(props)))};
}

Result<timeline::Edit, std::string> glow_change(const Project& project, const std::vector<std::string>& clips,
                                                std::string_view key, const JSONValue& value) {
  // Only numbers are checked; a colour, which is not a number, goes straight into the patch.
  if (const double* number = value.as_number()) TRY(finite(*number));
  const JSONValue patch = nested({"video", "glow", key}, value);
  // Passing false selects the titles and graphics that have a glow now, because switching it off
  // would change them.
  return timeline::Edit{"Change Glow", each(glowing(project, clips, false), patch)};
}

Result<timeline::Edit, std::string> spotlight_change(const Project& project, const std::vector<std::string>& clips,
                                                     std::string_view key, double value) {
  const JSONValue patch = nested({"video", "spotlight", key}, JSONValue(TRY(finite(value))));
  const std::vector<std::string> lit = kept(project, clips, [](const Track& track, const Clip& clip) {
    return track.kind == TrackKind::video && clip.video && clip.video->spotlight;
  });
  return timeline::Edit{"Change Spotlight", each(lit, patch)};
}

std::vector<EditCommand> kit_follow(const Project& project, const std::vector<std::string>& clips,
                                    const KitProp& prop) {
  const std::string token = corvelin::reference(prop.token());
  switch (prop.word) {
    case KitProp::CardAccent: {
      JSONObject props;
      props.set("accent", token);
      // The bands take kit references of their own here, where `card_colour_change` computes them
      // from the accent.
      props.set("band2", corvelin::reference("brand.accentBright"));
      props.set("band3", corvelin::reference("brand.accentDeep"));
      return each(section_cards(project, clips), card_props(std::move(props)));
    }
    case KitProp::CardBackground:
    case KitProp::CardFont: {
      JSONObject props;
      props.set(prop.word == KitProp::CardFont ? "font" : "background", token);
      return each(section_cards(project, clips), card_props(std::move(props)));
    }
    case KitProp::TextColour:
    case KitProp::TextBox:
    case KitProp::TextFont: {
      std::vector<EditCommand> out;
      // Titles get one patch each, built from the clip itself, so a single shared patch would not
      // do.
      for (const std::string& id : clips)
        if (const auto found = timeline::find(project, id); found && found->second->content.as_text())
          out.push_back(update(id, text_follow_patch(*found->second, prop)));
      return out;
    }
    case KitProp::GlowColour:
      return each(kept(project, clips, [](const Track&, const Clip& clip) { return has_glow(clip); }),
                  nested({"video", "glow", "color"}, JSONValue(token)));
    // The template props produce no commands and fall through to the empty list.
    case KitProp::Template:
    case KitProp::TemplateSpeed:
    case KitProp::TemplateMotion: break;
  }
  return {};
}

std::vector<std::string> glowing(const Project& project, const std::vector<std::string>& clips, bool on) {
  return kept(project, clips, [on](const Track&, const Clip& clip) {
    // A clip without picture properties counts as having no glow, so it is returned when `on` is
    // true.
    return (clip.content.as_text() || clip.content.as_graphic()) && has_glow(clip) != on;
  });
}

}  // namespace corvelin::app::inspector::edit
