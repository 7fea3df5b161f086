#pragma once
// References to design tokens held in clips. A text clip follows a token for a style attribute through a
// kit tag in its tags list (the tag form is in model/text_tags.h); a section card names tokens in its
// parameters ("{brand.accent}"). Here: the defaults a new title and a new section card get.

#include <array>
#include <map>
#include <string>
#include <string_view>

#include "core/kit/kit_tokens.h"
#include "core/model/clip.h"
#include "core/params/param_value.h"
#include "core/text/token_names.h"

namespace corvelin {

struct SectionCardToken {
  std::string_view param;
  TokenKind kind;
  std::string_view token;
};

// The section card's parameters that follow the kit, with the token each follows by default.
inline constexpr std::array<SectionCardToken, 5> kSectionCardTokens = {{
    {"accent", TokenKind::Colour, "brand.accent"},
    {"band2", TokenKind::Colour, "brand.accentBright"},
    {"band3", TokenKind::Colour, "brand.accentDeep"},
    {"background", TokenKind::Colour, "brand.background"},
    {"font", TokenKind::Font, "type.heading"},
}};

// Adds the reference of each section-card token the parameters do not set; set entries stay.
void card_defaults(std::map<std::string, ParamValue>& params);

// Ties a text clip's heading font and text colour (with `callout`, also its box colour) to the kit,
// unless a kit tag or the clip's own style already sets that attribute. Whether a tag was added;
// other clips are left alone.
bool title_defaults(Clip& clip, bool callout);

// What a text clip newly put on a project that follows a kit gets: the title defaults for plain
// titles and the label, section-header, version and callout presets (the callout also its box
// colour). Captions with timed words, other presets and other clips are left alone. Whether a tag was
// added.
bool new_clip_on_kit_project(Clip& clip);

}  // namespace corvelin
