#pragma once
// The dynamic JSON value that code builds, compares, diffs and patches. Unlike Json it keeps no number
// forms: every number is one double, so 1 and 1.0 are the same value. Objects keep their members in
// ascending byte order of the keys, one member per key. Equality is structural: numbers compare as
// doubles (NaN equals nothing, 0 equals -0), texts and keys byte for byte.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/json/decode_error.h"
#include "core/json/json.h"
#include "core/json/json_codec.h"
#include "core/json/obj.h"
#include "core/result.h"

namespace corvelin {

class JSONValue;
struct JSONMember;

using JSONArray = std::vector<JSONValue>;

// An object's members in ascending byte order of their keys, each key once.
class JSONObject {
 public:
  JSONObject() = default;
  // Takes members in any order; sorts them stably and keeps the last of equal keys.
  static JSONObject from_members(std::vector<JSONMember> members);

  const JSONValue* find(std::string_view key) const;
  JSONValue* find(std::string_view key);
  // Stores the value under the key, replacing an earlier one.
  void set(std::string key, JSONValue value);
  bool erase(std::string_view key);

  // Defined below JSONMember: clang instantiates the vector's constexpr members on sight, which needs
  // JSONMember complete.
  std::size_t size() const;
  bool empty() const;
  std::vector<JSONMember>::const_iterator begin() const;
  std::vector<JSONMember>::const_iterator end() const;
  std::vector<JSONMember>::iterator begin();
  std::vector<JSONMember>::iterator end();
  const std::vector<JSONMember>& members() const { return members_; }
  // Gives up the members, leaving the object empty.
  std::vector<JSONMember> take_members() &&;

  friend bool operator==(const JSONObject& a, const JSONObject& b);

 private:
  std::vector<JSONMember> members_;
};

class JSONValue {
 public:
  enum class Kind { Null, Bool, Number, String, Array, Object };
  using Value = std::variant<std::nullptr_t, bool, double, std::string, JSONArray, JSONObject>;

  // Defined below JSONMember, which must be complete before the variant's members are instantiated.
  JSONValue();
  JSONValue(std::nullptr_t);
  JSONValue(bool b);
  JSONValue(double d);
  JSONValue(std::string s);
  JSONValue(std::string_view s);
  JSONValue(const char* s);
  JSONValue(JSONArray a);
  JSONValue(JSONObject o);

  // Fails only on a number kept as text that reads as no finite double: "Unsupported JSON value" with
  // an empty path, wherever in the value the number sits.
  static Result<JSONValue, DecodeError> from_json(const Json& j);
  // Every number comes out in the double form.
  Json to_json() const;

  // The value of any writable type, through its own encoding. The system's writers only make numbers
  // that read as doubles, so a conversion failure here is a fault in a writer, not bad input: it is
  // reported as a broken invariant and the process stops.
  template <JsonWritable T>
  static JSONValue from(const T& value) {
    return from_encoding(JsonCodec<T>::write(value));
  }
  // A double as it stands, NaN and the infinities included.
  static JSONValue from(double d);

  // The value read as T, with T's error (its path counted from the root of this value).
  template <JsonReadable T>
  Result<T, DecodeError> decode() const {
    return JsonCodec<T>::read(to_json());
  }

  Kind kind() const { return static_cast<Kind>(v_.index()); }
  bool is_null() const { return v_.index() == 0; }
  bool is_bool() const { return v_.index() == 1; }
  bool is_number() const { return v_.index() == 2; }
  bool is_string() const { return v_.index() == 3; }
  bool is_array() const { return v_.index() == 4; }
  bool is_object() const { return v_.index() == 5; }

  const bool* as_bool() const { return std::get_if<1>(&v_); }
  const double* as_number() const { return std::get_if<2>(&v_); }
  const std::string* as_string() const { return std::get_if<3>(&v_); }
  const JSONArray* as_array() const { return std::get_if<4>(&v_); }
  JSONArray* as_array() { return std::get_if<4>(&v_); }
  const JSONObject* as_object() const { return std::get_if<5>(&v_); }
  JSONObject* as_object() { return std::get_if<5>(&v_); }

  const Value& value() const { return v_; }

  friend bool operator==(const JSONValue& a, const JSONValue& b);

 private:
  static JSONValue from_encoding(const Json& encoded);

  Value v_;
};

struct JSONMember {
  std::string key;
  JSONValue value;

  friend bool operator==(const JSONMember&, const JSONMember&) = default;
};

inline JSONValue::JSONValue() : v_(nullptr) {}
inline JSONValue::JSONValue(std::nullptr_t) : v_(nullptr) {}
inline JSONValue::JSONValue(bool b) : v_(b) {}
inline JSONValue::JSONValue(double d) : v_(d) {}
inline JSONValue::JSONValue(std::string s) : v_(std::move(s)) {}
inline JSONValue::JSONValue(std::string_view s) : v_(std::string(s)) {}
inline JSONValue::JSONValue(const char* s) : v_(std::string(s)) {}
inline JSONValue::JSONValue(JSONArray a) : v_(std::move(a)) {}
inline JSONValue::JSONValue(JSONObject o) : v_(std::move(o)) {}
inline JSONValue JSONValue::from(double d) { return JSONValue(d); }

inline std::size_t JSONObject::size() const { return members_.size(); }
inline bool JSONObject::empty() const { return members_.empty(); }
inline std::vector<JSONMember>::const_iterator JSONObject::begin() const { return members_.begin(); }
inline std::vector<JSONMember>::const_iterator JSONObject::end() const { return members_.end(); }
inline std::vector<JSONMember>::iterator JSONObject::begin() { return members_.begin(); }
inline std::vector<JSONMember>::iterator JSONObject::end() { return members_.end(); }
inline std::vector<JSONMember> JSONObject::take_members() && { return std::move(members_); }

template <>
struct JsonCodec<JSONValue> {
  static Result<JSONValue, DecodeError> read(const Json& j) { return JSONValue::from_json(j); }
  static Json write(const JSONValue& v) { return v.to_json(); }
};

// A required JSONValue member takes null as the null value: a patch of null is a patch.
template <>
inline constexpr bool kRequiredAcceptsNull<JSONValue> = true;

}  // namespace corvelin
