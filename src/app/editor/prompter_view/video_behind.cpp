// The prompter's background video and its window kept out of the room's screen recording. The tap follows the
// person's wish and the room's feeds on every poll; the keep-out works on the background executor, which holds
// the live capture's lock while it lists and hands over the windows.

#include "app/prompter/video_behind.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app/capture_out/capture_out.h"
#include "app/editor/app_event_task.h"
#include "app/editor/editor.h"
#include "app/editor/record_view/live_capture.h"
#include "record/prompter/video_sender.h"
#include "ui/core/app.h"

namespace corvelin::app::editor {
namespace {

namespace session = ::corvelin::record::session;
using corvelin::prompter::ToPrompter;
using prompter::VideoWish;

bool prompter_display_captured(const session::Live& live) {
  return live.screen() && std::holds_alternative<session::screen_choice::Display>(live.screen()->choice);
}

// What a keep-out request needs of the editor besides the prompter's window.
struct PrompterOwnWindows {
  bool kept_out = true;  // the application's own windows stay out of the recording
  std::optional<std::int32_t> helper_pid;
  std::optional<std::uint32_t> leave_in;             // the annotation overlay, which belongs in the recording
  std::function<std::vector<std::uint32_t>()> list;  // the process's windows; none: the display's list
};

PrompterOwnWindows prompter_own_windows(const Editor& e, bool kept_out) {
  PrompterOwnWindows own;
  own.kept_out = kept_out;
  if (e.prompter.room.helper_pid && *e.prompter.room.helper_pid <= 2147483647u) {
    own.helper_pid = static_cast<std::int32_t>(*e.prompter.room.helper_pid);
  }
  const KeepOutRequest request = keep_out_request(e);
  if (request.annotation_overlay && request.annotation_overlay->first)
    own.leave_in = request.annotation_overlay->second;
  own.list = e.live_state.own_windows;
  return own;
}

// The windows to keep out while `live` is locked: ours and the prompter's when a display is captured, else the
// prompter's alone.
std::vector<std::uint32_t> prompter_windows_out(const session::Live& live, const PrompterOwnWindows& own,
                                                std::optional<std::uint32_t> prompter_window) {
  std::vector<std::uint32_t> ids;
  if (prompter_display_captured(live) && own.kept_out) {
    if (own.list) {
      ids = own.list();
      if (prompter_window) ids.push_back(*prompter_window);
      if (own.leave_in) std::erase(ids, *own.leave_in);
      std::sort(ids.begin(), ids.end());
      ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    } else {
      ids = capture_out::read_now(own.helper_pid, prompter_window, own.leave_in);
    }
  } else if (prompter_window) {
    ids.push_back(*prompter_window);
  }
  return ids;
}

// Moves the feed's tap to `wanted` (none takes it off) unless it is there already; whether it changed.
template <class Feed, class Tap>
bool prompter_retap(std::shared_ptr<Feed>& tapped, const std::shared_ptr<Feed>& wanted, const std::shared_ptr<Tap>& tap,
                    corvelin::prompter::VideoSender& sender) {
  if (!tapped && !wanted) return false;
  if (tapped && tapped == wanted && wanted->has_tap(tap)) return false;
  if (tapped) {
    tapped->set_tap(nullptr);
    sender.clear();
  }
  if (wanted) wanted->set_tap(tap);
  tapped = wanted;
  return wanted != nullptr;
}

// The keep-out request on the background executor, and its outcome back on the editor. A coroutine of its own:
// its parameters live in its frame, not in a lambda that is gone once the task was started.
ui::Task<void> run_prompter_keep_out(ui::WeakEntity<Editor> weak, ui::App& app, std::shared_ptr<LiveCapture> live,
                                     PrompterOwnWindows own, std::optional<std::uint32_t> window,
                                     std::uint32_t number) {
  auto job = app.background().spawn([live = std::move(live), own = std::move(own), window]() {
    std::lock_guard hold(live->lock);
    const bool display = prompter_display_captured(live->live);
    Result<void, std::string> done = live->live.keep_out(prompter_windows_out(live->live, own, window));
    return std::make_pair(display, std::move(done));
  });
  auto [display, done] = co_await std::move(job);
  (void)weak.update([&](Editor& e, ui::Context<Editor>& cx) {
    e.prompter.keep_out_busy = false;
    if (done) {
      fmt::print(stderr, "corvelin-app: the prompter's window {} is kept out of the screen's capture{}; shown\n",
                 number, display ? "" : " (no display captured now)");
      e.prompter.room.send(ToPrompter{ToPrompter::Show{}});
    } else {
      fmt::print(stderr, "corvelin-app: the prompter's window can't be kept out: {}\n", done.error());
      e.prompter.room.set_error(fmt::format(
          "The prompter stays hidden: its window can't be kept out of the screen recording ({}).", done.error()));
    }
    cx.notify();
  });
}

}  // namespace

void Editor::prompter_video_tap() {
  prompter::PrompterUi& p = prompter;
  const VideoWish wish = prompter::video_wish(p.room.running(), p.settings.overlay);
  const std::shared_ptr<corvelin::prompter::VideoSender>& sender = p.room.video_sender();
  if (!sender) {
    p.video_status = "no video channel";
    return;
  }
  std::shared_ptr<::corvelin::record::camera::SharedCameraFeed> camera;
  std::shared_ptr<::corvelin::record::screen::SharedScreenFeed> screen;
  std::optional<std::string> note;
  if (!live) {
    if (wish != VideoWish::nothing) note = std::string(prompter::kNoSourcesNote);
  } else {
    std::unique_lock hold(live->lock, std::try_to_lock);
    if (!hold.owns_lock()) return;  // the next round looks again
    const session::Live& room = live->live;
    if (wish == VideoWish::camera && room.camera()) camera = room.camera()->feed;
    if (wish == VideoWish::screen) {
      const auto* window =
          room.screen() ? std::get_if<session::screen_choice::Window>(&room.screen()->choice) : nullptr;
      const std::optional<std::int64_t> helper_window = p.room.window();
      if (!room.screen()) {
        note = std::string(prompter::kNoScreenNote);
      } else if (window && helper_window && *helper_window >= 0 && *helper_window <= 4294967295 &&
                 window->id == static_cast<std::uint32_t>(*helper_window)) {
        note = std::string(prompter::kOwnWindowNote);
      } else {
        screen = room.screen()->feed;
      }
    }
    if (wish == VideoWish::camera && !camera) note = std::string(prompter::kNoCameraNote);
  }
  p.video_note = std::move(note);
  if (const auto& place = p.room.last_place()) {
    const auto [width, height] = prompter::window_pixels(place->frame);
    sender->set_window_pixels(width, height);
  }
  if (!p.video_tap || p.video_tap->sender() != sender) p.video_tap = std::make_shared<prompter::VideoTap>(sender);
  const std::shared_ptr<::corvelin::record::camera::CameraTap> camera_tap = p.video_tap;
  const std::shared_ptr<::corvelin::record::screen::ScreenTap> screen_tap = p.video_tap;
  if (prompter_retap(p.camera_tap, camera, camera_tap, *sender)) {
    fmt::print(stderr, "corvelin-app: the prompter's video shows the room's camera\n");
  }
  if (prompter_retap(p.screen_tap, screen, screen_tap, *sender)) {
    fmt::print(stderr, "corvelin-app: the prompter's video shows the room's screen\n");
  }
  const std::string_view tapped = p.camera_tap ? "camera" : p.screen_tap ? "screen" : "none";
  p.video_status = prompter::video_status_line(sender->stats(), tapped, sender->is_connected());
}

void Editor::prompter_keep_out(prompter::KeepOut request, ui::Context<Editor>& cx) {
  if (!request.live) {
    prompter.keep_out_busy = false;
    prompter.room.send(ToPrompter{ToPrompter::Show{}});
    cx.notify();
    return;
  }
  const std::optional<std::uint32_t> window =
      request.has_window ? std::optional<std::uint32_t>(request.window) : std::nullopt;
  PrompterOwnWindows own = prompter_own_windows(*this, request.hide_own_windows);
  cx.spawn([live = std::move(request.live), own = std::move(own), window, number = request.window](
               ui::WeakEntity<Editor> weak, ui::App& app) mutable {
      return run_prompter_keep_out(std::move(weak), app, std::move(live), std::move(own), window, number);
    }).detach();
}

void Editor::prompter_keep_out_nothing(ui::Context<Editor>& cx) {
  if (!live) return;
  const bool kept_out = std::getenv("CORVELIN_RECORD_OWN_WINDOWS") == nullptr && !launch.on_top;
  (void)cx.app().background().spawn([live = live, own = prompter_own_windows(*this, kept_out)]() {
    std::lock_guard hold(live->lock);
    (void)live->live.keep_out(prompter_windows_out(live->live, own, std::nullopt));
  });
}

}  // namespace corvelin::app::editor
