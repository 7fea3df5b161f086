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
  // The text as read. Up to 23 bytes sit inline (every double's shortest text fits), longer text on the
  // heap, so a number is no bigger than a string handle and a parsed number array stays compact.
  class Text {
   public:
    explicit Text(std::string_view t);
    Text(const Text& other) : Text(other.view()) {}
    Text(Text&& other) noexcept;
    Text& operator=(const Text& other);
    Text& operator=(Text&& other) noexcept;
    ~Text() { release(); }

    std::string_view view() const;

   private:
    static constexpr std::size_t kInline = sizeof(char*) + sizeof(std::size_t) + 7;
    static constexpr unsigned char kOnHeap = 0xFF;

    bool on_heap() const { return static_cast<unsigned char>(bytes_[kInline]) == kOnHeap; }
    void release() noexcept;

    // Inline: the bytes, then their count in the last byte. On the heap: pointer and size, then kOnHeap.
    alignas(char*) char bytes_[kInline + 1];
  };
  using Form = std::variant<std::int64_t, double, Text>;

  Num() : form_(std::int64_t{0}) {}
  static Num integer(std::int64_t v) { return Num(Form(v)); }
  static Num floating(double v) { return Num(Form(v)); }
  static Num text(std::string_view t) { return Num(Form(Text(t))); }

  const Form& form() const { return form_; }
  bool is_int() const { return form_.index() == 0; }
  bool is_double() const { return form_.index() == 1; }
  bool is_text() const { return form_.index() == 2; }
  const std::int64_t* as_int_form() const { return std::get_if<0>(&form_); }
  const double* as_double_form() const { return std::get_if<1>(&form_); }
  std::optional<std::string_view> as_text_form() const {
    auto t = std::get_if<2>(&form_);
    return t ? std::optional<std::string_view>(t->view()) : std::nullopt;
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
  using Value = std::variant<std::nullptr_t, bool, Num, std::string, Array, Object>;

  Json() : v_(nullptr) {}
  Json(std::nullptr_t) : v_(nullptr) {}
  Json(bool b) : v_(b) {}
  Json(Num n) : v_(std::move(n)) {}
  Json(std::string s) : v_(std::move(s)) {}
  Json(std::string_view s) : v_(std::string(s)) {}
  Json(const char* s) : v_(std::string(s)) {}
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
