/*
 * Turns the room's calls into commands on the engine's inbox, and gives back the events and the
 * end report that arrive over two channels. The four cutting verbs share one path: take a hold id,
 * read the clock, place the hold on the queues, then send a command with the same id and time.
 * Markers and annotations place no hold and carry only a time.
 */
#include "record/take/take.h"

#include <utility>

namespace corvelin::record {

Take::Take(std::shared_ptr<Inbox> inbox, ChannelReceiver<TakeEvent> events, ChannelReceiver<TakeEnd> end,
           std::shared_ptr<TakeClock> clock, std::shared_ptr<PrompterSlot> prompter,
           std::shared_ptr<MovieQueue> camera_queue, std::shared_ptr<MovieQueue> screen_queue,
           std::shared_ptr<CursorQueue> cursor_queue)
    : inbox_(std::move(inbox)),
      events_(std::move(events)),
      end_(std::move(end)),
      clock_(std::move(clock)),
      prompter_(std::move(prompter)),
      camera_queue_(std::move(camera_queue)),
      screen_queue_(std::move(screen_queue)),
      cursor_queue_(std::move(cursor_queue)) {}

// `fetch_add` returns the value before the addition, so the first hold id is 1 and differs from
// the commands' default of 0.
std::pair<std::uint64_t, Time> Take::hold_everything() {
  // Two verbs pressed at once get different ids; the holds are in place before the verb is sent, so the engine
  // never carries out a verb whose holds are missing.
  const std::uint64_t hold = holds_.fetch_add(1) + 1;
  // Read once, so that all the queues and the command share one instant. Queues that are null are
  // skipped.
  const Time at = clock_->now();
  if (camera_queue_) camera_queue_->hold_from(hold, at);
  if (screen_queue_) screen_queue_->hold_from(hold, at);
  if (cursor_queue_) cursor_queue_->hold_from(hold, at);
  return {hold, at};
}

void Take::pause() {
  const auto [hold, at] = hold_everything();
  send(app_command::Pause{at, hold});
}

void Take::resume() {
  const auto [hold, at] = hold_everything();
  send(app_command::Resume{at, hold});
}

void Take::retake() {
  const auto [hold, at] = hold_everything();
  send(app_command::Retake{at, hold});
}

void Take::chapter(std::int64_t index) {
  const auto [hold, at] = hold_everything();
  send(app_command::Chapter{at, hold, index});
}

void Take::marker(std::string name, format::RecordingMarkerType kind) {
  send(app_command::Marker{std::move(name), clock_->now(), kind});
}

void Take::annotation(AnnotationEvent event) { send(app_command::Annotation{std::move(event), clock_->now()}); }

void Take::send(AppCommand command) {
  // The result is dropped: it is false once the engine has gone, and the command is then ignored.
  if (inbox_) (void)inbox_->send(take_message::App{std::move(command)});
}

std::optional<TakeEnd> Take::wait_for_end(double seconds) {
  auto received = end_.receive_for(seconds);
  return std::move(received.value);
}

}  // namespace corvelin::record
