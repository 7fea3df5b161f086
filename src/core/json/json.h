#pragma once
// The one in-memory JSON value. Numbers are kept as read until a reader asks for them; objects keep
// their members sorted by the keys' bytes, one member per key.

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/json/compact_string.h"

namespace corvelin {

class ObjOut;

// A JSON number: an integer or double made by code, or the exact text the parser read.
class Num {
 public:
  Num() : Num(kInteger, std::int64_t{0}) {}
  static Num integer(std::int64_t v) { return Num(kInteger, v); }
  static Num floating(double v) { return Num(kDouble, v); }
  static Num text(std::string_view t) { return Num(CompactString(t)); }

  bool is_int() const { return bits_.tag() == kInteger; }
  bool is_double() const { return bits_.tag() == kDouble; }
  bool is_text() const { return !is_int() && !is_double(); }
  std::optional<std::int64_t> as_int_form() const {
    return is_int() ? std::optional<std::int64_t>(word<std::int64_t>()) : std::nullopt;
  }
  std::optional<double> as_double_form() const {
    return is_double() ? std::optional<double>(word<double>()) : std::nullopt;
  }
  std::optional<std::string_view> as_text_form() const {
    return is_text() ? std::optional<std::string_view>(bits_.view()) : std::nullopt;
  }

  // The number as a signed 64-bit integer when it is whole and in range (doubles below 9.2e18).
  std::optional<std::int64_t> as_i64() const;
  // The number as a double; none for text that reads as no number or as an infinity.
  std::optional<double> as_f64() const;

  // Equal when both read as doubles that compare equal.
  friend bool operator==(const Num& a, const Num& b);

 private:
  // The text's storage holds the integer or the double in its first bytes under a tag of its own: a number
  // is no bigger than a string, and a parsed number array stays compact.
  static constexpr unsigned char kInteger = 0xFE, kDouble = 0xFD;
  static_assert(kInteger > CompactString::kInline && kDouble > CompactString::kInline &&
                kInteger != CompactString::kOnHeap && kDouble != CompactString::kOnHeap);

  explicit Num(CompactString text) : bits_(std::move(text)) {}
  template <class T>
  Num(unsigned char tag, T v) {
    static_assert(sizeof(T) <= CompactString::kInline);
    std::memcpy(bits_.bytes_, &v, sizeof v);
    bits_.bytes_[CompactString::kInline] = static_cast<char>(tag);
  }
  template <class T>
  T word() const {
    T v;
    std::memcpy(&v, bits_.bytes_, sizeof v);
    return v;
  }

  CompactString bits_;
};

class Json;
struct Member;

using Array = std::vector<Json>;

// An object's members in ascending byte order of their keys, each key once.
class Object {
 public:
  // Special members are defined below Member, where the member type is complete.
  Object();
  ~Object();
  Object(const Object&);
  Object(Object&&) noexcept;
  Object& operator=(const Object&);
  Object& operator=(Object&&) noexcept;
  // Takes members in any order; sorts them stably and keeps the last of equal keys.
  static Object from_members(std::vector<Member> members);

  const Json* find(std::string_view key) const;
  Json* find(std::string_view key);
  // Stores the value under the key, replacing an earlier one.
  void set(std::string key, Json value);
  bool erase(std::string_view key);

  // Defined below Member: the member type must be complete first.
  std::size_t size() const;
  bool empty() const;
  std::vector<Member>::const_iterator begin() const;
  std::vector<Member>::const_iterator end() const;
  std::vector<Member>::iterator begin();
  std::vector<Member>::iterator end();
  const std::vector<Member>& members() const { return members_; }

  friend bool operator==(const Object& a, const Object& b);

 private:
  std::vector<Member> members_;
};

class Json {
 public:
  enum class Kind { Null, Bool, Num, String, Array, Object };
  using Value = std::variant<std::nullptr_t, bool, Num, CompactString, Array, Object>;

  Json() : v_(nullptr) {}
  Json(std::nullptr_t) : v_(nullptr) {}
  Json(bool b) : v_(b) {}
  Json(Num n) : v_(std::move(n)) {}
  Json(const std::string& s) : v_(std::in_place_index<3>, std::string_view(s)) {}
  Json(std::string_view s) : v_(std::in_place_index<3>, s) {}
  Json(const char* s) : v_(std::in_place_index<3>, std::string_view(s)) {}
  Json(CompactString s) : v_(std::move(s)) {}
  Json(Array a) : v_(std::move(a)) {}
  Json(Object o) : v_(std::move(o)) {}
  // Numbers made by code: integers keep the integer form, doubles the double form.
  template <class I>
    requires(std::is_integral_v<I> && !std::is_same_v<I, bool> && std::is_signed_v<I>)
  Json(I i) : v_(Num::integer(i)) {}
  Json(double d) : v_(Num::floating(d)) {}

  // The object holding exactly the members of a finished object writer, which it consumes.
  static Json from(ObjOut&& out);

  Kind kind() const { return static_cast<Kind>(v_.index()); }
  bool is_null() const { return v_.index() == 0; }
  bool is_bool() const { return v_.index() == 1; }
  bool is_num() const { return v_.index() == 2; }
  bool is_string() const { return v_.index() == 3; }
  bool is_array() const { return v_.index() == 4; }
  bool is_object() const { return v_.index() == 5; }

  const bool* as_bool() const { return std::get_if<1>(&v_); }
  const Num* as_num() const { return std::get_if<2>(&v_); }
  const CompactString* as_string() const { return std::get_if<3>(&v_); }
  const Array* as_array() const { return std::get_if<4>(&v_); }
  Array* as_array() { return std::get_if<4>(&v_); }
  const Object* as_object() const { return std::get_if<5>(&v_); }
  Object* as_object() { return std::get_if<5>(&v_); }

  const Value& value() const { return v_; }

  friend bool operator==(const Json& a, const Json& b);

 private:
  Value v_;
};

struct Member {
  std::string key;
  Json value;
};

inline Object::Object() = default;
inline Object::~Object() = default;
inline Object::Object(const Object&) = default;
inline Object::Object(Object&&) noexcept = default;
inline Object& Object::operator=(const Object&) = default;
inline Object& Object::operator=(Object&&) noexcept = default;
inline std::size_t Object::size() const { return members_.size(); }
inline bool Object::empty() const { return members_.empty(); }
inline std::vector<Member>::const_iterator Object::begin() const { return members_.begin(); }
inline std::vector<Member>::const_iterator Object::end() const { return members_.end(); }
inline std::vector<Member>::iterator Object::begin() { return members_.begin(); }
inline std::vector<Member>::iterator Object::end() { return members_.end(); }

}  // namespace corvelin
