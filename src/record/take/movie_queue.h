#pragma once
// The one queue between a movie's capture sources and its writer thread. The picture encoder and the sound
// source push from their own threads, the engine pushes commands and places holds, and the writer thread is the
// only consumer. Pushes never wait for the consumer: a full queue sheds what does not fit, in a way that keeps
// the movie decodable (after a shed picture nothing gets in until a key frame), and counts everything offered
// and shed. While a segment roll is being arranged, holds keep material from a given time back, and only that:
// a sound chunk that began before the hold's time leaves in two, its earlier part at once, and material of one
// kind is not kept waiting behind held material of the other (an end notice never passes anything held).
//
// One lock over the state; clock readings, sample copies and format reads happen outside it.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "core/time/time.h"
#include "media/io/mux/encoded_sample.h"
#include "record/take/queue_item.h"
#include "record/take/take_clock.h"
#include "record/take/writer_command.h"

namespace corvelin::record {

// The counts a take keeps per movie when it finishes.
struct QueueCounts {
  std::uint64_t pictures_offered = 0;
  std::uint64_t sound_frames_offered = 0;
  std::uint64_t pictures_shed = 0;
  std::uint64_t sound_frames_shed = 0;
  friend bool operator==(const QueueCounts&, const QueueCounts&) = default;
};

// Shed material that no later item carried.
struct ShedRuns {
  std::uint64_t pictures = 0;
  std::uint64_t sound_frames = 0;
  friend bool operator==(const ShedRuns&, const ShedRuns&) = default;
};

enum class ItemKind : std::uint8_t { picture, sound };

// What the writer thread takes: a command, an item, or nothing within the wait.
struct NothingReady {};
using Taken = std::variant<NothingReady, WriterCommand, QueueItem>;

class MovieQueue {
 public:
  // Open and empty; the clock stamps the arrival of every push.
  MovieQueue(std::shared_ptr<const TakeClock> clock, std::uint64_t limit_pictures, std::uint64_t limit_sound_frames);

  MovieQueue(const MovieQueue&) = delete;
  MovieQueue& operator=(const MovieQueue&) = delete;

  // One encoded picture. A picture whose format names no codec cannot be written and is shed like one that does
  // not fit.
  void push_picture(av::EncodedSample sample);
  // One chunk of interleaved stereo at `time` (the source's time of its first frame); the queue adds its delay.
  // A lone value at the end is no frame; a chunk without a frame is refused and not counted.
  void push_sound(std::span<const float> samples, Time time);
  // A still or end notice. A still notice also counts as a picture arrival.
  void push_item(SourceNotice notice);
  // n pictures the source skipped before encoding.
  void push_shed(std::uint64_t n);
  // Accepted after closing too.
  void command(WriterCommand command);
  // Holds back material from `from` on until every hold is released.
  void hold_from(std::uint64_t id, Time from);
  void release(std::uint64_t id);
  void release_all();
  // Later pushes of pictures, sound and notices are dropped without counting.
  void close();

  // The picture format, taken from the first picture offered.
  std::optional<av::EncodedFormat> format() const;
  // The sound device's delay, added to the time of every later chunk.
  void set_delay(Time delay);

  // The engine's watch: when a source last delivered, and whether pictures were shed since it last looked.
  std::optional<Time> last_picture_arrival() const;
  std::optional<Time> last_sound_arrival() const;
  bool take_shed_since_look();
  QueueCounts counts() const;

  // The writer thread's side.
  // A command first; else the oldest item that no hold keeps back; else waits up to `wait` and looks once more.
  Taken take_next(std::chrono::milliseconds wait = std::chrono::milliseconds(5));
  // The oldest item of a kind, out of the middle, unless it is held; other items keep their places.
  std::optional<QueueItem> take_kind(ItemKind kind);
  // A hold keeps back the oldest item of this kind (a still counts as a picture): the writer thread has been
  // handed every one of them from before the hold, and gets no more until the hold is released.
  bool holds_back(ItemKind kind) const;
  // The writer thread dropped pictures itself.
  void note_shed();
  ShedRuns take_shed_runs();
  // No item and no command waits.
  bool drained() const;
  // Sound frames wait in the queue.
  bool holds_sound() const;

 private:
  struct Hold {
    std::uint64_t id = 0;
    Time from;
  };

  // The earliest time a hold keeps back; none without holds.
  std::optional<Time> held_from() const;
  // Wholly held: nothing of it lies before the earliest hold's time.
  bool held(const QueueItem& item) const;
  // Where the oldest item the writer thread may take stands; none when everything left is held or waits
  // behind something held.
  std::optional<std::size_t> next_free() const;
  // Takes the item at `index`: of a sound chunk that a hold cuts through, the frames before the hold's time.
  QueueItem take_at(std::size_t index);
  void forget(const QueueItem& item);

  std::shared_ptr<const TakeClock> clock_;
  const std::uint64_t limit_pictures_;
  const std::uint64_t limit_sound_frames_;

  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::optional<Time> last_picture_arrival_;
  std::optional<Time> last_sound_arrival_;
  std::optional<av::EncodedFormat> format_;
  std::deque<QueueItem> items_;
  std::deque<WriterCommand> commands_;
  std::vector<Hold> holds_;
  std::uint64_t queued_pictures_ = 0;
  std::uint64_t queued_sound_frames_ = 0;
  std::uint64_t pictures_shed_run_ = 0;
  std::uint64_t sound_shed_run_ = 0;
  QueueCounts counts_;
  Time delay_;
  bool awaiting_key_ = false;
  bool shed_since_look_ = false;
  bool closed_ = false;
};

}  // namespace corvelin::record
