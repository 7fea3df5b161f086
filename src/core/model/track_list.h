#pragma once
// A project's list of tracks, shared between copies track by track. Copying a list copies pointers; the
// first mutable access to a track that another list still holds copies that one track, so an edit pays
// for the tracks it touches and every other track stays shared with the revision it came from. Value
// semantics hold: a copy compares equal, and an edit on one copy never shows in another.
//
// The interface is the part of std::vector the code uses. Const access (a const list, const iterators)
// never copies. Mutable access (non-const operator[], at, front, back, dereferencing a mutable iterator)
// gives the list its own copy of that track first when it is shared. Hence the rule for callers: a
// mutable reference is good until the list, or the project holding it, is next copied; writing through it
// after that copy would write into the track the copy shares. And a const reference taken from a shared
// track keeps showing that track, not the list's own copy made by a later mutable access.

#include <atomic>
#include <compare>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/json/json_codec.h"
#include "core/model/track.h"

namespace corvelin {

class TrackList {
  using Slot = std::shared_ptr<Track>;
  using Slots = std::vector<Slot>;

 public:
  using value_type = Track;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using reference = Track&;
  using const_reference = const Track&;

  template <bool Const>
  class basic_iterator {
    using At = std::conditional_t<Const, Slots::const_iterator, Slots::iterator>;

   public:
    using iterator_concept = std::random_access_iterator_tag;
    using iterator_category = std::random_access_iterator_tag;
    using value_type = Track;
    using difference_type = std::ptrdiff_t;
    using reference = std::conditional_t<Const, const Track&, Track&>;
    using pointer = std::conditional_t<Const, const Track*, Track*>;

    basic_iterator() = default;
    explicit basic_iterator(At at) : at_(at) {}
    template <bool Other>
      requires(Const && !Other)
    basic_iterator(const basic_iterator<Other>& other) : at_(other.at_) {}

    reference operator*() const {
      if constexpr (Const)
        return **at_;
      else
        return TrackList::own(*at_);
    }
    pointer operator->() const { return &**this; }
    reference operator[](difference_type n) const { return *(*this + n); }

    basic_iterator& operator++() { return ++at_, *this; }
    basic_iterator operator++(int) { return basic_iterator(at_++); }
    basic_iterator& operator--() { return --at_, *this; }
    basic_iterator operator--(int) { return basic_iterator(at_--); }
    basic_iterator& operator+=(difference_type n) { return at_ += n, *this; }
    basic_iterator& operator-=(difference_type n) { return at_ -= n, *this; }
    friend basic_iterator operator+(basic_iterator it, difference_type n) { return it += n; }
    friend basic_iterator operator+(difference_type n, basic_iterator it) { return it += n; }
    friend basic_iterator operator-(basic_iterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const basic_iterator& a, const basic_iterator& b) { return a.at_ - b.at_; }
    friend bool operator==(const basic_iterator& a, const basic_iterator& b) { return a.at_ == b.at_; }
    friend auto operator<=>(const basic_iterator& a, const basic_iterator& b) { return a.at_ <=> b.at_; }

   private:
    friend class TrackList;
    template <bool>
    friend class basic_iterator;
    At at_{};
  };

  using iterator = basic_iterator<false>;
  using const_iterator = basic_iterator<true>;
  using reverse_iterator = std::reverse_iterator<iterator>;
  using const_reverse_iterator = std::reverse_iterator<const_iterator>;

  TrackList() = default;
  TrackList(std::initializer_list<Track> tracks) : TrackList(tracks.begin(), tracks.end()) {}
  TrackList(std::vector<Track> tracks) {  // NOLINT: a vector of tracks is a track list
    slots_.reserve(tracks.size());
    for (Track& t : tracks) slots_.push_back(std::make_shared<Track>(std::move(t)));
  }
  template <std::input_iterator It>
  TrackList(It first, It last) {
    assign(first, last);
  }

