#pragma once
// The values made for the last few keys asked for, the most recently asked first: for work asked again and again
// with the same few arguments (a shape that stays put frame after frame), where a key that changes just makes its
// value anew and pushes the least recently asked out. Not locked: the owner keeps it on one thread or locks it.

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace corvelin {

template <class Key, class Value, std::size_t Most>
class RecentFew {
 public:
  static_assert(Most > 0);

  // The value kept for `key`, else make()'s, kept from then on. The reference holds until the next get.
  template <class Make>
  const Value& get(const Key& key, const Make& make) {
    const auto found = std::find_if(kept_.begin(), kept_.end(), [&](const auto& k) { return k.first == key; });
    if (found != kept_.end()) {
      std::rotate(kept_.begin(), found, found + 1);
      return kept_.front().second;
    }
    if (kept_.size() == Most) kept_.pop_back();
    kept_.insert(kept_.begin(), {key, make()});
    return kept_.front().second;
  }

  std::size_t size() const { return kept_.size(); }

 private:
  std::vector<std::pair<Key, Value>> kept_;
};

}  // namespace corvelin
