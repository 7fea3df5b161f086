#pragma once
// References to design tokens held in clips. A text clip follows a token for a style attribute through a
// kit tag in its tags list ("kit:color={brand.text}"); a section card names tokens in its parameters
// ("{brand.accent}"). Here: the tag form, the defaults a new section card gets, and the lifting of
// references written straight into a text style into tags when a clip is read.

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json.h"
#include "core/kit/kit_tokens.h"
#include "core/kit/token_names.h"
#include "core/model/clip.h"
#include "core/model/param_value.h"

namespace corvelin {

struct TextTagKey {
  std::string_view key;
  TokenKind kind;
};

// The text-style attributes a kit tag may set, in order.
inline constexpr std::array<TextTagKey, 4> kTextTagKeys = {{
    {"color", TokenKind::Colour},
    {"backgroundColor", TokenKind::Colour},
    {"strokeColor", TokenKind::Colour},
    {"font", TokenKind::Font},
}};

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

struct KitTag {
  std::string key;    // a text-style attribute of kTextTagKeys
  std::string token;  // the token name, without braces

  friend bool operator==(const KitTag&, const KitTag&) = default;
};

// The key and token of a well-formed kit tag: "kit:", a text-style key, "=" and a reference with a
// valid token name, nothing around it; none otherwise.
std::optional<KitTag> parse_tag(std::string_view tag);

// Drops every kit tag for the key (malformed tags and other keys stay, in order) and, with a token,
// appends the tag for it.
void set_text_tag(std::vector<std::string>& tags, std::string_view key, const std::optional<std::string>& token);

// For the JSON of a clip whose text style holds references for tagged attributes ("color":
// "{brand.accent}"): the same JSON with those attributes out of the style and their kit tags in "tags"
// (whose entries that are not texts are dropped). None when there is nothing to lift.
std::optional<Json> lift_text_references(const Json& clip);

// Adds the reference of each section-card token the parameters do not set; set entries stay.
void card_defaults(std::map<std::string, ParamValue>& params);

// A text clip's kit tags as key -> token name (a later tag for a key wins); empty for other clips.
std::map<std::string, std::string> text_references(const Clip& clip);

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
