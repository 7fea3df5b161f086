// Voice follow's editor side: switched on and off, tuned and saved, its engine's tap on the room's microphone,
// the engine stopped off the main thread, the speech model checked in the background, and the card that offers
// the model's download.

#include <cstdio>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "app/editor/editor.h"
#include "app/editor/on_editor.h"
#include "app/editor/prompter_view/prompter_view.h"
#include "app/editor/record_view/live_capture.h"
#include "app/editor/viewer/model_card.h"
#include "app/editor/widgets/named_mark.h"
#include "app/editor/widgets/widgets.h"
#include "app/prompter/voice_controls.h"
#include "media/speech/parakeet_models.h"
#include "ui/core/app.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"

namespace corvelin::app::editor {
namespace {

using corvelin::prompter::ToPrompter;

// The background half of the model check, and its answer back on the editor.
ui::Task<void> run_voice_model_check(ui::WeakEntity<Editor> weak, ui::App& app, std::vector<ModelCheck> remembered) {
  // The lambda takes ownership of the remembered checks, so the background work shares no state
  // with the editor while it runs.
  auto job =
      app.background().spawn([remembered = std::move(remembered)]() { return prompter::model_installed(remembered); });
  auto [installed, fresh] = co_await std::move(job);
  (void)weak.update([&](Editor& e, ui::Context<Editor>& cx) {
    // The editor is touched only inside this update, after the wait, because it may have been
    // released while the check ran.
    prompter::VoiceUi& voice = e.prompter.voice;
    voice.checking_model = false;
    voice.model = installed ? prompter::VoiceModel::installed : prompter::VoiceModel::missing;
    // Settings are written only when the check returned records that differ from the stored ones.
    // An absent setting compares as an empty list, so a first non-empty result is saved and an
    // unchanged one costs no write.
    if (!fresh.empty() && fresh != e.settings.speechModelChecked.value_or(std::vector<ModelCheck>{})) {
      e.settings.speechModelChecked = std::move(fresh);
      e.save_settings();
    }
    fmt::print(stderr, "corvelin-app: voice follow: the speech model is {}\n", installed ? "installed" : "missing");
    cx.notify();
  });
}

}  // namespace

// Dispatches on the ids that the card's buttons carry; an id not listed here changes no state and
// only asks for a redraw.
void prompter_view::voice_card_press(Editor& e, const std::string& id, ui::Context<Editor>& cx) {
  prompter::VoiceUi& voice = e.prompter.voice;
  if (id == "prompter-voice-download") {
    start_download(voice.model_prompt,
                   [] { return transcript::model_download::Download::start(ParakeetModels::standard()); });
  } else if (id == "prompter-voice-cancel") {
    cancel_download(voice.model_prompt);
  } else if (id == "prompter-voice-not-now") {
    // The toggle flips whatever state it finds, so voice_card_not_now must return true only while
    // voice follow is on. A true answer while it is off would switch it on and clear the not_now
    // flag just set.
    if (prompter::voice_card_not_now(voice)) e.prompter_voice_toggle(cx);
  }
  cx.notify();
}

// Switching off stops the engine, tells the helper and forgets the last voice message. Switching
// on starts no engine here; both ways end in record_live_sync.
void Editor::prompter_voice_toggle(ui::Context<Editor>& cx) {
  prompter::VoiceUi& voice = prompter.voice;
  voice.on = !voice.on;
  fmt::print(stderr, "corvelin-app: voice follow {}\n", voice.on ? "on" : "off");
  if (!voice.on) {
    prompter_voice_stop(cx);
    prompter.room.send(
        ToPrompter{ToPrompter::Voice{false, corvelin::prompter::VoiceSyncState::off, 0, voice.highlight}});
    voice.sent.reset();
  } else {
    // Switching on again withdraws an earlier "not now", so the card can be offered once more.
    voice.not_now = false;
  }
  record_live_sync(cx);
  cx.notify();
}

// Kind picks the setting: 0 strictness, 1 lookahead, 2 backtracking, 3 highlighting, 4 arming on
// launch. Only kinds 0 and 1 read step; the others flip. An unknown kind returns before anything
// is saved or sent.
void Editor::prompter_voice_tweak(int kind, int step, ui::Context<Editor>& cx) {
  prompter::VoiceUi& voice = prompter.voice;
  corvelin::voice::VoiceSyncTuning& config = voice.config;
  switch (kind) {
    case 0:
    case 1: {
      double& value = kind == 0 ? config.strictness : config.lookahead_seconds;
      const double stepped = prompter::voice_step(value, step);
      // At a limit voice_step hands back the same value, and the press ends here with no save and
      // no message. Strictness 0.97 with step +1 becomes 1.0 and goes on; 1.0 with step +1 stays
      // 1.0 and returns.
      if (stepped == value) return;
      value = stepped;
      break;
    }
    case 2: config.backtracking = !config.backtracking; break;
    case 3: voice.highlight = !voice.highlight; break;
    case 4: voice.arm_on_launch = !voice.arm_on_launch; break;
    default: return;
  }
  // This is a reference, so the assignments below change the prompter's own settings. They have to
  // come before save_into, which carries them into the editor's settings, and that before
  // save_settings.
  corvelin::prompter::PrompterLook& look = prompter.settings.look;
  look.voiceSyncStrictness = config.strictness;
  look.voiceSyncLookaheadSeconds = config.lookahead_seconds;
  look.voiceSyncBacktrackingEnabled = config.backtracking;
  look.voiceKaraokeEnabled = voice.highlight;
  // Off is the key's absence, not a stored false.
  settings.voiceSyncArmOnLaunch = voice.arm_on_launch ? std::optional<bool>(true) : std::nullopt;
  prompter.settings.save_into(settings);
  save_settings();
  // Kinds 3 and 4 leave config as it was, so a running engine is told only of kinds 0 to 2. The
  // word goes along when the room has a state and stays empty otherwise.
  if (voice.engine && kind <= 2) {
    std::optional<std::int64_t> word;
    if (prompter.room.state) word = prompter.room.state->word;
    voice.engine->command(prompter::VoiceCommand{prompter::VoiceCommand::Tuning{config, word}});
  }
  prompter.room.send(ToPrompter{ToPrompter::Look{look, prompter.settings.countdown}});
  // With the record of the last voice message gone, a fresh one is due after the change.
  voice.sent.reset();
  cx.notify();
}

// Setting the tap needs the capture's lock, so it is done in the background and the main thread
// never waits for that lock here. The shared pointer keeps the capture alive until then. An empty
// tap is passed when voice follow stops.
void Editor::prompter_voice_set_tap(std::shared_ptr<LiveCapture> capture, corvelin::record::SoundTap tap,
                                    ui::Context<Editor>& cx) {
  if (!capture) return;
  (void)cx.app().background().spawn([capture = std::move(capture), tap = std::move(tap)]() mutable {
    std::lock_guard hold(capture->lock);
    capture->live.set_voice_tap(std::move(tap));
  });
}

// Can be called again without harm: the engine is taken out of the editor first and tap_set is
// cleared, so a second call finds neither to act on.
void Editor::prompter_voice_stop(ui::Context<Editor>& cx) {
  prompter::VoiceUi& voice = prompter.voice;
  if (std::optional<prompter::VoiceEngine> engine = std::exchange(voice.engine, std::nullopt)) {
    // The figures are read now because the engine is moved away into the background task below.
    const prompter::VoiceStatus status = engine->status();
    fmt::print(stderr,
               "corvelin-app: voice follow stopped: heard {} words, {:.1f} s of sound, {} runs, {:.2f} s of model "
               "time, {} buffers dropped\n",
               status.heard, status.audio_seconds, status.runs, status.run_seconds, status.dropped);
    // The engine's thread ends within a turn; the main thread doesn't wait for it.
    (void)cx.app().background().spawn(
        [engine = std::make_shared<prompter::VoiceEngine>(std::move(*engine))]() { engine->stop(); });
  }
  // These are cleared even when no engine was running, so the next engine doesn't inherit a script
  // or a position.
  voice.engine_script.reset();
  voice.position_known = false;
  if (voice.tap_set) {
    voice.tap_set = false;
    prompter_voice_set_tap(live, {}, cx);
  }
}

// Raises checking_model before the task starts; the task lowers it together with the answer. The
// task gets a weak handle, so a check under way doesn't keep the editor alive.
void Editor::prompter_voice_tick(std::vector<ModelCheck> checked, ui::Context<Editor>& cx) {
  prompter.voice.checking_model = true;
  cx.spawn([checked = std::move(checked)](ui::WeakEntity<Editor> weak, ui::App& app) mutable {
      return run_voice_model_check(std::move(weak), app, std::move(checked));
    }).detach();
}

// Builds the card from plain data and leaves the click handlers to wire, which is called once for
// each button and once for the privacy link when shown. That lets the card be drawn without an
// editor.
ui::Div prompter_view::voice_card_view(const prompter::VoiceCard& shown,
                                       const std::shared_ptr<drive::NamedMarks>& marks,
                                       const std::function<void(const std::string& id, ui::Div& element)>& wire) {
  const auto mark = [&](ui::Div element, const std::string& id) {
    wire(id, element);
    element.child(named_mark(id, marks));
    return element;
  };
  ui::Div row = ui::div().flex().flex_row().items_center().min_h(30).gap(6);
  for (const prompter::VoiceCardButton& b : shown.buttons) row.child(mark(button(b.id, b.label, b.primary), b.id));
  if (shown.privacy_link) {
    row.child(mark(ui::div()
                       .id("prompter-voice-privacy")
                       .relative()
                       .text_colour(ui::rgb(0xA1A1A1))
                       .cursor(ui::CursorStyle::pointing_hand)
                       .child(ui::text("Privacy settings")),
                   "prompter-voice-privacy"));
  }
  ui::Div card = ui::div()
                     .id("prompter-voice-model")
                     .relative()
                     .flex()
                     .flex_col()
                     .gap(6)
                     .padding(8)
                     .rounded(7)
                     .bg(ui::rgb(0x1C2230))
                     .text_size(12)
                     .text_colour(ui::rgb(0xEDEDED))
                     .child(ui::text(shown.text))
                     .child(std::move(row));
  // The card gets a mark of its own but isn't passed to wire, so it takes no handler as a whole.
  card.child(named_mark("prompter-voice-model", marks));
  return card;
}

// Returns nothing when the voice state calls for no card. The handlers hold a weak handle to the
// editor, as they can outlive this call.
std::optional<ui::AnyElement> Editor::prompter_voice_model_card(ui::Context<Editor>& cx) {
  const std::optional<prompter::VoiceCard> shown = prompter::voice_card(prompter.voice);
  if (!shown) return std::nullopt;
  const ui::WeakEntity<Editor> editor = cx.weak_entity();
  return ui::AnyElement(prompter_view::voice_card_view(*shown, marks, [&](const std::string& id, ui::Div& element) {
    if (id == "prompter-voice-privacy") {
      element.on_click(on_editor<ui::ClickEvent>(
          editor, [](Editor& ed, ui::Window&, ui::Context<Editor>& c) { ed.open_privacy(c); }));
    } else {
      // The id is captured by value because the click comes long after the card data it refers to
      // has been destroyed.
      element.on_click(on_editor<ui::ClickEvent>(editor, [id](Editor& ed, ui::Window&, ui::Context<Editor>& c) {
        prompter_view::voice_card_press(ed, id, c);
      }));
    }
  }));
}

}  // namespace corvelin::app::editor
