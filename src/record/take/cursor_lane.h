#pragma once
// The take's pointer log. The engine drains the pointer queue on its own thread, finds the segment each sample
// belongs to and turns samples into lines; a writer thread "take-cursor" does all the disk work, batching lines
// per file for at most 0.5 s. Per recording folder it writes "cursor.jsonl", "cursor-artwork.jsonl" and the
// pointer pictures under "cursor-artwork/". The log never stops the movies: its failures become sentences.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/result.h"
#include "core/time/time.h"
#include "record/take/cursor_queue.h"

namespace corvelin::record {

// A pointer source whose exceptions are caught: a failed start answers "The pointer's reader panicked." and a
// guard that failed once does not call its source again.
class GuardedCursor final : public CursorSource {
 public:
  explicit GuardedCursor(std::shared_ptr<CursorSource> inner) : inner_(std::move(inner)) {}
  Result<void, std::string> start(std::shared_ptr<CursorQueue> queue) override;
  void stop() override;

 private:
  std::shared_ptr<CursorSource> inner_;
  std::atomic<bool> failed_{false};
};

// What the lane counted, read when the take ends.
struct CursorCounts {
  std::uint64_t positions = 0;
  std::uint64_t pictures = 0;
  std::uint64_t event_lines = 0;
  std::uint64_t artwork_lines = 0;
  std::uint64_t pictures_saved = 0;
  std::uint64_t outside = 0;  // items that fell in no logging segment
  std::uint64_t repeats_skipped = 0;
  friend bool operator==(const CursorCounts&, const CursorCounts&) = default;
};

// What one drain found besides the items.
struct CursorDrain {
  bool delay_changed = false;
  Time delay;
  // Once, when the source ended: its reason, if it gave one.
  std::optional<std::optional<std::string>> end;
};

struct CursorLaneShared;

class CursorLane {
 public:
  // Makes the queue and starts the writer thread. A thread that cannot be started leaves a lane that writes
  // nothing and says so among its failures.
  explicit CursorLane(std::shared_ptr<CursorSource> source);
  ~CursorLane();

  CursorLane(const CursorLane&) = delete;
  CursorLane& operator=(const CursorLane&) = delete;

  const std::shared_ptr<CursorQueue>& queue() const { return queue_; }
  CursorSource& source() { return *source_; }
  std::shared_ptr<CursorSource> shared_source() const { return source_; }

  // A segment opened: its samples from `start` on go to `folder` (the recording folder) when `enabled`.
  void open(std::filesystem::path folder, std::string name, std::uint64_t index, Time start, bool enabled);
  // The segment's open span ends at `end`, never before its start.
  void close(const std::string& name, std::uint64_t index, Time end);
  CursorDrain drain(Time up_to);
  // Drains, then waits at most `timeout` until the writer has flushed; false when it did not answer in time.
  bool sync(Time up_to, std::chrono::milliseconds timeout);
  // Takes every item left, held or not, and stops the writer; true at once when it was already stopped.
  bool finish(std::chrono::milliseconds timeout);
  std::vector<std::string> failures() const;
  const CursorCounts& counts() const { return counts_; }

 private:
  struct Span {
    std::optional<Time> end;
    std::filesystem::path folder;
    std::string name;
    struct Move {
      double x = 0, y = 0, t = 0;
      bool off_display = false;
    };
    std::optional<Move> last_move;
    std::uint64_t index = 0;
    Time start;
    bool enabled = false;
    bool picture_due = false;
  };

  void place(CursorItem item);
  void write_picture(const Span& span, Time at);
  bool send_and_wait(bool stop, std::chrono::milliseconds timeout);

  std::shared_ptr<CursorLaneShared> shared_;
  std::shared_ptr<CursorQueue> queue_;
  std::shared_ptr<GuardedCursor> source_;
  bool stopped_ = false;
  std::vector<Span> spans_;
  std::optional<cursor_item::Picture> picture_;
  std::map<std::filesystem::path, std::string> written_;
  std::map<std::filesystem::path, std::vector<std::pair<std::shared_ptr<const std::vector<std::uint8_t>>, std::string>>>
      saved_;
  std::optional<Time> last_reported_delay_;
  bool end_reported_ = false;
  CursorCounts counts_;
};

}  // namespace corvelin::record
