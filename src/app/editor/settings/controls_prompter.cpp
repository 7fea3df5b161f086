/*
 * Builds the prompter and voice-follow controls, one per settings key, from the prompter's live
 * settings and voice state. Most rows go through a few shared builders: a choice track, a stepper
 * or a switch is given a change to send, and the click passes it to the editor's prompter_tweak or
 * prompter_voice_tweak, then asks for a redraw. Steppers try each change beforehand to decide
 * which buttons are enabled. The output and display rows differ, as they depend on whether the
 * prompter is running and on which screens are present.
 */
#include "app/editor/settings/controls_prompter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "app/controls/grooves.h"
#include "app/controls/named_mark.h"
#include "app/editor/editor.h"
#include "app/editor/on_editor.h"
#include "app/prompter/voice_controls.h"
#include "app/settings_view/settings_widgets.h"
#include "core/prompter/prompter_look.h"
#include "core/text/ascii_text.h"
#include "ui/core/context.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {

namespace {

using Cx = ui::Context<Editor>;
using prompter::Tweak;
namespace cp = ::corvelin::prompter;

ui::Div prompter_frame() { return ui::div().flex().flex_row().justify_end().items_center().gap(8).min_w(0); }

// One segment of a choice track. The id names both the clickable segment and its mark, and tweak
// is the change sent on a click.
struct Item {
  std::string id;
  std::string label;
  bool selected = false;
  Tweak tweak;
};

// A track of items, each sending its change, the selected one included.
ui::Div choice_track(Editor& e, const std::vector<Item>& items, Cx& cx) {
  ui::Div track = controls::track_of(true);
  for (const Item& item : items) {
    ui::Div segment =
        controls::track_item(ui::ElementId(item.id), true, item.label, item.selected, std::nullopt).relative();
    // The tweak is copied into the handler, because the item belongs to a vector local to the
    // caller that is gone by the time of a click.
    segment.on_click(on_editor<ui::ClickEvent>(cx.weak_entity(), [tweak = item.tweak](Editor& ed, ui::Window&, Cx& c) {
      ed.prompter_tweak(tweak, c);
      c.notify();
    }));
    track.child(std::move(segment).child(controls::named_mark(item.id, e.marks)));
  }
  return track;
}

// A stepper whose buttons are enabled when their change would change a copy of the settings.
template <class Make>
ui::Div tweak_stepper(Editor& e, const std::string& id, std::string value, Make make, Cx& cx) {
  const prompter::PrompterSettings& settings = e.prompter.settings;
  const ui::WeakEntity<Editor> weak = cx.weak_entity();
  return settings_view::stepper(id, std::move(value), tweak_changes(settings, make(-1)),
                                tweak_changes(settings, make(1)), e.marks, [weak, make](int step, ui::Window&) {
                                  (void)weak.update([&](Editor& ed, Cx& c) {
                                    ed.prompter_tweak(make(step), c);
                                    c.notify();
                                  });
                                });
}

// A switch whose click sends its change whatever it showed: the operation flips the stored value.
template <class F>
ui::Div flip_switch(Editor& e, const std::string& id, bool on, Cx& cx, F f) {
  ui::Div toggle = settings_view::switch_row(id, on, e.marks);
  toggle.on_click(on_editor<ui::ClickEvent>(cx.weak_entity(), [f](Editor& ed, ui::Window&, Cx& c) {
    f(ed, c);
    c.notify();
  }));
  return prompter_frame().child(std::move(toggle));
}

// The element id comes from the key, so "pr-mirror" gives "set-pr-mirror".
ui::Div tweak_switch(Editor& e, std::string_view key, bool on, Tweak tweak, Cx& cx) {
  return flip_switch(e, fmt::format("set-{}", key), on, cx,
                     [tweak](Editor& ed, Cx& c) { ed.prompter_tweak(tweak, c); });
}

// kind is the number that tells prompter_voice_tweak which voice setting to step. A button is
// enabled when voice_step returns a different number, compared exactly, so at a limit it must
// return the very same value for the button to turn off.
ui::Div voice_stepper(Editor& e, const std::string& id, int kind, double value, std::string shown, Cx& cx) {
  const ui::WeakEntity<Editor> weak = cx.weak_entity();
  return settings_view::stepper(id, std::move(shown), prompter::voice_step(value, -1) != value,
                                prompter::voice_step(value, 1) != value, e.marks, [weak, kind](int step, ui::Window&) {
                                  (void)weak.update([&](Editor& ed, Cx& c) {
                                    ed.prompter_voice_tweak(kind, step, c);
                                    c.notify();
                                  });
                                });
}

// Sends a step of 0, as a flip has no direction; kind alone picks the setting.
ui::Div voice_switch(Editor& e, std::string_view key, int kind, bool on, Cx& cx) {
  return flip_switch(e, fmt::format("set-{}", key), on, cx,
                     [kind](Editor& ed, Cx& c) { ed.prompter_voice_tweak(kind, 0, c); });
}

// Shown with the name, as in "Large 44", and compared exactly with the stored font size. A size
// that isn't one of the four, such as 40, leaves no segment selected.
constexpr std::array<std::pair<const char*, double>, 4> kSizes{
    {{"Small", 24}, {"Medium", 32}, {"Large", 44}, {"Huge", 56}}};
// A name's position is cast straight to TextWidth, so the order here has to follow the enum's.
// Moving a name would make its segment set another width.
constexpr std::array<const char*, 4> kWidths{"Narrow", "Medium", "Wide", "Full"};
// Tied to CueStyle by position in the same way as the widths.
constexpr std::array<const char*, 4> kCueStyles{"Line", "Bracket", "Arrow", "Region"};

// Shows the room's actual output while the prompter is running and the stored choice otherwise.
ui::Div output_control(Editor& e, Cx& cx) {
  const bool showing = e.prompter.room.running();
  const std::optional<cp::PlaceMode> output = showing ? e.prompter.room.output() : e.prompter.settings.output;
  // Comparing an empty optional with a value gives false, so an output that isn't set selects
  // Floating.
  const bool external = output == cp::PlaceMode::external;
  ui::Div track = controls::track_of(true);
  for (const cp::PlaceMode mode : {cp::PlaceMode::floating, cp::PlaceMode::external}) {
    const bool is_external = mode == cp::PlaceMode::external;
    const std::string label = is_external ? "External" : "Floating";
    const std::string id = "set-pr-output-" + ascii_lowered(label);
    ui::Div segment =
        controls::track_item(ui::ElementId(id), true, label, is_external == external, std::nullopt).relative();
    segment.on_click(on_editor<ui::ClickEvent>(cx.weak_entity(), [mode](Editor& ed, ui::Window&, Cx& c) {
      // Asked again at the click instead of reusing showing, because the prompter may have started
      // or stopped since the row was built.
      if (ed.prompter.room.running()) {
        ed.prompter_set_output(mode, c);
      } else {
        ed.prompter.settings.output = mode;
        // The prompter's settings are copied into the editor's before those are saved; in the
        // other order the save would miss the new output.
        ed.prompter.settings.save_into(ed.settings);
        ed.save_settings();
      }
      c.notify();
    }));
    track.child(std::move(segment).child(controls::named_mark(id, e.marks)));
  }
  ui::Div f = prompter_frame().child(std::move(track));
  if (showing) f.child(settings_view::status_text("Showing now", false));
  return f;
}

// A button that steps through the displays, with next_display choosing where the click leads and
// display_label naming the present pin.
ui::Div display_control(Editor& e, Cx& cx) {
  prompter::PrompterUi& p = e.prompter;
  // Screens are read only while the list is empty, so later builds reuse it. If the reading leaves
  // it empty, the next build tries again.
  if (p.screens.empty()) (void)e.prompter_read_screens();
  // No target is a valid outcome here: the handler passes it on to prompter_pin to go back to
  // Auto, so the button always has a handler.
  const std::optional<std::uint32_t> target = next_display(p.settings.pin, p.screens);
  const std::string id = "set-pr-display";
  ui::Div button = settings_view::select_button(id, display_label(p.settings.pin), true);
  button.child(controls::named_mark(id, e.marks));
  button.on_click(on_editor<ui::ClickEvent>(cx.weak_entity(), [target](Editor& ed, ui::Window&, Cx& c) {
    ed.prompter_pin(target, c);
    c.notify();
  }));
  return prompter_frame().child(std::move(button));
}

}  // namespace

