// The prompter tab's controls on the editor: a setting changed, the output switched or moved, the display
// pinned, the script shown and the retake's way back. Each change goes one way: applied, saved, told to the
// helper, redrawn.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <type_traits>
#include <variant>

#include <fmt/format.h>

#include "app/editor/editor.h"
#include "app/editor/prompter_view/prompter_view.h"
#include "record/prompter/video_sender.h"

namespace corvelin::app::editor {
namespace {

using corvelin::prompter::PlaceMode;
using corvelin::prompter::ToPrompter;

// Names the message that carries a change to the helper: Look, Speed or Overlay.
enum class TweakGroup { look, speed, overlay };

// Changes not named here fall into the look group. A new overlay change must be added to the list,
// or it would go out as a Look message that doesn't carry it.
TweakGroup prompter_tweak_group(const prompter::Tweak& tweak) {
  return std::visit(
      [](const auto& change) {
        using T = std::decay_t<decltype(change)>;
        using W = prompter::Tweak;
        if constexpr (std::is_same_v<T, W::Speed>) {
          return TweakGroup::speed;
        } else if constexpr (std::is_same_v<T, W::OverlayMode> || std::is_same_v<T, W::OverlaySource> ||
                             std::is_same_v<T, W::OverlayLayout> || std::is_same_v<T, W::ScriptSide> ||
                             std::is_same_v<T, W::BlendMode> || std::is_same_v<T, W::BackgroundOpacity> ||
                             std::is_same_v<T, W::TextOpacity> || std::is_same_v<T, W::SplitPosition> ||
                             std::is_same_v<T, W::BlendWidth> || std::is_same_v<T, W::ScriptOpacity> ||
                             std::is_same_v<T, W::VideoOpacity> || std::is_same_v<T, W::VideoBrightness> ||
                             std::is_same_v<T, W::VideoContrast>) {
          return TweakGroup::overlay;
        } else {
          return TweakGroup::look;
        }
      },
      tweak.value);
}

std::string_view prompter_output_word(PlaceMode mode) { return mode == PlaceMode::external ? "external" : "floating"; }

}  // namespace

void Editor::prompter_tweak(const prompter::Tweak& tweak, ui::Context<Editor>& cx) {
  prompter::PrompterSettings& s = prompter.settings;
  // Nothing is saved, sent or redrawn when the value stays as it was, such as a font already at
  // its largest.
  if (!s.tweak(tweak)) return;
  // Copies the prompter's values into the editor's settings first, because those are what
  // save_settings writes.
  s.save_into(settings);
  save_settings();
  switch (prompter_tweak_group(tweak)) {
    case TweakGroup::overlay: {
      // Makes the video sender if there is none yet, so the brightness and contrast are in place
      // before any helper runs.
      const auto& sender = prompter.room.video_sender_made();
      sender->set_filter(s.overlay.videoBrightness, s.overlay.videoContrast);
      // In the other overlay modes the sender is asked to clear, so no captured picture is left
      // over.
      if (s.overlay.mode != corvelin::prompter::OverlayMode::capture) sender->clear();
      prompter.room.send(ToPrompter{ToPrompter::Overlay{s.overlay}});
      prompter_video_tap();
      break;
    }
    // The helper gets sixty times the saved number: a speed of 1.5 goes out as 90.
    case TweakGroup::speed: prompter.room.send(ToPrompter{ToPrompter::Speed{s.speed * 60}}); break;
    case TweakGroup::look: prompter.room.send(ToPrompter{ToPrompter::Look{s.look, s.countdown}}); break;
  }
  cx.notify();
}

// No output stops the helper; otherwise the displays are read, a place is found, the choice is
// saved, and the helper is started or moved. Turning it off leaves the saved output alone, so the
// last place chosen is still known.
void Editor::prompter_set_output(std::optional<PlaceMode> output, ui::Context<Editor>& cx) {
  prompter::PrompterRoom& room = prompter.room;
  if (!output) {
    room.stop();
    prompter_keep_out_nothing(cx);
    fmt::print(stderr, "corvelin-app: the prompter is off\n");
    record_live_sync(cx);
    cx.notify();
    return;
  }
  (void)prompter_read_screens();
  // Works on the displays read just above, so one plugged in or pulled out since the last change
  // counts.
  const std::optional<prompter::Placement> placement = prompter::placement(
      *output == PlaceMode::external, prompter.screens, prompter.settings.pin, prompter.settings.floating_frame);
  // Leaves before anything is saved or moved, so a floating helper stays where it was and the
  // settings still say floating.
  if (!placement) {
    room.set_error("There's no external display to put the prompter on.");
    cx.notify();
    return;
  }
  // Saved before the helper is started, so the choice is kept even if the start fails.
  prompter.settings.output = *output;
  prompter.settings.save_into(settings);
  save_settings();
  // A new helper gets its place, settings and script in one go; a running one has those already
  // and needs only the new place.
  if (!room.running()) {
    auto started = room.start(prompter_view::prompter_program(surroundings.executable), prompter_view::prompter_args(),
                              *placement, prompter.settings, prompter_script());
    if (!started) room.set_error(std::move(started.error()));
  } else {
    room.place(*placement);
  }
  // Tested again because the start above may have failed, and then no place should be announced.
  if (room.running()) {
    const corvelin::prompter::Frame& f = placement->frame;
    fmt::print(stderr, "corvelin-app: the prompter is {} at Frame {{ x: {}, y: {}, width: {}, height: {} }}\n",
               prompter_output_word(*output), f.x, f.y, f.width, f.height);
  }
  if (prompter.voice.on) record_live_sync(cx);
  cx.notify();
}

// Clears the pin first and sets it only for a listed display: with 1 and 2 listed, asking for 9
// ends with no pin. The list is the one from the last reading; this doesn't read the displays
// again.
void Editor::prompter_pin(std::optional<std::uint32_t> display, ui::Context<Editor>& cx) {
  prompter.settings.pin.reset();
  if (display) {
    for (const prompter::Screen& screen : prompter.screens) {
      if (screen.id != *display) continue;
      prompter.settings.pin = prompter::DisplayPin{screen.uuid, screen.id, screen.name};
      break;
    }
  }
  prompter.settings.save_into(settings);
  save_settings();
  // Goes through the whole output change to move an external helper. A floating one stays put, and
  // the pin waits for the next external output.
  if (prompter.room.output() == PlaceMode::external) prompter_set_output(PlaceMode::external, cx);
  cx.notify();
}

// Finds the open script by its id in the list it was opened from. A script that has left the list
// or has no chapters counts as none.
std::optional<prompter::PrompterScript> Editor::prompter_script() const {
  if (!scripts.open) return std::nullopt;
  const std::vector<format::Script>& shown = scripts.open->from_camera_hub ? scripts.hub : scripts.mine;
  for (const format::Script& script : shown) {
    if (script.id != scripts.open->id) continue;
    if (script.chapters.empty()) return std::nullopt;
    return prompter::PrompterScript{script.id.text(), script.chapters};
  }
  return std::nullopt;
}

// Returns the chapter gone back to, or nothing. Nothing is also the answer after a successful move
// by progress, so it doesn't mean that the helper stayed where it was.
std::optional<std::int64_t> Editor::prompter_rewind() {
  const std::optional<prompter::PrompterScript> script = prompter_script();
  if (!script) return std::nullopt;
  prompter::PrompterRoom& room = prompter.room;
  if (const std::optional<std::int64_t> start = prompter.take_start_chapter) {
    // The script may have been shortened since the take: starting chapter 2 with two chapters left
    // gives 2 >= 2, and nothing moves.
    if (*start < 0 || static_cast<std::uint64_t>(*start) >= script->chapters.size()) return std::nullopt;
    if (room.running()) room.chapter(static_cast<std::size_t>(*start));
    // Set even with no helper running, so the retake is still tied to its chapter.
    prompter.take_chapter = *start;
    return *start;
  }
  // Not-a-number needs its own test because std::clamp would hand it back unchanged. Other values
  // are limited, so 1.3 becomes 1.0.
  const double progress =
      std::isnan(prompter.take_start_progress) ? 0.0 : std::clamp(prompter.take_start_progress, 0.0, 1.0);
  if (room.running()) {
    // Written here at once, so the editor shows the new position without waiting for the helper to
    // report it.
    if (room.state) room.state->progress = progress;
    room.send(ToPrompter{ToPrompter::Seek{progress}});
  }
  return std::nullopt;
}

}  // namespace corvelin::app::editor
