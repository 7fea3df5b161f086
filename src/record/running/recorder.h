#pragma once
// What the recording room holds for one running take: it passes the user's verbs to the take, keeps the little
// state the room shows without asking the engine (paused, chapter, counts of markers and retakes, a retake
// waiting), measures the recorded time on the take clock, watches the destination disk once per interval and
// hands back the engine's events and the take's end. It lives on the main thread and is used only there.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/time/time.h"
#include "record/session/choice.h"
#include "record/session/take_opener.h"
#include "record/take/take.h"

namespace corvelin::record {

struct TakeState {
  bool paused = false;
  std::optional<std::int64_t> chapter;
  std::uint64_t markers = 0;  // asked for and not refused
  std::uint64_t retakes = 0;
  bool retake_pending = false;  // asked for while paused and not refused yet
  friend bool operator==(const TakeState&, const TakeState&) = default;
};

// The watch on the destination's free space while the take runs; it warns once per take.
struct DiskWatch {
  std::filesystem::path folder;
  std::chrono::milliseconds interval{1'000};  // never under 250 ms
  std::optional<std::chrono::steady_clock::time_point> last_check;
  CapacityProbe capacity;
  std::uint64_t bytes_per_second = 0;
  std::uint64_t floor = 0;  // where the engine ends the take by itself
  bool warned = false;
};

// What the room passes to a take it starts.
struct RecorderOptions {
  std::string title = "Untitled Recording";
  std::string app_version;
  TakeSettings settings;
  std::shared_ptr<TakeClock> clock;
  std::optional<CapacityProbe> capacity;  // the system's query when absent
};

class Recorder {
 public:
  // Opens the chosen sources, plans the take and starts it; the refusal's sentence otherwise, after which the
  // sources opened are released.
  static Result<std::unique_ptr<Recorder>, std::string> start_prompted(const session::Choice& choice,
                                                                       const TakeDestination& destination,
                                                                       session::Opener& opener, RecorderOptions options,
                                                                       std::optional<std::int64_t> chapter,
                                                                       std::optional<format::Script> script);

  // A take that has just started: not rolled, not paused, in `chapter`. `monotonic` is the clock the disk
  // watch's interval is measured on.
  Recorder(std::unique_ptr<Take> take, DiskWatch disk_watch, session::PlanFacts facts,
           std::optional<std::int64_t> chapter,
           std::function<std::chrono::steady_clock::time_point()> monotonic = std::chrono::steady_clock::now);

  // Each gives whether the verb was passed on; before the take rolls only `chapter`, `script` and `prompter`
  // pass.
  bool toggle_pause();
  std::optional<std::int64_t> next_chapter();
  // The prompter reached `index`; the take hears of it once per change.
  void chapter(std::int64_t index);
  bool retake();
  bool marker();
  bool marker_named(std::string_view name);
  bool annotation(AnnotationEvent event);
  void script(std::optional<format::Script> script);
  void prompter(const PrompterReading& reading);

  // The engine's events in order, then the disk warning when it is due.
  std::vector<TakeEvent> events();
  // Seconds recorded, paused stretches left out; none before the take rolled.
  std::optional<double> elapsed() const;

  // Tells the take to stop and waits at most `timeout` for its end report.
  std::optional<TakeEnd> stop(std::chrono::milliseconds timeout);
  std::optional<TakeEnd> wait_for_end(std::chrono::milliseconds timeout);
  std::optional<TakeEnd> try_end();

  const TakeState& state() const { return state_; }
  const session::PlanFacts& facts() const { return facts_; }
  std::optional<Time> rolled_at() const { return rolled_at_; }

 private:
  void check_disk(std::vector<TakeEvent>& events);
  void close_stretch();

  std::optional<Time> rolled_at_;
  TakeState state_;
  std::optional<Time> running_since_;
  std::unique_ptr<Take> take_;
  DiskWatch disk_watch_;
  session::PlanFacts facts_;
  std::function<std::chrono::steady_clock::time_point()> monotonic_;
  std::chrono::steady_clock::time_point started_;
  double recorded_ = 0;  // seconds in the stretches already closed
};

// The disk watch of a take: the folder whose volume holds the package, the interval raised to 250 ms.
DiskWatch disk_watch_for(const TakeDestination& destination, const TakeSettings& settings, CapacityProbe capacity,
                         std::uint64_t bytes_per_second);

}  // namespace corvelin::record
