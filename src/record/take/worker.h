#pragma once
// A movie's writer thread: the only consumer of the movie's queue. It hands pictures and sound to the current
// segment's movie writer in the order the writer can take them, places every sound chunk at its exact frame
// against the segment's start (gaps filled with silence, overlaps cut, a late chunk after silence moved rather
// than cut), carries a segment roll through at the boundary the engine chose (the closing file ends exactly
// there, the new one starts on a key frame), counts every dropped picture and sound frame, watches the capture
// clocks for drift, and tells the engine when a file is closed, when its writer fails and when an input ends.
//
// The writer is only called when it says it is ready; while one track waits, the other keeps moving from the
// queue. No writer call is made under the queue's lock. The engine abandons a stuck worker by raising the
// generation in `WorkerShared`; a restarted worker takes over from what that record keeps.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <variant>

#include "core/time/time.h"
#include "record/take/inputs.h"
#include "record/take/movie_queue.h"
#include "record/take/take_clock.h"
#include "record/take/take_events.h"

namespace corvelin::record {

// What outlives one worker of a movie, shared with the engine, which reads it without locks.
struct WorkerShared {
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  // The worker runs only while this equals the generation it started with.
  std::atomic<std::uint64_t> generation{0};
  // Milliseconds from `started` (at least 1) while the worker is inside a writer call or waits for the writer;
  // 0 otherwise.
  std::atomic<std::uint64_t> busy_since{0};
  std::atomic<std::int64_t> delay{0};  // flicks: the last sound delay seen
  std::atomic<bool> sound_begun{false};
  // Set while a picture append is under way: a worker started after an abandoned one counts it as dropped.
  std::atomic<bool> picture_pending{false};

  // The last picture written, if any.
  std::optional<Time> last_picture() const;
  void set_last_picture(std::optional<Time> time);

 private:
  static constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::min();
  std::atomic<std::int64_t> last_picture_{kNone};
};

namespace worker_message {
// The first key picture at or after the roll's `from`.
struct KeyAtBoundary {
  std::uint64_t roll = 0;
  Time at;
  friend bool operator==(const KeyAtBoundary&, const KeyAtBoundary&) = default;
};
// Sound reached the roll's `from`.
struct SoundAtBoundary {
  std::uint64_t roll = 0;
  Time at;
  friend bool operator==(const SoundAtBoundary&, const SoundAtBoundary&) = default;
};
// The closing file is done.
struct Closed {
  std::uint64_t roll = 0;
  friend bool operator==(const Closed&, const Closed&) = default;
};
// The queue was drained after `Finish`.
struct Finished {
  friend bool operator==(const Finished&, const Finished&) = default;
};
struct SourceEnded {
  Input input = Input::camera_picture;
  std::string reason;  // empty when there is none
  std::optional<Time> last;
  friend bool operator==(const SourceEnded&, const SourceEnded&) = default;
};
// A sample of an input not yet accepted arrived; once per input until the next `Accept`.
struct Arrived {
  Input input = Input::camera_picture;
  Time at;
  friend bool operator==(const Arrived&, const Arrived&) = default;
};
// Once per file.
struct WriterFailed {
  std::string reason;
  friend bool operator==(const WriterFailed&, const WriterFailed&) = default;
};
// The sound and clock reports are passed on to the room as they are.
using Dropped = take_event::Dropped;
using SoundCorrected = take_event::SoundCorrected;  // positive: silence put in; negative: sound cut
using SoundLate = take_event::SoundLate;            // sound moved later instead of being cut
using DelayChanged = take_event::OutputDelay;
using ClockDrift = take_event::ClockDrift;
}  // namespace worker_message

using WorkerMessage =
    std::variant<worker_message::KeyAtBoundary, worker_message::SoundAtBoundary, worker_message::Closed,
                 worker_message::Finished, worker_message::SourceEnded, worker_message::Arrived,
                 worker_message::WriterFailed, worker_message::Dropped, worker_message::SoundCorrected,
                 worker_message::SoundLate, worker_message::DelayChanged, worker_message::ClockDrift>;

// A message with the name of the movie it concerns.
struct FromWorker {
  std::string movie;
  WorkerMessage message;
  friend bool operator==(const FromWorker&, const FromWorker&) = default;
};

// The sending end of the engine's channel; it must never block.
using WorkerEvents = std::function<void(FromWorker)>;

struct WorkerConfig {
  WorkerEvents events;
  std::string movie;  // "camera" or "screen"
  std::shared_ptr<MovieQueue> queue;
  std::shared_ptr<WorkerShared> shared;
  std::shared_ptr<const TakeClock> clock;
  Time frame_interval;            // one picture at the take's frame rate
  std::uint64_t tolerance = 480;  // sound frames placed unchanged near the track's end
  std::uint64_t backlog_pictures = 120;
  std::uint64_t backlog_sound_frames = 192'000;
  std::optional<std::chrono::microseconds> pace;  // slept before each queue item
  bool gaps = false;                              // the sound source delivers nothing while nothing plays
  bool count_drops = true;                        // when clear, drops are neither counted nor reported
  bool ends_tracks = true;                        // when clear, input ends are ignored
  bool is_screen = false;
  PictureTiming timing = PictureTiming::steady;
  Input picture_input = Input::camera_picture;
  Input sound_input = Input::mic;
};

// Whether the inputs are accepted from the start; the engine decides.
struct WorkerStart {
  bool accept_pictures = false;
  bool accept_sound = false;
};

class Worker {
 public:
  // Takes over from `config.shared`: its generation, last picture, sound state and delay, and one dropped
  // picture if an abandoned worker was inside a picture append.
  Worker(WorkerConfig config, WorkerStart start);
  ~Worker();

  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // The thread body: turns until `Stop` or a new generation. Files are not finished here; the engine does that.
  void run();
  // One pass: a command, an item or the bounded wait for one, then the quiet fill and the settling of a
  // boundary and of finishing. False once the worker is to end.
  bool turn();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Starts the movie's writer thread, named "take-{movie}".
std::thread start_worker(WorkerConfig config, WorkerStart start);

}  // namespace corvelin::record
