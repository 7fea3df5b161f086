#pragma once
// The earlier editor's caption settings: whether captions show, their look, where they sit, how big
// they are, how many words make a line and the replacement texts of single words.
//
// Older documents said "position" ("top" or not) and "size" ("small", "large" or not) where newer ones
// store numbers; the numbers win when both are there, and only the numbers are written.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "core/json/enum_words.h"

namespace corvelin::format {

enum class EditCaptionsStyle { backdrop, highlight, mono, classic };

struct EditCaptions {
  bool enabled = false;
  EditCaptionsStyle style = EditCaptionsStyle::backdrop;
  double vertical_position = 0.88;  // fraction of the height from the top
  double font_scale = 1.0;
  std::int64_t max_words_per_line = 6;
  std::map<std::string, std::string> word_overrides{};  // word -> the text shown for it

  // Words per line within 1..12, position within 0.1..0.95, scale within 0.6..1.8 (non-finite numbers
  // back to their defaults), and overrides whose replacement is blank dropped.
  EditCaptions sanitized() const;

  friend bool operator==(const EditCaptions&, const EditCaptions&) = default;
};

}  // namespace corvelin::format

namespace corvelin {

template <>
struct EnumWords<format::EditCaptionsStyle> {
  using E = format::EditCaptionsStyle;
  static constexpr std::string_view type_name = "EditCaptionsStyle";
  static constexpr std::array words = {
      EnumWord<E>{E::backdrop, "backdrop"},
      EnumWord<E>{E::highlight, "highlight"},
      EnumWord<E>{E::mono, "mono"},
      EnumWord<E>{E::classic, "classic"},
  };
};

// Every key optional; an unknown "style" word is "backdrop". Writes "enabled", "style",
// "verticalPosition", "fontScale" and "maxWordsPerLine" always, "wordOverrides" when not empty.
template <>
struct JsonCodec<format::EditCaptions> {
  static Result<format::EditCaptions, DecodeError> read(const Json& j);
  static Json write(const format::EditCaptions& c);
};

}  // namespace corvelin