// Runs the change on a copy and reports whether that altered anything, so the real settings stay
// as they are while a stepper works out its buttons.
bool tweak_changes(const prompter::PrompterSettings& settings, const prompter::Tweak& tweak) {
  prompter::PrompterSettings copy = settings;
  return copy.tweak(tweak);
}

// The limits themselves count as Balanced: 0.34 and 0.66 both do. The word is chosen before the
// number is rounded, so 0.338 reads "Strict 0.34".
std::string matching_words(double matching) {
  const char* word = matching < 0.34 ? "Strict" : matching > 0.66 ? "Loose" : "Balanced";
  return fmt::format("{} {:.2f}", word, matching);
}

std::string display_label(const std::optional<prompter::DisplayPin>& pin) {
  return pin ? pin->name : std::string("Auto (the Elgato, else another display)");
}

// Steps from Auto to the first screen, then through the list, and from the last back to Auto,
// which is returned as no id. With screens 7 and 9, Auto gives 7, a pin on 7 gives 9, and a pin on
// 9 gives none. A pin that matches no listed screen also returns to Auto, and with no screens the
// answer is none throughout.
std::optional<std::uint32_t> next_display(const std::optional<prompter::DisplayPin>& pin,
                                          const std::vector<prompter::Screen>& screens) {
  if (!pin) return screens.empty() ? std::nullopt : std::optional<std::uint32_t>(screens.front().id);
  const std::optional<std::uint32_t> pinned = pin->resolve(screens);
  const auto at = std::find_if(screens.begin(), screens.end(),
                               [&](const prompter::Screen& s) { return pinned && s.id == *pinned; });
  if (at == screens.end() || std::next(at) == screens.end()) return std::nullopt;
  return std::next(at)->id;
}

