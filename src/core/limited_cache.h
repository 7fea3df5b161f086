#pragma once
// A small map from text keys to values that keeps at most `limit` entries and drops the one inserted first
// beyond that. Reading never reorders: what is evicted depends only on the order of first insertion. A cache
// of pictures is also given a byte budget and a measure of its values: beyond the budget the oldest entries
// leave too, though the entry just set always stays.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <string>
#include <unordered_map>
#include <utility>

namespace corvelin {

template <class T>
class LimitedCache {
 public:
  // The bytes a value holds.
  using Measure = std::function<std::uint64_t(const T&)>;

  explicit LimitedCache(std::size_t limit) : limit_(limit) {}
  LimitedCache(std::size_t limit, std::uint64_t most_bytes, Measure measure)
      : limit_(limit), most_bytes_(most_bytes), measure_(std::move(measure)) {}

  const T* find(const std::string& key) const {
    const auto it = map_.find(key);
    return it == map_.end() ? nullptr : &it->second.value;
  }

  // A key already present keeps its place in the order; its value is replaced.
  void set(const std::string& key, T value) {
    const std::uint64_t size = measure_ ? measure_(value) : 0;
    if (const auto it = map_.find(key); it != map_.end()) {
      bytes_ -= it->second.bytes;
      it->second = Entry{std::move(value), size};
    } else {
      map_.emplace(key, Entry{std::move(value), size});
      order_.push_back(key);
    }
    bytes_ += size;
    while (order_.size() > limit_) leave(order_.begin());
    for (auto oldest = order_.begin(); bytes_ > most_bytes_ && oldest != order_.end();) {
      if (*oldest == key) {
        ++oldest;
      } else {
        oldest = leave(oldest);
      }
    }
  }

  void clear() {
    order_.clear();
    map_.clear();
    bytes_ = 0;
  }

  std::size_t size() const { return map_.size(); }
  std::size_t limit() const { return limit_; }
  // What the values hold by the measure; 0 without one.
  std::uint64_t bytes() const { return bytes_; }

 private:
  struct Entry {
    T value;
    std::uint64_t bytes = 0;
  };

  typename std::deque<std::string>::iterator leave(typename std::deque<std::string>::iterator at) {
    if (const auto it = map_.find(*at); it != map_.end()) {
      bytes_ -= it->second.bytes;
      map_.erase(it);
    }
    return order_.erase(at);
  }

  std::deque<std::string> order_;
  std::unordered_map<std::string, Entry> map_;
  std::size_t limit_;
  std::uint64_t most_bytes_ = std::numeric_limits<std::uint64_t>::max();
  Measure measure_;
  std::uint64_t bytes_ = 0;
};

}  // namespace corvelin
