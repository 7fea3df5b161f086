#pragma once
// The take's engine: one thread that owns the take. It starts the writer threads and sources, waits for the
// first pictures, then loops over verbs, writer reports, source health and the disk; it rolls all movies together
// at one key-frame boundary (chapters, retakes, pauses, lost and returning sources, writer restarts, new
// sittings), logs the pointer, and stops in stages until the package is finished. Every wait is bounded and
// drains the inbox meanwhile, so nothing in the engine blocks on a device.

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "record/package/package_writer.h"
#include "record/package/segment_finishing.h"
#include "record/package/side_logs.h"
#include "record/take/cursor_lane.h"
#include "record/take/disk_reserve.h"
#include "record/take/movie_queue.h"
#include "record/take/slot_stats.h"
#include "record/take/sources.h"
#include "record/take/take.h"
#include "record/take/worker.h"

namespace corvelin::record {

// One movie being written: "camera" (camera pictures, microphone) or "screen" (screen pictures, system sound).
struct Movie {
  std::string name;
  std::uint64_t channels = 2;
  std::shared_ptr<MovieQueue> queue;
  std::shared_ptr<WorkerShared> shared;
  std::shared_ptr<PictureSource> picture_source;
  std::shared_ptr<SoundSource> sound_source;
  bool has_picture = false;
  bool has_sound = false;
  bool alive = true;
  std::optional<Time> first_picture;
  std::optional<Time> first_sound;
  std::optional<Time> picture_back;
  std::optional<Time> sound_back;
  bool picture_returning = false;
  bool sound_returning = false;
  bool picture_lost = false;
  bool sound_lost = false;
  std::optional<std::string> picture_death;
  std::optional<std::string> sound_death;
  std::optional<std::string> writer_failure;
  bool stuck = false;
  bool crashed = false;
  std::optional<Time> last_restart;
  std::uint32_t restarts = 0;
  std::shared_ptr<SlotStats> next_stats;
  std::shared_ptr<SlotStats> closing_stats;
  bool closed = true;
  bool finished = false;
  bool retired = false;
  bool quiet_picture = false;
  bool quiet_sound = false;
  Time last_key_request;

  Input picture_input() const { return name == "camera" ? Input::camera_picture : Input::screen_picture; }
  Input sound_input() const { return name == "camera" ? Input::mic : Input::system_sound; }
};

// A movie for the plan, or none when neither source is given or the plan has no source of that name.
std::optional<Movie> make_movie(const std::string& name, std::shared_ptr<PictureSource> picture,
                                std::shared_ptr<SoundSource> sound, const std::shared_ptr<TakeClock>& clock,
                                std::uint64_t queue_pictures, std::uint64_t queue_sound_frames, std::uint64_t channels,
                                const std::vector<format::RecordingSource>& sources);

// One frame of the rate in flicks; a zero numerator or denominator counts as 1.
Time frame_duration_of(const format::RecordingFrameRate& rate);

namespace roll_cause {
struct SourceDied {};
struct SourceBack {};
struct WriterRestart {};
struct Chapter {
  std::int64_t index = 0;
};
struct Retake {};
}  // namespace roll_cause
using RollCause = std::variant<roll_cause::SourceDied, roll_cause::SourceBack, roll_cause::WriterRestart,
                               roll_cause::Chapter, roll_cause::Retake>;

struct Pressed {
  Time at;
  std::uint64_t hold = 0;
};

class Engine {
 public:
  struct Parts {
    RecordingPlan plan;
    std::optional<std::int64_t> chapter;
    TakeSettings settings;
    PackageWriter package;
    ChannelReceiver<Msg> inbox;
    std::shared_ptr<Inbox> inbox_sender;
    ChannelSender<TakeEvent> events;
    std::unique_ptr<CursorLane> pointer;
    std::vector<Movie> movies;
    std::vector<std::string> warnings;
    std::optional<DiskReserve> reserve;
    MovieWriterFactory writer_factory;
    std::shared_ptr<TakeClock> clock;
    CapacityProbe capacity;
    std::shared_ptr<PrompterSlot> prompter;
    std::optional<StageHook> stage_hook;
  };

