#include "core/json/json.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/json/number_text.h"
#include "core/json/sorted_members.h"

namespace corvelin {

namespace {

// Doubles at or above this magnitude are not read as integers (a bound below 2^63).
constexpr double kIntegerLimit = 9.2e18;

std::optional<std::int64_t> whole_double(double d) {
  if (!(d > -kIntegerLimit && d < kIntegerLimit)) return std::nullopt;  // NaN fails too
  auto i = static_cast<std::int64_t>(d);
  if (static_cast<double>(i) != d) return std::nullopt;
  return i;
}

// Copies text of up to 24 bytes with fixed-size moves (two overlapping ones for most lengths)
// rather than a call to memcpy: parsed documents are mostly numbers of a few to 20 bytes.
void copy_short(char* dst, std::string_view t) {
  const char* src = t.data();
  const std::size_t n = t.size();
  if (n >= 16) {
    std::memcpy(dst, src, 16);
    std::memcpy(dst + n - 8, src + n - 8, 8);
  } else if (n >= 8) {
    std::memcpy(dst, src, 8);
    std::memcpy(dst + n - 8, src + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(dst, src, 4);
    std::memcpy(dst + n - 4, src + n - 4, 4);
  } else {
    for (std::size_t i = 0; i < n; ++i) dst[i] = src[i];
  }
}

}  // namespace

// A number costs no more than a string in a value, which stays at five words.
static_assert(sizeof(Num) <= sizeof(std::string) && sizeof(Json) <= 5 * sizeof(void*));

Num::Text::Text(std::string_view t) {
  if (t.size() <= kInline) {
    static_assert(kInline >= 16 && kInline <= 24);
    copy_short(bytes_, t);
    bytes_[kInline] = static_cast<char>(t.size());
    return;
  }
  char* data = new char[t.size()];
  std::memcpy(data, t.data(), t.size());
  const std::size_t size = t.size();
  std::memcpy(bytes_, &data, sizeof data);
  std::memcpy(bytes_ + sizeof data, &size, sizeof size);
  bytes_[kInline] = static_cast<char>(kOnHeap);
}

Num::Text::Text(Text&& other) noexcept {
  std::memcpy(bytes_, other.bytes_, sizeof bytes_);
  other.bytes_[kInline] = 0;
}

Num::Text& Num::Text::operator=(const Text& other) {
  if (this != &other) *this = Text(other.view());
  return *this;
}

Num::Text& Num::Text::operator=(Text&& other) noexcept {
  if (this != &other) {
    release();
    std::memcpy(bytes_, other.bytes_, sizeof bytes_);
    other.bytes_[kInline] = 0;
  }
  return *this;
}

void Num::Text::release() noexcept {
  if (!on_heap()) return;
  char* data = nullptr;
  std::memcpy(&data, bytes_, sizeof data);
  delete[] data;
  bytes_[kInline] = 0;
}

std::string_view Num::Text::view() const {
  if (!on_heap()) return std::string_view(bytes_, static_cast<unsigned char>(bytes_[kInline]));
  const char* data = nullptr;
  std::size_t size = 0;
  std::memcpy(&data, bytes_, sizeof data);
  std::memcpy(&size, bytes_ + sizeof data, sizeof size);
  return std::string_view(data, size);
}

std::optional<std::int64_t> Num::as_i64() const {
  switch (form_.index()) {
    case 0: return std::get<0>(form_);
    case 1: return whole_double(std::get<1>(form_));
    default: {
      const std::string_view t = std::get<2>(form_).view();
      if (auto i = parse_decimal_i64(t, /*allow_plus=*/true)) return i;
      auto d = decimal_to_double(t);
      if (!d) return std::nullopt;
      return whole_double(*d);
    }
  }
}

std::optional<double> Num::as_f64() const {
  switch (form_.index()) {
    case 0: return static_cast<double>(std::get<0>(form_));
    case 1: return std::get<1>(form_);
    default: {
      auto d = decimal_to_double(std::get<2>(form_).view());
      if (!d || !std::isfinite(*d)) return std::nullopt;
      return d;
    }
  }
}

bool operator==(const Num& a, const Num& b) {
  auto x = a.as_f64();
  auto y = b.as_f64();
  return x && y && *x == *y;
}

Object Object::from_members(std::vector<Member> members) {
  sorted_members::normalise(members);
  Object o;
  o.members_ = std::move(members);
  return o;
}

const Json* Object::find(std::string_view key) const {
  auto it = sorted_members::lower_bound(members_, key);
  if (it == members_.end() || it->key != key) return nullptr;
  return &it->value;
}

Json* Object::find(std::string_view key) { return const_cast<Json*>(static_cast<const Object*>(this)->find(key)); }

void Object::set(std::string key, Json value) {
  auto it = sorted_members::lower_bound(members_, key);
  if (it != members_.end() && it->key == key) {
    it->value = std::move(value);
  } else {
    members_.insert(it, Member{std::move(key), std::move(value)});
  }
}

bool Object::erase(std::string_view key) {
  auto it = sorted_members::lower_bound(members_, key);
  if (it == members_.end() || it->key != key) return false;
  members_.erase(it);
  return true;
}

bool operator==(const Object& a, const Object& b) {
  if (a.members_.size() != b.members_.size()) return false;
  for (std::size_t i = 0; i < a.members_.size(); ++i) {
    if (a.members_[i].key != b.members_[i].key || !(a.members_[i].value == b.members_[i].value)) return false;
  }
  return true;
}

bool operator==(const Json& a, const Json& b) {
  if (a.v_.index() != b.v_.index()) return false;
  switch (a.v_.index()) {
    case 0: return true;
    case 1: return std::get<1>(a.v_) == std::get<1>(b.v_);
    case 2: return std::get<2>(a.v_) == std::get<2>(b.v_);
    case 3: return std::get<3>(a.v_) == std::get<3>(b.v_);
    case 4: {
      const Array& x = std::get<4>(a.v_);
      const Array& y = std::get<4>(b.v_);
      if (x.size() != y.size()) return false;
      for (std::size_t i = 0; i < x.size(); ++i)
        if (!(x[i] == y[i])) return false;
      return true;
    }
    default: return std::get<5>(a.v_) == std::get<5>(b.v_);
  }
}

}  // namespace corvelin
