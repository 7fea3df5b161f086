/*
 * Starts a take from the user's choice, then sits between the room and the running take. Pausing,
 * chapter changes, retakes and markers change the local state at once and are passed to the take
 * without waiting for an answer; a later refusal is undone in events(). That method must be called
 * regularly, since it is the one place that learns the take has rolled, and until then the verbs
 * gated on rolled_at_ are turned down. It also drives the disk check. Recorded time is the sum of
 * closed stretches plus the open one, if there is one.
 */
#include "record/running/recorder.h"

#include <algorithm>
#include <utility>

#include "core/overloaded.h"
#include "record/running/take_start.h"
#include "record/session/plan.h"
#include "record/session/preflight.h"

namespace corvelin::record {

namespace {

constexpr double kFlicksPerSecond = static_cast<double>(Time::per_second);

// Narrows the view from both ends and copies once at the end. Text made up only of these six
// characters comes back empty.
std::string trimmed(std::string_view text) {
  const auto is_space = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  };
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return std::string(text);
}

}  // namespace

Result<std::unique_ptr<Recorder>, std::string> Recorder::start_prompted(
    const session::Choice& choice, const TakeDestination& destination, session::Opener& opener, RecorderOptions options,
    std::optional<std::int64_t> chapter, std::optional<format::Script> script) {
  auto assembled = session::assemble(choice, opener, options.clock, options.title, options.app_version);
  if (!assembled) return unexpected(std::move(assembled.error()));
  assembled->plan.script = std::move(script);
  CapacityProbe capacity = options.capacity ? *options.capacity : disk::available_bytes_function();
  // The byte rate is estimated from the plan, so this must come before the plan is moved into the
  // setup below.
  auto watch =
      disk_watch_for(destination, options.settings, capacity, session::estimated_bytes_per_second(assembled->plan));
  TakeSetup setup{std::move(assembled->plan),   chapter,       destination, options.settings,
                  std::move(assembled->movies), options.clock, capacity,    std::nullopt};
  auto take = start_take(std::move(setup), std::move(assembled->sources));
  if (!take) {
    if (std::holds_alternative<take_error::NothingToRecord>(take.error())) {
      return unexpected(std::string("Choose something to record: a screen, a camera or a microphone."));
    }
    return unexpected(text_of(take.error()));
  }
  return std::make_unique<Recorder>(std::move(*take), std::move(watch), std::move(assembled->facts), chapter);
}

// monotonic_ is declared before started_ in the class, so it is ready when started_ calls it.
// Swapping the two members would call it before it is constructed.
Recorder::Recorder(std::unique_ptr<Take> take, DiskWatch disk_watch, session::PlanFacts facts,
                   std::optional<std::int64_t> chapter,
                   std::function<std::chrono::steady_clock::time_point()> monotonic)
    : take_(std::move(take)),
      disk_watch_(std::move(disk_watch)),
      facts_(std::move(facts)),
      monotonic_(std::move(monotonic)),
      started_(monotonic_()) {
  state_.chapter = chapter;
  // Repeats the lower limit of disk_watch_for, because a caller may hand in a watch built some
  // other way.
  disk_watch_.interval = std::max(disk_watch_.interval, std::chrono::milliseconds(250));
}

// Adds the open stretch to recorded_ and leaves none open, so a second call adds nothing. A clock
// reading before the stretch began counts as zero instead of taking time away.
void Recorder::close_stretch() {
  if (!running_since_) return;
  const Time now = take_->clock()->now();
  recorded_ += std::max(0.0, static_cast<double>((now - *running_since_).flicks) / kFlicksPerSecond);
  running_since_.reset();
}

bool Recorder::toggle_pause() {
  if (state_.paused) {
    state_.paused = false;
    state_.retake_pending = false;
    running_since_ = take_->clock()->now();
    take_->resume();
    return true;
  }
  if (!rolled_at_) return false;
  close_stretch();
  state_.paused = true;
  take_->pause();
  return true;
}

std::optional<std::int64_t> Recorder::next_chapter() {
  if (!rolled_at_) return std::nullopt;
  // With no chapter yet the first is 1; from chapter 3 it goes to 4.
  const std::int64_t index = state_.chapter ? *state_.chapter + 1 : 1;
  state_.chapter = index;
  take_->chapter(index);
  return index;
}

void Recorder::chapter(std::int64_t index) {
  if (state_.chapter == index) return;
  state_.chapter = index;
  take_->chapter(index);
}

bool Recorder::retake() {
  if (!rolled_at_) return false;
  // Pending applies only to a retake asked for during a pause; resuming or a refusal clears it.
  if (state_.paused) state_.retake_pending = true;
  ++state_.retakes;
  take_->retake();
  return true;
}

bool Recorder::marker() { return marker_named("Marker"); }

