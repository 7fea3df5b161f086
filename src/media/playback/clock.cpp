/*
 * Turns stamps into sample positions and passes them between threads through a sequence lock. A
 * writer takes the writer byte, makes the sequence odd, stores the fields and makes it even again;
 * a reader keeps its copy only if the sequence was even and unchanged around the loads.
 */
#include "media/playback/clock.h"

#include <algorithm>
#include <thread>

#include "core/host_clock.h"

namespace corvelin::playback {
namespace {

constexpr std::uint64_t kReverse = 1;
constexpr std::uint64_t kPlaying = 2;

void spin_hint() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

}  // namespace

double host_now() { return host_seconds(); }

double Stamp::played_by(double t) const {
  // With 480 played at host time 10 and 1440 handed over, 10.01 gives 960 and 11 gives 1440. Times
  // far enough before the stamp would go negative and give 0.
  return std::min(std::max((t - host_time) * kSamplesPerSecond + played, 0.0), handed);
}

double Stamp::sample_at(double t) const {
  if (!playing) return static_cast<double>(position);
  const double moved = played_by(t);
  return static_cast<double>(position) + (reverse ? -moved : moved);
}

Stamp Clock::stamp() const {
  for (;;) {
    const std::uint64_t before = sequence_.load(std::memory_order_acquire);
    if (before & 1) {
      spin_hint();
      continue;
    }
    Stamp stamp;
    stamp.position = position_.load(std::memory_order_relaxed);
    const std::uint64_t flags = flags_.load(std::memory_order_relaxed);
    stamp.played = played_.load(std::memory_order_relaxed);
    stamp.host_time = host_time_.load(std::memory_order_relaxed);
    stamp.generation = generation_.load(std::memory_order_relaxed);
    stamp.handed = handed_.load(std::memory_order_relaxed);
    // Keeps the field loads above from moving past the second look at the sequence.
    std::atomic_thread_fence(std::memory_order_acquire);
    if (sequence_.load(std::memory_order_relaxed) != before) continue;
    stamp.reverse = (flags & kReverse) != 0;
    stamp.playing = (flags & kPlaying) != 0;
    return stamp;
  }
}

// The caller must hold the writer byte; this releases it, once the sequence is even again.
void Clock::store(const Stamp& stamp) {
  sequence_.fetch_add(1, std::memory_order_seq_cst);
  // Keeps the field stores from becoming visible before the odd sequence.
  std::atomic_thread_fence(std::memory_order_release);
  position_.store(stamp.position, std::memory_order_relaxed);
  flags_.store((stamp.reverse ? kReverse : 0) | (stamp.playing ? kPlaying : 0), std::memory_order_relaxed);
  played_.store(stamp.played, std::memory_order_relaxed);
  host_time_.store(stamp.host_time, std::memory_order_relaxed);
  generation_.store(stamp.generation, std::memory_order_relaxed);
  handed_.store(stamp.handed, std::memory_order_relaxed);
  sequence_.fetch_add(1, std::memory_order_seq_cst);
  unlock_writer();
}

bool Clock::try_lock_writer() {
  std::uint8_t free = 0;
  // The strong form doesn't fail spuriously, so false means another writer held the byte.
  return writer_.compare_exchange_strong(free, 1, std::memory_order_acquire, std::memory_order_relaxed);
}

bool Clock::try_write(const Stamp& stamp) {
  if (!try_lock_writer()) return false;
  store(stamp);
  return true;
}

void Clock::write(const Stamp& stamp) {
  while (!try_write(stamp)) std::this_thread::yield();
}

}  // namespace corvelin::playback
