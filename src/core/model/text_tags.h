#pragma once
// The kit tags a text clip carries: a tag in its tags list ("kit:color={brand.text}") ties a style
// attribute to a design token. Here: the tag form, and the lifting of references written straight into
// a text style into tags when a clip is read.

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json.h"
#include "core/model/clip.h"
#include "core/text/token_names.h"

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

// A text clip's kit tags as key -> token name (a later tag for a key wins); empty for other clips.
std::map<std::string, std::string> text_references(const Clip& clip);

}  // namespace corvelin
