#pragma once
// The Unicode 17.0 character properties behind the asset library's text rules, read from tables generated
// into unicode17_tables.inc by tools/gen_asset_unicode_tables.sh. The system's ICU is Unicode 15.0 and has no
// Indic conjunct property, which user-perceived characters need, so these rules carry their own data; case
// mapping stays with ICU (core/text).

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace corvelin::unicode17 {

inline constexpr std::string_view kVersion = "17.0.0";

enum class GraphemeBreak : std::uint8_t {
  Other,
  CR,
  LF,
  Control,
  Extend,
  ZWJ,
  RegionalIndicator,
  Prepend,
  SpacingMark,
  L,
  V,
  T,
  LV,
  LVT,
};

enum class ConjunctBreak : std::uint8_t { None, Consonant, Extend, Linker };

// The properties of one code point, packed as the generated tables hold them.
struct CharacterProperties {
  std::uint16_t bits = 0;

  GraphemeBreak grapheme_break() const { return static_cast<GraphemeBreak>(bits & 0xF); }
  ConjunctBreak conjunct_break() const { return static_cast<ConjunctBreak>((bits >> 4) & 0x3); }
  bool extended_pictographic() const { return (bits >> 6) & 1; }
  bool grapheme_extend() const { return (bits >> 7) & 1; }
  bool emoji() const { return (bits >> 8) & 1; }
  bool emoji_presentation() const { return (bits >> 9) & 1; }
  // General category L (letters), M (marks) or N (numbers).
  bool letter_mark_or_number() const { return (bits >> 10) & 1; }
  bool changes_when_lowercased() const { return (bits >> 11) & 1; }
  // Has an entry in the fold map.
  bool folds() const { return (bits >> 12) & 1; }
};

// Everything false (Grapheme_Cluster_Break Other) above U+10FFFF.
CharacterProperties properties_of(char32_t c);

struct FoldEntry {
  std::uint16_t key;
  std::uint16_t replacement;
};

// The accent fold's 808 entries, ascending by key.
std::span<const FoldEntry> fold_map();

// The fold map's replacement of the character, or none when it has no entry.
std::optional<char32_t> fold_replacement(char32_t c);

}  // namespace corvelin::unicode17
