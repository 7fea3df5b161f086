#pragma once
// A small map from text keys to values that keeps at most `limit` entries and drops the one inserted first
// beyond that. Reading never reorders: what is evicted depends only on the order of first insertion.

#include <cstddef>
#include <deque>
#include <string>
#include <unordered_map>
#include <utility>

namespace corvelin {

template <class T>
class LimitedCache {
 public:
  explicit LimitedCache(std::size_t limit) : limit_(limit) {}

  const T* find(const std::string& key) const {
    const auto it = map_.find(key);
    return it == map_.end() ? nullptr : &it->second;
  }

  // A key already present keeps its place in the order; its value is replaced.
  void set(const std::string& key, T value) {
    if (map_.insert_or_assign(key, std::move(value)).second) order_.push_back(key);
    while (order_.size() > limit_) {
      map_.erase(order_.front());
      order_.pop_front();
    }
  }

  void clear() {
    order_.clear();
    map_.clear();
  }

  std::size_t size() const { return map_.size(); }
  std::size_t limit() const { return limit_; }

 private:
  std::deque<std::string> order_;
  std::unordered_map<std::string, T> map_;
  std::size_t limit_;
};

}  // namespace corvelin
