/*
 * Drives the prompter window along two paths that share one model and one time base, seconds since
 * construction. A tick drains the inbound queue into the model, passes placement and reveal on
 * through the effects, and sends reports at a limited rate. A render lays the script out when its
 * input changed, steps the model and builds the stage from a StageInput. Changes made in a tick
 * reach the screen through notify, while render itself asks for further frames until the text is
 * at rest. Once the program is ending, tick returns false.
 */
#include "prompter/view/prompter_view.h"

#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "prompter/video/video.h"
#include "prompter/view/backdrop.h"
#include "prompter/view/stage.h"
#include "ui/text/text_system.h"
#include "ui/window/frame_hook.h"
#include "ui/window/window.h"
#include "woff/woff.h"

namespace corvelin::prompter {
namespace {

// A floating window's frame must stay unchanged this long before it is reported, so that a drag in
// progress does not send every step.
constexpr auto kMoveSettle = std::chrono::milliseconds(400);
// The smallest gaps between state reports, busy and idle. They are checked only on ticks, so with
// passes exactly 16 ms apart a 33 ms gap becomes 48 ms.
constexpr auto kBusyReport = std::chrono::milliseconds(33);
constexpr auto kIdleReport = std::chrono::milliseconds(100);

// A report holding another alternative gives a default state instead of the exception std::get
// would throw.
PrompterState state_of(const FromPrompter& report) {
  if (const auto* s = std::get_if<FromPrompter::State>(&report.value)) return s->state;
  return {};
}

}  // namespace

std::optional<double> stall_period() {
  const char* value = std::getenv("CORVELIN_PROMPTER_STALL");
  if (value == nullptr) return std::nullopt;
  const std::string_view text(value);
  double period = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), period);
  // Comparing the end pointer rejects trailing text: "2s" parses as 2 but stops at the "s". The
  // finite check is needed because from_chars also accepts "inf" and "nan".
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(period) || period <= 0) {
    return std::nullopt;
  }
  return period;
}

// last_report begins one idle gap before start, so the first tick reports at once. It reads start,
// which must therefore stay declared ahead of it in the class.
PrompterView::PrompterView(Options options, InboundReceiver inbound_, NativeWindow native_,
                           std::optional<std::string> video, ViewEffects effects_)
    : native(native_),
      pace(options.pace),
      inbound(std::move(inbound_)),
      frame_log(options.frame_log),
      measure(options.measure),
      video_service(std::move(video)),
      fill(options.fill),
      start(Clock::now()),
      last_report(start - kIdleReport),
      background(options.background),
      effects(std::move(effects_)),
      text(&ui::TextSystem::shared()) {}

double PrompterView::seconds_since_start(Clock::time_point at) const {
  return std::chrono::duration<double>(at - start).count();
}

ui::Hsla PrompterView::stage_colour() const { return prompter::stage_colour(model, background); }

// Render stops asking for frames once this is true, so whatever still has to move or be drawn must
// make it false.
bool PrompterView::at_rest() const {
  if (model.playing || model.manual) return false;
  if (model.countdown || !model.layout_known) return false;
  // With a frame log requested, frames go on until it is written, even while the text stands
  // still.
  if (frame_log.path() && !frame_log.written()) return false;
  if (model.voice_on) {
    if (static_cast<int>(model.kernel.phase) >= 2) return false;
    if (model.voice_target && *model.voice_target >= 0) {
      if (const auto y = model.word_map.pre_scrolled_y(static_cast<std::size_t>(*model.voice_target))) {
        // The target is limited to what the text can scroll to. With a word at 950, a limit of 800
        // and the offset at 800, the distance is 0 and the text rests; unclamped it would stay 150
        // and frames would never stop.
        const double target = std::clamp(*y, 0.0, model.max_scroll());
        if (!(std::fabs(target - model.offset) < model.tuning.settle_enter)) return false;
      }
    }
  }
  return true;
}

void PrompterView::load_kit_fonts() {
  if (!model.colours) return;
  std::vector<ui::FontFile> files;
  for (const std::string& file : model.colours->fontFiles) {
    // Render calls this on every frame; inserting the name first means each file is read only once
    // in the view's life.
    if (!loaded_font_files.insert(file).second) continue;
    // A file that can't be read stays in the set and is never tried again.
    if (auto bytes = text::woff::font_bytes(file)) {
      files.push_back(ui::FontFile::owned(std::vector<unsigned char>(bytes->begin(), bytes->end())));
    }
  }
  if (files.empty()) return;
  if (auto added = text->add_fonts(files); !added) {
    std::fputs(fmt::format("corvelin-prompter: the kit's fonts didn't load: {}\n", added.error()).c_str(), stderr);
  }
}

