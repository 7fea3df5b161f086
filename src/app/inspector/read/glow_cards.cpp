/*
 * Builds the Glow card for titles and graphics and the Spotlight card for media clips. Both follow
 * one pattern: refuse a selection that does not fit, add a toggle over all clips, and add the
 * detail rows when every clip has the setting. The detail rows read the setting through glow_of or
 * spotlight_of without a null test, so they depend on that check coming first.
 */
#include "app/inspector/read/glow_cards.h"

#include <algorithm>
#include <utility>

#include "app/inspector/read/rows.h"
#include "app/inspector/read/shared.h"
#include "core/kit/kit_tokens.h"
#include "core/model/project.h"

namespace corvelin::app::inspector::read {
namespace {

// Null when the clip has no video properties or no glow in them; otherwise it points into the clip
// and is valid as long as the clip is.
const Glow* glow_of(const Clip& clip) { return clip.video && clip.video->glow ? &*clip.video->glow : nullptr; }
const Spotlight* spotlight_of(const Clip& clip) {
  return clip.video && clip.video->spotlight ? &*clip.video->spotlight : nullptr;
}

bool titles_or_graphics(const Found& f) {
  const ClipContent::Kind kind = f.clip->content.kind();
  return kind == ClipContent::Kind::text || kind == ClipContent::Kind::graphic;
}

// Tries the stored text as a hex colour, then as a token looked up in the tokens, and falls back
// to opaque white, so there is a colour to show even for a token that is not found.
RGBA glow_colour(const Glow& glow, const Tokens& tokens) {
  if (const std::optional<RGBA> hex = RGBA::from_hex(glow.color)) return *hex;
  if (const std::optional<std::string> token = glow.token())
    if (const std::optional<RGBA> colour = tokens.colour(*token)) return *colour;
  return RGBA{1, 1, 1, 1};
}

// The toggle over whether each clip has the setting.
template <class Get>
Row setting_toggle(const std::vector<Found>& found, std::string_view label, Field::Word field, Get get) {
  // One entry per clip, so that toggle_state can take account of a selection where some clips have
  // the setting and some do not.
  std::vector<bool> on;
  on.reserve(found.size());
  for (const Found& f : found) on.push_back(get(*f.clip) != nullptr);
  return Row{Row::Toggle{std::string(label), field, false, toggle_state(on)}};
}

// The notice for the first take, of those whose media the project has, without a made matte.
std::optional<Row> vignette_notice(const Project& project, const std::vector<Found>& found,
                                   const std::optional<Mattes>& mattes) {
  // Without matte information nothing can be said about any take, so there is no notice.
  if (!mattes) return std::nullopt;
  for (const Found& f : found) {
    const MediaContent* media = f.clip->content.as_media();
    if (!media || !project.media_item(media->mediaID)) continue;
    if (!has_matte(mattes, media->mediaID))
      return note_row("No matte on this take: drawn as a vignette. Make the matte to light just the person.");
  }
  return std::nullopt;
}

}  // namespace

std::optional<Card> glow_card(const Project& project, const std::vector<Found>& found, const Tokens& tokens) {
  // One clip of another type is enough to drop the card. The empty test is needed because all_of
  // is true for an empty list.
  if (found.empty() || !std::all_of(found.begin(), found.end(), titles_or_graphics)) return std::nullopt;
  std::vector<Row> rows;
  // Added even when no clip has a glow, so the card can then consist of this toggle alone.
  rows.push_back(setting_toggle(found, "Glow", Field::GlowOn, glow_of));
  if (std::all_of(found.begin(), found.end(), [](const Found& f) { return glow_of(*f.clip) != nullptr; })) {
    // Strength is stored in hundredths of the slider's range: 40 becomes 0.4. Code that writes the
    // value back has to scale it the other way.
    rows.push_back(slider("Strength", Field::GlowStrength,
                          shared_number(found, [](const Clip& c) { return glow_of(c)->strength / 100; }), 0, 1, 0.01,
                          Format{Format::Percent{0}}));
    rows.push_back(slider("Size", Field::GlowSize, shared_number(found, [](const Clip& c) { return glow_of(c)->size; }),
                          1, 120, 1, Format{Format::Number{0}}));
    std::vector<RGBA> colours;
    std::vector<bool> follows;
    colours.reserve(found.size());
    follows.reserve(found.size());
    for (const Found& f : found) {
      // The colour is resolved before the clips are compared, so a token and a hex text that give
      // the same RGBA go in as equal values.
      colours.push_back(glow_colour(*glow_of(*f.clip), tokens));
      // Records that the glow names a token, whether or not the token resolved to a colour.
      follows.push_back(glow_of(*f.clip)->token().has_value());
    }
    rows.push_back(colour_row("Colour", Field::GlowColour, common(colours)));
    if (auto kit = kit_row(KitProp::GlowColour, follows, project, tokens)) rows.push_back(std::move(*kit));
  }
  return plain_card("Glow", std::move(rows));
}

std::optional<Card> spotlight_card(const Project& project, const std::vector<Found>& found,
                                   const std::optional<Mattes>& mattes) {
  // This is false for an empty selection too, so the all_of below never runs on an empty list.
  if (!all_play_media(found)) return std::nullopt;
  std::vector<Row> rows;
  rows.push_back(setting_toggle(found, "Spotlight", Field::SpotlightOn, spotlight_of));
  if (std::all_of(found.begin(), found.end(), [](const Found& f) { return spotlight_of(*f.clip) != nullptr; })) {
    const Format plain{Format::Number{0}};
    // The amount is divided by 100 for the 0 to 1 slider, as glow strength is; softness and blur
    // are passed on in their stored units.
    rows.push_back(slider("Darken room", Field::SpotlightAmount,
                          shared_number(found, [](const Clip& c) { return spotlight_of(c)->amount / 100; }), 0, 1, 0.01,
                          Format{Format::Percent{0}}));
    rows.push_back(slider("Soft edge", Field::SpotlightSoftness,
                          shared_number(found, [](const Clip& c) { return spotlight_of(c)->softness; }), 0, 100, 1,
                          plain));
    rows.push_back(slider("Blur room", Field::SpotlightBlur,
                          shared_number(found, [](const Clip& c) { return spotlight_of(c)->blur; }), 0, 40, 1, plain));
    // Comes last and only when every clip has a spotlight; it is a single row however many takes
    // lack a matte.
    if (auto notice = vignette_notice(project, found, mattes)) rows.push_back(std::move(*notice));
  }
  return plain_card("Spotlight", std::move(rows));
}

}  // namespace corvelin::app::inspector::read
