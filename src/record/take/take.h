#pragma once
// The handle through which the recording room drives a running take, and the records it shares with the engine
// thread: the verbs the engine accepts, the take's setup and what a take hands back when it ends. The verbs that
// cut a segment (chapter, retake, pause, resume) first hold back, on every queue, what is recorded after the
// press, then send; they never wait for the engine.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/files/disk.h"
#include "core/time/time.h"
#include "core/unbounded_channel.h"
#include "format/recording/recording_manifest.h"
#include "format/script/script.h"
#include "record/package/package_writer.h"
#include "record/package/side_logs.h"
#include "record/take/cursor_lane.h"
#include "record/take/movie_queue.h"
#include "record/take/take_clock.h"
#include "record/take/take_events.h"
#include "record/take/take_settings.h"
#include "record/take/worker.h"

namespace corvelin::record {

namespace app_command {
struct Chapter {
  Time at;
  std::uint64_t hold = 0;
  std::int64_t index = 0;  // the chapter now current
};
struct Retake {
  Time at;
  std::uint64_t hold = 0;
};
struct Pause {
  Time at;
  std::uint64_t hold = 0;
};
struct Resume {
  Time at;
  std::uint64_t hold = 0;
};
struct Marker {
  std::string name;
  Time at;
  format::RecordingMarkerType kind = format::RecordingMarkerType::manual;
};
struct Script {
  std::optional<format::Script> script;
};
struct Annotation {
  AnnotationEvent event;
  Time at;
};
struct Stop {};
}  // namespace app_command

using AppCommand = std::variant<app_command::Chapter, app_command::Retake, app_command::Pause, app_command::Resume,
                                app_command::Marker, app_command::Script, app_command::Annotation, app_command::Stop>;

// A verb from the room, or a report of a writer thread or a source.
namespace take_message {
struct App {
  AppCommand command;
};
// A writer thread's body ended by a crash; `generation` is the one it was started with.
struct WriterCrashed {
  std::string movie;
  std::uint64_t generation = 0;
};
}  // namespace take_message
using Msg = std::variant<take_message::App, FromWorker, take_message::WriterCrashed>;

// The sending end of the engine's inbox, shared by every thread that reports to it.
class Inbox {
 public:
  explicit Inbox(ChannelSender<Msg> sender) : sender_(std::move(sender)) {}
  // False once the engine has gone.
  bool send(Msg message) { return sender_.send(std::move(message)); }

 private:
  ChannelSender<Msg> sender_;
};

// The available bytes of the volume that holds a folder, or nothing when it cannot be told.
using CapacityProbe = disk::AvailableBytes;
using StageHook = std::function<void(std::string_view)>;

struct TakeSetup {
  RecordingPlan plan;
  std::optional<std::int64_t> chapter;  // the script chapter the first segment is begun in
  TakeDestination destination;
  TakeSettings settings;
  MovieWriterFactory movies;
  std::shared_ptr<TakeClock> clock;
  std::optional<CapacityProbe> capacity;  // the system's query when absent
  std::optional<StageHook> stage_hook;
};

// The pointer log's counters once it has finished, and the items its full queue refused.
struct PointerSummary {
  CursorCounts counts;
  std::uint64_t shed = 0;
  friend bool operator==(const PointerSummary&, const PointerSummary&) = default;
};

struct TakeEnd {
  std::optional<PointerSummary> pointer;
  std::filesystem::path folder;  // the project package
  std::vector<SegmentFacts> segments;
  std::vector<std::string> warnings;
  std::map<std::string, QueueCounts> counts;  // by movie name
  bool finished = false;                      // the package was finished on the disk
  TakeEnding ending = TakeEnding::stopped;
};

// What the room keeps while a take runs.
class Take {
 public:
  Take(std::shared_ptr<Inbox> inbox, ChannelReceiver<TakeEvent> events, ChannelReceiver<TakeEnd> end,
       std::shared_ptr<TakeClock> clock, std::shared_ptr<PrompterSlot> prompter,
       std::shared_ptr<MovieQueue> camera_queue, std::shared_ptr<MovieQueue> screen_queue,
       std::shared_ptr<CursorQueue> cursor_queue);

  // Each places holds from the take clock's now on every queue, then sends the verb with them.
  void pause();
  void resume();
  void retake();
  void chapter(std::int64_t index);
  // Sent with the take clock's now.
  void marker(std::string name, format::RecordingMarkerType kind);
  void annotation(AnnotationEvent event);
  // Sent as they are; a take that has ended ignores them.
  void send(AppCommand command);

  // Everything waiting, without waiting.
  std::vector<TakeEvent> take_events() { return events_.drain(); }
  // The end report, waiting at most `seconds` for it (not at all when it is not positive). The report arrives
  // once; later calls give none.
  std::optional<TakeEnd> wait_for_end(double seconds);

  const std::shared_ptr<TakeClock>& clock() const { return clock_; }
  const std::shared_ptr<PrompterSlot>& prompter() const { return prompter_; }
  const std::shared_ptr<MovieQueue>& camera_queue() const { return camera_queue_; }
  const std::shared_ptr<MovieQueue>& screen_queue() const { return screen_queue_; }
  const std::shared_ptr<CursorQueue>& cursor_queue() const { return cursor_queue_; }

 private:
  // The next hold id and its moment, with the holds placed.
  std::pair<std::uint64_t, Time> hold_everything();

  std::shared_ptr<Inbox> inbox_;
  ChannelReceiver<TakeEvent> events_;
  ChannelReceiver<TakeEnd> end_;
  std::shared_ptr<TakeClock> clock_;
  std::shared_ptr<PrompterSlot> prompter_;
  std::shared_ptr<MovieQueue> camera_queue_;
  std::shared_ptr<MovieQueue> screen_queue_;
  std::shared_ptr<CursorQueue> cursor_queue_;
  std::atomic<std::uint64_t> holds_{0};
};

}  // namespace corvelin::record