  template <std::input_iterator It>
  void assign(It first, It last) {
    Slots slots;
    for (; first != last; ++first) slots.push_back(std::make_shared<Track>(*first));
    slots_ = std::move(slots);
  }

  size_type size() const { return slots_.size(); }
  bool empty() const { return slots_.empty(); }
  void reserve(size_type n) { slots_.reserve(n); }
  void clear() { slots_.clear(); }

  const Track& operator[](size_type i) const { return *slots_[i]; }
  Track& operator[](size_type i) { return own(slots_[i]); }
  const Track& at(size_type i) const { return *slots_.at(i); }
  Track& at(size_type i) { return own(slots_.at(i)); }
  const Track& front() const { return *slots_.front(); }
  Track& front() { return own(slots_.front()); }
  const Track& back() const { return *slots_.back(); }
  Track& back() { return own(slots_.back()); }

  iterator begin() { return iterator(slots_.begin()); }
  iterator end() { return iterator(slots_.end()); }
  const_iterator begin() const { return const_iterator(slots_.begin()); }
  const_iterator end() const { return const_iterator(slots_.end()); }
  const_iterator cbegin() const { return begin(); }
  const_iterator cend() const { return end(); }
  reverse_iterator rbegin() { return reverse_iterator(end()); }
  reverse_iterator rend() { return reverse_iterator(begin()); }
  const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
  const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

  void push_back(const Track& t) { slots_.push_back(std::make_shared<Track>(t)); }
  void push_back(Track&& t) { slots_.push_back(std::make_shared<Track>(std::move(t))); }
  template <class... Args>
  Track& emplace_back(Args&&... args) {
    return *slots_.emplace_back(std::make_shared<Track>(std::forward<Args>(args)...));
  }
  iterator insert(const_iterator pos, Track t) {
    return iterator(slots_.insert(pos.at_, std::make_shared<Track>(std::move(t))));
  }
  iterator erase(const_iterator pos) { return iterator(slots_.erase(pos.at_)); }
  iterator erase(const_iterator first, const_iterator last) { return iterator(slots_.erase(first.at_, last.at_)); }
  void pop_back() { slots_.pop_back(); }
  void resize(size_type n) {
    if (n <= slots_.size()) {
      slots_.erase(slots_.begin() + static_cast<difference_type>(n), slots_.end());
      return;
    }
    slots_.reserve(n);
    while (slots_.size() < n) slots_.push_back(std::make_shared<Track>());
  }
  void swap(TrackList& other) noexcept { slots_.swap(other.slots_); }
  // Takes the track at `from` out and puts it back at `to` (an index of the list without it), the others
  // keeping their order. The track itself is not touched, so a shared one stays shared.
  void move_to(size_type from, size_type to);

  // Whether the track at `i` is the very track at `j` of `other` (shared, so equal without looking).
  bool shares(size_type i, const TrackList& other, size_type j) const { return slots_[i] == other.slots_[j]; }

  // Track by track; a track shared by both lists is equal without a look inside.
  friend bool operator==(const TrackList& a, const TrackList& b) {
    if (a.size() != b.size()) return false;
    for (size_type i = 0; i < a.size(); ++i)
      if (a.slots_[i] != b.slots_[i] && *a.slots_[i] != *b.slots_[i]) return false;
    return true;
  }

 private:
  // The track, made this list's own first if another list holds it too. A count of one cannot rise
  // meanwhile (only this list could hand the track out), and the fence orders this list's writes after
  // the reads of a list, maybe on another thread, that dropped the track just now.
  static Track& own(Slot& slot) {
    if (slot.use_count() != 1)
      slot = std::make_shared<Track>(std::as_const(*slot));
    else
      std::atomic_thread_fence(std::memory_order_acquire);
    return *slot;
  }

  Slots slots_;
};

// As a JSON array of tracks, like a vector of them.
template <>
struct JsonCodec<TrackList> {
  static Result<TrackList, DecodeError> read(const Json& j);
  static Json write(const TrackList& list);
};

}  // namespace corvelin