bool Recorder::marker_named(std::string_view name) {
  if (!rolled_at_ || state_.paused) return false;
  // A blank name falls back to the default, so the take never gets an empty one.
  std::string text = trimmed(name);
  if (text.empty()) text = "Marker";
  ++state_.markers;
  take_->marker(std::move(text), format::RecordingMarkerType::manual);
  return true;
}

bool Recorder::annotation(AnnotationEvent event) {
  if (!rolled_at_ || state_.paused) return false;
  take_->annotation(std::move(event));
  return true;
}

void Recorder::script(std::optional<format::Script> script) { take_->send(app_command::Script{std::move(script)}); }

void Recorder::prompter(const PrompterReading& reading) { take_->prompter()->set(reading); }

std::vector<TakeEvent> Recorder::events() {
  auto events = take_->take_events();
  for (const auto& event : events) {
    std::visit(Overloaded{
                   [&](const take_event::Rolling& rolling) {
                     if (rolled_at_) return;
                     rolled_at_ = rolling.at;
                     // Counts from the moment the take rolled, not from this call, so polling late
                     // loses no recorded time.
                     if (!state_.paused) running_since_ = rolling.at;
                   },
                   [&](const take_event::Refused& refused) {
                     if (refused.what.starts_with("retake")) {
                       state_.retake_pending = false;
                       // Takes back the count added when the verb was sent. The guard keeps the
                       // unsigned count from wrapping below zero.
                       if (state_.retakes > 0) --state_.retakes;
                     } else if (refused.what == "marker") {
                       if (state_.markers > 0) --state_.markers;
                     }
                   },
                   [](const auto&) {},
               },
               event);
  }
  // Runs after the visit, so a Rolling event in this batch already allows a check.
  check_disk(events);
  return events;
}

void Recorder::check_disk(std::vector<TakeEvent>& events) {
  if (!rolled_at_ || disk_watch_.warned) return;
  const auto now = monotonic_();
  if (disk_watch_.last_check && now - *disk_watch_.last_check < disk_watch_.interval) return;
  // Set before the probe, so a probe that gives no answer also waits a full interval before the
  // next try.
  disk_watch_.last_check = now;
  if (!disk_watch_.capacity) return;
  const auto available = disk_watch_.capacity(disk_watch_.folder);
  if (!available) return;
  // Room for 600 seconds of recording, but at least 2,000,000,000 bytes. At 10,000,000 bytes per
  // second the limit is 6,000,000,000; at 1,000,000 the product is 600,000,000, so the minimum
  // applies.
  const std::uint64_t enough = std::max<std::uint64_t>(600 * disk_watch_.bytes_per_second, 2'000'000'000);
  if (*available >= enough) return;
  disk_watch_.warned = true;
  events.push_back(
      take_event::Warning{session::disk_filling_sentence(*available, disk_watch_.bytes_per_second, disk_watch_.floor)});
}

std::optional<double> Recorder::elapsed() const {
  if (!rolled_at_) return std::nullopt;
  double seconds = recorded_;
  // No stretch is open during a pause, so the figure stands still. With 10 seconds closed and 2.5
  // open it gives 12.5.
  if (running_since_) {
    seconds += std::max(0.0, static_cast<double>((take_->clock()->now() - *running_since_).flicks) / kFlicksPerSecond);
  }
  return seconds;
}

std::optional<TakeEnd> Recorder::stop(std::chrono::milliseconds timeout) {
  take_->send(app_command::Stop{});
  return wait_for_end(timeout);
}

std::optional<TakeEnd> Recorder::wait_for_end(std::chrono::milliseconds timeout) {
  // The take expects seconds as a double, so 1,500 ms is passed as 1.5.
  return take_->wait_for_end(std::chrono::duration<double>(timeout).count());
}

std::optional<TakeEnd> Recorder::try_end() { return take_->wait_for_end(0); }

DiskWatch disk_watch_for(const TakeDestination& destination, const TakeSettings& settings, CapacityProbe capacity,
                         std::uint64_t bytes_per_second) {
  DiskWatch watch;
  watch.folder = std::visit(Overloaded{
                                [](const take_destination::Package& package) {
                                  const auto parent = package.path.parent_path();
                                  // A bare file name has an empty parent, so the path itself is
                                  // used to keep the folder from being empty.
                                  return parent.empty() ? package.path : parent;
                                },
                                [](const take_destination::NewProject& project) { return project.folder; },
                            },
                            destination);
  watch.interval = std::max(settings.disk_check_every, std::chrono::milliseconds(250));
  watch.capacity = std::move(capacity);
  watch.bytes_per_second = bytes_per_second;
  watch.floor = settings.disk_floor;
  return watch;
}

}  // namespace corvelin::record
