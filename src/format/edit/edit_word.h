#pragma once
// Enumerations the earlier editor's documents share with the project model (the layout anchor, fit, shape
// and split axis). The documents spell them with the same words, but their read errors name the earlier
// editor's types ("cannot initialize EditLayoutAnchor from invalid String value middle"). A document's
// reader therefore reads a shared enumeration as EditWord<E>; writing needs no wrapper.

#include <string_view>
#include <utility>

#include "core/json/enum_words.h"

namespace corvelin::format {

// The earlier editor's name for a shared enumeration, specialised beside the records that hold it.
template <class E>
inline constexpr std::string_view kEditTypeName{};

template <WordEnum E>
struct EditWord {
  E value;
};

}  // namespace corvelin::format

namespace corvelin {

template <WordEnum E>
struct JsonCodec<format::EditWord<E>> {
  static_assert(!format::kEditTypeName<E>.empty(), "name the enumeration with kEditTypeName");

  static Result<format::EditWord<E>, DecodeError> read(const Json& j) {
    auto word = read_word<E>(j, format::kEditTypeName<E>);
    if (!word) return unexpected(std::move(word).error());
    return format::EditWord<E>{*word};
  }
};

}  // namespace corvelin
