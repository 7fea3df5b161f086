#pragma once
// Single frames for seeking. Opening a reader and decoding from a key frame is the expensive part, so a few
// readers stay open as sessions: asking again for the same time, or for a later time inside the session's
// window, reuses one. A new reader starts its window a little before the target, widening the lead
// (0, 1, 4, 16, 64 s) until the window's first frame shows the reader really began where it was asked.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/time/time.h"
#include "media/io/frames/pixel_buffer.h"

namespace corvelin::av::frame_recovery {

// One decoded sample: its picture (a reader may give samples without one), the picture's time in seconds
// (0 without a picture) and the presentation time.
struct Sample {
  platform::SharedPixelBuffer buffer;
  double seconds = 0;
  Time presentation;
};

// A reader over one window of a track, samples in presentation order.
class TrackReader {
 public:
  virtual ~TrackReader() = default;
  // Nothing at the end of the window or on a read failure.
  virtual std::optional<Sample> next_sample() = 0;
  virtual void cancel() = 0;
};

// A track that recovery can open readers on.
class RecoverySource {
 public:
  virtual ~RecoverySource() = default;
  // A reader over [from, to); nothing when none can be made.
  virtual std::unique_ptr<TrackReader> open(Time from, Time to) const = 0;
  // Names the file: sessions are found by it.
  virtual std::string key() const = 0;
  virtual Time start() const = 0;
  virtual Time duration() const = 0;
};

// The picture showing at the asked time and its time in seconds.
struct Recovered {
  platform::SharedPixelBuffer buffer;
  double seconds = 0;
};

using MonotonicClock = std::function<std::chrono::steady_clock::time_point()>;

struct RecoverySettings {
  std::size_t max_sessions = 3;
  bool enabled = true;
  bool exact_first = true;  // whether the first window starts at the target itself
};

// One kept-open reader.
struct Session {
  std::optional<Sample> pending;  // read past the target, not used yet
  std::string key;
  std::chrono::steady_clock::time_point last_used;
  std::unique_ptr<TrackReader> reader;
  platform::SharedPixelBuffer current;
  double current_time = 0;
  Time window_end;
  Time target;
  Time tolerance;
};

// Every call holds one mutex for its whole run, reading included, so single-frame reads are serialised.
class FrameRecovery {
 public:
  explicit FrameRecovery(RecoverySettings settings = {}, MonotonicClock clock = &std::chrono::steady_clock::now);

  std::optional<Recovered> frame_within(const RecoverySource& source, Time time, Time tolerance);

  // Closes the sessions unused for at least `idle`; how many were closed.
  std::size_t close_idle(std::chrono::steady_clock::duration idle);
  // Closes every session; how many there were.
  std::size_t close_all();
  std::size_t open_readers() const;

 private:
  std::optional<Recovered> read_forward(Session& session, std::size_t index, Time target);
  std::optional<Recovered> open_session(const RecoverySource& source, Time target, Time tolerance);

  RecoverySettings settings_;
  MonotonicClock clock_;
  mutable std::mutex mutex_;
  std::vector<Session> sessions_;  // least recently refreshed first
};

}  // namespace corvelin::av::frame_recovery