ui::AnyElement PrompterView::redraw_last() const {
  if (!model.shown) return flat_stage(stage_colour());
  if (fill) return flat_stage(ui::rgb(*fill));
  StageInput in;
  in.model = &model;
  in.layout = text_layout;
  // The report is taken at the time of the last step, not the present, so the rebuilt tree matches
  // the state that step left.
  in.report = state_of(model.state(stepped_at));
  in.width = drawn_size ? drawn_size->width : 0;
  in.height = drawn_size ? drawn_size->height : 0;
  in.background = background;
  in.app_gone = app_gone;
  return staged(in);
}

ui::AnyElement PrompterView::render(ui::Window& window, ui::Context<PrompterView>& cx) {
  const ui::Size<float> size = window.size();
  drawn_size = size;
  // Before "show" only the stage colour, and the model stands still.
  if (!model.shown) return flat_stage(stage_colour());
  if (fill) return flat_stage(ui::rgb(*fill));

  const float W = size.width;
  const float H = size.height;

  // Nothing on this desktop makes the window's background see-through or shows video behind it; the
  // settings are kept so that they are handed on only when they change.
  const bool transparent = model.overlay.mode != OverlayMode::off;
  if (transparent_applied != transparent) transparent_applied = transparent;
  if (pushed_overlay != model.overlay) pushed_overlay = model.overlay;

  const Rect area = script_area(model.overlay, model.look.mirror, W, H);
  // Fonts are added before the layout below, which measures the text with them.
  load_kit_fonts();
  const float area_w = static_cast<float>(area.width);
  const float area_h = static_cast<float>(area.height);
  // The layout is kept while the model's generation and the script area are unchanged; scrolling
  // alone doesn't lay the text out again.
  if (!text_layout || text_layout->generation != model.generation || text_layout->width != area_w ||
      text_layout->height != area_h) {
    text_layout = layout_for(model, area_w, area_h, *text, measure, measured_generation);
  }

  double now_s = seconds_since_start(now());
  if (const auto period = stall_period(); period && model.playing) {
    // Stalls once each time a multiple of the period is crossed: with a period of 2, going from
    // 3.99 to 4.01 takes the floor from 1 to 2. The clock is read again after the sleep so that
    // the step sees the lost time.
    if (std::floor(now_s / *period) > std::floor(stepped_at / *period)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(80));
      now_s = seconds_since_start(now());
    }
  }
  bool moved = false;
  // Frames that come sooner than the pace allows are drawn without a step. The 4 ms of slack
  // accepts one arriving slightly early: at a pace of 30 the threshold is about 29.3 ms, not 33.3.
  if (!(pace && now_s - stepped_at < 1.0 / *pace - 0.004)) {
    stepped_at = now_s;
    moved = model.step(now_s);
  }
  if (frame_log.path()) {
    // A frame the pace held back gets a row too, with the old offset and moved as 0.
    frame_log.rows.push_back(FrameRow{ui::frames_drawn() + 1, now_s, model.offset, static_cast<std::uint8_t>(moved)});
  }
  // Asked after the step, so that it judges the state this frame leaves behind.
  if (!at_rest()) window.request_animation_frame();

  StageInput in;
  in.model = &model;
  in.layout = text_layout;
  in.report = state_of(model.state(now_s));
  in.width = W;
  in.height = H;
  in.background = background;
  in.app_gone = app_gone;
  // The listeners hold the view weakly, so the element tree doesn't keep it alive.
  const auto weak = cx.weak_entity();
  in.on_wheel = [weak](const ui::ScrollWheelEvent& event, ui::Window& w) {
    (void)weak.update([&](PrompterView& view, ui::Context<PrompterView>& c) {
      view.wheel(event);
      c.notify();
    });
    w.refresh();
  };
  in.on_cancel = [weak](ui::Window& w) {
    (void)weak.update([&](PrompterView& view, ui::Context<PrompterView>& c) {
      view.cancel_countdown(view.seconds_since_start(view.now()));
      c.notify();
    });
    w.refresh();
  };
  return staged(in);
}

ui::AnyElement PrompterView::staged(const StageInput& in) const {
  // The script is composited over the video only in the "Capture" mode; the stage stays see-through there.
  if (model.overlay.mode != OverlayMode::capture) return build_stage(in);
  const OverlayBlendMode blend = model.overlay.composited_blend();
  // Both builders capture the input by copy and so don't depend on the caller's local; the model
  // pointer inside it still refers to this view.
  return over_backdrop([in] { return build_stage(in); }, video_picture, model.overlay.videoOpacity, background, blend,
                       in.on_wheel, [in] { return stage_input(in); });
}

