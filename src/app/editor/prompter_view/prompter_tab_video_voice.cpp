// The prompter tab's last two sections: the video behind the script (its mode, and for the room's camera or
// screen the source, layout, blend and picture rows) and voice follow (the switch with its status and the
// room's microphone, the tuning, the note and the speech-model card). The room's live capture is only tried:
// a lock held elsewhere draws the room as having no camera, screen or microphone for that frame.

#include <array>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app/editor/editor.h"
#include "app/editor/prompter_view/prompter_tab_parts.h"
#include "app/editor/record_view/live_capture.h"
#include "app/prompter/tab_readouts.h"
#include "app/record/room_choice.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"
#include "ui/window/window.h"

namespace corvelin::app::editor::prompter_view {
namespace tab_video_voice {

namespace cp = ::corvelin::prompter;
using prompter::Tweak;

// Common outer column of both sections, so their row spacing and bottom padding stay the same.
ui::Div sections_column() { return ui::div().flex().flex_col().gap(8).w_full().padding_bottom(10); }

// Takes the row by value and hands it back with the parts moved in, in their given order. Callers
// must assign the result, as in layout = add(std::move(layout), ...), or the row they go on with
// is left moved from.
ui::Div add(ui::Div row, std::vector<ui::Div> parts) {
  for (ui::Div& part : parts) row.child(std::move(part));
  return row;
}

// Joins a word and a fraction into one readout, with the rounding left to percent_text so that all
// percentages in these rows read alike.
std::string pct(std::string_view word, double fraction) {
  return fmt::format("{} {}", word, prompter::percent_text(fraction));
}

// The room's camera under one try of the lock, released before anything is drawn.
std::optional<prompter::RoomCamera> room_camera(const Editor& e) {
  // No camera comes back in three cases: no live capture, the lock held elsewhere, or no camera
  // open. The caller cannot tell them apart and treats them alike.
  if (!e.live) return std::nullopt;
  // Tries once and never waits, because drawing would stall behind whoever holds the lock. The
  // result is built before the lock is released at the end of the function, so the camera is not
  // read without it.
  std::unique_lock hold(e.live->lock, std::try_to_lock);
  if (!hold.owns_lock() || !e.live->live.camera()) return std::nullopt;
  const auto& camera = *e.live->live.camera();
  return prompter::RoomCamera{record::device_key(camera.choice), camera.name};
}

// Takes the lock on its own, apart from room_camera, so within one frame the camera may be found
// and the screen missed, or the other way round. The next draw simply tries again.
std::optional<cp::CaptureSourceRef> room_screen(const Editor& e) {
  if (!e.live) return std::nullopt;
  std::unique_lock hold(e.live->lock, std::try_to_lock);
  if (!hold.owns_lock() || !e.live->live.screen()) return std::nullopt;
  const auto& screen = *e.live->live.screen();
  return prompter::room_screen_source(screen.choice, screen.facts.name);
}

// Returns the name as its own string, which stays valid after the lock is released, even if the
// microphone is closed before the row is drawn.
std::optional<std::string> room_mic(const Editor& e) {
  if (!e.live) return std::nullopt;
  std::unique_lock hold(e.live->lock, std::try_to_lock);
  if (!hold.owns_lock() || !e.live->live.mic()) return std::nullopt;
  return e.live->live.mic()->name;
}

// Wraps a fixed value in the tweak kind named by the caller, with the value's type deduced:
// set_act<Tweak::BlendMode>(value) gives a click that sets just that blend mode. The value is
// copied in, so the action does not depend on the loop that made it.
template <class Set, class Value>
Act set_act(Value value) {
  return tweak_act(Tweak{Set{value}});
}

// Appends the rows for the capture mode to the column: source, a note if there is one, layout,
// blend and video. It only reads the settings; changes happen later, when a click runs one of the
// actions made here.
void capture_rows(Editor& e, const RowParts& p, ui::Div& col) {
  const cp::OverlaySettings& o = e.prompter.settings.overlay;
  // At most one of the two flags below is true, as a source holds either a camera or a screen;
  // with nothing stored both are false and neither chip is lit.
  const std::optional<cp::OverlaySource> stored = o.source();
  const bool stored_camera = stored && std::holds_alternative<cp::OverlaySource::Camera>(stored->value);
  const bool stored_screen = stored && std::holds_alternative<cp::CaptureSourceRef>(stored->value);

  ui::Div source = p.row().child(p.label("Source"));
  const std::optional<prompter::RoomCamera> camera = room_camera(e);
  // Stays empty without a room camera, and the chip is then drawn but does nothing when clicked. A
  // stored camera therefore remains lit and stored while the room has none open.
  std::optional<Act> pick_camera;
  if (camera) {
    // Key and name are fixed at the time of drawing, so a click picks the camera the chip was
    // showing, even if the room has changed since.
    cp::OverlaySource chosen{cp::OverlaySource::Camera{camera->key, camera->name}};
    pick_camera = tweak_act(Tweak{Tweak::OverlaySource{std::move(chosen)}});
  }
  source.child(p.chip("prompter-overlay-source-camera", prompter::camera_chip_label(camera, stored), stored_camera,
                      std::move(pick_camera)));
  const std::optional<cp::CaptureSourceRef> screen = room_screen(e);
  // Same rule as for the camera: without a room screen the chip has no action, and the stored
  // source cannot be overwritten by an empty one.
  std::optional<Act> pick_screen;
  if (screen) pick_screen = tweak_act(Tweak{Tweak::OverlaySource{cp::OverlaySource{*screen}}});
  source.child(p.chip("prompter-overlay-source-screen", prompter::screen_chip_label(screen, stored), stored_screen,
                      std::move(pick_screen)));
  col.child(std::move(source));

  if (e.prompter.video_note) col.child(p.note(*e.prompter.video_note, 0xD9A48F, "prompter-overlay-note"));

  // The position in this table is cast to the enum, so the order must follow OverlayLayout: the
  // third entry, PiP, stands for value 2. The second word of each pair only completes the id, such
  // as "prompter-overlay-layout-pip", which the tests look up.
  constexpr std::array<std::pair<const char*, const char*>, 3> layouts{
      {{"Side by Side", "side"}, {"Overlay", "overlay"}, {"PiP", "pip"}}};
  ui::Div layout = p.row().child(p.label("Video layout"));
  for (std::size_t i = 0; i < layouts.size(); ++i) {
    const auto value = static_cast<cp::OverlayLayout>(i);
    layout.child(p.chip(fmt::format("prompter-overlay-layout-{}", layouts[i].second), layouts[i].first,
                        o.layout == value, set_act<Tweak::OverlayLayout>(value)));
  }
  // These controls have no use unless script and video share the width, so the other layouts leave
  // them out.
  if (o.layout == cp::OverlayLayout::sideBySide) {
    // The numbers in the tweaks are steps and not values: -1 goes one step down and 1 one step up,
    // with step size and limits left to the tweak. This holds for every stepper group in these
    // sections.
    layout = add(std::move(layout), p.stepper_group("prompter-overlay-split", pct("split", o.splitPosition),
                                                    Tweak{Tweak::SplitPosition{-1}}, Tweak{Tweak::SplitPosition{1}}));
    layout = add(std::move(layout), p.stepper_group("prompter-overlay-edge",
                                                    fmt::format("blend edge {} px", prompter::whole_text(o.blendWidth)),
                                                    Tweak{Tweak::BlendWidth{-1}}, Tweak{Tweak::BlendWidth{1}}));
    layout.child(p.chip("prompter-overlay-side-left", "Left", o.scriptSide == cp::ScriptSide::left,
                        set_act<Tweak::ScriptSide>(cp::ScriptSide::left)));
    layout.child(p.chip("prompter-overlay-side-right", "Right", o.scriptSide == cp::ScriptSide::right,
                        set_act<Tweak::ScriptSide>(cp::ScriptSide::right)));
  }
  col.child(std::move(layout));

  // Again ordered like its enum, OverlayBlendMode, because the index is cast to it. Reordering the
  // entries would make a chip set a different mode from the one it names.
  constexpr std::array<std::pair<const char*, const char*>, 5> blends{{{"Normal", "normal"},
                                                                       {"Overlay", "overlay"},
                                                                       {"Multiply", "multiply"},
                                                                       {"Screen", "screen"},
                                                                       {"Soft Light", "softLight"}}};
  ui::Div blend = p.row().child(p.label("Blend"));
  // Compares the mode as the settings interpret it and not the raw stored word, so a word without
  // a chip of its own is shown as whatever blend_mode() makes of it.
  const cp::OverlayBlendMode shown = o.blend_mode();
  for (std::size_t i = 0; i < blends.size(); ++i) {
    const auto value = static_cast<cp::OverlayBlendMode>(i);
    blend.child(p.chip(fmt::format("prompter-overlay-blend-{}", blends[i].second), blends[i].first, shown == value,
                       set_act<Tweak::BlendMode>(value)));
  }
  // Script opacity shares the Blend row, while the video's own opacity sits with brightness and
  // contrast in the Video row.
  blend = add(std::move(blend), p.stepper_group("prompter-overlay-script", pct("script", o.scriptOpacity),
                                                Tweak{Tweak::ScriptOpacity{-1}}, Tweak{Tweak::ScriptOpacity{1}}));
  col.child(std::move(blend));

  ui::Div video = p.row().child(p.label("Video"));
  video = add(std::move(video), p.stepper_group("prompter-overlay-video", pct("opacity", o.videoOpacity),
                                                Tweak{Tweak::VideoOpacity{-1}}, Tweak{Tweak::VideoOpacity{1}}));
  video = add(std::move(video), p.stepper_group("prompter-overlay-bright", pct("brightness", o.videoBrightness),
                                                Tweak{Tweak::VideoBrightness{-1}}, Tweak{Tweak::VideoBrightness{1}}));
  video = add(std::move(video), p.stepper_group("prompter-overlay-contrast", pct("contrast", o.videoContrast),
                                                Tweak{Tweak::VideoContrast{-1}}, Tweak{Tweak::VideoContrast{1}}));
  col.child(std::move(video));
}

// Packs a voice change into a click action. The kinds used below are 0 for matching, 1 for look
// ahead, 2 for recovering on a re-read line, 3 for highlighting and 4 for arming. The last three
// are switches and pass step 0, as they have no direction.
Act voice_act(int kind, int step) {
  return [kind, step](Editor& e, ui::Window&, ui::Context<Editor>& cx) { e.prompter_voice_tweak(kind, step, cx); };
}

// Neither shrinks nor wraps, so a long microphone name cannot break the row into two lines or be
// squeezed by the chips beside it.
ui::Div small_text(std::string text, std::uint32_t colour) {
  return ui::div().flex_none().text_size(12).text_colour(ui::rgb(colour)).child(ui::text(std::move(text)).no_wrap());
}

}  // namespace tab_video_voice

using tab_video_voice::add;
using tab_video_voice::capture_rows;
using tab_video_voice::pct;
using tab_video_voice::room_mic;
using tab_video_voice::sections_column;
using tab_video_voice::set_act;
using tab_video_voice::small_text;
using tab_video_voice::voice_act;
namespace cp = ::corvelin::prompter;
using prompter::Tweak;

// Draws the three mode tiles and, below them, only the rows that the current mode uses; with the
// mode off the tiles stand alone.
ui::AnyElement video_behind_section(Editor& e, const RowParts& p) {
  const cp::OverlaySettings& o = e.prompter.settings.overlay;
  ui::Div col = sections_column();
  // The index serves twice, as the OverlayMode value and as the picture index within kind 6, so
  // the order here is tied to both.
  constexpr std::array<std::pair<const char*, const char*>, 3> modes{
      {{"Off", "off"}, {"Transparent", "transparent"}, {"Capture", "capture"}}};
  ui::Div tiles = p.row().gap(8);
  for (std::size_t i = 0; i < modes.size(); ++i) {
    const auto mode = static_cast<cp::OverlayMode>(i);
    tiles.child(p.tile(fmt::format("prompter-overlay-{}", modes[i].second), modes[i].first, o.mode == mode,
                       prompter_picture(6, static_cast<int>(i)), 0.31f, set_act<Tweak::OverlayMode>(mode)));
  }
  col.child(std::move(tiles));
  // The transparent mode has no video to choose or adjust, so two opacities are all it offers.
  if (o.mode == cp::OverlayMode::transparent) {
    ui::Div stage = p.row().child(p.label("Stage"));
    stage =
        add(std::move(stage), p.stepper_group("prompter-overlay-bg", pct("background", o.bgOpacity),
                                              Tweak{Tweak::BackgroundOpacity{-1}}, Tweak{Tweak::BackgroundOpacity{1}}));
    stage = add(std::move(stage), p.stepper_group("prompter-overlay-text", pct("text", o.textOpacity),
                                                  Tweak{Tweak::TextOpacity{-1}}, Tweak{Tweak::TextOpacity{1}}));
    col.child(std::move(stage));
  } else if (o.mode == cp::OverlayMode::capture) {
    capture_rows(e, p, col);
  }
  return ui::AnyElement(std::move(col));
}

// Builds the switch row, the tuning rows, one note and the model card, in that order. The switch
// row is drawn in every state, so voice follow can always be turned on from here.
ui::AnyElement voice_section(Editor& e, const RowParts& p, ui::Context<Editor>& cx) {
  const prompter::VoiceUi& voice = e.prompter.voice;
  ui::Div col = sections_column();
  // An empty result can also mean that the lock was busy for this frame, in which case the text
  // falls back to "none open" until a later draw gets the lock.
  const std::optional<std::string> mic = room_mic(e);
  col.child(
      p.row()
          .child(p.label("Voice"))
          .child(p.chip("prompter-voice", "Follow my voice", voice.on,
                        Act([](Editor& ed, ui::Window&, ui::Context<Editor>& c) { ed.prompter_voice_toggle(c); })))
          .child(small_text(voice.status_text(), prompter::voice_state_colour(voice.state())))
          .child(
              small_text(mic ? fmt::format("\u00B7 mic: {}", *mic) : std::string("\u00B7 mic: the room's (none open)"),
                         0x8A8A8A)));
  if (voice.on) {
    // Both values run from 0 to 1, and each stepper is enabled only while there is room in its
    // direction: at matching 1 the plus is off and the minus still works.
    const double matching = voice.config.strictness;
    const double ahead = voice.config.lookahead_seconds;
    // The empty label keeps the first column's width, so the controls line up under those of the
    // Voice row. Look ahead is shown with two decimals, so 0.5 reads "0.50 s".
    col.child(p.row()
                  .child(p.label(""))
                  .child(small_text("Matching", 0xA1A1A1))
                  .child(p.stepper("prompter-voice-matching-down", "\u2212", matching > 0, voice_act(0, -1)))
                  .child(p.readout(prompter::matching_text(matching)))
                  .child(p.stepper("prompter-voice-matching-up", "+", matching < 1, voice_act(0, 1)))
                  .child(small_text("Look ahead", 0xA1A1A1))
                  .child(p.stepper("prompter-voice-lookahead-down", "\u2212", ahead > 0, voice_act(1, -1)))
                  .child(p.readout(fmt::format("{:.2f} s", ahead)))
                  .child(p.stepper("prompter-voice-lookahead-up", "+", ahead < 1, voice_act(1, 1))));
    col.child(p.row()
                  .child(p.label(""))
                  .child(p.chip("prompter-voice-backtrack", "Recover when I re-read a line", voice.config.backtracking,
                                voice_act(2, 0)))
                  .child(p.chip("prompter-voice-highlight", "Highlight spoken words", voice.highlight, voice_act(3, 0)))
                  .child(p.chip("prompter-voice-arm", "Arm on launch", voice.arm_on_launch, voice_act(4, 0))));
  }
  // An error takes precedence and is shown even when voice follow is off, since it may be the
  // reason why it is off; the hint fills the place only while it is on. So there is never more
  // than one note.
  std::optional<std::string> note = voice.error();
  if (!note && voice.on) note = voice.hint;
  if (note) col.child(p.note(std::move(*note), 0x8A8A8A, "prompter-voice-note"));
  // The card is left out of the rack while the room's prompter menu is open, and comes back with
  // the first draw after the menu closes.
  if (e.rec_room.menu != record::RecMenu::prompter) {
    // The editor decides whether a card is needed at all; an empty answer adds nothing to the
    // column. The card does not depend on the switch, so it can appear before voice follow is
    // turned on.
    if (std::optional<ui::AnyElement> card = e.prompter_voice_model_card(cx)) col.child(std::move(*card));
  }
  return ui::AnyElement(std::move(col));
}

}  // namespace corvelin::app::editor::prompter_view
