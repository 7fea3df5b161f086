#pragma once
// Keyed members held in a flat vector sorted by the keys' bytes, one member per key: the storage of
// JSON objects and dynamic JSON objects alike. M is any type with a `key` text member.

#include <algorithm>
#include <string_view>
#include <vector>

namespace corvelin::sorted_members {

// Byte order: string_view compares with char_traits<char>, which compares as unsigned char. Keys mostly
// differ in their first byte, so that is compared before the call of memcmp a whole comparison makes.
inline bool key_less(std::string_view a, std::string_view b) {
  if (!a.empty() && !b.empty() && a[0] != b[0]) {
    return static_cast<unsigned char>(a[0]) < static_cast<unsigned char>(b[0]);
  }
  return a < b;
}

// Sorts members given in any order, stably, keeping the last of each run of equal keys.
template <class M>
void normalise(std::vector<M>& members) {
  // Sorted and unique is the common case for our own documents: check it before sorting.
  bool strictly_ascending = true;
  for (std::size_t i = 1; i < members.size(); ++i) {
    if (!key_less(members[i - 1].key, members[i].key)) {
      strictly_ascending = false;
      break;
    }
  }
  if (strictly_ascending) return;
  if (members.size() <= 32) {
    // Small objects: a stable insertion sort in place, without stable_sort's buffer.
    for (std::size_t i = 1; i < members.size(); ++i) {
      if (!key_less(members[i].key, members[i - 1].key)) continue;
      M m = std::move(members[i]);
      std::size_t j = i;
      for (; j > 0 && key_less(m.key, members[j - 1].key); --j) members[j] = std::move(members[j - 1]);
      members[j] = std::move(m);
    }
  } else {
    std::stable_sort(members.begin(), members.end(), [](const M& a, const M& b) { return key_less(a.key, b.key); });
  }
  std::size_t out = 0;
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (i + 1 < members.size() && members[i].key == members[i + 1].key) continue;
    if (out != i) members[out] = std::move(members[i]);
    ++out;
  }
  members.resize(out);
}

// The first member whose key is not below `key`.
template <class Members>
auto lower_bound(Members& members, std::string_view key) {
  return std::lower_bound(members.begin(), members.end(), key,
                          [](const auto& m, std::string_view k) { return key_less(m.key, k); });
}

}  // namespace corvelin::sorted_members