  explicit Engine(Parts parts);

  // The body of the engine thread: from the first segment to the finished package.
  TakeEnd run();

 private:
  // Sending and finding.
  void say(TakeEvent event);
  void warn(std::string sentence);
  void stage(std::string_view label);
  Movie* movie_mut(std::string_view name);
  std::optional<std::size_t> leader() const;
  std::string_view plan_leader() const;
  std::optional<std::uint64_t> available() const;
  bool verb_stop_waits() const;
  void release_holds(std::uint64_t hold);

  // Rolls.
  void roll_pressed(const RollCause& cause, std::optional<Pressed> pressed);
  void begin_roll_everywhere(Time at, std::optional<std::size_t> leader, bool resume);
  void send_opens(const ActiveSegment& segment, bool alive_only);
  Time wait_for_boundary(std::optional<std::size_t> leader, Time at);
  void publish_boundary(Time boundary, std::optional<std::size_t> leader);
  void wait_for_closing();
  // A later press holds back all that the movie's live inputs deliver.
  bool held_back(const Movie& movie) const;
  std::map<std::string, SourceEnd> ends_of(const ActiveSegment& segment);
  void roll_failed(const PackageError& error);
  bool segment_has(const ActiveSegment& segment, std::string_view source) const;
  void close_cursor_span(std::int64_t index, Time end);

  // Verbs, messages, the source watch, deaths and sittings.
  void verb(AppCommand command);
  void pause(const app_command::Pause& pause);
  void resume(const app_command::Resume& resume);
  void message(Msg message);
  void worker_message(FromWorker report);
  void pump(std::chrono::milliseconds wait);
  void watch_sources();
  void note_death(Input input, std::string reason, std::optional<Time> last);
  bool settle();
  void leader_gone();
  void take_back();
  void start_next_sitting(bool rolled, Time boundary);
  void note_closed(std::int64_t number, std::optional<double> duration);
  void manifest_failed(const PackageError& error);
  void spawn_worker(std::size_t index);
  void stop_sources();
  void cursor_open(std::int64_t number, Time boundary, bool has_screen);
  std::function<void()> while_movies_finish();
  std::optional<std::pair<std::int64_t, double>> segment_for(Time at) const;

  // The loop.
  bool writer_watch(bool& restart_wanted);
  void stop_stages(TakeEnding ending, TakeEnd& end);
  void write_side_logs();
  bool disk_is_full(const std::optional<std::string>& text, std::error_code code);

  RecordingPlan plan_;
  std::optional<std::int64_t> chapter_;
  TakeSettings settings_;
  PrompterLog prompter_log_;
  AnnotationLog annotation_log_;
  std::optional<PackageWriter> package_;
  std::optional<ActiveSegment> segment_;
  ChannelReceiver<Msg> inbox_;
  std::shared_ptr<Inbox> inbox_sender_;
  ChannelSender<TakeEvent> events_;
  std::optional<format::Script> script_;
  std::unique_ptr<CursorLane> pointer_;
  std::vector<Movie> movies_;
  std::deque<AppCommand> verbs_;
  std::vector<SegmentFacts> segments_;
  std::vector<std::string> warnings_;
  std::filesystem::path folder_;
  std::string recording_;
  std::optional<DiskReserve> reserve_;
  MovieWriterFactory writer_factory_;
  std::shared_ptr<TakeClock> clock_;
  CapacityProbe capacity_;
  std::shared_ptr<PrompterSlot> prompter_;
  std::optional<StageHook> stage_hook_;
  std::chrono::steady_clock::time_point last_disk_check_;
  Time frame_duration_;
  Time started_;
  bool paused_ = false;
  bool stopping_ = false;
  std::optional<TakeEnding> pending_end_;
  std::optional<std::int64_t> pending_chapter_;
  std::uint64_t roll_generation_ = 0;
  std::uint32_t roll_failures_ = 0;
  bool pointer_started_ = false;
};

}  // namespace corvelin::record
