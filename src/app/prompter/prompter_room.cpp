/*
 * Drives one prompter helper through its link and mirrors what it was told and what it reported.
 * start() opens the link and sends the whole setup, and later setters send only what changed,
 * judged against the last values kept here. Events come back through poll(), which drains the link
 * and hands them to take() and act_on(). A chapter jump is shown at once and guarded by the link's
 * written count until a report catches up. When the link ends for good, the room stops itself and
 * keeps the error line.
 */
#include "app/prompter/prompter_room.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "app/prompter/prompter_settings.h"
#include "core/overloaded.h"
#include "record/prompter/video_sender.h"

namespace corvelin::app::prompter {
namespace {

using corvelin::prompter::LinkEvent;
using corvelin::prompter::ToPrompter;

// Caps the index at the largest signed value, so the conversion can't turn a huge index into a
// negative chapter.
std::int64_t chapter_number(std::size_t index) {
  return static_cast<std::int64_t>(std::min<std::size_t>(index, std::numeric_limits<std::int64_t>::max()));
}

}  // namespace

std::optional<ToPrompter> script_message(const std::optional<PrompterScript>& last, const std::string& id,
                                         const std::vector<std::string>& chapters) {
  // Only the id decides whether it is the same script; equal chapters under another id are sent as
  // a fresh script.
  if (last && last->id == id) {
    if (last->chapters == chapters) return std::nullopt;
    // An edited script: the helper keeps its reading position.
    return ToPrompter{ToPrompter::Script{chapters, true}};
  }
  return ToPrompter{ToPrompter::Script{chapters, false}};
}

PrompterRoom::PrompterRoom() = default;
PrompterRoom::PrompterRoom(std::shared_ptr<corvelin::prompter::VideoSender> video) : video_(std::move(video)) {}
PrompterRoom::PrompterRoom(PrompterRoom&&) noexcept = default;
PrompterRoom& PrompterRoom::operator=(PrompterRoom&&) noexcept = default;
PrompterRoom::~PrompterRoom() = default;

Result<void, std::string> PrompterRoom::start(const std::filesystem::path& program,
                                              const std::vector<std::string>& args, const Placement& placement,
                                              const PrompterSettings& settings,
                                              const std::optional<PrompterScript>& script) {
  // Besides ending the old helper, this empties last_place_, so the place is sent below even if it
  // equals the previous run's.
  stop();
  corvelin::prompter::LinkOptions options;
  options.program = program;
  options.args = args;
  options.relaunches = corvelin::prompter::Relaunches::defaults();
  auto link = corvelin::prompter::PrompterLink::start(std::move(options));
  // On failure the old helper is already gone and link_ is still null, so running() says false.
  if (!link) return unexpected(std::move(link.error()));
  link_ = std::make_unique<corvelin::prompter::PrompterLink>(std::move(*link));
  output_ = placement.mode;
  state.reset();
  error_line_.reset();
  // A new helper has no script yet; keeping the old one here would make set_script skip an
  // unchanged script.
  last_script_.reset();
  launch_ = 0;
  started_at_ = std::chrono::steady_clock::now();

  send(ToPrompter{ToPrompter::Look{settings.look, settings.countdown}});
  // The colours outlive stop(), so ones set while nothing ran reach the helper here.
  if (colours_) send(ToPrompter{ToPrompter::Colours{colours_}});
  video_sender_made();
  video_->set_filter(settings.overlay.videoBrightness, settings.overlay.videoContrast);
  // Outside capture mode a picture left from an earlier run must not stay behind the script.
  if (settings.overlay.mode != corvelin::prompter::OverlayMode::capture) video_->clear();
  send(ToPrompter{ToPrompter::Overlay{settings.overlay}});
  if (last_place_ != placement) {
    last_place_ = placement;
    send(ToPrompter{ToPrompter::Place{placement.mode, placement.frame}});
  }
  send(ToPrompter{ToPrompter::Speed{settings.speed * 60}});
  set_script(script);
  return {};
}

void PrompterRoom::stop() {
  // link_ is emptied before the link is stopped, so running() is already false during that call.
  if (auto link = std::exchange(link_, nullptr)) link->stop();
  output_.reset();
  state.reset();
  pending_chapter_.reset();
  helper_pid.reset();
  window_.reset();
  pending_keep_out.reset();
  last_place_.reset();
  started_at_.reset();
  video_service_.reset();
  video_connected_ = false;
  // The sender itself is kept for the next start; only its connection ends.
  if (video_) video_->disconnect();
}

// Sets `ended` instead of calling stop(), so that take() stops once, after the whole batch.
void PrompterRoom::act_on(const LinkEvent& event, bool& ended) {
  std::visit(
      Overloaded{
          [&](const LinkEvent::Up& up) {
            // A jump sent to the previous process must not override the chapter that the new one
            // reports.
            pending_chapter_.reset();
            launch_ = up.launch;
            helper_pid = up.pid;
            window_ = up.window;
            // 0 stands for a helper that has no window yet; a later window event replaces it.
            pending_keep_out = up.window.value_or(0);
            error_line_.reset();
            video_service_ = up.video;
            video_connected_ = false;
            if (up.video && video_) {
              auto connected = video_->connect(*up.video, static_cast<pid_t>(up.pid));
              if (connected) {
                video_connected_ = true;
              } else {
                // A failed video connection is only printed: the prompter goes on, with
                // video_connected_ still false.
                fmt::print(stderr, "corvelin-app: {}\n", connected.error());
              }
            }
          },
          [&](const LinkEvent::Window& window) {
            window_ = window.id;
            pending_keep_out = window.id;
          },
          [&](const LinkEvent::State& report) {
            state = report.state;
            // Take a jump to chapter 3 sent when the written count became 12. A report with 11
            // applied keeps chapter 3 on show, and one with 12 or more is taken as it is and ends
            // the wait.
            if (pending_chapter_ && report.state.applied < pending_chapter_->written) {
              // The report predates the jump: the requested chapter stays on show.
              state->chapter = chapter_number(pending_chapter_->index);
            } else {
              pending_chapter_.reset();
            }
          },
          [&](const LinkEvent::Moved&) {},
          [&](const LinkEvent::Closed&) {},
          [&](const LinkEvent::Down& down) {
            ++downs_;
            pending_chapter_.reset();
            helper_pid.reset();
            window_.reset();
            // During a relaunch no line is shown, as the next Up would clear it anyway.
            if (!down.relaunching) error_line_ = fmt::format("The prompter stopped ({}).", down.status);
          },
          [&](const LinkEvent::GaveUp& gave_up) {
            error_line_ = fmt::format(
                "The prompter stopped {} times in a minute, so it wasn't started again. Turn it on to try again.",
                gave_up.deaths);
            ended = true;
          },
          [&](const LinkEvent::CouldNotStart& failed) {
            error_line_ = failed.text;
            ended = true;
          },
      },
      event.value);
}

std::vector<LinkEvent> PrompterRoom::poll() {
  if (!link_) return {};
  return take(link_->drain());
}

std::vector<LinkEvent> PrompterRoom::take(std::vector<LinkEvent> events) {
  bool ended = false;
  // The batch is handled to its end even when an event has set `ended`.
  for (const LinkEvent& event : events) act_on(event, ended);
  if (ended) {
    // The link has given up; its error line outlives the stop.
    const std::optional<std::string> line = error_line_;
    stop();
    error_line_ = line;
  }
  return events;
}

void PrompterRoom::send(const ToPrompter& message) {
  if (link_) link_->send(message);
}

void PrompterRoom::set_script(const std::optional<PrompterScript>& script) {
  if (script) {
    if (auto message = script_message(last_script_, script->id, script->chapters)) {
      send(*message);
      // Remembered only when a message was due, so an unchanged script leaves the stored one
      // alone.
      last_script_ = script;
    }
    return;
  }
  const bool had_script = std::exchange(last_script_, std::nullopt).has_value();
  // The reported chapter matters too: the helper may show a script that last_script_ doesn't know
  // of, and it is emptied as well.
  if (had_script || (state && state->chapter)) send(ToPrompter{ToPrompter::Script{{}, false}});
}

void PrompterRoom::set_colours(const std::optional<corvelin::prompter::PrompterColours>& colours) {
  if (colours == colours_) return;
  // Stored even while stopped, when send() drops the message, because start() sends the stored
  // colours.
  colours_ = colours;
  send(ToPrompter{ToPrompter::Colours{colours_}});
}

void PrompterRoom::chapter(std::size_t index) {
  if (state) state->chapter = chapter_number(index);
  send(ToPrompter{ToPrompter::Chapter{index}});
  if (link_) {
    // The count must be read after the send so that it includes the jump; read before, it would
    // let a report that predates the jump pass as current.
    pending_chapter_ = PendingChapter{index, link_->written()};
  } else {
    pending_chapter_.reset();
  }
}

bool PrompterRoom::place(const Placement& placement) {
  // Set ahead of the early return, so the output is current even when nothing needs sending.
  output_ = placement.mode;
  if (last_place_ == placement) return false;
  last_place_ = placement;
  send(ToPrompter{ToPrompter::Place{placement.mode, placement.frame}});
  return true;
}

const std::shared_ptr<corvelin::prompter::VideoSender>& PrompterRoom::video_sender_made() {
  // Made once and then reused, so holders of the shared pointer keep the same sender across
  // restarts.
  if (!video_) video_ = std::make_shared<corvelin::prompter::VideoSender>(corvelin::prompter::VideoSender::create());
  return video_;
}

std::optional<corvelin::prompter::LinkSender> PrompterRoom::sender() const {
  if (!link_) return std::nullopt;
  return link_->sender();
}

}  // namespace corvelin::app::prompter
