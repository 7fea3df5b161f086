#pragma once
// The one in-memory JSON value. Numbers are kept as read until a reader asks for them; objects keep
// their members sorted by the keys' bytes, one member per key.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace corvelin {

class ObjOut;

// A JSON number: an integer or double made by code, or the exact text the parser read.
class Num {
 public:
  struct Text {
    std::string text;
  };
  using Form = std::variant<std::int64_t, double, Text>;

  Num() : form_(std::int64_t{0}) {}
  static Num integer(std::int64_t v) { return Num(Form(v)); }
  static Num floating(double v) { return Num(Form(v)); }
  static Num text(std::string t) { return Num(Form(Text{std::move(t)})); }

  const Form& form() const { return form_; }
  bool is_int() const { return form_.index() == 0; }
  bool is_double() const { return form_.index() == 1; }
  bool is_text() const { return form_.index() == 2; }
  const std::int64_t* as_int_form() const { return std::get_if<0>(&form_); }
  const double* as_double_form() const { return std::get_if<1>(&form_); }
  const std::string* as_text_form() const {
    auto t = std::get_if<2>(&form_);
    return t ? &t->text : nullptr;
  }

  // The number as a signed 64-bit integer when it is whole and in range (doubles below 9.2e18).
  std::optional<std::int64_t> as_i64() const;
  // The number as a double; none for text that reads as no number or as an infinity.
  std::optional<double> as_f64() const;

  // Equal when both read as doubles that compare equal.
  friend bool operator==(const Num& a, const Num& b);

 private:
  explicit Num(Form f) : form_(std::move(f)) {}
  Form form_;
};

class Json;
struct Member;

using Array = std::vector<Json>;

// An object's members in ascending byte order of their keys, each key once.
class Object {
 public:
  Object() = default;
  // Takes members in any order; sorts them stably and keeps the last of equal keys.
  static Object from_members(std::vector<Member> members);

  const Json* find(std::string_view key) const;
  Json* find(std::string_view key);
  // Stores the value under the key, replacing an earlier one.
  void set(std::string key, Json value);
  bool erase(std::string_view key);

  // Defined below Member: clang instantiates the vector's constexpr members on sight, which needs
  // Member complete.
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
  using Value = std::variant<std::nullptr_t, bool, Num, std::string, Array, Object>;

  // The constructors are defined below Member, which must be complete before the variant's members
  // are instantiated (clang does that on sight).
  Json();
  Json(std::nullptr_t);
  Json(bool b);
  Json(Num n);
  Json(std::string s);
  Json(std::string_view s);
  Json(const char* s);
  Json(Array a);
  Json(Object o);
  // Numbers made by code: integers keep the integer form, doubles the double form.
  template <class I>
    requires(std::is_integral_v<I> && !std::is_same_v<I, bool> && std::is_signed_v<I>)
  Json(I i);
  Json(double d);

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
  const std::string* as_string() const { return std::get_if<3>(&v_); }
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

inline Json::Json() : v_(nullptr) {}
inline Json::Json(std::nullptr_t) : v_(nullptr) {}
inline Json::Json(bool b) : v_(b) {}
inline Json::Json(Num n) : v_(std::move(n)) {}
inline Json::Json(std::string s) : v_(std::move(s)) {}
inline Json::Json(std::string_view s) : v_(std::string(s)) {}
inline Json::Json(const char* s) : v_(std::string(s)) {}
inline Json::Json(Array a) : v_(std::move(a)) {}
inline Json::Json(Object o) : v_(std::move(o)) {}
template <class I>
  requires(std::is_integral_v<I> && !std::is_same_v<I, bool> && std::is_signed_v<I>)
inline Json::Json(I i) : v_(Num::integer(i)) {}
inline Json::Json(double d) : v_(Num::floating(d)) {}

inline std::size_t Object::size() const { return members_.size(); }
inline bool Object::empty() const { return members_.empty(); }
inline std::vector<Member>::const_iterator Object::begin() const { return members_.begin(); }
inline std::vector<Member>::const_iterator Object::end() const { return members_.end(); }
inline std::vector<Member>::iterator Object::begin() { return members_.begin(); }
inline std::vector<Member>::iterator Object::end() { return members_.end(); }

}  // namespace corvelin
