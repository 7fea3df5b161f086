/*
 * Converts numbers on request, keeps object members searchable and compares whole trees. as_i64
 * and as_f64 branch on the form a Num holds, so text is parsed again at each call. Object lookups,
 * inserts and erasures share one binary search, which works only while the members stay sorted:
 * from_members normalises before storing, and set inserts at the position found. Equality descends
 * from Json through arrays and objects to Num, which compares through as_f64.
 */
#include "core/json/json.h"

#include <algorithm>
#include <cmath>

#include "core/json/number_text.h"
#include "core/json/sorted_members.h"

namespace corvelin {

namespace {

// Doubles at or above this magnitude are not read as integers (a bound below 2^63).
constexpr double kIntegerLimit = 9.2e18;

// The range check comes first because casting an out-of-range double or a NaN to an integer is
// undefined. Casting back then exposes a fraction: 1.5 becomes 1, and 1.0 differs from 1.5, so
// there is no result.
std::optional<std::int64_t> whole_double(double d) {
  if (!(d > -kIntegerLimit && d < kIntegerLimit)) return std::nullopt;  // NaN fails too
  auto i = static_cast<std::int64_t>(d);
  if (static_cast<double>(i) != d) return std::nullopt;
  return i;
}

}  // namespace

// A value is four words and a member (a key beside it) eight, so a parsed tree stays close to its text's size.
static_assert(sizeof(Num) == sizeof(CompactString) && sizeof(Json) == 4 * sizeof(void*) &&
              sizeof(Member) == 8 * sizeof(void*));

std::optional<std::int64_t> Num::as_i64() const {
  if (is_int()) return word<std::int64_t>();
  if (is_double()) return whole_double(word<double>());
  const std::string_view t = bits_.view();
  // Plain digits are tried first because a double would round long ones. Text such as 1e3 falls
  // through to the double and gives 1000.
  if (auto i = parse_decimal_i64(t, /*allow_plus=*/true)) return i;
  auto d = decimal_to_double(t);
  if (!d) return std::nullopt;
  return whole_double(*d);
}

std::optional<double> Num::as_f64() const {
  if (is_int()) return static_cast<double>(word<std::int64_t>());
  if (is_double()) return word<double>();
  auto d = decimal_to_double(bits_.view());
  // Only text is refused for being infinite; a double made by code was returned above unchanged.
  if (!d || !std::isfinite(*d)) return std::nullopt;
  return d;
}

bool operator==(const Num& a, const Num& b) {
  auto x = a.as_f64();
  auto y = b.as_f64();
  // Large integers can round together: 9007199254740993 equals 9007199254740992 here. A NaN equals
  // nothing, itself included.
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
  // The search stops at the first key not below the one sought, so with keys a and c a search for
  // b lands on c; hence the second test.
  if (it == members_.end() || it->key != key) return nullptr;
  return &it->value;
}

Json* Object::find(std::string_view key) { return const_cast<Json*>(static_cast<const Object*>(this)->find(key)); }

void Object::set(std::string key, Json value) {
  auto it = sorted_members::lower_bound(members_, key);
  if (it != members_.end() && it->key == key) {
    it->value = std::move(value);
  } else {
    // Inserting can move the other members, so pointers from an earlier find must not be kept
    // across this call.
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
  // Sorted, unique keys let members be compared by position, whatever order they were added in.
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
