#pragma once
// Enumerations written as words. Each enumeration gives one table:
//
//   template <> struct EnumWords<MediaKind> {
//     static constexpr std::string_view type_name = "MediaKind";
//     static constexpr std::array words = {EnumWord{MediaKind::video, "video"}, ...};
//   };
//
// and gets its codec from here: a string naming a case reads as that case; any other string fails with
// "cannot initialize MediaKind from invalid String value {word}", any other kind with "expected a string".

#include <array>
#include <optional>
#include <string_view>

#include <fmt/format.h>

#include "core/json/json_codec.h"

namespace corvelin {

template <class E>
struct EnumWord {
  E value;
  std::string_view word;
};

template <class E>
struct EnumWords;

template <class E>
concept WordEnum = std::is_enum_v<E> && requires {
  { EnumWords<E>::type_name } -> std::convertible_to<std::string_view>;
  EnumWords<E>::words;
};

template <WordEnum E>
constexpr std::string_view word_of(E value) {
  for (const auto& entry : EnumWords<E>::words)
    if (entry.value == value) return entry.word;
  return {};
}

template <WordEnum E>
constexpr std::optional<E> from_word(std::string_view word) {
  for (const auto& entry : EnumWords<E>::words)
    if (entry.word == word) return entry.value;
  return std::nullopt;
}

// The reader behind every enumeration's codec. `type_name` is the name its error gives: a stored format that
// spells an enumeration with the same words may still name the type its own way.
template <WordEnum E>
Result<E, DecodeError> read_word(const Json& j, std::string_view type_name) {
  const auto* s = j.as_string();
  if (!s) return unexpected(DecodeError::create("expected a string"));
  if (auto v = from_word<E>(*s)) return *v;
  return unexpected(
      DecodeError::create(fmt::format("cannot initialize {} from invalid String value {}", type_name, *s)));
}

template <WordEnum E>
struct JsonCodec<E> {
  static Result<E, DecodeError> read(const Json& j) { return read_word<E>(j, EnumWords<E>::type_name); }
  static Json write(E value) { return Json(std::string(word_of(value))); }
};

}  // namespace corvelin
