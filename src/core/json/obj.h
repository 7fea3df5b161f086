#pragma once
// A read-only view of one JSON object and the four field readers every record reader is built from:
//   req      required: missing -> "no value for key \"k\"", null -> "null for key \"k\"";
//   opt      optional: missing or null -> none;
//   get_or   as opt, with a default made only when the field is missing or null;
//   lenient  as opt, and a value that cannot be read is dropped too.
// Every error a reader passes on has the key put in front of its path.

#include <optional>
#include <string_view>
#include <type_traits>

#include <fmt/format.h>

#include "core/json/json_codec.h"

namespace corvelin {

// Types whose required fields take a null as a value rather than refusing it (the dynamic JSON value).
template <class T>
inline constexpr bool kRequiredAcceptsNull = false;

class Obj {
 public:
  // Fails with "expected an object" for any other kind of value.
  static Result<Obj, DecodeError> of(const Json& j) {
    if (const Object* o = j.as_object()) return Obj(*o);
    return unexpected(DecodeError::create("expected an object"));
  }
  explicit Obj(const Object& o) : o_(&o) {}

  const Json* raw(std::string_view key) const { return o_->find(key); }
  bool contains(std::string_view key) const { return raw(key) != nullptr; }
  const Object& object() const { return *o_; }

  template <JsonReadable T>
  Result<T, DecodeError> req(std::string_view key) const {
    const Json* v = raw(key);
    if (!v) return unexpected(DecodeError::create(fmt::format("no value for key \"{}\"", key)).at(key));
    if (v->is_null() && !kRequiredAcceptsNull<T>)
      return unexpected(DecodeError::create(fmt::format("null for key \"{}\"", key)).at(key));
    return read_at<T>(*v, key);
  }

  template <JsonReadable T>
  Result<std::optional<T>, DecodeError> opt(std::string_view key) const {
    const Json* v = raw(key);
    if (!v || v->is_null()) return std::optional<T>();
    auto r = read_at<T>(*v, key);
    if (!r) return unexpected(std::move(r).error());
    return std::optional<T>(std::move(r).value());
  }

  // `fallback` is a value convertible to T or a callable giving one; a callable runs only when needed.
  template <JsonReadable T, class D>
  Result<T, DecodeError> get_or(std::string_view key, D&& fallback) const {
    const Json* v = raw(key);
    if (!v || v->is_null()) {
      if constexpr (std::is_invocable_v<D>)
        return T(std::forward<D>(fallback)());
      else
        return T(std::forward<D>(fallback));
    }
    return read_at<T>(*v, key);
  }

  template <JsonReadable T>
  std::optional<T> lenient(std::string_view key) const {
    const Json* v = raw(key);
    if (!v || v->is_null()) return std::nullopt;
    auto r = JsonCodec<T>::read(*v);
    if (!r) return std::nullopt;
    return std::move(r).value();
  }

 private:
  template <class T>
  static Result<T, DecodeError> read_at(const Json& v, std::string_view key) {
    auto r = JsonCodec<T>::read(v);
    if (!r) return unexpected(std::move(r).error().at(key));
    return r;
  }

  const Object* o_;
};

}  // namespace corvelin
