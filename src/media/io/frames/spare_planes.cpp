/*
 * Keeps used plane buffers in one list for the whole process, guarded by a mutex. give_back()
 * appends and trims the front, take() searches from the back, and let_go() empties the list.
 * Buffers move in and out without their bytes being copied.
 */
#include "media/io/frames/spare_planes.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace corvelin::spare_planes {
namespace {

struct Kept {
  std::mutex mutex;
  std::vector<std::vector<std::uint8_t>> buffers;  // in the order given back
};

Kept& kept() {
  static Kept* const held = new Kept;  // never destroyed: readers and encoders may outlive static destruction
  return *held;
}

}  // namespace

void give_back(std::vector<Plane> planes) {
  // Declared before the lock, so it is destroyed after it: the buffers are freed with the mutex
  // already released.
  std::vector<std::vector<std::uint8_t>> dropped;
  Kept& k = kept();
  const std::lock_guard lock(k.mutex);
  for (Plane& plane : planes) {
    // An empty buffer would take up a place and serve no picture.
    if (plane.data.empty()) continue;
    k.buffers.push_back(std::move(plane.data));
  }
  if (k.buffers.size() > kKept) {
    // The front holds the oldest: with 14 in the list and 12 allowed, the first 2 go.
    const auto past = static_cast<std::ptrdiff_t>(k.buffers.size() - kKept);
    dropped.assign(std::make_move_iterator(k.buffers.begin()), std::make_move_iterator(k.buffers.begin() + past));
    k.buffers.erase(k.buffers.begin(), k.buffers.begin() + past);
  }
}

std::vector<std::uint8_t> take(std::size_t bytes) {
  Kept& k = kept();
  const std::lock_guard lock(k.mutex);
  // Searched from the back, so of several buffers of this size the one given back last is taken.
  const auto found = std::find_if(k.buffers.rbegin(), k.buffers.rend(),
                                  [&](const std::vector<std::uint8_t>& b) { return b.size() == bytes; });
  if (found == k.buffers.rend()) return {};
  std::vector<std::uint8_t> buffer = std::move(*found);
  // A reverse iterator's base() lies one past its element, so the next one's base() is the element
  // itself.
  k.buffers.erase(std::next(found).base());
  return buffer;
}

std::uint64_t let_go() {
  std::vector<std::vector<std::uint8_t>> dropped;
  Kept& k = kept();
  {
    const std::lock_guard lock(k.mutex);
    // Swapped out under the lock, then counted and freed outside it.
    dropped.swap(k.buffers);
  }
  std::uint64_t bytes = 0;
  for (const auto& buffer : dropped) bytes += buffer.size();
  return bytes;
}

}  // namespace corvelin::spare_planes
