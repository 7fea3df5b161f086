#pragma once
// The one time base of the process and the playback clock. `host_now` is the monotonic clock in seconds that
// every thread and every device time is converted to. `Clock` is the stamp the sound output writes for every
// buffer it plays and the UI thread reads, without locks, to pick the frame that belongs to the sound heard.

#include <atomic>
#include <cstdint>
#include <limits>

namespace corvelin::playback {

// Sound positions count samples at this rate.
inline constexpr std::int64_t kSamplesPerSecond = 48'000;

// The monotonic clock in seconds.
double host_now();

// One reading of the clock.
struct Stamp {
  std::int64_t position = 0;  // the sample the current run counts from
  double played = 0;          // samples played since position, as of host_time
  double host_time = 0;       // seconds on the host clock
  std::uint64_t generation = 0;
  bool reverse = false;
  bool playing = false;
  // Samples handed to the device since position, up to the end of the stamped buffer. Nothing is heard past
  // them until the device asks for more, so a device that stalls holds the clock there. Unlimited when the
  // host clock stands in for a device.
  double handed = std::numeric_limits<double>::infinity();

  // Whether the sound of this stamp has begun by host time t.
  bool heard_by(double t) const { return played > 0 || t >= host_time; }
  // Samples played by host time t, never negative and never more than were handed over.
  double played_by(double t) const;
  // The sample heard at host time t (fractional): the position while not playing.
  double sample_at(double t) const;

  friend bool operator==(const Stamp&, const Stamp&) = default;
};

// A sequence lock with a writer byte: writers exclude each other with the byte, readers never block them and
// retry when a write overlapped their reading.
class Clock {
 public:
  Stamp stamp() const;
  // One attempt at the writer lock; false (nothing written) when another writer holds it.
  bool try_write(const Stamp& stamp);
  // Retries, yielding between attempts.
  void write(const Stamp& stamp);

  // Holding the writer lock without writing, as a writer between its stores does: tests hold it to see what
  // a busy lock does to other writers.
  bool try_lock_writer();
  void unlock_writer() { writer_.store(0, std::memory_order_release); }

 private:
  void store(const Stamp& stamp);

  std::atomic<std::uint64_t> sequence_{0};
  // Atomics only so that overlapping reads are defined; they are stored and loaded relaxed.
  std::atomic<std::int64_t> position_{0};
  std::atomic<std::uint64_t> flags_{0};
  std::atomic<double> played_{0};
  std::atomic<double> host_time_{0};
  std::atomic<std::uint64_t> generation_{0};
  std::atomic<double> handed_{std::numeric_limits<double>::infinity()};  // unlimited, as a default Stamp
  std::atomic<std::uint8_t> writer_{0};
};

}  // namespace corvelin::playback
