#pragma once
// Builds one JSON object for a record: members come out in the byte order of their keys whatever the
// order of the puts, the last put of a key wins, and an absent optional is left out (never null).
//
//   return Json::from(ObjOut().put("id", clip.id).put_opt("name", clip.name));

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/json/json_codec.h"

namespace corvelin {

class ObjOut {
 public:
  ObjOut() = default;
  ObjOut(const ObjOut&) = delete;
  ObjOut& operator=(const ObjOut&) = delete;
  ObjOut(ObjOut&&) = default;
  ObjOut& operator=(ObjOut&&) = default;

  template <class T>
  ObjOut& put(std::string_view key, const T& value) & {
    members_.push_back(Member{std::string(key), encode(value)});
    return *this;
  }
  template <class T>
  ObjOut&& put(std::string_view key, const T& value) && {
    return std::move(put(key, value));
  }

  template <class T>
  ObjOut& put_opt(std::string_view key, const std::optional<T>& value) & {
    if (value) put(key, *value);
    return *this;
  }
  template <class T>
  ObjOut&& put_opt(std::string_view key, const std::optional<T>& value) && {
    return std::move(put_opt(key, value));
  }

  ObjOut& put_json(std::string_view key, Json value) & {
    members_.push_back(Member{std::string(key), std::move(value)});
    return *this;
  }
  ObjOut&& put_json(std::string_view key, Json value) && { return std::move(put_json(key, std::move(value))); }

 private:
  friend class Json;

  template <class T>
  static Json encode(const T& value) {
    if constexpr (std::is_convertible_v<const T&, std::string_view> && !std::is_same_v<T, Json>)
      return Json(std::string(std::string_view(value)));
    else
      return JsonCodec<T>::write(value);
  }

  std::vector<Member> members_;
};

}  // namespace corvelin
