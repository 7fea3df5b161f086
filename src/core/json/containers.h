#pragma once
// Lists as JSON arrays and text-keyed maps as JSON objects, for any element type with a codec.
// Reading stops at the first failing element ("[i]" put in front of its path) or member (its key put
// in front); nothing partial is returned.

#include <map>
#include <string>
#include <vector>

#include "core/json/json_codec.h"

namespace corvelin {

template <class T>
struct JsonCodec<std::vector<T>> {
  static Result<std::vector<T>, DecodeError> read(const Json& j)
    requires JsonReadable<T>
  {
    const Array* a = j.as_array();
    if (!a) return unexpected(DecodeError::create("expected an array"));
    std::vector<T> out;
    if (a->empty()) return out;
    out.reserve(a->size());
    for (std::size_t i = 0; i < a->size(); ++i) {
      auto element = JsonCodec<T>::read((*a)[i]);
      if (!element) return unexpected(std::move(element).error().at(DecodeError::index_step(i)));
      out.push_back(std::move(element).value());
    }
    return out;
  }

  static Json write(const std::vector<T>& list)
    requires JsonWritable<T>
  {
    Array a;
    a.reserve(list.size());
    for (const auto& element : list) a.push_back(JsonCodec<T>::write(element));
    return Json(std::move(a));
  }
};

template <class T>
struct JsonCodec<std::map<std::string, T>> {
  static Result<std::map<std::string, T>, DecodeError> read(const Json& j)
    requires JsonReadable<T>
  {
    const Object* o = j.as_object();
    if (!o) return unexpected(DecodeError::create("expected an object"));
    std::map<std::string, T> out;
    // Members arrive in key order: each insertion goes at the end.
    for (const Member& m : *o) {
      auto value = JsonCodec<T>::read(m.value);
      if (!value) return unexpected(std::move(value).error().at(m.key));
      out.emplace_hint(out.end(), m.key, std::move(value).value());
    }
    return out;
  }

  static Json write(const std::map<std::string, T>& map)
    requires JsonWritable<T>
  {
    std::vector<Member> members;
    members.reserve(map.size());
    for (const auto& [key, value] : map) members.push_back(Member{key, JsonCodec<T>::write(value)});
    return Json(Object::from_members(std::move(members)));
  }
};

}  // namespace corvelin