void PrompterView::wheel(const ui::ScrollWheelEvent& event) {
  // A delta in lines counts 20 per line, so 3 lines scroll by 60; other deltas are used as they
  // are.
  const double delta = event.delta.in_lines ? event.delta.amount.y * 20.0 : event.delta.amount.y;
  model.scroll_by(delta);
}

void PrompterView::cancel_countdown(double now_s) {
  // Read before the reset below, because time spent counting down must not be added to the elapsed
  // play time.
  const bool counting = model.countdown.has_value();
  model.countdown.reset();
  if (!counting && model.playing && model.playing_since) {
    // Playing since 10 and stopped at 14.5 adds 4.5; a start later than now adds nothing.
    model.elapsed += std::max(now_s - *model.playing_since, 0.0);
  }
  model.playing_since.reset();
  model.playing = false;
}

// Quit comes last, so the log and the final picture are done before the toolkit is asked to end.
void PrompterView::end_program() {
  frame_log.write();
  video::finish();
  if (effects.last_picture) effects.last_picture(*this);
  if (effects.quit) effects.quit();
}

bool PrompterView::tick(ui::Context<PrompterView>& cx) {
  // Sent ahead of the queue and the reports, so hello is the first thing the application hears
  // from the view.
  if (!hello_sent) {
    hello_sent = true;
    std::optional<std::int64_t> number;
    if (native.number) number = *native.number;
    effects.tell(FromPrompter{
        FromPrompter::Hello{static_cast<std::uint32_t>(::getpid()), number, native.excluded_by_self, video_service}});
  }

  bool applied = false;
  bool gone = false;
  for (;;) {
    // Takes what is queued without waiting, since this runs on the main thread. With no message
    // left, closed tells a departed sender from an empty queue.
    auto received = inbound.receive_for(0);
    if (!received.value) {
      gone = received.closed;
      break;
    }
    if (received.value->ended()) {
      gone = true;
      break;
    }
    const ToPrompter& message = *received.value->message;
    // False means the message ends the program; whatever is queued behind it is not applied.
    if (!model.apply(message, seconds_since_start(now()))) {
      end_program();
      return false;
    }
    applied = true;
    if (const auto* place = std::get_if<ToPrompter::Place>(&message.value)) {
      const Placement asked{place->frame, place->mode};
      if (placement_applied != asked) {
        placement_applied = asked;
        if (effects.place) effects.place(asked);
      }
    } else if (std::holds_alternative<ToPrompter::Show>(message.value) && !revealed) {
      revealed = true;
      if (effects.reveal) effects.reveal();
    }
  }

  // Handled after the loop, so messages that came before the end of input are still applied. The
  // watchdog starts before end_program so that it also covers a hang in there.
  if (gone && !app_gone) {
    app_gone = true;
    cx.notify();  // the closed label, in any frame drawn before the end
    if (effects.start_watchdog) effects.start_watchdog();
    end_program();
    return false;
  }

  // The receiver's thread changes the held surface; the window picks it up here.
  if (const video::Shown shown = video::shown(); shown.changes != video_changes) {
    video_changes = shown.changes;
    video_picture = shown.surface ? backdrop_picture(*shown.surface) : nullptr;
    // Other modes don't draw the picture and need no new frame, but it is kept current for a
    // switch to this one.
    if (model.overlay.mode == OverlayMode::capture) cx.notify();
  }

  const Clock::time_point at = now();
  if (placement_applied && placement_applied->mode == PlaceMode::floating && effects.window_frame) {
    if (const auto frame = effects.window_frame()) {
      // Each change of frame restarts the settle time.
      if (!seen_frame || seen_frame->first != *frame) {
        seen_frame = std::pair{*frame, at};
      } else if (at - seen_frame->second >= kMoveSettle && reported_frame != *frame) {
        reported_frame = *frame;
        // Recording the reported frame as the applied placement keeps the window from being placed
        // again when the application sends that same frame back.
        placement_applied->frame = *frame;
        effects.tell(FromPrompter{FromPrompter::Moved{*frame}});
      }
    }
  }

  const bool busy = model.playing || model.countdown || model.manual || model.voice_on;
  if (at - last_report >= (busy ? kBusyReport : kIdleReport)) {
    last_report = at;
    effects.tell(model.state(seconds_since_start(at)));
    // Clocks must advance while the text rests, so with them shown each report also brings a
    // redraw.
    if (applied || model.look.showClocks) cx.notify();
  } else if (applied) {
    // An applied message is drawn at once even when no report is due.
    cx.notify();
  }
  return true;
}

}  // namespace corvelin::prompter