// Tries the look and placement keys first, then the voice keys, and returns none for a key it
// doesn't know. The values shown come straight from the live settings, so a redraw after a change
// is enough to bring a row up to date.
std::optional<ui::AnyElement> prompter_control(Editor& e, std::string_view key, ui::Window&, Cx& cx) {
  const cp::PrompterLook& look = e.prompter.settings.look;
  const auto any = [](ui::Div d) { return std::optional<ui::AnyElement>(ui::AnyElement(std::move(d))); };
  if (key == "pr-size") {
    std::vector<Item> items;
    for (const auto& [name, points] : kSizes) {
      items.push_back({"set-pr-size-" + ascii_lowered(name), fmt::format("{} {}", name, points),
                       look.fontSize == points, Tweak{Tweak::FontSize{points}}});
    }
    return any(prompter_frame().child(choice_track(e, items, cx)));
  }
  if (key == "pr-width") {
    std::vector<Item> items;
    for (std::size_t i = 0; i < kWidths.size(); ++i) {
      const auto width = static_cast<cp::TextWidth>(i);
      items.push_back({"set-pr-width-" + ascii_lowered(kWidths[i]), kWidths[i], look.textWidth == width,
                       Tweak{Tweak::TextWidth{width}}});
    }
    return any(prompter_frame().child(choice_track(e, items, cx)));
  }
  if (key == "pr-cue-style") {
    std::vector<Item> items;
    for (std::size_t i = 0; i < kCueStyles.size(); ++i) {
      const auto style = static_cast<cp::CueStyle>(i);
      items.push_back({"set-pr-cue-" + ascii_lowered(kCueStyles[i]), kCueStyles[i], look.cueStyle == style,
                       Tweak{Tweak::CueStyle{style}}});
    }
    return any(prompter_frame().child(choice_track(e, items, cx)));
  }
  if (key == "pr-multiplier") {
    return any(prompter_frame().child(tweak_stepper(
        e, "set-pr-mult", fmt::format("{:.2f}x", look.fontMultiplier), [](int s) { return Tweak{Tweak::FontScale{s}}; },
        cx)));
  }
  if (key == "pr-margin") {
    return any(prompter_frame().child(tweak_stepper(
        e, "set-pr-margin", prompter::margin_text(look.margin), [](int s) { return Tweak{Tweak::Margin{s}}; }, cx)));
  }
  if (key == "pr-cue-position") {
    // The position is stored as a fraction and shown as a whole percentage, so 0.35 reads "35%".
    return any(prompter_frame().child(tweak_stepper(
        e, "set-pr-cue-position", fmt::format("{:.0f}%", look.cuePosition * 100),
        [](int s) { return Tweak{Tweak::CuePosition{s}}; }, cx)));
  }
  if (key == "pr-speed") {
    return any(prompter_frame().child(tweak_stepper(
        e, "set-pr-speed", cp::speed_text(e.prompter.settings.speed), [](int s) { return Tweak{Tweak::Speed{s}}; },
        cx)));
  }
  if (key == "pr-mirror") return any(tweak_switch(e, key, look.mirror, Tweak{Tweak::Mirror{}}, cx));
  if (key == "pr-cue") return any(tweak_switch(e, key, look.cueEnabled, Tweak{Tweak::Cue{}}, cx));
  if (key == "pr-progress") return any(tweak_switch(e, key, look.showProgressBar, Tweak{Tweak::ProgressBar{}}, cx));
  if (key == "pr-clocks") return any(tweak_switch(e, key, look.showClocks, Tweak{Tweak::Clocks{}}, cx));
  if (key == "pr-countdown")
    return any(tweak_switch(e, key, e.prompter.settings.countdown, Tweak{Tweak::Countdown{}}, cx));
  if (key == "pr-edge-blur") return any(tweak_switch(e, key, look.edgeBlurEnabled, Tweak{Tweak::EdgeBlur{}}, cx));
  if (key == "pr-scanlines") return any(tweak_switch(e, key, look.scanlinesEnabled, Tweak{Tweak::Scanlines{}}, cx));
  if (key == "pr-output") return any(output_control(e, cx));
  if (key == "pr-display") return any(display_control(e, cx));
  // The voice rows tell prompter_voice_tweak what to change by number: 0 and 1 are the two
  // steppers, 2 to 4 the switches. These numbers must agree with the ones it expects, or a click
  // would change another setting than the one shown.
  const prompter::VoiceUi& voice = e.prompter.voice;
  if (key == "vf-matching") {
    const double value = voice.config.strictness;
    return any(prompter_frame().child(voice_stepper(e, "set-vf-matching", 0, value, matching_words(value), cx)));
  }
  if (key == "vf-lookahead") {
    const double value = voice.config.lookahead_seconds;
    return any(
        prompter_frame().child(voice_stepper(e, "set-vf-lookahead", 1, value, fmt::format("{:.2f} s", value), cx)));
  }
  if (key == "vf-backtrack") return any(voice_switch(e, key, 2, voice.config.backtracking, cx));
  // Highlighting and arming are read from the voice state itself, whereas matching, look-ahead and
  // backtracking come from its config.
  if (key == "vf-highlight") return any(voice_switch(e, key, 3, voice.highlight, cx));
  if (key == "vf-arm") return any(voice_switch(e, key, 4, voice.arm_on_launch, cx));
  return std::nullopt;
}

}  // namespace corvelin::app::editor
